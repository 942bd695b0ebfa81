#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "transport/request.h"
#include "transport/transmission_header.h"

namespace vetra::test {

using Bytes = std::vector<uint8_t>;

// The segmentation rule as the device applies it: the transmission header,
// then at most kWireBodySize bytes in each packet's body.
inline constexpr std::size_t kWireHeaderSize = sizeof(internal::Transmission::TransmissionHeader);
inline constexpr std::size_t kWireBodySize = 249;

// A transmission as the device received it from the host.
struct DeviceTransmission {
    internal::Transmission::TransmissionType type;
    uint8_t flags;           // as sent; bit 7 when the payload was compressed
    uint8_t version;         // as sent
    uint16_t packetCount;    // as sent
    std::size_t wireLength;  // payload bytes on the wire (before expansion)
    Bytes payload;           // expanded
};

// A Request transmission, parsed.
struct DeviceRequest {
    internal::Request::RequestType type;
    uint32_t requestId;
    Bytes body;  // the bytes after type and id
};

// A Request payload: type, request id, body; nothing when it is too short.
std::optional<DeviceRequest> parseDeviceRequest(const Bytes& payload);
// The request a transmission carries; nothing for another type.
std::optional<DeviceRequest> parseDeviceRequest(const DeviceTransmission& t);

// The device's reading of the bytes the host writes: COBS frames of 4-byte
// packet headers, packets reassembled into transmissions, RLE payloads
// expanded. Stricter than the host: packets of one transmission must come in
// order and whole, with packetCount and body lengths as the segmentation rule
// says; anything else is a wire error. One thread at a time feeds it.
class DeviceWireReader {
  public:
    using TransmissionSink = std::function<void(DeviceTransmission)>;
    using WireErrorSink = std::function<void(const std::string&)>;

    DeviceWireReader(TransmissionSink onTransmission, WireErrorSink onWireError);

    // Bytes as the host wrote them, in any pieces; each complete transmission
    // goes to the sink before feed returns.
    void feed(const uint8_t* bytes, std::size_t length);

  private:
    void onFrame(const Bytes& encoded);
    void onPacket(uint16_t id, const uint8_t* body, std::size_t length);
    void onTransmission(const uint8_t* header, const Bytes& wirePayload);

    TransmissionSink m_onTransmission;
    WireErrorSink m_onWireError;
    Bytes m_frame;
    Bytes m_assembly;
    bool m_assembling = false;
    uint16_t m_nextPacketId = 0;
};

}  // namespace vetra::test
