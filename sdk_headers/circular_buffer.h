#pragma once

#include <cstdint>
#include <mutex>
#include <stdexcept>

namespace vetra::internal {

// A fixed-capacity FIFO ring under one mutex. A push to a full ring drops the
// oldest element and never blocks. Reading is front() then pop(): two calls,
// each taking the lock by itself, so a reader that looks and then removes
// must be the only reader.
template <typename T>
class CircularBuffer {
  public:
    // Any capacity from 1 up; 0 is refused because the first push would have
    // no slot to write. Storage starts value-initialised (zero for bytes), so
    // front() on a ring never written reads a defined value.
    explicit CircularBuffer(uint32_t capacity)
        : data(checkedStorage(capacity)), head(0), tail(0), count(0), slots(capacity) {}

    ~CircularBuffer() { delete[] data; }

    CircularBuffer(const CircularBuffer&) = delete;
    CircularBuffer& operator=(const CircularBuffer&) = delete;
    CircularBuffer(CircularBuffer&&) = delete;
    CircularBuffer& operator=(CircularBuffer&&) = delete;

    void push(const T& value) {
        std::lock_guard<std::mutex> lock(mutex);
        if (count >= slots) {
            advanceHead();
        }
        data[tail] = value;
        advanceTail();
    }

    // No-op on an empty ring. The dropped element is not returned.
    void pop() {
        std::lock_guard<std::mutex> lock(mutex);
        if (count != 0) {
            advanceHead();
        }
    }

    // The oldest element. Slots are never cleared, so on an empty ring this is
    // whatever the read slot last held (zero if it was never written).
    T front() const {
        std::lock_guard<std::mutex> lock(mutex);
        return data[head];
    }

    uint32_t size() const {
        std::lock_guard<std::mutex> lock(mutex);
        return count;
    }

    // Fixed at construction, so no lock.
    uint32_t capacity() const { return slots; }

  private:
    static T* checkedStorage(uint32_t capacity) {
        if (capacity == 0) {
            throw std::invalid_argument("CircularBuffer capacity must be at least 1");
        }
        return new T[capacity]();
    }

    // Compare-and-reset instead of a power-of-two mask: the same result for
    // power-of-two capacities, and any other capacity still visits every slot
    // in order, so a push never lands on an element that is still unread.
    uint32_t next(uint32_t index) const { return index + 1 == slots ? 0 : index + 1; }

    // Both called with the mutex held.
    void advanceHead() {
        head = next(head);
        --count;
    }
    void advanceTail() {
        tail = next(tail);
        ++count;
    }

    T* const data;
    uint32_t head;   // the oldest element (the read slot)
    uint32_t tail;   // the slot the next push writes
    uint32_t count;  // stored elements; tail == (head + count) % slots
    const uint32_t slots;
    // Guards head, tail, count and the stored elements.
    mutable std::mutex mutex;
};

}  // namespace vetra::internal
