/*
 * Provides the production clock: the steady millisecond timestamp, and answer waits equal to the
 * device's own timeout, as one lazily created instance shared by every caller.
 */
#include "device/device_clock.h"

#include "device/current_timestamp.h"

namespace vetra::internal {

namespace {
class SteadyDeviceClock final : public DeviceClock {
  public:
    int64_t nowMs() override { return util::timing::CurrentTimestamp::GetCurrentTimestampMs(); }
    int answerWaitMs(int timeoutMs) override { return timeoutMs; }
};
}  // namespace

std::shared_ptr<DeviceClock> steadyDeviceClock() {
    static const std::shared_ptr<DeviceClock> clock = std::make_shared<SteadyDeviceClock>();
    return clock;
}

}  // namespace vetra::internal
