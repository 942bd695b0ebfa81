// Objects that work on a device handle without owning it (an EventManager, a
// C++ device that borrows the handle) and the handle's device go in either
// order while the device streams events: nothing reaches freed memory, and
// nothing of the borrower is called once it is gone.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "support/event_headers.h"
#include "support/fake_serial_port.h"
#include "support/handshake_answer.h"
#include "support/wait_until.h"
#include "support/watchdog.h"
#include "vetra/base_kinlet_variant.hpp"
#include "vetra/event_manager.hpp"
#include "vetra/vetra.h"

namespace vetra::test {
namespace {

using namespace std::chrono_literals;
using internal::Eventing::EventType;
using vetra::device::BaseKinletVariant;
using vetra::managers::EventManager;

// Picks the borrower the case builds: an EventManager constructed on the handle, or a
// BaseKinletVariant that receives the handle through SetCBasePtr.
enum class Borrower { EventManager, Device };
// Picks which of the two is destroyed first while the stream thread is still sending events.
enum class FirstGone { Borrower, Handle };

struct Case {
    Borrower borrower;
    FirstGone firstGone;
};

// Runs once for each of the four Case values in the instantiation below.
class BorrowedHandleLifetime : public ::testing::TestWithParam<Case> {};

TEST_P(BorrowedHandleLifetime, EitherMayGoFirstWhileEventsStream) {
    const Watchdog watchdog(60s, "borrower and handle destroyed while events stream");
    FakeSerialPort port;
    answerHandshakes(port.device());
    kl_base_t* handle = nullptr;
    ASSERT_EQ(vetra_CreateKinletAlloc(&handle), VETRA_OK);
    const vetra_serial_io table = port.table();
    ASSERT_EQ(vetra_ConnectIO_internal(handle, &table), VETRA_OK);

    // Set only after both unique_ptrs have been reset, so a call counted in lateCalls came after
    // the borrower's destructor had returned.
    std::atomic<bool> borrowerGone{false};
    std::atomic<int> calls{0};
    std::atomic<int> lateCalls{0};
    // Both kinds of borrower report through this lambda. Any call that sees borrowerGone set is
    // counted as late, and the final expectation requires that count to be zero.
    auto called = [&] {
        if (borrowerGone.load()) {
            ++lateCalls;
        }
        ++calls;
    };
    std::unique_ptr<EventManager> manager;
    std::unique_ptr<BaseKinletVariant> device;
    if (GetParam().borrower == Borrower::EventManager) {
        manager = std::make_unique<EventManager>(handle);
        ASSERT_EQ(manager->AddEventHandler([&](const vetra_event&) { called(); }), VETRA_OK);
    } else {
        device = std::make_unique<BaseKinletVariant>();
        device->SetCBasePtr(handle);
        // The borrowing device sees the Connected and Disconnected events the stream thread
        // alternates through this callback.
        device->SetConnectionStateCallback([&](bool) { called(); });
        // Registers the module name with the handle.
        std::vector<uint8_t> payload;
        // No module data is ever sent, so the call can only time out. It is made for its side
        // effect on the handle.
        EXPECT_EQ(device->GetLatestModuleData("thermo", payload), VETRA_ERR_TIMEOUT);
    }
    // Only one of the two pointers is non-null, and resetting an empty unique_ptr does nothing, so
    // both resets can run in every case.
    auto destroyBorrower = [&] {
        manager.reset();
        device.reset();
        borrowerGone.store(true);
    };

    std::atomic<bool> stop{false};
    // Waits for each event to be delivered before sending the next, so events keep reaching the
    // handle until stop is set, including during both destructions.
    std::thread stream([&] {
        bool connected = true;
        while (!stop.load()) {
            port.device().sendEvent(
                eventHeader(connected ? EventType::Connected : EventType::Disconnected));
            connected = !connected;
            port.device().waitUntilDelivered();
        }
    });
    // Destruction starts only after the borrower has received at least one call, so it happens
    // while events are actually flowing.
    EXPECT_TRUE(waitUntil([&] { return calls.load() > 0; }));
    if (GetParam().firstGone == FirstGone::Handle) {
        vetra_DestroyKinletAlloc(handle);
        if (manager) {
            // A manager whose device is gone answers as without a handle.
            EXPECT_EQ(manager->AddEventHandler([](const vetra_event&) {}),
                      VETRA_ERR_INVALID_ARGUMENT);
            EXPECT_TRUE(manager->GetEvents().empty());
            EXPECT_FALSE(manager->GetLatestEvent().has_value());
        }
        destroyBorrower();
    } else {
        destroyBorrower();
        vetra_DestroyKinletAlloc(handle);
    }
    // The stream is stopped only after both objects are gone, so each destruction races live
    // events.
    stop.store(true);
    stream.join();
    EXPECT_EQ(lateCalls.load(), 0);
}

// The name function joins the two choices; for example {EventManager, Handle} becomes
// "EventManagerAfterItsHandle".
INSTANTIATE_TEST_SUITE_P(BorrowersAndOrders, BorrowedHandleLifetime,
                         ::testing::Values(Case{Borrower::EventManager, FirstGone::Borrower},
                                           Case{Borrower::EventManager, FirstGone::Handle},
                                           Case{Borrower::Device, FirstGone::Borrower},
                                           Case{Borrower::Device, FirstGone::Handle}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.borrower == Borrower::EventManager
                                                    ? "EventManager"
                                                    : "Device") +
                                    (info.param.firstGone == FirstGone::Handle ? "AfterItsHandle"
                                                                               : "BeforeItsHandle");
                         });

}  // namespace
}  // namespace vetra::test
