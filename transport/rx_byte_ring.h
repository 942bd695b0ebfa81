#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Single-producer single-consumer byte ring. One slot stays empty to tell
// full from empty, so it holds N - 1 bytes. The producer publishes head with
// release after writing its bytes; the consumer publishes tail with release
// after reading them, so neither side needs a lock.
template <std::size_t N>
class RxByteRing {
    static_assert(N >= 2 && (N & (N - 1)) == 0, "ring size must be a power of two");

  public:
    // Bytes at the front of the ring that lie in one piece: up to the newest
    // byte or to the end of the array, whichever comes first.
    struct Block {
        const uint8_t* data;
        std::size_t size;
    };

    // False when full; the byte is not stored.
    bool push(uint8_t byte) { return pushBlock(&byte, 1) == 1; }

    // Stores the first bytes of src that fit, in order, and returns how many:
    // at most two copies (to the end of the array, then from its start) and
    // one publication of head.
    std::size_t pushBlock(const uint8_t* src, std::size_t len) {
        const uint32_t head = m_head.load(std::memory_order_relaxed);
        const uint32_t tail = m_tail.load(std::memory_order_acquire);
        const std::size_t n = std::min<std::size_t>(len, (tail - head - 1) & kMask);
        if (n == 0) {
            return 0;
        }
        const std::size_t first = std::min<std::size_t>(n, N - head);
        std::memcpy(m_buffer + head, src, first);
        std::memcpy(m_buffer, src + first, n - first);
        m_head.store(static_cast<uint32_t>((head + n) & kMask), std::memory_order_release);
        return n;
    }

    // False when empty.
    bool pop(uint8_t& byte) {
        const Block front = peekBlock();
        if (front.size == 0) {
            return false;
        }
        byte = front.data[0];
        consume(1);
        return true;
    }

    // The oldest bytes, read where they lie. They stay in place until
    // consume() gives them back to the producer.
    Block peekBlock() const {
        const uint32_t tail = m_tail.load(std::memory_order_relaxed);
        const uint32_t head = m_head.load(std::memory_order_acquire);
        const std::size_t size = head >= tail ? head - tail : N - tail;
        return {m_buffer + tail, size};
    }

    // Frees the n oldest bytes; n is at most the size of the last peekBlock().
    void consume(std::size_t n) {
        const uint32_t tail = m_tail.load(std::memory_order_relaxed);
        m_tail.store(static_cast<uint32_t>((tail + n) & kMask), std::memory_order_release);
    }

    std::size_t available() const { return (m_head.load() - m_tail.load()) & kMask; }

    static constexpr std::size_t capacity() { return N - 1; }

  private:
    static constexpr uint32_t kMask = static_cast<uint32_t>(N - 1);

    uint8_t m_buffer[N] = {};
    std::atomic<uint32_t> m_head{0};  // next write index, written by the producer only
    std::atomic<uint32_t> m_tail{0};  // next read index, written by the consumer only
};
