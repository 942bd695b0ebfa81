#pragma once

#include <cstdint>

namespace vetra::internal::Request {

enum class RequestType : uint8_t {
    Handshake = 0,
    Status = 1,
    ProductSKU = 2,
    ProductSerialNumber = 3,
    ConfigHash = 4,
    AssignedId = 5,
    Faults = 6,
    ModuleStatus = 7,
    ModuleData = 8,
    LEDChannelStatus = 9,
    LEDZoneStatus = 10,
    LatestEvent = 11,
    EventFlags = 12,
    ConfigFull = 13,
};

// Who opens the connection; the one body byte of a Handshake request. The
// device knows other sources; this host always announces itself as the SDK.
enum class HostConnectionSource : uint8_t {
    Sdk = 2,
};

// A request before it is sent. Handshake uses body[0] as the connection
// source, the module, channel and zone requests both bytes as a
// little-endian u16 id; the others ignore the body.
#pragma pack(push, 1)
struct Request {
    RequestType type;
    uint32_t requestId;  // filled in by the listener when it sends
    uint8_t body[2];
};
#pragma pack(pop)
static_assert(sizeof(Request) == 7, "request record is 7 bytes");

}  // namespace vetra::internal::Request
