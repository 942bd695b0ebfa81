/*
 * Tests DeltaCompressor: encode XORs the current frame with the previous one into a resized output
 * vector, decode applies the same XOR to rebuild the frame, and decodeInPlace writes that result
 * over the previous buffer. Frames are placed at shifted offsets so pointer misalignment and the
 * word and byte-tail paths are all exercised. Null and zero-length inputs are checked apart from
 * this.
 */
#include "device/delta_compressor.h"

#include <gtest/gtest.h>

#include <vector>

namespace vetra::internal {
namespace {

using Bytes = std::vector<uint8_t>;

// Byte i is seed + 37·i truncated to eight bits; seed 11 gives 11, 48, 85. Seeds 11 and 200 differ
// by 189, so the two frames differ at every index.
Bytes sample(std::size_t length, uint8_t seed) {
    Bytes out(length);
    for (std::size_t i = 0; i < length; ++i) {
        out[i] = static_cast<uint8_t>(seed + i * 37);
    }
    return out;
}

// Copies bytes to `offset` bytes past a word boundary of a scratch area.
struct Placed {
    // The 16 spare bytes leave room for the offsets the tests use (0, 1 and 3).
    Placed(const Bytes& bytes, std::size_t offset) : storage(bytes.size() + 16), at(offset) {
        std::copy(bytes.begin(), bytes.end(), data());
    }
    uint8_t* data() { return storage.data() + at; }
    // Reads back length bytes from the shifted position, so in-place results can be compared.
    Bytes bytes(std::size_t length) { return Bytes(data(), data() + length); }

    std::vector<uint8_t> storage;
    std::size_t at;
};

TEST(DeltaCompressor, RoundTripsForShortAndUnalignedFrames) {
    // Lengths 0 to 9 cover the word loop, the byte tail and both together.
    for (std::size_t length = 0; length <= 9; ++length) {
        for (std::size_t offset : {0, 1, 3}) {
            const Bytes a = sample(length, 11);
            const Bytes b = sample(length, 200);
            Bytes byteLoop(length);
            for (std::size_t i = 0; i < length; ++i) {
                // A plain byte-by-byte XOR serves as the reference result for encode.
                byteLoop[i] = static_cast<uint8_t>(a[i] ^ b[i]);
            }
            Placed current(a, offset);
            // The previous frame sits at a different offset than the current one, so the two
            // pointers are never equally misaligned.
            Placed previous(b, offset == 0 ? 1 : 0);

            Bytes delta;
            DeltaCompressor::encode(current.data(), previous.data(), length, delta);
            EXPECT_EQ(delta, byteLoop) << length << " at offset " << offset;

            Placed placedDelta(delta, offset);
            Bytes decoded;
            DeltaCompressor::decode(placedDelta.data(), previous.data(), length, decoded);
            EXPECT_EQ(decoded, a) << length << " at offset " << offset;

            // This call overwrites previous, so it must run after decode, which still needs the
            // original previous bytes.
            DeltaCompressor::decodeInPlace(placedDelta.data(), previous.data(), length);
            EXPECT_EQ(previous.bytes(length), a) << length << " at offset " << offset;
        }
    }
}

TEST(DeltaCompressor, NullPreviousCopiesTheInput) {
    const Bytes a = sample(13, 5);
    Bytes out;
    // With no previous frame, both directions are expected to copy the input unchanged.
    DeltaCompressor::encode(a.data(), nullptr, a.size(), out);
    EXPECT_EQ(out, a);
    out.clear();
    DeltaCompressor::decode(a.data(), nullptr, a.size(), out);
    EXPECT_EQ(out, a);
}

TEST(DeltaCompressor, NullInputOrZeroLengthOnlyResizesTheOutput) {
    const Bytes b = sample(6, 1);
    Bytes out = {9, 9};
    // The output is only resized: 4 keeps the existing 9, 9 and zero-fills the new bytes, and 3
    // then truncates.
    DeltaCompressor::encode(nullptr, b.data(), 4, out);
    EXPECT_EQ(out, (Bytes{9, 9, 0, 0}));
    DeltaCompressor::decode(nullptr, b.data(), 3, out);
    EXPECT_EQ(out, (Bytes{9, 9, 0}));
    // Zero length empties the output even though both pointers are valid.
    DeltaCompressor::encode(b.data(), b.data(), 0, out);
    EXPECT_TRUE(out.empty());
}

TEST(DeltaCompressor, DecodeInPlaceIgnoresNullPointersAndMayXorABufferWithItself) {
    Bytes buffer = sample(11, 3);
    const Bytes original = buffer;
    // Each of the three calls is a no-op: a null pointer or zero length leaves the buffer
    // untouched.
    DeltaCompressor::decodeInPlace(nullptr, buffer.data(), buffer.size());
    DeltaCompressor::decodeInPlace(original.data(), nullptr, original.size());
    DeltaCompressor::decodeInPlace(original.data(), buffer.data(), 0);
    EXPECT_EQ(buffer, original);

    // Source and destination are the same buffer, and XOR with itself leaves every byte 0.
    DeltaCompressor::decodeInPlace(buffer.data(), buffer.data(), buffer.size());
    EXPECT_EQ(buffer, Bytes(11, 0));
}

}  // namespace
}  // namespace vetra::internal
