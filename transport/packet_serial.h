#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>

#include "transport/console_logger.h"
#include "transport/encoder.h"
#include "transport/packet.h"
#include "transport/rx_byte_ring.h"
#include "transport/short_copy.h"

namespace vetra::internal {

// Frames packets onto a byte stream and back. Each packet is COBS-encoded and
// written with its 0x00 delimiter in one call of the write callback; received
// bytes pass through the ring, and every delimiter ends a frame that is
// decoded into a packet. A frame that lies whole in the ring is decoded
// there; one cut by the end of a read or by the ring's wrap is collected in
// the frame buffer first.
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

    // Whether the packet went to the write callback.
    bool send(P& packet) {
        const std::size_t bodyLength = packet.header.bodyLength;
        if (bodyLength > maxPacketBodySize()) {
            ConsoleLogger::getInstance()->logError(kTag, "Packet body too large: %u > %zu",
                                                   static_cast<unsigned>(bodyLength),
                                                   maxPacketBodySize());
            return false;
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
            return false;
        }
        m_write(encoded, n + 1);
        return true;
    }

    void processReadData(const uint8_t* bytes, std::size_t len) {
        if (!m_reading.load() || len == 0) {
            return;
        }
        std::size_t i = 0;
        while (i < len) {
            i += m_ring.pushBlock(bytes + i, len - i);
            if (i < len) {
                // The ring is full; the next attempt stores again only if a
                // callback has emptied it meanwhile.
                if (m_onOverflow) {
                    m_onOverflow();
                }
                ConsoleLogger::getInstance()->logWarning(
                    kTag, "Ring overflow, byte dropped at idx=%zu", i);
                ++i;
            }
        }
        drainRing();
    }

  private:
    static constexpr const char* kTag = "PacketSerial";

    // Splits the ring's bytes into frames, one contiguous piece at a time.
    // Every piece is given back to the ring before a callback runs, so a
    // callback always finds the framer in the state the bytes so far leave.
    void drainRing() {
        for (;;) {
            const auto front = m_ring.peekBlock();
            if (front.size == 0) {
                return;
            }
            // The search stops at the byte that would overflow the frame
            // buffer: a frame end beyond it comes too late to matter.
            const std::size_t window = std::min(front.size, kFrameBufferSize - m_frameLength + 1);
            const auto* marker =
                static_cast<const uint8_t*>(std::memchr(front.data, PACKET_MARKER, window));
            if (marker == nullptr) {
                if (m_frameLength == kFrameBufferSize) {
                    m_ring.consume(1);
                    dropOverflowingByte();
                } else {
                    const std::size_t n = std::min(window, kFrameBufferSize - m_frameLength);
                    shortCopy(m_frame + m_frameLength, front.data, n);
                    m_frameLength += n;
                    m_ring.consume(n);
                }
                continue;
            }
            const std::size_t run = static_cast<std::size_t>(marker - front.data);
            if (m_frameLength > 0) {
                shortCopy(m_frame + m_frameLength, front.data, run);
                m_frameLength += run;
                m_ring.consume(run + 1);
                deliverCollectedFrame();
            } else if (run > 0) {
                // The whole frame lies in the ring: decode it there.
                DecodedFrame decoded;
                const std::size_t decodedLength = decode(front.data, run, decoded);
                m_ring.consume(run + 1);
                deliver(decoded, decodedLength);
            } else {
                m_ring.consume(1);  // an empty frame
            }
        }
    }

    // A frame longer than the frame buffer: the byte that does not fit is
    // dropped and collecting starts over.
    void dropOverflowingByte() {
        ConsoleLogger::getInstance()->logError(kTag, "tmpPacketBuffer overflow: idx=%zu",
                                               m_frameLength);
        if (m_onPacketOverflow) {
            m_onPacketOverflow();
        }
        m_frameLength = 0;
    }

    // Frames are decoded straight into a packet record; a frame may decode to
    // a few bytes more than a packet holds, which the spare bytes take.
    struct DecodedFrame {
        P packet;
        uint8_t spare[kFrameBufferSize - sizeof(P)];
    };
    static_assert(sizeof(DecodedFrame) == kFrameBufferSize, "no padding in a decoded frame");

    // Decoding never yields more bytes than it reads.
    std::size_t decode(const uint8_t* frame, std::size_t len, DecodedFrame& out) {
        return m_encoder->decode(frame, len, reinterpret_cast<uint8_t*>(&out));
    }

    void deliverCollectedFrame() {
        DecodedFrame decoded;
        const std::size_t decodedLength = decode(m_frame, m_frameLength, decoded);
        m_frameLength = 0;
        deliver(decoded, decodedLength);
    }

    void deliver(DecodedFrame& decoded, std::size_t decodedLength) {
        if (P::checkDecoded(decoded.packet, decodedLength) && m_onNewPacket) {
            m_onNewPacket(decoded.packet);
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
