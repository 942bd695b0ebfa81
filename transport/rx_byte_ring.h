#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// Single-producer single-consumer byte ring. One slot stays empty to tell
// full from empty, so it holds N - 1 bytes. The producer publishes head with
// release after writing the byte; the consumer publishes tail with release
// after reading it, so neither side needs a lock.
template <std::size_t N>
class RxByteRing {
    static_assert(N >= 2 && (N & (N - 1)) == 0, "ring size must be a power of two");

  public:
    // False when full; the byte is not stored.
    bool push(uint8_t byte) {
        const uint32_t head = m_head.load(std::memory_order_relaxed);
        const uint32_t next = (head + 1) & kMask;
        if (next == m_tail.load(std::memory_order_acquire)) {
            return false;
        }
        m_buffer[head] = byte;
        m_head.store(next, std::memory_order_release);
        return true;
    }

    // False when empty.
    bool pop(uint8_t& byte) {
        const uint32_t tail = m_tail.load(std::memory_order_relaxed);
        if (tail == m_head.load(std::memory_order_acquire)) {
            return false;
        }
        byte = m_buffer[tail];
        m_tail.store((tail + 1) & kMask, std::memory_order_release);
        return true;
    }

    std::size_t available() const { return (m_head.load() - m_tail.load()) & kMask; }

    static constexpr std::size_t capacity() { return N - 1; }

  private:
    static constexpr uint32_t kMask = static_cast<uint32_t>(N - 1);

    uint8_t m_buffer[N] = {};
    std::atomic<uint32_t> m_head{0};  // next write index, written by the producer only
    std::atomic<uint32_t> m_tail{0};  // next read index, written by the consumer only
};
