#pragma once

#include <cstddef>
#include <cstdint>

#include "transport/encoder.h"

namespace vetra::internal {

// Consistent Overhead Byte Stuffing with 0x00 as the frame delimiter: the
// encoded bytes contain no zero, so one 0x00 after each frame marks its end.
class COBSEncoder final : public IEncoder {
  public:
    // Writes at most getEncodedBufferSize(len) bytes; a raw packet of n <= 253
    // bytes always encodes to n + 1.
    std::size_t encode(const uint8_t* src, std::size_t len, uint8_t* dst) override;
    // Writes at most len bytes; 0 when a code byte points past the input or is
    // zero (a zero can never be part of a valid frame).
    std::size_t decode(const uint8_t* src, std::size_t len, uint8_t* dst) override;
    std::size_t getEncodedBufferSize(std::size_t len) override { return len + len / 254 + 1; }
};

}  // namespace vetra::internal
