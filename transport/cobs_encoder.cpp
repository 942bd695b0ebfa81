/*
 * Encodes and decodes COBS blocks: each block is a code byte equal to its data length plus one,
 * then non-zero data, and it ends at a zero in the input or after 254 data bytes. Example: {0x11,
 * 0x00, 0x22} encodes to {0x02, 0x11, 0x02, 0x22}.
 */
#include "transport/cobs_encoder.h"

#include "transport/short_copy.h"

namespace vetra::internal {

namespace {
// A block holds at most 254 data bytes; its code byte is then 0xFF and no
// zero is implied after it.
constexpr uint8_t kFullBlockCode = 0xFF;
}  // namespace

std::size_t COBSEncoder::encode(const uint8_t* src, std::size_t len, uint8_t* dst) {
    // codeIndex reserves the current block's code byte, written once the block closes; empty input
    // encodes to the single byte 0x01.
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
        shortCopy(dst + write, src + read, n);
        read += n;
        write += n;
        // The final block implies no trailing zero either, so decoding the example gives back
        // exactly three bytes.
        if (code != kFullBlockCode && read != len) {
            dst[write++] = 0;
        }
    }
    return write;
}

}  // namespace vetra::internal
