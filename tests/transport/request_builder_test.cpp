/*
 * Checks the bytes the request builder produces for each request and how a response stores its
 * header and body. The expected vectors fix the layout: a type byte, then the 32-bit request id
 * lowest byte first, then, for module and LED requests, a 16-bit argument also lowest byte first.
 */
#include "transport/request_builder.h"

#include <gtest/gtest.h>

#include <vector>

#include "transport/response.h"

namespace vetra::internal::Request {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(RequestBuilder, BuildsTheWireBytesOfEveryRequest) {
    struct Case {
        const char* name;
        Bytes built;
        Bytes expected;
    };
    // Every byte of this id differs, so the expected 1, 2, 3, 4 after the type byte shows the id
    // is written lowest byte first.
    const uint32_t id = 0x04030201;
    // In the handshake case, 258 is 0x0102. It lands as 02 01 00 00 where other requests put the
    // id, and one byte for the connection source follows.
    const Case cases[] = {
        {"Handshake",
         RequestBuilder::buildHandshake(258, HostConnectionSource::Sdk),
         {0x00, 0x02, 0x01, 0x00, 0x00, 0x02}},
        {"Status", RequestBuilder::buildStatus(id), {1, 1, 2, 3, 4}},
        {"ProductSKU", RequestBuilder::buildProductSKU(id), {2, 1, 2, 3, 4}},
        {"ProductSerialNumber", RequestBuilder::buildProductSerialNumber(id), {3, 1, 2, 3, 4}},
        {"ConfigHash", RequestBuilder::buildConfigHash(id), {4, 1, 2, 3, 4}},
        {"AssignedId", RequestBuilder::buildAssignedId(id), {5, 1, 2, 3, 4}},
        {"Faults", RequestBuilder::buildFaults(id), {6, 1, 2, 3, 4}},
        {"ModuleStatus",
         RequestBuilder::buildModuleStatus(id, 0xBEEF),
         {7, 1, 2, 3, 4, 0xEF, 0xBE}},
        {"ModuleData", RequestBuilder::buildModuleData(id, 0x0007), {8, 1, 2, 3, 4, 0x07, 0x00}},
        {"LEDChannelStatus",
         RequestBuilder::buildLEDChannelStatus(id, 0xFFFF),
         {9, 1, 2, 3, 4, 0xFF, 0xFF}},
        {"LEDZoneStatus",
         RequestBuilder::buildLEDZoneStatus(0xFFFFFFFF, 0x0102),
         {0x0A, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x01}},
        {"LatestEvent", RequestBuilder::buildLatestEvent(id), {11, 1, 2, 3, 4}},
        {"EventFlags", RequestBuilder::buildEventFlags(id), {12, 1, 2, 3, 4}},
        {"ConfigFull", RequestBuilder::buildConfigFull(0), {13, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.built, c.expected) << c.name;
    }
}

TEST(RequestBuilder, BuildAppendsTheBodyUnlessItIsNullOrEmpty) {
    const uint8_t body[2] = {0xAA, 0xBB};
    EXPECT_EQ(RequestBuilder::build(RequestType::Faults, 1, body, 2),
              (Bytes{6, 1, 0, 0, 0, 0xAA, 0xBB}));
    // A null body with a nonzero length, and a real body with length zero, both give only the five
    // header bytes.
    EXPECT_EQ(RequestBuilder::build(RequestType::Faults, 1, nullptr, 2), (Bytes{6, 1, 0, 0, 0}));
    EXPECT_EQ(RequestBuilder::build(RequestType::Faults, 1, body, 0), (Bytes{6, 1, 0, 0, 0}));
}

TEST(Response, BodyIsCopiedUpTo55BytesAndTheRestStaysZero) {
    struct Case {
        std::size_t bodyLength;
        std::size_t copied;
    };
    // Lengths below, at and above the 55-byte body. The 70-byte case shows bytes past the body
    // size are dropped and do not overflow.
    const Case cases[] = {{0, 0}, {3, 3}, {10, 10}, {55, 55}, {70, 55}};
    for (const Case& c : cases) {
        Bytes body(c.bodyLength);
        for (std::size_t i = 0; i < body.size(); ++i) {
            // Numbering from 1 keeps every copied byte different from the zeros expected in the
            // rest of the body.
            body[i] = static_cast<uint8_t>(i + 1);
        }
        const Response::ResponseHeader header{RequestType::Handshake, 0xCAFEF00D};
        const Response::Response response =
            Response::makeResponse(header, body.empty() ? nullptr : body.data(), body.size());
        EXPECT_EQ(uint32_t{response.header.requestId}, 0xCAFEF00Du);
        EXPECT_EQ(response.header.type, RequestType::Handshake);
        for (std::size_t i = 0; i < Response::kResponseBodySize; ++i) {
            const uint8_t expected = i < c.copied ? static_cast<uint8_t>(i + 1) : 0;
            EXPECT_EQ(response.body[i], expected) << c.bodyLength << " at " << i;
        }
    }
}

}  // namespace
}  // namespace vetra::internal::Request
