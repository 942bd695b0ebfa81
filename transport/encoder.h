#pragma once

#include <cstddef>
#include <cstdint>

// A frame codec between raw packet bytes and the bytes on the wire. Callers
// size dst themselves: encode needs getEncodedBufferSize(len) bytes, decode
// never writes more than len bytes.
class IEncoder {
  public:
    virtual ~IEncoder() = default;
    virtual std::size_t encode(const uint8_t* src, std::size_t len, uint8_t* dst) = 0;
    // 0 for empty or invalid input.
    virtual std::size_t decode(const uint8_t* src, std::size_t len, uint8_t* dst) = 0;
    virtual std::size_t getEncodedBufferSize(std::size_t len) = 0;
};
