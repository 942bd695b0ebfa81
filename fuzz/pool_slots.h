#pragma once

#include <cstdlib>

#include "transport/transmission_header.h"
#include "transport/transmission_pool.h"

// Aborts unless every slot of the transmission pool can be taken. Run after
// everything an input built is gone, it turns a transmission or a reception
// that was never released into a finding, instead of a pool that silently
// shrinks for the inputs that follow.
inline void abortUnlessEveryPoolSlotIsFree() {
    namespace tx = vetra::internal::Transmission;
    tx::TransmissionPool* pool = tx::TransmissionPool::instance();
    tx::TransmissionSlot* held[tx::kSmallSlotCount + tx::kLargeSlotCount] = {};
    bool allFree = true;
    for (tx::TransmissionSlot*& slot : held) {
        slot = pool->acquire(1);
        allFree = allFree && slot != nullptr;
    }
    for (tx::TransmissionSlot* slot : held) {
        pool->release(slot);
    }
    if (!allFree) {
        std::abort();
    }
}
