/*
 * Builds the byte payload of each device request: a packed five-byte prefix of request type and
 * request id, then a body that depends on the type. Every public builder ends in build. The
 * module, LED channel and LED zone builders go through withId, which turns their 16-bit id into a
 * two-byte body. The handshake sends one source byte and the rest send no body. Each result is a
 * fresh vector the caller owns.
 */
#include "transport/request_builder.h"

#include <cstring>

namespace vetra::internal::Request {
namespace {

// Wire prefix of every request: the type byte, then the id.
#pragma pack(push, 1)
struct RequestPrefix {
    // Packed so the type byte sits directly before the id with no padding, giving the five bytes
    // asserted below.
    RequestType type;
    uint32_t requestId;
};
#pragma pack(pop)
static_assert(sizeof(RequestPrefix) == 5);

// The id and request id are copied in host byte order; on a little-endian host
// buildModuleStatus(1, 0x0102) yields the seven bytes 07 01 00 00 00 02 01.
std::vector<uint8_t> withId(RequestType type, uint32_t requestId, uint16_t id) {
    uint8_t body[sizeof(id)];
    std::memcpy(body, &id, sizeof(id));
    return RequestBuilder::build(type, requestId, body, sizeof(body));
}

}  // namespace

std::vector<uint8_t> RequestBuilder::build(RequestType type, uint32_t requestId, const void* body,
                                           std::size_t len) {
    // A null body forces len to zero, so nothing is read through it and the result is just the
    // prefix.
    if (body == nullptr) {
        len = 0;
    }
    const RequestPrefix prefix{type, requestId};
    std::vector<uint8_t> out(sizeof(prefix) + len);
    std::memcpy(out.data(), &prefix, sizeof(prefix));
    if (len > 0) {
        std::memcpy(out.data() + sizeof(prefix), body, len);
    }
    return out;
}

std::vector<uint8_t> RequestBuilder::buildHandshake(uint32_t requestId,
                                                    HostConnectionSource source) {
    // The source enum is one byte on the wire; for Sdk the result is six bytes, the last being 02.
    const uint8_t body = static_cast<uint8_t>(source);
    return build(RequestType::Handshake, requestId, &body, sizeof(body));
}

std::vector<uint8_t> RequestBuilder::buildStatus(uint32_t requestId) {
    return build(RequestType::Status, requestId, nullptr, 0);
}

std::vector<uint8_t> RequestBuilder::buildProductSKU(uint32_t requestId) {
    return build(RequestType::ProductSKU, requestId, nullptr, 0);
}

std::vector<uint8_t> RequestBuilder::buildProductSerialNumber(uint32_t requestId) {
    return build(RequestType::ProductSerialNumber, requestId, nullptr, 0);
}

std::vector<uint8_t> RequestBuilder::buildConfigHash(uint32_t requestId) {
    return build(RequestType::ConfigHash, requestId, nullptr, 0);
}

std::vector<uint8_t> RequestBuilder::buildAssignedId(uint32_t requestId) {
    return build(RequestType::AssignedId, requestId, nullptr, 0);
}

std::vector<uint8_t> RequestBuilder::buildFaults(uint32_t requestId) {
    return build(RequestType::Faults, requestId, nullptr, 0);
}

std::vector<uint8_t> RequestBuilder::buildModuleStatus(uint32_t requestId, uint16_t id) {
    return withId(RequestType::ModuleStatus, requestId, id);
}

std::vector<uint8_t> RequestBuilder::buildModuleData(uint32_t requestId, uint16_t id) {
    return withId(RequestType::ModuleData, requestId, id);
}

std::vector<uint8_t> RequestBuilder::buildLEDChannelStatus(uint32_t requestId, uint16_t id) {
    return withId(RequestType::LEDChannelStatus, requestId, id);
}

std::vector<uint8_t> RequestBuilder::buildLEDZoneStatus(uint32_t requestId, uint16_t id) {
    return withId(RequestType::LEDZoneStatus, requestId, id);
}

std::vector<uint8_t> RequestBuilder::buildLatestEvent(uint32_t requestId) {
    return build(RequestType::LatestEvent, requestId, nullptr, 0);
}

std::vector<uint8_t> RequestBuilder::buildEventFlags(uint32_t requestId) {
    return build(RequestType::EventFlags, requestId, nullptr, 0);
}

std::vector<uint8_t> RequestBuilder::buildConfigFull(uint32_t requestId) {
    return build(RequestType::ConfigFull, requestId, nullptr, 0);
}

}  // namespace vetra::internal::Request
