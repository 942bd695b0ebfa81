#pragma once

#include <cstddef>
#include <cstdint>

namespace vetra::internal::Files {

enum class FileType : uint8_t {
    Transfer = 0,
    SendConfig = 1,
    SetPixelBuffer = 2,
};

inline constexpr std::size_t kTypePartSize = 32;
// A Transfer path leaves room for its terminator.
inline constexpr std::size_t kMaxTransferPathLength = kTypePartSize - 1;

// Start of every File payload; `size` data bytes follow it. The type part is
// the NUL-terminated target path for Transfer, zero for SendConfig and two
// little-endian u16 values for SetPixelBuffer.
#pragma pack(push, 1)
struct FileHeader {
    FileType type;
    uint32_t size;
    uint8_t typePart[kTypePartSize];
};
#pragma pack(pop)
static_assert(sizeof(FileHeader) == 37, "file header is 37 bytes on the wire");

}  // namespace vetra::internal::Files
