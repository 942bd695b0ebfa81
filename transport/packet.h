#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "transport/console_logger.h"
#include "transport/short_copy.h"

namespace vetra::internal {

inline constexpr uint8_t PACKET_MARKER = 0x00;
// Frame bytes a raw packet may grow by: the COBS code byte, the delimiter and
// one spare.
inline constexpr std::size_t COBS_OVERHEAD = 3;

namespace Transmission {
inline constexpr std::size_t kMaxPacketSize = 256;
}

// Wire layout, little-endian: the header of every serial packet.
#pragma pack(push, 1)
struct PacketHeader {
    uint16_t packetId;   // index within the transmission, 0 for the first
    uint8_t bodyLength;  // body bytes that follow
    uint8_t reserved;    // sent as 0, never read

    static constexpr std::size_t baseSize() { return 4; }
    static constexpr std::size_t maxBodySize() {
        return Transmission::kMaxPacketSize - COBS_OVERHEAD - baseSize();
    }
};

// The header of the CAN form: a 2-byte header and at most 5 body bytes.
struct PacketCANHeader {
    uint8_t packetId;
    uint8_t bodyLength;

    static constexpr std::size_t baseSize() { return 2; }
    static constexpr std::size_t maxBodySize() { return 5; }
};
#pragma pack(pop)
static_assert(sizeof(PacketHeader) == 4, "packet header is 4 bytes on the wire");
static_assert(sizeof(PacketCANHeader) == 2, "CAN packet header is 2 bytes on the wire");

// One packet: its header followed by a fixed body array, so packets live on
// the stack and are passed by reference without allocation.
template <typename H>
struct TPacket {
    H header;
    uint8_t body[H::maxBodySize()];

    static constexpr std::size_t maxBodySize() { return H::maxBodySize(); }
    static constexpr std::size_t maxPacketSize() { return H::baseSize() + H::maxBodySize(); }

    // Writes the header and bodyLength body bytes; out must hold
    // maxPacketSize() bytes. A bodyLength beyond the body array (which send
    // refuses before it gets here) never reads past the record.
    static void toBuffer(const TPacket& packet, uint8_t* out, std::size_t& outLen) {
        const std::size_t bodyLength =
            std::min<std::size_t>(packet.header.bodyLength, maxBodySize());
        std::memcpy(out, &packet.header, H::baseSize());
        std::memcpy(out + H::baseSize(), packet.body, bodyLength);
        outLen = H::baseSize() + bodyLength;
    }

    // The packet in bytes, or nothing when the bytes cannot hold the header or
    // the body its header declares.
    static std::optional<TPacket> fromBuffer(const uint8_t* bytes, std::size_t len) {
        TPacket packet;
        if (len >= H::baseSize()) {
            std::memcpy(&packet, bytes, std::min(len, sizeof(TPacket)));
        }
        if (!checkDecoded(packet, len)) {
            return std::nullopt;
        }
        return packet;
    }

    // Completes a packet whose first len bytes were written straight into the
    // record (the receive path decodes frames there): checks them as
    // fromBuffer does and clears the body past bodyLength. False, with the
    // error logged, when the bytes hold no packet.
    static bool checkDecoded(TPacket& packet, std::size_t len) {
        constexpr const char* kTag = "Packet";
        if (len < H::baseSize()) {
            ConsoleLogger::getInstance()->logError(kTag,
                                                   "Buffer is too small to contain packet header");
            return false;
        }
        const std::size_t bodyLength = packet.header.bodyLength;
        if (bodyLength > maxBodySize()) {
            ConsoleLogger::getInstance()->logError(kTag, "Packet body is too large: %u > %zu",
                                                   static_cast<unsigned>(bodyLength),
                                                   maxBodySize());
            return false;
        }
        if (len < H::baseSize() + bodyLength) {
            ConsoleLogger::getInstance()->logError(kTag,
                                                   "Buffer is too small to contain packet body");
            return false;
        }
        shortZero(packet.body + bodyLength, maxBodySize() - bodyLength);
        return true;
    }
};

static_assert(TPacket<PacketHeader>::maxPacketSize() == 253);
static_assert(TPacket<PacketHeader>::maxBodySize() == 249);
static_assert(sizeof(TPacket<PacketHeader>) == 253);

}  // namespace vetra::internal
