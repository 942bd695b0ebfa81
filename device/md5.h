#pragma once

#include <cstddef>
#include <cstdint>

// MD5 message digest (RFC 1321), written out here because the library links
// nothing but the C and C++ runtimes. Not for security: it only derives the
// 16-bit name ids that host and device share. Allocates nothing.
class MD5 {
  public:
    MD5();

    // Starts a new message.
    void Reset();
    // Appends size bytes to the message; data may be null when size is 0.
    void Update(const void* data, unsigned int size);
    // Pads the message and writes its 16-byte digest to out. The state is
    // left as it is; Reset() before digesting another message.
    void Finalize(unsigned char* out);
    // The block transform over size bytes, a multiple of 64. Returns the
    // address just after the last byte consumed.
    const void* Process(const void* data, unsigned int size);

  private:
    // Byte count of the message: the low 29 bits here, the carries in m_hi,
    // so that m_lo << 3 is the low word of the bit count.
    uint32_t m_lo;
    uint32_t m_hi;
    uint32_t m_a;
    uint32_t m_b;
    uint32_t m_c;
    uint32_t m_d;
    unsigned char m_buffer[64];  // partial block
    uint32_t m_block[16];        // words of the block being transformed
};

// Update counts in unsigned int; this feeds an input of any size in pieces
// of at most maxPiece bytes (at least 1), so nothing past 4 GiB is lost.
void UpdateInPieces(MD5& md5, const void* data, std::size_t size,
                    std::size_t maxPiece = std::size_t{1} << 30);
