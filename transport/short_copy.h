#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vetra::internal {

// Copies and clears of a few hundred bytes at most, in fixed-size pieces that
// compile to plain register moves; the last piece overlaps the one before it
// instead of falling back to a byte loop. A memcpy or memset whose length GCC
// can bound becomes rep movsq or rep stosq, whose start-up alone costs more
// than such a copy; these are what the receive path runs once per packet.
inline void shortCopy(uint8_t* dst, const uint8_t* src, std::size_t n) {
    if (n >= 16) {
        for (std::size_t i = 0; i + 16 < n; i += 16) {
            std::memcpy(dst + i, src + i, 16);
        }
        std::memcpy(dst + n - 16, src + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(dst, src, 8);
        std::memcpy(dst + n - 8, src + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(dst, src, 4);
        std::memcpy(dst + n - 4, src + n - 4, 4);
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            dst[i] = src[i];
        }
    }
}

inline void shortZero(uint8_t* dst, std::size_t n) {
    if (n >= 16) {
        for (std::size_t i = 0; i + 16 < n; i += 16) {
            std::memset(dst + i, 0, 16);
        }
        std::memset(dst + n - 16, 0, 16);
    } else if (n >= 8) {
        std::memset(dst, 0, 8);
        std::memset(dst + n - 8, 0, 8);
    } else if (n >= 4) {
        std::memset(dst, 0, 4);
        std::memset(dst + n - 4, 0, 4);
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            dst[i] = 0;
        }
    }
}

}  // namespace vetra::internal
