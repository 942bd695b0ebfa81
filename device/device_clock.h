#pragma once

#include <cstdint>
#include <memory>

namespace vetra::internal {

// Where a device takes its time from: the time stamps of its handshakes and
// heartbeats, how long it really waits for the handshake answer, and the pace
// of its listener's log lines about dropped module records. The steady clock
// in production; tests put in a manual clock to step through the connection
// window, the handshake timeout and the log pace without waiting for them.
class DeviceClock {
  public:
    virtual ~DeviceClock() = default;

    // Milliseconds of a monotonic clock.
    virtual int64_t nowMs() = 0;
    // The real time to wait for an answer that the device allows timeoutMs
    // of its own time for.
    virtual int answerWaitMs(int timeoutMs) = 0;
};

// CurrentTimestamp, and waits as long as asked. One shared instance.
std::shared_ptr<DeviceClock> steadyDeviceClock();

}  // namespace vetra::internal
