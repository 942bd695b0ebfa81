#include "device/delta_compressor.h"

#include <cstring>

namespace vetra::internal {
namespace {

// out[i] = a[i] ^ b[i]. Whole words go through memcpy, which is free of
// alignment and aliasing trouble and compiles to plain loads and stores; out
// may be a or b itself, as each word is loaded before it is stored.
void xorInto(const uint8_t* a, const uint8_t* b, uint8_t* out, std::size_t length) {
    std::size_t i = 0;
    for (; i + sizeof(uint64_t) <= length; i += sizeof(uint64_t)) {
        uint64_t x;
        uint64_t y;
        std::memcpy(&x, a + i, sizeof(x));
        std::memcpy(&y, b + i, sizeof(y));
        x ^= y;
        std::memcpy(out + i, &x, sizeof(x));
    }
    for (; i < length; ++i) {
        out[i] = static_cast<uint8_t>(a[i] ^ b[i]);
    }
}

void xorOrCopy(const uint8_t* first, const uint8_t* second, std::size_t length,
               std::vector<uint8_t>& out) {
    out.resize(length);
    if (first == nullptr || length == 0) {
        return;
    }
    if (second == nullptr) {
        std::memcpy(out.data(), first, length);
        return;
    }
    xorInto(first, second, out.data(), length);
}

}  // namespace

void DeltaCompressor::encode(const uint8_t* current, const uint8_t* previous, std::size_t length,
                             std::vector<uint8_t>& out) {
    xorOrCopy(current, previous, length, out);
}

void DeltaCompressor::decode(const uint8_t* delta, const uint8_t* previous, std::size_t length,
                             std::vector<uint8_t>& out) {
    xorOrCopy(delta, previous, length, out);
}

void DeltaCompressor::decodeInPlace(const uint8_t* delta, uint8_t* buffer, std::size_t length) {
    if (delta == nullptr || buffer == nullptr || length == 0) {
        return;
    }
    xorInto(buffer, delta, buffer, length);
}

}  // namespace vetra::internal
