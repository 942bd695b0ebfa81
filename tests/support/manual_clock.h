#pragma once

#include <atomic>
#include <cstdint>

#include "device/device_clock.h"

namespace vetra::test {

// Device time that moves only when the test moves it. Answer waits are as
// long as the device asks unless the test sets realWaitMs, and the last wait
// asked for is kept.
class ManualClock : public internal::DeviceClock {
  public:
    // Far from 0: a handshake time of 0 would mean none.
    static constexpr int64_t kStartMs = 1'000'000;

    int64_t nowMs() override { return now.load(); }
    int answerWaitMs(int timeoutMs) override {
        askedWaitMs = timeoutMs;
        const int real = realWaitMs.load();
        return real < 0 ? timeoutMs : real;
    }
    void advance(int64_t ms) { now += ms; }

    std::atomic<int64_t> now{kStartMs};
    std::atomic<int> realWaitMs{-1};  // -1: as long as asked
    std::atomic<int> askedWaitMs{-1};
};

}  // namespace vetra::test
