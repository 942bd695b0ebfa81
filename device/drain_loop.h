#pragma once

#include <atomic>

namespace vetra::internal {

// The body of the event-draining thread: while running is set, drain, then
// wait. An exception from drain is dropped and the wait still follows, so a
// drain that keeps failing cannot spin the thread.
template <typename Drain, typename Wait>
void runDrainLoop(const std::atomic<bool>& running, Drain&& drain, Wait&& wait) {
    while (running) {
        try {
            drain();
        } catch (...) {
        }
        wait();
    }
}

}  // namespace vetra::internal
