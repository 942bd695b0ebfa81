#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vetra::internal {

// Names of zones, groups, animations, sequences, bitmaps and modules travel
// as 16-bit ids: the last two bytes of the MD5 digest of the name's bytes,
// taken big-endian (digest byte 14 high). Host and device derive the same id,
// so no name table is exchanged; two names may share an id.
class IDCreator {
  public:
    IDCreator() = delete;

    static uint16_t createId(std::string_view name);
    static uint16_t createId(const std::string& name);

  private:
    static uint16_t createIdHelper(std::string_view name);
};

}  // namespace vetra::internal
