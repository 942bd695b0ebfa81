/*
 * Reads host bytes the way the device does. feed splits the stream on zero bytes into COBS frames.
 * onFrame decodes a frame, checks its four-byte packet header and passes the body to onPacket.
 * onPacket appends bodies to m_assembly, using m_assembling and m_nextPacketId to track the
 * expected packet sequence, and checks each packet against the segmentation rule. Once the
 * assembly holds the header plus dataLength bytes, onTransmission expands a compressed payload and
 * hands the result to the transmission sink. Packet-level errors drop the assembly, so nothing
 * more is accepted until a new packet 0 arrives.
 */
#include "support/device_wire_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "transport/cobs_encoder.h"
#include "transport/rle_compressor.h"

namespace vetra::test {

namespace {
using internal::Transmission::TransmissionHeader;
using internal::Transmission::TransmissionType;

// The packet header is a two-byte id copied in host byte order, a one-byte body length and one
// byte that must be zero.
constexpr std::size_t kPacketHeaderSize = 4;
// onFrame rejects encoded frames longer than kMaxFrame - 1, that is 255 bytes, before it decodes
// anything.
constexpr std::size_t kMaxFrame = 256;
}  // namespace

std::optional<DeviceRequest> parseDeviceRequest(const Bytes& payload) {
    // The prefix is one type byte followed by a four-byte request id copied as is, so a payload of
    // exactly 5 bytes gives an empty body.
    constexpr std::size_t kPrefix = 1 + sizeof(uint32_t);
    if (payload.size() < kPrefix) {
        return std::nullopt;
    }
    DeviceRequest r;
    r.type = static_cast<internal::Request::RequestType>(payload[0]);
    std::memcpy(&r.requestId, payload.data() + 1, sizeof(r.requestId));
    r.body.assign(payload.begin() + kPrefix, payload.end());
    return r;
}

std::optional<DeviceRequest> parseDeviceRequest(const DeviceTransmission& t) {
    return t.type == internal::Transmission::TransmissionType::Request
               ? parseDeviceRequest(t.payload)
               : std::nullopt;
}

DeviceWireReader::DeviceWireReader(TransmissionSink onTransmission, WireErrorSink onWireError)
    : m_onTransmission(std::move(onTransmission)), m_onWireError(std::move(onWireError)) {}

void DeviceWireReader::feed(const uint8_t* bytes, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        if (bytes[i] != 0) {
            m_frame.push_back(bytes[i]);
            continue;
        }
        if (!m_frame.empty()) {
            onFrame(m_frame);
            m_frame.clear();
        }
    }
}

void DeviceWireReader::onFrame(const Bytes& encoded) {
    // The size is checked before decoding, so an oversized frame is never decoded.
    if (encoded.size() > kMaxFrame - 1) {
        m_onWireError("frame of " + std::to_string(encoded.size()) + " bytes");
        return;
    }
    // COBS decoding never yields more bytes than it reads, so a buffer the size of the encoded
    // frame is enough. It is then shrunk to the count the decoder returns.
    Bytes raw(encoded.size());
    raw.resize(internal::COBSEncoder().decode(encoded.data(), encoded.size(), raw.data()));
    if (raw.size() < kPacketHeaderSize) {
        m_onWireError("frame without a packet header");
        return;
    }
    uint16_t id;
    std::memcpy(&id, raw.data(), sizeof(id));
    const std::size_t bodyLength = raw[2];
    // The body length must be at most 249 and must account for every decoded byte. For example, a
    // full packet is exactly 4 + 249 = 253 raw bytes.
    if (raw[3] != 0 || bodyLength > kWireBodySize || raw.size() != kPacketHeaderSize + bodyLength) {
        m_onWireError("malformed packet " + std::to_string(id));
        return;
    }
    onPacket(id, raw.data() + kPacketHeaderSize, bodyLength);
}

void DeviceWireReader::onPacket(uint16_t id, const uint8_t* body, std::size_t length) {
    // Packet 0 always starts a new transmission. An unfinished one is reported and dropped, and
    // m_assembling is cleared before the length check so that a bad first packet leaves no
    // assembly behind.
    if (id == 0) {
        if (m_assembling) {
            m_onWireError("new transmission before the last one was complete");
        }
        m_assembling = false;
        if (length < kWireHeaderSize) {
            m_onWireError("first packet without a transmission header");
            return;
        }
        m_assembly.assign(body, body + length);
        m_assembling = true;
        m_nextPacketId = 1;
    } else {
        // A gap or repeat drops the assembly, so every later packet of that transmission also
        // fails until a new packet 0 arrives.
        if (!m_assembling || id != m_nextPacketId) {
            m_onWireError("packet " + std::to_string(id) + " out of order");
            m_assembling = false;
            return;
        }
        m_assembly.insert(m_assembly.end(), body, body + length);
        ++m_nextPacketId;
    }
    // The first packet was required to hold at least kWireHeaderSize bytes, so the header can
    // always be read from the start of the assembly.
    TransmissionHeader header;
    std::memcpy(&header, m_assembly.data(), kWireHeaderSize);
    const std::size_t total = kWireHeaderSize + header.dataLength;
    // For example, if the header plus data total 600 bytes, expectedCount is (600 + 248) / 249 = 3
    // and the bodies must be 249, 249 and 102 bytes.
    const std::size_t expectedCount = (total + kWireBodySize - 1) / kWireBodySize;
    const std::size_t expectedBody =
        std::min(kWireBodySize, total - std::size_t{id} * kWireBodySize);
    if (header.packetCount != expectedCount || length != expectedBody) {
        m_onWireError("packet " + std::to_string(id) + " breaks the segmentation rule");
        m_assembling = false;
        return;
    }
    // More packets are still needed, so the assembly stays open.
    if (m_assembly.size() < total) {
        return;
    }
    m_assembling = false;
    // The header stays at the front of m_assembly and is passed separately, while the payload copy
    // excludes it.
    onTransmission(m_assembly.data(),
                   Bytes(m_assembly.begin() + kWireHeaderSize, m_assembly.end()));
}

void DeviceWireReader::onTransmission(const uint8_t* headerBytes, const Bytes& wirePayload) {
    TransmissionHeader header;
    std::memcpy(&header, headerBytes, kWireHeaderSize);
    DeviceTransmission t;
    t.type = static_cast<TransmissionType>(header.type);
    t.flags = header.flags;
    t.version = header.version;
    t.packetCount = header.packetCount;
    t.wireLength = wirePayload.size();
    // A compressed payload is expanded into a buffer of kMaxPayloadSize and shrunk to the count
    // the decompressor returns. An incomplete expansion is reported, but the truncated payload is
    // still delivered.
    if (header.isCompressed()) {
        t.payload.resize(internal::Transmission::kMaxPayloadSize);
        bool complete = false;
        t.payload.resize(internal::RLECompressor::decompressToBuffer(
            wirePayload.data(), wirePayload.size(), t.payload.data(), t.payload.size(), &complete));
        if (!complete) {
            m_onWireError("compressed payload expands beyond a transmission");
        }
    } else {
        t.payload = wirePayload;
    }
    m_onTransmission(std::move(t));
}

}  // namespace vetra::test
