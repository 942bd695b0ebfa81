/*
 * Computes MD5 digests incrementally. Update runs whole 64-byte blocks through Process and keeps
 * any remainder in m_buffer, while m_lo and m_hi count the bytes seen. Finalize appends the
 * marker, the zero padding and the bit count, runs the last one or two blocks and writes the four
 * state words out little-endian. UpdateInPieces lets inputs too large for an unsigned int pass
 * through Update.
 */
#include "device/md5.h"

#include <cstring>
#include <limits>

namespace {

// 2^29 is a multiple of 64, so m_lo % 64 still gives the number of buffered bytes after the count
// wraps.
constexpr uint32_t kLowCountMask = 0x1fffffff;
constexpr unsigned int kBlockSize = 64;

// floor(abs(sin(i + 1)) * 2^32)
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Left-rotation amounts, four per round.
constexpr unsigned int kShift[4][4] = {
    {7, 12, 17, 22},
    {5, 9, 14, 20},
    {4, 11, 16, 23},
    {6, 10, 15, 21},
};

// n comes only from kShift (4 to 23), so both shift counts lie between 4 and 28.
inline uint32_t rotateLeft(uint32_t x, unsigned int n) {
    return (x << n) | (x >> (32 - n));
}

// Words are little-endian whatever the host; assembling them byte by byte
// also keeps unaligned input legal.
inline uint32_t loadLittleEndian(const unsigned char* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

inline void storeLittleEndian(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

}  // namespace

MD5::MD5() {
    Reset();
}

void MD5::Reset() {
    m_a = 0x67452301;
    m_b = 0xefcdab89;
    m_c = 0x98badcfe;
    m_d = 0x10325476;
    m_lo = 0;
    m_hi = 0;
    std::memset(m_buffer, 0, sizeof(m_buffer));
    std::memset(m_block, 0, sizeof(m_block));
}

const void* MD5::Process(const void* data, unsigned int size) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint32_t a = m_a;
    uint32_t b = m_b;
    uint32_t c = m_c;
    uint32_t d = m_d;

    // Works on local copies of the state words and stores them back once all blocks are done. A
    // size that is not a multiple of 64 leaves its tail unprocessed, and the returned pointer
    // marks where that tail starts.
    for (; size >= kBlockSize; size -= kBlockSize, p += kBlockSize) {
        for (unsigned int i = 0; i < 16; ++i) {
            m_block[i] = loadLittleEndian(p + 4 * i);
        }
        const uint32_t savedA = a;
        const uint32_t savedB = b;
        const uint32_t savedC = c;
        const uint32_t savedD = d;

        for (unsigned int step = 0; step < 64; ++step) {
            // Each 16-step round has its own mixing function, word order and kShift row; for
            // example, step 17 is round 1, uses word (5*17+1)%16 = 6 and shifts by kShift[1][1] =
            // 9.
            const unsigned int round = step / 16;
            uint32_t f;
            unsigned int word;
            switch (round) {
                case 0:
                    f = (b & c) | (~b & d);
                    word = step;
                    break;
                case 1:
                    f = (b & d) | (c & ~d);
                    word = (5 * step + 1) % 16;
                    break;
                case 2:
                    f = b ^ c ^ d;
                    word = (3 * step + 5) % 16;
                    break;
                default:
                    f = c ^ (b | ~d);
                    word = (7 * step) % 16;
                    break;
            }
            const uint32_t rotated =
                rotateLeft(a + f + kSine[step] + m_block[word], kShift[round][step % 4]);
            a = d;
            d = c;
            c = b;
            b = b + rotated;
        }

        a += savedA;
        b += savedB;
        c += savedC;
        d += savedD;
    }

    m_a = a;
    m_b = b;
    m_c = c;
    m_d = d;
    return p;
}

void MD5::Update(const void* data, unsigned int size) {
    if (size == 0) {
        return;
    }
    const unsigned char* p = static_cast<const unsigned char*>(data);

    // The carry test sees the low count wrap. With m_lo at 0x1fffffc0 and 100 new bytes, the sum
    // 0x20000024 masks to 0x24, which is below the old value, so m_hi gains 1. size >> 29 then
    // adds the whole 2^29-byte units that size itself holds.
    const uint32_t savedLo = m_lo;
    m_lo = (savedLo + size) & kLowCountMask;
    if (m_lo < savedLo) {
        ++m_hi;
    }
    m_hi += size >> 29;

    const unsigned int used = savedLo % kBlockSize;
    if (used != 0) {
        const unsigned int available = kBlockSize - used;
        if (size < available) {
            std::memcpy(m_buffer + used, p, size);
            return;
        }
        std::memcpy(m_buffer + used, p, available);
        p += available;
        size -= available;
        Process(m_buffer, kBlockSize);
    }

    if (size >= kBlockSize) {
        // Rounds down to whole blocks; for example, 150 bytes with an empty buffer processes 128
        // and keeps the last 22 in m_buffer for the next Update or Finalize.
        p = static_cast<const unsigned char*>(Process(p, size & ~(kBlockSize - 1)));
        size &= kBlockSize - 1;
    }
    std::memcpy(m_buffer, p, size);
}

void MD5::Finalize(unsigned char* out) {
    unsigned int used = m_lo % kBlockSize;
    m_buffer[used++] = 0x80;

    // The 64-bit bit count takes the last 8 bytes of a block; when they do
    // not fit behind the marker, the padding spills into one more block.
    unsigned int available = kBlockSize - used;
    // For example, 60 message bytes leave only 3 free bytes after the marker, so a second block is
    // needed, while 55 bytes leave exactly 8 and fit.
    if (available < 8) {
        std::memset(m_buffer + used, 0, available);
        Process(m_buffer, kBlockSize);
        used = 0;
        available = kBlockSize;
    }
    std::memset(m_buffer + used, 0, available - 8);

    storeLittleEndian(m_buffer + 56, m_lo << 3);
    storeLittleEndian(m_buffer + 60, m_hi);
    Process(m_buffer, kBlockSize);

    storeLittleEndian(out, m_a);
    storeLittleEndian(out + 4, m_b);
    storeLittleEndian(out + 8, m_c);
    storeLittleEndian(out + 12, m_d);
}

void UpdateInPieces(MD5& md5, const void* data, std::size_t size, std::size_t maxPiece) {
    // A zero piece would never advance the loop, and one beyond the unsigned int range would be
    // cut by the cast, so both fall back to 1 GiB.
    if (maxPiece == 0 || maxPiece > std::numeric_limits<unsigned int>::max()) {
        maxPiece = std::size_t{1} << 30;
    }
    const unsigned char* p = static_cast<const unsigned char*>(data);
    // For example, 3 GiB in 1 GiB pieces makes two calls here and a final 1 GiB call; size 0 makes
    // one Update of 0 bytes, which returns at once.
    while (size > maxPiece) {
        md5.Update(p, static_cast<unsigned int>(maxPiece));
        p += maxPiece;
        size -= maxPiece;
    }
    md5.Update(p, static_cast<unsigned int>(size));
}
