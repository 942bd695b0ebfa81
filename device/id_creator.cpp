#include "device/id_creator.h"

#include <cstddef>

#include "device/md5.h"

namespace vetra::internal {

uint16_t IDCreator::createId(std::string_view name) {
    return createIdHelper(name);
}

uint16_t IDCreator::createId(const std::string& name) {
    return createIdHelper(std::string_view(name));
}

uint16_t IDCreator::createIdHelper(std::string_view name) {
    // The bytes exactly as given: no terminator, no case folding, no trimming.
    // Update counts in unsigned int, so a name beyond 4 GiB goes in pieces.
    constexpr std::size_t kMaxPiece = 1u << 30;
    MD5 md5;
    while (name.size() > kMaxPiece) {
        md5.Update(name.data(), static_cast<unsigned int>(kMaxPiece));
        name.remove_prefix(kMaxPiece);
    }
    md5.Update(name.data(), static_cast<unsigned int>(name.size()));
    unsigned char digest[16];
    md5.Finalize(digest);
    return static_cast<uint16_t>((digest[14] << 8) | digest[15]);
}

}  // namespace vetra::internal
