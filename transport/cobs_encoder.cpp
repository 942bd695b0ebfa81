#include "transport/cobs_encoder.h"

#include <cstring>

namespace vetra::internal {

namespace {
// A block holds at most 254 data bytes; its code byte is then 0xFF and no
// zero is implied after it.
constexpr uint8_t kFullBlockCode = 0xFF;

// Copies a block's data bytes in fixed-size pieces, which compile to plain
// register moves; the last piece overlaps the one before it instead of
// falling back to a byte loop. Most blocks of a packet body are long, the
// header's are a few bytes.
void copyBlock(uint8_t* dst, const uint8_t* src, std::size_t n) {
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
}  // namespace

std::size_t COBSEncoder::encode(const uint8_t* src, std::size_t len, uint8_t* dst) {
    std::size_t write = 1;
    std::size_t codeIndex = 0;
    uint8_t code = 1;
    for (std::size_t read = 0; read < len; ++read) {
        if (src[read] == 0) {
            dst[codeIndex] = code;
            code = 1;
            codeIndex = write++;
            continue;
        }
        dst[write++] = src[read];
        ++code;
        if (code == kFullBlockCode) {
            dst[codeIndex] = code;
            code = 1;
            codeIndex = write++;
        }
    }
    dst[codeIndex] = code;
    return write;
}

std::size_t COBSEncoder::decode(const uint8_t* src, std::size_t len, uint8_t* dst) {
    std::size_t read = 0;
    std::size_t write = 0;
    while (read < len) {
        const uint8_t code = src[read];
        if (code == 0 || (read + code > len && code != 1)) {
            return 0;
        }
        ++read;
        const std::size_t n = code - 1u;
        copyBlock(dst + write, src + read, n);
        read += n;
        write += n;
        if (code != kFullBlockCode && read != len) {
            dst[write++] = 0;
        }
    }
    return write;
}

}  // namespace vetra::internal
