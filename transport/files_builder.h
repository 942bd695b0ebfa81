#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "transport/file_header.h"

namespace vetra::internal::Files {

// File payloads as they go on the wire: the 37-byte header, then the data.
class FilesBuilder {
  public:
    FilesBuilder() = delete;

    // A zeroed header with type and size, typePartLen bytes of typePart at
    // its type part (at most 32 are used), then dataLen data bytes. Null
    // pointers contribute nothing.
    static std::vector<uint8_t> build(FileType type, uint32_t size, const void* typePart,
                                      std::size_t typePartLen, const uint8_t* data,
                                      std::size_t dataLen);

    // The path is cut to 31 characters; a null path leaves the field empty.
    static std::vector<uint8_t> buildTransfer(const char* path, const uint8_t* data,
                                              std::size_t len);
    // How a configuration (JSON text) is uploaded.
    static std::vector<uint8_t> buildSendConfig(const uint8_t* data, std::size_t len);
    static std::vector<uint8_t> buildSetPixelBuffer(uint16_t first, uint16_t second,
                                                    const uint8_t* data, std::size_t len);
};

}  // namespace vetra::internal::Files
