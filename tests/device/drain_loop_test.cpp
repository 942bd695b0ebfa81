/*
 * Tests runDrainLoop, which repeats a drain then a wait while the running flag holds: a throwing
 * drain still gets its wait, and a flag already false makes no call.
 */
#include "device/drain_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace vetra::internal {
namespace {

TEST(DrainLoop, WaitsAfterEveryDrainAlsoWhenItThrows) {
    std::atomic<bool> running{true};
    int drains = 0;
    int waits = 0;
    runDrainLoop(
        running,
        [&] {
            ++drains;
            if (drains % 2 == 1) {
                throw std::runtime_error("drain failed");
            }
        },
        [&] {
            ++waits;
            // Equal counts at every wait show each wait follows its own drain, thrown or not.
            EXPECT_EQ(waits, drains);
            if (waits == 6) {
                running = false;
            }
        });
    EXPECT_EQ(drains, 6);
    EXPECT_EQ(waits, 6);
}

TEST(DrainLoop, DoesNothingOnceStopped) {
    std::atomic<bool> running{false};
    int calls = 0;
    runDrainLoop(
        running, [&] { ++calls; }, [&] { ++calls; });
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace vetra::internal
