#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vetra::internal {

// XOR delta of two equal-length frames. XOR is its own inverse, so encoding
// and decoding are the same operation. Every non-null input must hold at
// least `length` bytes.
class DeltaCompressor {
  public:
    DeltaCompressor() = delete;

    // out = current XOR previous, or a copy of current when previous is null.
    // out is resized to length first; nothing more happens when current is
    // null or length is 0.
    static void encode(const uint8_t* current, const uint8_t* previous, std::size_t length,
                       std::vector<uint8_t>& out);
    // out = delta XOR previous (a copy of delta when previous is null), with
    // the same rules as encode.
    static void decode(const uint8_t* delta, const uint8_t* previous, std::size_t length,
                       std::vector<uint8_t>& out);
    // buffer ^= delta; nothing when either pointer is null or length is 0.
    // buffer may be delta itself.
    static void decodeInPlace(const uint8_t* delta, uint8_t* buffer, std::size_t length);
};

}  // namespace vetra::internal
