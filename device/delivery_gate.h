#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace vetra::internal {

// Lets in only the deliveries of received bytes that belong to the current
// connection of a device. Every read callback carries the generation it was
// installed for; close() ends that generation, after which its deliveries are
// refused at the door and those already inside stop taking effect. The read
// callbacks share the gate, so a port that still calls one after the device
// is gone is refused rather than let into a destroyed object.
class DeliveryGate {
  public:
    // One delivery on the calling thread, admitted for as long as it lives
    // when its generation is still open.
    class Delivery {
      public:
        Delivery(DeliveryGate& gate, uint64_t generation);
        ~Delivery();
        Delivery(const Delivery&) = delete;
        Delivery& operator=(const Delivery&) = delete;

        bool admitted() const { return m_admitted; }

      private:
        friend class DeliveryGate;
        DeliveryGate& m_gate;
        const uint64_t m_generation;
        bool m_admitted = false;
        Delivery* m_outer = nullptr;  // the delivery this one runs inside, on this thread
    };

    // Ends the current generation and returns the next one, which the next
    // read callback carries.
    uint64_t close();
    // Waits until no admitted delivery runs on another thread. Deliveries on
    // the calling thread (a close from inside one) are not waited for.
    void waitIdle();
    // Whether the calling thread runs a delivery through this gate whose
    // generation has been closed since it was admitted.
    bool currentDeliveryIsStale() const;

  private:
    // Guards m_active and the writing of m_generation.
    std::mutex m_mutex;
    std::condition_variable m_idle;
    std::atomic<uint64_t> m_generation{0};
    int m_active = 0;
};

}  // namespace vetra::internal
