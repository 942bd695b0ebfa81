#pragma once

#include <cstddef>
#include <cstdint>

namespace vetra::internal::Transmission {

enum class TransmissionType : uint8_t {
    Request = 0,
    Response = 1,
    Event = 2,
    Command = 3,
    File = 4,
    ModuleData = 5,
};

inline constexpr uint8_t kProtocolVersion = 4;
inline constexpr uint8_t kFlagCompressed = 0x80;

// Wire layout, little-endian: the first 12 bytes of every transmission.
#pragma pack(push, 1)
struct TransmissionHeader {
    uint8_t type;
    uint32_t dataLength;   // payload bytes after the header
    uint16_t packetCount;  // packets the transmission is cut into
    uint8_t flags;         // bit 7: payload is RLE-encoded; bits 0-6 always 0
    uint8_t version;
    uint8_t reserved[3];

    bool isCompressed() const { return (flags & kFlagCompressed) != 0; }
    void setCompressed(bool on) {
        flags = on ? static_cast<uint8_t>(flags | kFlagCompressed)
                   : static_cast<uint8_t>(flags & ~kFlagCompressed);
    }
};
#pragma pack(pop)
static_assert(sizeof(TransmissionHeader) == 12, "transmission header is 12 bytes on the wire");

inline constexpr std::size_t kHeaderSize = sizeof(TransmissionHeader);

inline constexpr std::size_t kSmallSlotSize = 512;
inline constexpr std::size_t kSmallSlotCount = 32;
inline constexpr std::size_t kLargeSlotSize = 4096;
inline constexpr std::size_t kLargeSlotCount = 8;
// Header included.
inline constexpr std::size_t kMaxTransmissionSize = 4096;
inline constexpr std::size_t kMaxPayloadSize = kMaxTransmissionSize - kHeaderSize;

}  // namespace vetra::internal::Transmission
