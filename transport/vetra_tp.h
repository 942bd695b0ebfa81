#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>

#include "transport/console_logger.h"
#include "transport/packet.h"
#include "transport/packet_serial.h"
#include "transport/ref_counted.h"
#include "transport/rle_compressor.h"
#include "transport/short_copy.h"
#include "transport/transmission.h"
#include "transport/transmission_header.h"
#include "transport/transmission_pool.h"

namespace vetra::internal {

// Cuts transmissions into packets and reassembles received packets into
// transmissions in pool slots.
//
// Wire contract with the device, for a transmission of D payload bytes and a
// packet body of B bytes: packetCount = ceil((12 + D) / B); packet 0 carries
// the 12 header bytes and the first min(B - 12, D) payload bytes, packet i the
// next min(B, left) bytes; packetId is the index in sending order.
//
// The receive path runs on the thread that feeds the framer and needs no lock.
// Sending keeps no state, but two threads sending at once would interleave
// their packets: callers serialise sends to one device.
template <typename P>
class VetraTP {
  public:
    using TransmissionCallback = std::function<void(Transmission::Transmission*)>;

    explicit VetraTP(PacketSerial<P>& framer) : m_framer(framer) {
        m_framer.setOnNewPacket([this](P& packet) { handlePacket(packet); });
    }

    ~VetraTP() { dropReception(); }

    VetraTP(const VetraTP&) = delete;
    VetraTP& operator=(const VetraTP&) = delete;

    // The callee receives one reference with each transmission.
    void setOnNewTransmission(TransmissionCallback callback) {
        m_onNewTransmission = std::move(callback);
    }

    void start() {
        ConsoleLogger::getInstance()->logInfo(kTag, "Starting protocol handler");
        m_framer.startReading();
    }

    // Both forms report whether every packet went to the write callback;
    // failures are logged here. An exception of the write callback passes to
    // the caller, with the transmission given back to the pool.
    bool sendTransmission(const uint8_t* data, std::size_t len,
                          Transmission::TransmissionType type) {
        Transmission::Transmission* built = Transmission::Transmission::build(type, data, len, 1);
        if (built == nullptr) {
            ConsoleLogger::getInstance()->logError(kTag, "Failed to build transmission");
            return false;
        }
        const RefPtr<Transmission::Transmission> t(RLECompressor::compress(built));
        if (!isSendable(*t)) {
            ConsoleLogger::getInstance()->logError(kTag, "Invalid transmission header/buffer");
            return false;
        }
        return sendPackets(*t);
    }

    // Sends t as it is, without compression; the caller keeps its reference.
    bool sendTransmission(Transmission::Transmission* t) {
        if (t == nullptr) {
            ConsoleLogger::getInstance()->logError(kTag, "Null transmission pointer");
            return false;
        }
        if (!isSendable(*t)) {
            ConsoleLogger::getInstance()->logError(kTag, "Invalid transmission header/buffer");
            return false;
        }
        return sendPackets(*t);
    }

    void handlePacket(P& packet) {
        if (packet.header.packetId == 0) {
            handleFirstPacket(packet);
        } else {
            handleSubsequentPacket(packet);
        }
        // In int arithmetic, so that a packetCount of 0 never completes.
        if (m_slot != nullptr &&
            static_cast<int>(packet.header.packetId) + 1 == static_cast<int>(openPacketCount())) {
            finalizeTransmission();
        }
    }

    void handleFirstPacket(P& packet) {
        ILogger* log = ConsoleLogger::getInstance();
        if (m_slot != nullptr) {
            log->logWarning(kTag, "Discarding incomplete transmission, new first packet");
            dropReception();
        }
        const std::size_t bodyLength = packet.header.bodyLength;
        if (bodyLength < Transmission::kHeaderSize) {
            log->logError(kTag, "First packet too small (%u) for header",
                          static_cast<unsigned>(bodyLength));
            return;
        }
        Transmission::TransmissionHeader header;
        std::memcpy(&header, packet.body, Transmission::kHeaderSize);
        const uint32_t dataLength = header.dataLength;
        const uint64_t total = uint64_t{dataLength} + Transmission::kHeaderSize;
        if (total > Transmission::kMaxTransmissionSize) {
            log->logError(kTag, "Transmission too large (%u), dropping",
                          static_cast<unsigned>(std::min<uint64_t>(total, UINT32_MAX)));
            return;
        }
        Transmission::TransmissionSlot* slot =
            Transmission::TransmissionPool::instance()->acquire(static_cast<std::size_t>(total));
        if (slot == nullptr) {
            log->logError(kTag, "No transmission slots available");
            return;
        }
        std::memcpy(slot->data, &header, Transmission::kHeaderSize);
        std::size_t n = bodyLength - Transmission::kHeaderSize;
        if (n > dataLength) {
            log->logError(kTag, "First packet payload %u > declared dataLength %u",
                          static_cast<unsigned>(n), static_cast<unsigned>(dataLength));
            n = dataLength;
        }
        shortCopy(slot->data + Transmission::kHeaderSize, packet.body + Transmission::kHeaderSize,
                  n);
        m_slot = slot;
        m_rxBytesFilled = static_cast<uint32_t>(n);
        slot->length = static_cast<std::size_t>(total);
    }

    void handleSubsequentPacket(P& packet) {
        ILogger* log = ConsoleLogger::getInstance();
        if (m_slot == nullptr) {
            log->logError(kTag, "Received packet %u before first packet, dropping",
                          static_cast<unsigned>(packet.header.packetId));
            return;
        }
        const Transmission::TransmissionHeader* header = openHeader();
        if (header == nullptr) {
            log->logError(kTag, "Current RX slot has invalid header, dropping");
            dropReception();
            return;
        }
        const uint32_t remaining = header->dataLength - m_rxBytesFilled;
        uint32_t len = packet.header.bodyLength;
        if (len > remaining) {
            log->logWarning(kTag, "Packet body %u > remaining %u, clamping",
                            static_cast<unsigned>(len), static_cast<unsigned>(remaining));
            len = remaining;
        }
        const std::size_t capacity = m_slot->capacity - Transmission::kHeaderSize;
        if (std::size_t{m_rxBytesFilled} + len > capacity) {
            log->logError(kTag, "RX overflow: %u + %u > capacity %u, aborting",
                          static_cast<unsigned>(m_rxBytesFilled), static_cast<unsigned>(len),
                          static_cast<unsigned>(capacity));
            dropReception();
            return;
        }
        shortCopy(m_slot->data + Transmission::kHeaderSize + m_rxBytesFilled, packet.body, len);
        m_rxBytesFilled += len;
    }

    void finalizeTransmission() {
        ILogger* log = ConsoleLogger::getInstance();
        if (m_slot == nullptr) {
            log->logError(kTag, "Cannot finalize: no current slot");
            return;
        }
        const Transmission::TransmissionHeader* header = openHeader();
        if (header == nullptr) {
            log->logError(kTag, "Finalize: header missing");
            dropReception();
            return;
        }
        const uint32_t dataLength = header->dataLength;
        if (m_rxBytesFilled < dataLength) {
            log->logWarning(kTag, "Finalize with incomplete payload: %u/%u bytes",
                            static_cast<unsigned>(m_rxBytesFilled),
                            static_cast<unsigned>(dataLength));
            // The missing bytes would otherwise be whatever the slot last held.
            std::memset(m_slot->data + Transmission::kHeaderSize + m_rxBytesFilled, 0,
                        dataLength - m_rxBytesFilled);
        }
        m_slot->length = dataLength + Transmission::kHeaderSize;
        Transmission::Transmission* t = Transmission::Transmission::adoptSlot(m_slot);
        m_slot = nullptr;
        m_rxBytesFilled = 0;
        log->logInfo(kTag, "Transmission complete: type=%d, dataLength=%u",
                     static_cast<int>(t->getHeader()->type), static_cast<unsigned>(dataLength));
        if (m_onNewTransmission) {
            m_onNewTransmission(t);
        } else {
            log->logWarning(kTag, "No onNewTransmission callback, dropping");
            t->unref();
        }
    }

  private:
    static constexpr const char* kTag = "VetraTP";

    // The header of the open reception, when its slot holds one.
    const Transmission::TransmissionHeader* openHeader() const {
        if (m_slot == nullptr || m_slot->data == nullptr ||
            m_slot->length < Transmission::kHeaderSize) {
            return nullptr;
        }
        return reinterpret_cast<const Transmission::TransmissionHeader*>(m_slot->data);
    }

    uint16_t openPacketCount() const {
        const Transmission::TransmissionHeader* header = openHeader();
        return header != nullptr ? header->packetCount : 0;
    }

    void dropReception() {
        if (m_slot != nullptr) {
            Transmission::TransmissionPool::instance()->release(m_slot);
            m_slot = nullptr;
        }
        m_rxBytesFilled = 0;
    }

    // A header whose dataLength passes the slot would make the sender read
    // past the slot.
    static bool isSendable(const Transmission::Transmission& t) {
        const Transmission::TransmissionHeader* header = t.getHeader();
        return header != nullptr && t.getBuffer() != nullptr &&
               std::size_t{header->dataLength} + Transmission::kHeaderSize <= t.getCapacity();
    }

    bool sendPackets(Transmission::Transmission& t) {
        ILogger* log = ConsoleLogger::getInstance();
        const std::size_t bodySize = m_framer.maxPacketBodySize();
        if (bodySize < Transmission::kHeaderSize) {
            log->logError(kTag, "Packet buffer too small for transmission header");
            return false;
        }
        const uint32_t dataLength = t.getHeader()->dataLength;
        const std::size_t totalSize = std::size_t{dataLength} + Transmission::kHeaderSize;
        const std::size_t packetCount = (totalSize + bodySize - 1) / bodySize;
        t.setPacketCount(static_cast<uint16_t>(packetCount));
        log->logInfo(kTag,
                     "Sending transmission: type=%d, dataLength=%u, totalSize=%zu, packetCount=%u",
                     static_cast<int>(t.getHeader()->type), static_cast<unsigned>(dataLength),
                     totalSize, static_cast<unsigned>(packetCount));
        const uint8_t* bytes = t.getBuffer();
        P packet{};
        std::size_t offset = 0;  // into header plus payload
        bool written = true;
        for (std::size_t id = 0; id < packetCount; ++id) {
            const std::size_t chunk = std::min(bodySize, totalSize - offset);
            packet.header.packetId = static_cast<decltype(packet.header.packetId)>(id);
            packet.header.bodyLength = static_cast<uint8_t>(chunk);
            std::memcpy(packet.body, bytes + offset, chunk);
            written = m_framer.send(packet) && written;
            offset += chunk;
        }
        log->logInfo(kTag, "Transmission sent: %u packets, %u bytes total",
                     static_cast<unsigned>(packetCount), static_cast<unsigned>(dataLength));
        return written;
    }

    PacketSerial<P>& m_framer;  // not owned; outlives the transport
    TransmissionCallback m_onNewTransmission;
    Transmission::TransmissionSlot* m_slot = nullptr;  // the open reception, null when idle
    uint32_t m_rxBytesFilled = 0;                      // payload bytes received so far
};

extern template class VetraTP<TPacket<PacketHeader>>;

}  // namespace vetra::internal
