/*
 * Admits a delivery only when its generation matches the gate's, checked under the mutex, and
 * counts it so that waitIdle can block until the count drops. Admitted deliveries form a chain for
 * each thread, innermost first, which waitIdle and currentDeliveryIsStale walk to find the
 * deliveries belonging to this gate.
 */
#include "device/delivery_gate.h"

namespace vetra::internal {

namespace {
// The innermost admitted delivery on this thread, whatever its gate.
thread_local DeliveryGate::Delivery* t_innermost = nullptr;
}  // namespace

DeliveryGate::Delivery::Delivery(DeliveryGate& gate, uint64_t generation)
    : m_gate(gate), m_generation(generation) {
    {
        std::lock_guard<std::mutex> lock(gate.m_mutex);
        // A refused delivery stays unadmitted, so its destructor neither unlinks it nor lowers the
        // count.
        if (generation != gate.m_generation.load()) {
            return;
        }
        ++gate.m_active;
    }
    m_admitted = true;
    m_outer = t_innermost;
    t_innermost = this;
}

DeliveryGate::Delivery::~Delivery() {
    if (!m_admitted) {
        return;
    }
    t_innermost = m_outer;
    std::lock_guard<std::mutex> lock(m_gate.m_mutex);
    if (--m_gate.m_active == 0) {
        m_gate.m_idle.notify_all();
    }
}

uint64_t DeliveryGate::close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    const uint64_t next = m_generation.load() + 1;
    m_generation.store(next);
    return next;
}

void DeliveryGate::waitIdle() {
    int own = 0;
    // Waiting for zero would deadlock a close made from inside a delivery, because that delivery
    // ends only after waitIdle returns, so the caller's own deliveries through this gate set the
    // floor.
    for (const Delivery* d = t_innermost; d != nullptr; d = d->m_outer) {
        if (&d->m_gate == this) {
            ++own;
        }
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [&] { return m_active <= own; });
}

bool DeliveryGate::currentDeliveryIsStale() const {
    for (const Delivery* d = t_innermost; d != nullptr; d = d->m_outer) {
        if (&d->m_gate == this) {
            return d->m_generation != m_generation.load();
        }
    }
    return false;
}

}  // namespace vetra::internal
