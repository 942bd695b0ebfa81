#pragma once

#include <cstddef>
#include <cstdint>

#include "device/event_header.h"
#include "transport/response.h"

namespace vetra::internal::Response {

inline constexpr std::size_t kDeviceIdSize = 24;

// The body of the Handshake response as the host reads it. The bytes
// between the status and the ID text are kept in the copy but not read.
#pragma pack(push, 1)
struct ResponseHandshakeInfo {
    Eventing::Status status;
    uint8_t unread[27];
    char deviceId[kDeviceIdSize];  // zero-terminated only when shorter than 24
    uint8_t versionMajor;
    uint8_t versionMinor;
    uint8_t versionPatch;
};
#pragma pack(pop)
static_assert(sizeof(ResponseHandshakeInfo) == kResponseBodySize,
              "the handshake answer fills the whole response body");
static_assert(offsetof(ResponseHandshakeInfo, deviceId) == 28);
static_assert(offsetof(ResponseHandshakeInfo, versionMajor) == 52);

}  // namespace vetra::internal::Response
