#pragma once

#include <cstddef>
#include <cstdint>

#include "transport/transmission.h"

namespace vetra::internal {

// Run-length coding of transmission payloads. Tokens, by their first byte:
//   0xFF n v        n + 4 copies of v (written with n = 0..126)
//   0xFE n b0..bn   the n + 1 literal bytes (written with n = 0..124)
//   0x00..0xFD      the byte itself
// so data bytes 0xFE and 0xFF travel only inside run or literal tokens. The
// device decodes what this encodes: the token rules are the wire contract.
class RLECompressor {
  public:
    struct EncodeResult {
        std::size_t written;
        bool complete;  // false when the output would have passed capacity
    };

    // True for payloads of 32 bytes or more in which more than a quarter of at
    // most 64 sampled byte pairs (every 8th position) are equal.
    static bool shouldCompress(const uint8_t* data, std::size_t len);

    // Never writes a partial token or past capacity.
    static EncodeResult compressToBuffer(const uint8_t* src, std::size_t len, uint8_t* dst,
                                         std::size_t capacity);

    // Decodes as far as the tokens go; malformed input is not an error. A
    // token that would pass capacity stops the decoder; complete (when given)
    // tells whether all the input was decoded.
    static std::size_t decompressToBuffer(const uint8_t* src, std::size_t len, uint8_t* dst,
                                          std::size_t capacity, bool* complete = nullptr);

    // Returns t unchanged, or a new compressed transmission after releasing t.
    static Transmission::Transmission* compress(Transmission::Transmission* t);

    // Returns t unchanged when it is not compressed, a new expanded
    // transmission after releasing t, or null after releasing t when the
    // expansion cannot be held.
    static Transmission::Transmission* decompress(Transmission::Transmission* t);
};

}  // namespace vetra::internal
