/*
 * Checks the RLE codec against fixed encodings, malformed input, output limits and random round
 * trips, then its use on pooled transmissions. The expected bytes fix the format. 0xFF count value
 * is a run of count plus 4 bytes (4 to 130). 0xFE count is followed by count plus 1 literal bytes
 * (up to 125). Any other lone byte stands for itself. compress and decompress take a raw
 * Transmission and return the one to keep, which the tests wrap in RefPtr. Both depend on a free
 * pool slot.
 */
#include "transport/rle_compressor.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/stdout_capture.h"
#include "transport/ref_counted.h"

namespace vetra::internal {
namespace {

using test::StdoutCapture;
using Bytes = std::vector<uint8_t>;
using Transmission::TransmissionType;

using TransmissionPtr = RefPtr<Transmission::Transmission>;

Bytes repeat(std::size_t n, uint8_t value) {
    return Bytes(n, value);
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Fails the test if the codec reports the output incomplete, then trims the buffer to the bytes
// actually written.
Bytes encode(const Bytes& src, std::size_t capacity = 8192) {
    Bytes out(capacity);
    const RLECompressor::EncodeResult r =
        RLECompressor::compressToBuffer(src.data(), src.size(), out.data(), out.size());
    EXPECT_TRUE(r.complete);
    out.resize(r.written);
    return out;
}

// The decoder returns how many bytes it wrote, and the buffer is cut to that count.
Bytes decode(const Bytes& src, std::size_t capacity = 8192) {
    Bytes out(capacity);
    out.resize(RLECompressor::decompressToBuffer(src.data(), src.size(), out.data(), out.size()));
    return out;
}

Bytes payloadOf(const Transmission::Transmission& t) {
    const uint8_t* p = t.getPayloadBytes();
    return Bytes(p, p + t.getHeader()->dataLength);
}

// One value twice, the next value twice, ...: every sampled pair is equal, but
// four equal bytes never follow each other.
Bytes pairPattern(std::size_t n) {
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i) {
        // i / 2 maps indices 0 and 1 to 0, indices 2 and 3 to 1, and so on. The cast wraps after
        // 512 bytes, still in pairs.
        out[i] = static_cast<uint8_t>(i / 2);
    }
    return out;
}

TEST(RLECompressor, EncodesTheKnownExamples) {
    struct Case {
        const char* name;
        Bytes plain;
        Bytes encoded;
    };
    // Run counts store the length minus 4: 32 gives 0x1C, 100 gives 0x60 and 30 gives 0x1A. 131 is
    // a full 130-byte run (0x7E) plus a lone 0x41. A single 0xFE or 0xFF cannot stand alone, so it
    // goes in a literal block with count 0.
    const Case cases[] = {
        {"32 zeros", repeat(32, 0x00), {0xFF, 0x1C, 0x00}},
        {"two runs",
         concat(repeat(100, 0x41), repeat(30, 0x42)),
         {0xFF, 0x60, 0x41, 0xFF, 0x1A, 0x42}},
        {"run of 131", repeat(131, 0x41), {0xFF, 0x7E, 0x41, 0x41}},
        {"lone FE", {0xFE}, {0xFE, 0x00, 0xFE}},
        {"lone FF", {0xFF}, {0xFE, 0x00, 0xFF}},
        {"lone FD", {0xFD}, {0xFD}},
        {"three literals", {0x01, 0x02, 0x03}, {0xFE, 0x02, 0x01, 0x02, 0x03}},
        {"literal then run",
         concat({0x01, 0x02}, repeat(5, 0x05)),
         {0xFE, 0x01, 0x01, 0x02, 0xFF, 0x01, 0x05}},
        {"run of 3 stays literal", {0x07, 0x07, 0x07}, {0xFE, 0x02, 0x07, 0x07, 0x07}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encode(c.plain), c.encoded) << c.name;
        EXPECT_EQ(decode(c.encoded), c.plain) << c.name;
    }
}

TEST(RLECompressor, LiteralBlocksHoldAtMost125Bytes) {
    // The 300 bytes split into literal blocks of 125, 125 and 50. Each block adds two header
    // bytes, giving 127 + 127 + 52, and the counts are stored as size minus 1 (124 and 49).
    const Bytes plain = pairPattern(300);
    const Bytes encoded = encode(plain);
    ASSERT_EQ(encoded.size(), 127u + 127u + 52u);
    EXPECT_EQ(encoded[0], 0xFE);
    EXPECT_EQ(encoded[1], 124);
    EXPECT_EQ(encoded[127], 0xFE);
    EXPECT_EQ(encoded[254], 0xFE);
    EXPECT_EQ(encoded[255], 49);
    EXPECT_EQ(decode(encoded), plain);
}

TEST(RLECompressor, DecodesMalformedTokensAsFarAsTheyGo) {
    struct Case {
        const char* name;
        Bytes encoded;
        Bytes plain;
    };
    // Counts are computed in 8 bits. A run count of 0xFF plus 4 wraps to 3, and a literal count of
    // 0xFF plus 1 wraps to 0, so the following 0x42 is read as a plain byte. A token with no
    // count, or a run with no value, is copied as plain bytes. A literal block copies only the
    // bytes that are present.
    const Case cases[] = {
        {"run token cut short", {0xFF, 0x00}, {0xFF, 0x00}},
        {"literal count past the end", {0xFE, 0x05, 0x41}, {0x41}},
        {"literal token alone", {0xFE}, {0xFE}},
        {"run count wraps", {0xFF, 0xFF, 0x41}, repeat(3, 0x41)},
        {"literal count wraps to zero", {0xFE, 0xFF, 0x42}, {0x42}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode(c.encoded), c.plain) << c.name;
    }
}

TEST(RLECompressor, EncoderAndDecoderStopAtCapacity) {
    const Bytes plain = concat(repeat(10, 0x01), {0x02, 0x03});
    // 0xEE marks bytes the encoder must leave alone. out[3] still holding it shows that a block
    // which does not fit is not written in part.
    Bytes out(4, 0xEE);
    const RLECompressor::EncodeResult r =
        RLECompressor::compressToBuffer(plain.data(), plain.size(), out.data(), out.size());
    EXPECT_FALSE(r.complete);
    EXPECT_EQ(r.written, 3u);  // the run token; the 4-byte literal block does not fit
    EXPECT_EQ(out[3], 0xEE);

    // A 130-byte run aimed at a 100-byte buffer. The decoder writes none of it, returns 0 and
    // clears complete; it does not partly fill the buffer.
    const Bytes encoded = {0xFF, 0x7E, 0x00, 0x01};
    // Starts true, so the check below shows the decoder set it to false.
    bool complete = true;
    Bytes small(100);
    EXPECT_EQ(RLECompressor::decompressToBuffer(encoded.data(), encoded.size(), small.data(),
                                                small.size(), &complete),
              0u);
    EXPECT_FALSE(complete);
}

TEST(RLECompressor, SamplingRule) {
    struct Case {
        const char* name;
        Bytes data;
        bool compress;
    };
    Bytes quarter(64);  // 8 samples, exactly 2 of them equal pairs
    for (std::size_t i = 0; i < quarter.size(); ++i) {
        quarter[i] = static_cast<uint8_t>(i);
    }
    // Only the samples at 0 and 8 are equal pairs. Adding one at 16 in moreThanQuarter makes 3 of
    // the 8.
    quarter[1] = quarter[0];
    quarter[9] = quarter[8];
    Bytes moreThanQuarter = quarter;
    moreThanQuarter[17] = moreThanQuarter[16];
    // Cycling 1, 2, 3 means no two neighbouring bytes are ever equal.
    Bytes counting(120);
    for (std::size_t i = 0; i < counting.size(); ++i) {
        counting[i] = static_cast<uint8_t>(i % 3 + 1);
    }
    // 31 equal bytes are refused even though every pair matches, so input shorter than 32 bytes is
    // not compressed. Exactly a quarter of equal samples is still too few.
    const Case cases[] = {
        {"31 equal bytes", repeat(31, 0x00), false},
        {"32 equal bytes", repeat(32, 0x00), true},
        {"01 02 03 ...", counting, false},
        {"a quarter equal", quarter, false},
        {"more than a quarter", moreThanQuarter, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RLECompressor::shouldCompress(c.data.data(), c.data.size()), c.compress)
            << c.name;
    }
}

TEST(RLECompressor, CompressReplacesTheTransmissionOnlyWhenItPays) {
    struct Case {
        const char* name;
        Bytes payload;
        bool compressed;
    };
    // The 4084-byte pair pattern has no run of 4. Encoding it adds two bytes per 125-byte block
    // (33 blocks, 4150 bytes), so it only grows and compress keeps the original. The empty payload
    // is also kept as it is.
    const Case cases[] = {
        {"32 zeros", repeat(32, 0x00), true},
        {"31 zeros", repeat(31, 0x00), false},
        {"4084-byte pair pattern", pairPattern(4084), false},
        {"empty", {}, false},
    };
    for (const Case& c : cases) {
        Transmission::Transmission* in = Transmission::Transmission::build(
            TransmissionType::Command, c.payload.data(), c.payload.size(), 1);
        ASSERT_NE(in, nullptr) << c.name;
        // The result is either in itself or a new compressed transmission. Only the result is held
        // and released here.
        TransmissionPtr out(RLECompressor::compress(in));
        ASSERT_NE(out, nullptr) << c.name;
        EXPECT_EQ(out.get() != in, c.compressed) << c.name;
        EXPECT_EQ(out->getHeader()->isCompressed(), c.compressed) << c.name;
        // The header type byte is the same whether or not the payload was compressed.
        EXPECT_EQ(uint8_t{out->getHeader()->type}, 3) << c.name;
        if (c.compressed) {
            EXPECT_EQ(payloadOf(*out), encode(c.payload)) << c.name;
            // release hands the raw pointer to decompress. It returns a transmission holding the
            // plain payload with the compressed flag cleared.
            TransmissionPtr back(RLECompressor::decompress(out.release()));
            ASSERT_NE(back, nullptr);
            EXPECT_FALSE(back->getHeader()->isCompressed());
            EXPECT_EQ(payloadOf(*back), c.payload) << c.name;
        } else {
            EXPECT_EQ(payloadOf(*out), c.payload) << c.name;
        }
    }
}

TEST(RLECompressor, CompressWithoutAFreeSlotSendsUncompressed) {
    const Bytes zeros = repeat(64, 0x00);
    std::vector<TransmissionPtr> held;
    // The 39 held transmissions plus in leave no slot for a compressed copy. The test further down
    // shows that 40 can be held at once.
    for (int i = 0; i < 39; ++i) {
        held.emplace_back(
            Transmission::Transmission::build(TransmissionType::Event, nullptr, 0, 1));
    }
    Transmission::Transmission* in =
        Transmission::Transmission::build(TransmissionType::Command, zeros.data(), zeros.size(), 1);
    ASSERT_NE(in, nullptr);
    StdoutCapture capture;
    TransmissionPtr out(RLECompressor::compress(in));
    const std::string log = capture.finish();
    // With no slot, compress returns in unchanged and logs a warning; it does not fail.
    EXPECT_EQ(out.get(), in);
    EXPECT_FALSE(out->getHeader()->isCompressed());
    EXPECT_NE(
        log.find("[  Vetra   ] WARNING - RLECompressor: No pool slot, skipping compression\n"),
        std::string::npos);
}

// Builds an event transmission and sets its compressed flag by hand, so decompress can be fed
// encodings the encoder would never produce.
TransmissionPtr compressedTransmission(const Bytes& encoded) {
    Transmission::Transmission* t = Transmission::Transmission::build(
        TransmissionType::Event, encoded.data(), encoded.size(), 1);
    t->getHeaderMutable()->setCompressed(true);
    return TransmissionPtr(t);
}

TEST(RLECompressor, ExpansionBeyondTheLargestPayloadIsDropped) {
    // 31 runs of 130 and one of 60: 4090 bytes, more than a payload holds.
    Bytes fits;
    for (int i = 0; i < 31; ++i) {
        fits.insert(fits.end(), {0xFF, 0x7E, 0x41});
    }
    fits.insert(fits.end(), {0xFF, 56, 0x41});
    // 40 runs of 130: the decoder stops at the first run that passes its
    // 4096-byte buffer; what it has is less than the payload says.
    Bytes cutShort;
    for (int i = 0; i < 40; ++i) {
        cutShort.insert(cutShort.end(), {0xFF, 0x7E, 0x00});
    }
    for (const Bytes& encoded : {fits, cutShort}) {
        StdoutCapture capture;
        // Both cases return nullptr with the same log line. This holds whether the decoded size
        // exceeds the payload limit or the decoder stopped at its 4096-byte buffer.
        EXPECT_EQ(RLECompressor::decompress(compressedTransmission(encoded).release()), nullptr);
        EXPECT_NE(capture.finish().find(
                      "[  Vetra   ] ERROR - RLECompressor: No pool slot for decompress\n"),
                  std::string::npos);
    }
    // Nothing is left holding a slot.
    std::vector<TransmissionPtr> all;
    // Building 40 transmissions after the failed calls shows those calls left no pool slot taken.
    for (int i = 0; i < 40; ++i) {
        all.emplace_back(Transmission::Transmission::build(TransmissionType::Event, nullptr, 0, 1));
        ASSERT_NE(all.back(), nullptr);
    }
}

TEST(RLECompressor, RandomPayloadsRoundTrip) {
    // The fixed seed makes every round reproducible, and the round number is printed on failure.
    std::mt19937 rng(12345);
    for (int round = 0; round < 500; ++round) {
        Bytes plain(rng() % 2000);
        std::size_t i = 0;
        while (i < plain.size()) {
            // Runs of random length over a small alphabet that includes the
            // token bytes.
            const uint8_t values[] = {0x00, 0xFE, 0xFF, 0xFD, static_cast<uint8_t>(rng())};
            const uint8_t v = values[rng() % 5];
            // About half the runs are 1 to 3 bytes, which stay literal. The rest reach up to 200
            // bytes, past the 130-byte run limit.
            std::size_t n = 1 + rng() % (rng() % 2 ? 3 : 200);
            for (; n > 0 && i < plain.size(); --n) {
                plain[i++] = v;
            }
        }
        const Bytes encoded = encode(plain);
        ASSERT_EQ(decode(encoded), plain) << round;
    }
}

}  // namespace
}  // namespace vetra::internal
