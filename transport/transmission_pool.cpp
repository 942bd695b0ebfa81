/*
 * Carves one arena into fixed slots and hands them out under a single mutex. Construction points
 * the 32 small slots at consecutive 512-byte pieces and the 8 large ones at 4096-byte pieces after
 * them. acquire marks a free slot in use with a count of 1, retain raises the count, and release
 * frees the slot when the count reaches zero. Every change to a slot's count, use flag or length
 * happens under m_mutex.
 */
#include "transport/transmission_pool.h"

#include "transport/console_logger.h"

namespace vetra::internal::Transmission {

namespace {
constexpr const char* kTag = "TransmissionPool";
}

TransmissionPool* TransmissionPool::instance() {
    // Never destroyed: transmissions may be released during static teardown.
    static TransmissionPool* pool = new TransmissionPool();
    return pool;
}

TransmissionPool::TransmissionPool() {
    for (std::size_t i = 0; i < kSmallSlotCount; ++i) {
        m_slots[i].data = m_arena.data() + i * kSmallSlotSize;
        m_slots[i].capacity = kSmallSlotSize;
    }
    for (std::size_t i = 0; i < kLargeSlotCount; ++i) {
        TransmissionSlot& slot = m_slots[kSmallSlotCount + i];
        // Large slot i starts at 512 * 32 = 16384 + i * 4096, so the last one ends at 49152, the
        // arena's size.
        slot.data = m_arena.data() + kSmallSlotSize * kSmallSlotCount + i * kLargeSlotSize;
        slot.capacity = kLargeSlotSize;
    }
}

TransmissionSlot* TransmissionPool::acquire(std::size_t n) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Above 4096 no slot fits, header included.
    if (n > kMaxTransmissionSize) {
        ConsoleLogger::getInstance()->logWarning(kTag, "TransmissionPool: request too large: %u",
                                                 static_cast<unsigned>(n));
        return nullptr;
    }
    TransmissionSlot* found = nullptr;
    // A request up to 512 looks at small slots first. A 600-byte request skips them and takes a
    // large slot.
    if (n <= kSmallSlotSize) {
        for (std::size_t i = 0; i < kSmallSlotCount && found == nullptr; ++i) {
            if (!m_slots[i].inUse) {
                found = &m_slots[i];
            }
        }
    }
    // The large-slot loop runs for every request but stops at once when a small slot was found.
    for (std::size_t i = kSmallSlotCount; i < kSlotCount && found == nullptr; ++i) {
        if (!m_slots[i].inUse) {
            found = &m_slots[i];
        }
    }
    if (found == nullptr) {
        ConsoleLogger::getInstance()->logWarning(kTag, "TransmissionPool exhausted");
        return nullptr;
    }
    found->inUse = true;
    found->refCount = 1;
    // The requested size is recorded as the length the holder fills.
    found->length = n;
    return found;
}

void TransmissionPool::retain(TransmissionSlot* slot) {
    if (slot == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    ++slot->refCount;
}

bool TransmissionPool::release(TransmissionSlot* slot) {
    if (slot == nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!slot->inUse) {
        return false;  // a stray second release must not wrap the count
    }
    --slot->refCount;
    if (slot->refCount == 0) {
        slot->inUse = false;
        slot->length = 0;
        return true;
    }
    return false;
}

}  // namespace vetra::internal::Transmission
