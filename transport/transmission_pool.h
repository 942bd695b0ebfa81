#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "transport/transmission_header.h"

namespace vetra::internal::Transmission {

struct TransmissionSlot {
    uint8_t* data = nullptr;
    std::size_t capacity = 0;
    std::size_t length = 0;  // bytes in use, header included; 0 while free
    uint16_t refCount = 0;
    bool inUse = false;
    // Room for the one transmission object that wraps the slot, so that
    // wrapping a slot allocates nothing. Like the data bytes, it belongs to
    // whoever holds the slot.
    alignas(void*) unsigned char wrapper[3 * sizeof(void*)] = {};
};

// The one process-wide store of transmission memory: 32 slots of 512 bytes
// and 8 of 4096 in a single 48 KB arena, so the transport never allocates
// payload memory. Nothing waits for a slot: exhaustion is a null result.
class TransmissionPool {
  public:
    static TransmissionPool* instance();

    // n counts the header. Small requests spill into large slots when every
    // small slot is held.
    TransmissionSlot* acquire(std::size_t n);
    void retain(TransmissionSlot* slot);
    // True when the slot became free.
    bool release(TransmissionSlot* slot);

    TransmissionPool(const TransmissionPool&) = delete;
    TransmissionPool& operator=(const TransmissionPool&) = delete;

  private:
    TransmissionPool();
    ~TransmissionPool() = default;

    static constexpr std::size_t kArenaSize =
        kSmallSlotSize * kSmallSlotCount + kLargeSlotSize * kLargeSlotCount;
    static constexpr std::size_t kSlotCount = kSmallSlotCount + kLargeSlotCount;

    alignas(16) std::array<uint8_t, kArenaSize> m_arena{};
    std::array<TransmissionSlot, kSlotCount> m_slots{};  // small slots first
    // Guards refCount, inUse and length of every slot. Slot bytes are not
    // guarded: only the holder of a transmission touches them.
    std::mutex m_mutex;
};

}  // namespace vetra::internal::Transmission
