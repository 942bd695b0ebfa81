/*
 * Run-length codes transmission payloads and restores them. The coded stream mixes three forms: a
 * run token 0xFF with a count byte and the repeated value, a literal token 0xFE with a length byte
 * and that many raw bytes, and any lone byte below 0xFE standing for itself. compress and
 * decompress take over the caller's reference: on success they build a new transmission in a pool
 * slot, keeping the original header with a rewritten length and compressed bit, and drop the
 * input. compress hands back the input unchanged whenever coding does not pay or no slot is free.
 */
#include "transport/rle_compressor.h"

#include <algorithm>
#include <cstring>

#include "transport/console_logger.h"

namespace vetra::internal {

namespace {
constexpr const char* kTag = "RLECompressor";

constexpr uint8_t kRunToken = 0xFF;
constexpr uint8_t kLiteralToken = 0xFE;
// A run token stores its length minus kMinRun and a literal token its length minus one, so runs
// span 4 to 130 bytes and literals 1 to 125, each count fitting its byte.
constexpr std::size_t kMinRun = 4;
constexpr std::size_t kMaxRun = 130;
constexpr std::size_t kMaxLiteral = 125;

// Payloads under 32 bytes are never compressed; otherwise adjacent pairs are sampled every 8
// bytes, at most 64 of them, so no more than the first 505 bytes are judged.
constexpr std::size_t kMinCompressibleSize = 32;
constexpr std::size_t kSampleStride = 8;
constexpr std::size_t kMaxSamples = 64;

// Both directions code into a stack buffer of the largest transmission size; output that does not
// fit it is never delivered.
constexpr std::size_t kScratchSize = Transmission::kMaxTransmissionSize;

// True when a run of kMinRun equal bytes starts at j.
bool runStartsAt(const uint8_t* src, std::size_t len, std::size_t j) {
    return j + kMinRun <= len && src[j + 1] == src[j] && src[j + 2] == src[j] &&
           src[j + 3] == src[j];
}

// Copies the header of t into a fresh slot followed by bytes, with the given
// dataLength and compressed bit. Null when the pool has no slot.
Transmission::Transmission* rebuild(const Transmission::Transmission& t, const uint8_t* bytes,
                                    std::size_t len, bool compressed) {
    Transmission::TransmissionSlot* slot =
        Transmission::TransmissionPool::instance()->acquire(len + Transmission::kHeaderSize);
    if (slot == nullptr) {
        return nullptr;
    }
    // The header is copied whole from t and only the length and compressed bit are rewritten, so
    // every other header field carries over.
    std::memcpy(slot->data, t.getBuffer(), Transmission::kHeaderSize);
    auto* header = reinterpret_cast<Transmission::TransmissionHeader*>(slot->data);
    header->dataLength = static_cast<uint32_t>(len);
    header->setCompressed(compressed);
    std::memcpy(slot->data + Transmission::kHeaderSize, bytes, len);
    return Transmission::Transmission::adoptSlot(slot);
}
}  // namespace

bool RLECompressor::shouldCompress(const uint8_t* data, std::size_t len) {
    if (data == nullptr || len < kMinCompressibleSize) {
        return false;
    }
    std::size_t samples = 0;
    std::size_t equal = 0;
    for (std::size_t j = 0; j + 1 < len && samples < kMaxSamples; j += kSampleStride) {
        ++samples;
        if (data[j] == data[j + 1]) {
            ++equal;
        }
    }
    // More than a quarter of the samples must be equal pairs: a 32-byte payload gives samples at
    // 0, 8, 16 and 24 and needs 2 of them equal.
    return 4 * equal > samples;
}

RLECompressor::EncodeResult RLECompressor::compressToBuffer(const uint8_t* src, std::size_t len,
                                                            uint8_t* dst, std::size_t capacity) {
    std::size_t out = 0;
    std::size_t i = 0;
    while (i < len) {
        std::size_t run = 1;
        // Runs stop at kMaxRun, so 200 equal bytes v become FF 7E v for 130 of them and then FF 42
        // v for the other 70.
        while (i + run < len && src[i + run] == src[i] && run < kMaxRun) {
            ++run;
        }
        if (run >= kMinRun) {
            if (out + 3 > capacity) {
                return {out, false};
            }
            dst[out++] = kRunToken;
            dst[out++] = static_cast<uint8_t>(run - kMinRun);
            dst[out++] = src[i];
            i += run;
            continue;
        }
        std::size_t literal = 1;
        for (std::size_t j = i + 1; j < len && literal < kMaxLiteral; ++j) {
            if (runStartsAt(src, len, j)) {
                break;
            }
            ++literal;
        }
        // A lone byte is written bare unless it equals a token value; a lone 0xFF becomes FE 00 FF
        // so the decoder does not read it as a run token.
        if (literal == 1 && src[i] < kLiteralToken) {
            if (out + 1 > capacity) {
                return {out, false};
            }
            dst[out++] = src[i];
        } else {
            if (out + 2 + literal > capacity) {
                return {out, false};
            }
            dst[out++] = kLiteralToken;
            dst[out++] = static_cast<uint8_t>(literal - 1);
            std::memcpy(dst + out, src + i, literal);
            out += literal;
        }
        i += literal;
    }
    return {out, true};
}

std::size_t RLECompressor::decompressToBuffer(const uint8_t* src, std::size_t len, uint8_t* dst,
                                              std::size_t capacity, bool* complete) {
    std::size_t out = 0;
    std::size_t i = 0;
    bool stopped = false;
    while (i < len && !stopped) {
        const uint8_t token = src[i];
        // A token lacking its operand bytes at the end of the input falls to the last branch and
        // is copied as an ordinary byte.
        if (token == kRunToken && i + 2 < len) {
            // Counts wrap in 8 bits, as the device computes them.
            const std::size_t count = static_cast<uint8_t>(src[i + 1] + kMinRun);
            if (out + count > capacity) {
                stopped = true;
                break;
            }
            std::memset(dst + out, src[i + 2], count);
            out += count;
            i += 3;
        } else if (token == kLiteralToken && i + 1 < len) {
            const std::size_t declared = static_cast<uint8_t>(src[i + 1] + 1);
            // A literal is clipped to the input that remains: FE 04 a b declares 5 bytes but
            // copies 2.
            const std::size_t count = std::min(declared, len - (i + 2));
            if (out + count > capacity) {
                stopped = true;
                break;
            }
            std::memcpy(dst + out, src + i + 2, count);
            out += count;
            i += 2 + count;
        } else {
            if (out >= capacity) {
                stopped = true;
                break;
            }
            dst[out++] = token;
            i += 1;
        }
    }
    if (complete != nullptr) {
        *complete = !stopped;
    }
    return out;
}

Transmission::Transmission* RLECompressor::compress(Transmission::Transmission* t) {
    if (t == nullptr) {
        return nullptr;
    }
    const Transmission::TransmissionHeader* header = t->getHeader();
    const std::size_t length = t->payloadLength();
    if (header == nullptr || length == 0 || header->isCompressed() ||
        !shouldCompress(t->getPayloadBytes(), length)) {
        return t;
    }
    uint8_t scratch[kScratchSize];
    const EncodeResult encoded =
        compressToBuffer(t->getPayloadBytes(), length, scratch, sizeof(scratch));
    // Output that did not fit the scratch buffer, or is no shorter than the input, leaves t as it
    // was, still held by the caller.
    if (!encoded.complete || encoded.written >= length) {
        return t;
    }
    Transmission::Transmission* compressed = rebuild(*t, scratch, encoded.written, true);
    if (compressed == nullptr) {
        ConsoleLogger::getInstance()->logWarning(kTag, "No pool slot, skipping compression");
        return t;
    }
    t->unref();
    return compressed;
}

Transmission::Transmission* RLECompressor::decompress(Transmission::Transmission* t) {
    if (t == nullptr) {
        return nullptr;
    }
    const Transmission::TransmissionHeader* header = t->getHeader();
    const std::size_t length = t->payloadLength();
    if (header == nullptr || length == 0 || !header->isCompressed()) {
        return t;
    }
    uint8_t scratch[kScratchSize];
    bool complete = false;
    const std::size_t expanded =
        decompressToBuffer(t->getPayloadBytes(), length, scratch, sizeof(scratch), &complete);
    // An expansion cut short by the scratch buffer is larger than any payload
    // can be: drop it rather than deliver a truncated payload.
    Transmission::Transmission* plain = complete ? rebuild(*t, scratch, expanded, false) : nullptr;
    if (plain == nullptr) {
        ConsoleLogger::getInstance()->logError(kTag, "No pool slot for decompress");
        // The caller's reference is given up here, so t must not be used after a null return.
        t->unref();
        return nullptr;
    }
    t->unref();
    return plain;
}

}  // namespace vetra::internal
