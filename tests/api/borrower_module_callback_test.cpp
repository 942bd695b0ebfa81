// A C++ device that borrows a handle while another thread polls the handle's
// modules and is inside the borrower's module callback, with more records of
// the module queued behind it: the borrower is destroyed, given another
// handle or disconnected. Once that returns, no module callback into the
// borrower runs or starts; and a borrower destroyed from inside its own
// module callback does not wait for itself.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "device/id_creator.h"
#include "support/wait_until.h"
#include "support/watchdog.h"
#include "tests/api/connected_device.h"
#include "vetra/base_kinlet_variant.hpp"
#include "vetra/vetra.h"

namespace vetra::test {
namespace {

using namespace std::chrono_literals;
using vetra::device::BaseKinletVariant;

constexpr std::string_view kModule = "thermo";

void sendRecords(ConnectedDevice& connected, int count) {
    for (int i = 0; i < count; ++i) {
        connected.device().sendModuleData(internal::IDCreator::createId(kModule),
                                          Bytes{static_cast<uint8_t>('a' + i)});
    }
    ASSERT_TRUE(connected.device().waitUntilDelivered());
}

enum class Action { Destroy, GiveAnotherHandle, Disconnect };

class BorrowerModuleCallback : public ::testing::TestWithParam<Action> {};

TEST_P(BorrowerModuleCallback, WaitsForTheCallbackAnotherThreadRunsAndNothingFollows) {
    const Watchdog watchdog(60s, "a borrower left while another thread is in its callback");
    ConnectedDevice connected;
    ConnectedDevice other;
    auto borrower = std::make_unique<BaseKinletVariant>();
    borrower->SetCBasePtr(connected.handle());

    std::atomic<bool> done{false};  // the action has returned
    std::atomic<bool> inside{false};
    std::atomic<bool> release{false};
    std::atomic<int> calls{0};
    std::atomic<int> lateCalls{0};
    std::atomic<bool> firstSawDone{false};
    borrower->RegisterModule(kModule, [&](const std::vector<uint8_t>&) {
        if (done.load()) {
            ++lateCalls;
        }
        if (++calls == 1) {
            inside.store(true);
            waitUntil([&] { return release.load(); }, 30s);
            firstSawDone.store(done.load());
        }
    });
    sendRecords(connected, 3);

    std::thread poller([&] { vetra_PollModules(connected.handle()); });
    ASSERT_TRUE(waitUntil([&] { return inside.load(); }));
    std::thread actor([&] {
        switch (GetParam()) {
            case Action::Destroy:
                borrower.reset();
                break;
            case Action::GiveAnotherHandle:
                borrower->SetCBasePtr(other.handle());
                break;
            case Action::Disconnect:
                borrower->Disconnect();
                break;
        }
        done.store(true);
    });
    // Long enough for an action that does not wait to have returned.
    waitUntil([&] { return done.load(); }, 200ms);
    release.store(true);
    actor.join();
    poller.join();

    EXPECT_FALSE(firstSawDone.load()) << "returned while its callback ran on another thread";
    EXPECT_EQ(lateCalls.load(), 0);
    if (borrower) {
        std::vector<uint8_t> payload;
        if (GetParam() == Action::Disconnect) {
            EXPECT_EQ(borrower->GetLatestModuleData(kModule, payload), VETRA_ERR_TIMEOUT);
        } else {
            // The old handle does not call it any more.
            sendRecords(connected, 1);
            vetra_PollModules(connected.handle());
            EXPECT_EQ(lateCalls.load(), 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Actions, BorrowerModuleCallback,
                         ::testing::Values(Action::Destroy, Action::GiveAnotherHandle,
                                           Action::Disconnect),
                         [](const ::testing::TestParamInfo<Action>& info) {
                             switch (info.param) {
                                 case Action::Destroy:
                                     return std::string("Destroyed");
                                 case Action::GiveAnotherHandle:
                                     return std::string("GivenAnotherHandle");
                                 case Action::Disconnect:
                                     return std::string("Disconnected");
                             }
                             return std::string();
                         });

TEST(BorrowerModuleCallbackOnItsOwnThread, DestroyedInsideItsCallbackGetsNoMoreRecords) {
    const Watchdog watchdog(30s, "a borrower destroyed inside its own module callback");
    ConnectedDevice connected;
    auto borrower = std::make_unique<BaseKinletVariant>();
    borrower->SetCBasePtr(connected.handle());
    int calls = 0;
    borrower->RegisterModule(kModule, [&](const std::vector<uint8_t>&) {
        ++calls;
        borrower.reset();
    });
    sendRecords(connected, 3);
    EXPECT_EQ(vetra_PollModules(connected.handle()), VETRA_OK);
    EXPECT_EQ(borrower, nullptr);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace vetra::test
