#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "transport/request.h"

namespace vetra::internal::Request {

// Request payloads as they go on the wire: type, request id (little-endian),
// then the body of the type.
class RequestBuilder {
  public:
    RequestBuilder() = delete;

    // len body bytes follow the id (none when body is null or len is 0).
    static std::vector<uint8_t> build(RequestType type, uint32_t requestId, const void* body,
                                      std::size_t len);

    static std::vector<uint8_t> buildHandshake(uint32_t requestId, HostConnectionSource source);
    static std::vector<uint8_t> buildStatus(uint32_t requestId);
    static std::vector<uint8_t> buildProductSKU(uint32_t requestId);
    static std::vector<uint8_t> buildProductSerialNumber(uint32_t requestId);
    static std::vector<uint8_t> buildConfigHash(uint32_t requestId);
    static std::vector<uint8_t> buildAssignedId(uint32_t requestId);
    static std::vector<uint8_t> buildFaults(uint32_t requestId);
    static std::vector<uint8_t> buildModuleStatus(uint32_t requestId, uint16_t id);
    static std::vector<uint8_t> buildModuleData(uint32_t requestId, uint16_t id);
    static std::vector<uint8_t> buildLEDChannelStatus(uint32_t requestId, uint16_t id);
    static std::vector<uint8_t> buildLEDZoneStatus(uint32_t requestId, uint16_t id);
    static std::vector<uint8_t> buildLatestEvent(uint32_t requestId);
    static std::vector<uint8_t> buildEventFlags(uint32_t requestId);
    static std::vector<uint8_t> buildConfigFull(uint32_t requestId);
};

}  // namespace vetra::internal::Request
