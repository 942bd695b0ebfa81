#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "transport/console_logger.h"
#include "transport/encoder.h"
#include "transport/packet.h"
#include "transport/rx_byte_ring.h"

namespace vetra::internal {

// Frames packets onto a byte stream and back. Each packet is COBS-encoded and
// written with its 0x00 delimiter in one call of the write callback; received
// bytes pass through the ring into the frame buffer, and every delimiter ends
// a frame that is decoded into a packet.
//
// processReadData must run on one thread at a time; send may run on another.
// The callbacks are set before reading starts and are not guarded.
template <typename P>
class PacketSerial {
  public:
    using WriteCallback = std::function<void(const uint8_t*, std::size_t)>;
    using PacketCallback = std::function<void(P&)>;

    static constexpr std::size_t kRingSize = 4096;
    static constexpr std::size_t kFrameBufferSize = Transmission::kMaxPacketSize;

    // maxPacketSize is kept within what a packet record and the frame
    // buffers can hold.
    PacketSerial(IEncoder* encoder, std::size_t maxPacketSize)
        : m_encoder(encoder),
          m_maxPacketSize(std::clamp(maxPacketSize, P::maxPacketSize() - P::maxBodySize(),
                                     P::maxPacketSize())) {
        ConsoleLogger::getInstance()->logVerbose(
            kTag, "Initialized: maxPacketSize=%zu, ringSize=%zu", m_maxPacketSize, kRingSize);
    }

    ~PacketSerial() { ConsoleLogger::getInstance()->logVerbose(kTag, "Destroyed"); }

    PacketSerial(const PacketSerial&) = delete;
    PacketSerial& operator=(const PacketSerial&) = delete;

    void setWriteCallback(WriteCallback callback) { m_write = std::move(callback); }
    void setOnNewPacket(PacketCallback callback) { m_onNewPacket = std::move(callback); }
    void setOnOverflow(std::function<void()> callback) { m_onOverflow = std::move(callback); }
    void setOnPacketOverflow(std::function<void()> callback) {
        m_onPacketOverflow = std::move(callback);
    }

    void startReading() {
        m_reading.store(true);
        ConsoleLogger::getInstance()->logVerbose(kTag, "Start reading");
    }
    void stopReading() {
        m_reading.store(false);
        ConsoleLogger::getInstance()->logVerbose(kTag, "Stop reading");
    }

    std::size_t maxPacketBodySize() const {
        return m_maxPacketSize - (P::maxPacketSize() - P::maxBodySize());
    }

    void send(P& packet) {
        const std::size_t bodyLength = packet.header.bodyLength;
        if (bodyLength > maxPacketBodySize()) {
            ConsoleLogger::getInstance()->logError(kTag, "Packet body too large: %u > %zu",
                                                   static_cast<unsigned>(bodyLength),
                                                   maxPacketBodySize());
            return;
        }
        uint8_t raw[kFrameBufferSize];
        std::size_t rawLength = 0;
        P::toBuffer(packet, raw, rawLength);
        // A raw packet of at most 253 bytes encodes to at most 254, leaving
        // room for the delimiter.
        uint8_t encoded[kFrameBufferSize];
        const std::size_t n = m_encoder->getEncodedBufferSize(rawLength);
        m_encoder->encode(raw, rawLength, encoded);
        encoded[n] = PACKET_MARKER;
        if (!m_write) {
            ConsoleLogger::getInstance()->logError(kTag, "Write callback not set");
            return;
        }
        m_write(encoded, n + 1);
    }

    void processReadData(const uint8_t* bytes, std::size_t len) {
        if (!m_reading.load() || len == 0) {
            return;
        }
        for (std::size_t i = 0; i < len; ++i) {
            if (!m_ring.push(bytes[i])) {
                if (m_onOverflow) {
                    m_onOverflow();
                }
                ConsoleLogger::getInstance()->logWarning(
                    kTag, "Ring overflow, byte dropped at idx=%zu", i);
            }
        }
        uint8_t byte = 0;
        while (m_ring.pop(byte)) {
            if (byte != PACKET_MARKER) {
                collect(byte);
            } else if (m_frameLength > 0) {
                deliverFrame();
            }
        }
    }

  private:
    static constexpr const char* kTag = "PacketSerial";

    void collect(uint8_t byte) {
        if (m_frameLength >= kFrameBufferSize) {
            ConsoleLogger::getInstance()->logError(kTag, "tmpPacketBuffer overflow: idx=%zu",
                                                   m_frameLength);
            if (m_onPacketOverflow) {
                m_onPacketOverflow();
            }
            m_frameLength = 0;
            return;
        }
        m_frame[m_frameLength++] = byte;
    }

    void deliverFrame() {
        // Decoding never yields more bytes than it reads.
        uint8_t decoded[kFrameBufferSize];
        const std::size_t decodedLength = m_encoder->decode(m_frame, m_frameLength, decoded);
        m_frameLength = 0;
        std::optional<P> packet = P::fromBuffer(decoded, decodedLength);
        if (packet && m_onNewPacket) {
            m_onNewPacket(*packet);
        }
    }

    IEncoder* m_encoder;  // not owned
    std::size_t m_maxPacketSize;
    RxByteRing<kRingSize> m_ring;
    uint8_t m_frame[kFrameBufferSize] = {};  // the encoded frame being collected
    std::size_t m_frameLength = 0;
    std::atomic<bool> m_reading{false};
    std::function<void()> m_onOverflow;
    std::function<void()> m_onPacketOverflow;
    PacketCallback m_onNewPacket;
    WriteCallback m_write;
};

extern template class PacketSerial<TPacket<PacketHeader>>;

}  // namespace vetra::internal
