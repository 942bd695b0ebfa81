/*
 * Builds File payloads by filling a zeroed FileHeader and appending the data. The three typed
 * builders only prepare the type part and pass the data length as the header size to build.
 */
#include "transport/files_builder.h"

#include <algorithm>
#include <cstring>

namespace vetra::internal::Files {

std::vector<uint8_t> FilesBuilder::build(FileType type, uint32_t size, const void* typePart,
                                         std::size_t typePartLen, const uint8_t* data,
                                         std::size_t dataLen) {
    FileHeader header{};
    header.type = type;
    header.size = size;
    if (typePart != nullptr) {
        // Copies at most 32 bytes. The rest of the zero-initialized part stays 0, so a short or
        // missing type part is padded with zeros.
        std::memcpy(header.typePart, typePart, std::min(typePartLen, kTypePartSize));
    }
    // The header keeps the size it was given even when no data is appended.
    if (data == nullptr) {
        dataLen = 0;
    }
    std::vector<uint8_t> out(sizeof(header) + dataLen);
    std::memcpy(out.data(), &header, sizeof(header));
    if (dataLen > 0) {
        std::memcpy(out.data() + sizeof(header), data, dataLen);
    }
    return out;
}

std::vector<uint8_t> FilesBuilder::buildTransfer(const char* path, const uint8_t* data,
                                                 std::size_t len) {
    char field[kTypePartSize] = {};
    if (path != nullptr) {
        // strnlen stops at 31 characters, so the last byte of the zeroed field always stays a
        // terminator; a 40-character path keeps its first 31.
        std::memcpy(field, path, strnlen(path, kMaxTransferPathLength));
    }
    return build(FileType::Transfer, static_cast<uint32_t>(len), field, sizeof(field), data, len);
}

std::vector<uint8_t> FilesBuilder::buildSendConfig(const uint8_t* data, std::size_t len) {
    return build(FileType::SendConfig, static_cast<uint32_t>(len), nullptr, 0, data, len);
}

std::vector<uint8_t> FilesBuilder::buildSetPixelBuffer(uint16_t first, uint16_t second,
                                                       const uint8_t* data, std::size_t len) {
    const uint16_t values[2] = {first, second};
    return build(FileType::SetPixelBuffer, static_cast<uint32_t>(len), values, sizeof(values), data,
                 len);
}

}  // namespace vetra::internal::Files
