/*
 * Checks COBSEncoder through round trips: fixed vectors, one full 254-byte block, random data of
 * every length up to 253, two blocks of every length, and invalid frames that decode to nothing.
 * The helpers size their buffers generously and then shrink them to the count the call returns.
 */
#include "transport/cobs_encoder.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace vetra::internal {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes encode(const Bytes& raw) {
    COBSEncoder cobs;
    // Sized by getEncodedBufferSize, then trimmed to the bytes encode actually wrote.
    Bytes out(cobs.getEncodedBufferSize(raw.size()));
    out.resize(cobs.encode(raw.data(), raw.size(), out.data()));
    return out;
}

Bytes decode(const Bytes& encoded) {
    COBSEncoder cobs;
    // The encoded length bounds the decoded length, so a buffer of that size is always large
    // enough.
    Bytes out(encoded.size());
    out.resize(cobs.decode(encoded.data(), encoded.size(), out.data()));
    return out;
}

TEST(COBSEncoder, EncodesTheKnownExamples) {
    struct Case {
        Bytes raw;
        Bytes encoded;
    };
    const Case cases[] = {
        {{}, {0x01}},
        {{0x00}, {0x01, 0x01}},
        // An empty packet: packetId 0, bodyLength 0, reserved 0.
        {{0x00, 0x00, 0x00, 0x00}, {0x01, 0x01, 0x01, 0x01, 0x01}},
        {{0x11, 0x22, 0x00, 0x33}, {0x03, 0x11, 0x22, 0x02, 0x33}},
        {{0x11, 0x00, 0x00, 0x00}, {0x02, 0x11, 0x01, 0x01, 0x01}},
        {{0x01, 0x02, 0x03, 0x04, 0x00}, {0x05, 0x01, 0x02, 0x03, 0x04, 0x01}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encode(c.raw), c.encoded);
        EXPECT_EQ(decode(c.encoded), c.raw);
    }
}

// 254 nonzero bytes fill one block with code 0xFF. A trailing empty block with code 0x01 follows,
// so the output is 1 + 254 + 1 = 256 bytes.
TEST(COBSEncoder, FullBlockOpensANewBlockEvenAtTheEnd) {
    Bytes raw(254);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        raw[i] = static_cast<uint8_t>(i + 1);
    }
    const Bytes encoded = encode(raw);
    ASSERT_EQ(encoded.size(), 256u);
    EXPECT_EQ(encoded[0], 0xFF);
    EXPECT_EQ(encoded[255], 0x01);
    EXPECT_EQ(decode(encoded), raw);
}

// Each zero is replaced by a code byte, and one more code byte leads the output. Up to 253 bytes,
// no run reaches the 254-byte block limit, so the output is always n + 1 bytes.
TEST(COBSEncoder, RawPacketsEncodeToOneMoreByteWithoutZeros) {
    std::mt19937 rng(7);
    for (std::size_t n = 0; n <= 253; ++n) {
        Bytes raw(n);
        for (uint8_t& b : raw) {
            // Plenty of zeros, to exercise block boundaries.
            b = (rng() % 4 == 0) ? 0 : static_cast<uint8_t>(rng());
        }
        const Bytes encoded = encode(raw);
        ASSERT_EQ(encoded.size(), n + 1) << n;
        for (uint8_t b : encoded) {
            ASSERT_NE(b, 0) << n;
        }
        ASSERT_EQ(decode(encoded), raw) << n;
    }
}

TEST(COBSEncoder, BlocksOfEveryLengthRoundTrip) {
    // Two blocks of each length, so one also starts at an odd offset.
    for (std::size_t n = 0; n <= 254; ++n) {
        // For n = 3 the input is {1, 2, 3, 0, 255, 254, 253}: the zero at index n splits two
        // nonzero runs of length n.
        Bytes raw(2 * n + 1, 0x00);
        for (std::size_t i = 0; i < n; ++i) {
            raw[i] = static_cast<uint8_t>(i % 255 + 1);
            raw[n + 1 + i] = static_cast<uint8_t>(254 - i % 255 + 1);
        }
        ASSERT_EQ(decode(encode(raw)), raw) << n;
    }
}

TEST(COBSEncoder, InvalidFramesDecodeToNothing) {
    const Bytes cases[] = {
        {},
        {0x05, 0x11, 0x22},  // code points past the end
        {0x02, 0x11, 0x00},  // a zero code byte
        {0x00},
        {0xFF, 0x01},
    };
    for (const Bytes& c : cases) {
        EXPECT_TRUE(decode(c).empty());
    }
    // These sizes match the full-block case: 253 bytes fit one block, while 254 bytes need the
    // extra trailing code.
    EXPECT_EQ(COBSEncoder().getEncodedBufferSize(253), 254u);
    EXPECT_EQ(COBSEncoder().getEncodedBufferSize(254), 256u);
}

}  // namespace
}  // namespace vetra::internal
