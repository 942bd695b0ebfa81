// The connection-state callback of the C++ devices: a std::function behind
// the C callback, replaced, cleared, thrown from and replaced from inside
// itself without ever being called after it is gone.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/event_headers.h"
#include "support/locked_list.h"
#include "support/stdout_capture.h"
#include "tests/api/borrowing_device.h"
#include "vetra/base_kinlet_variant.hpp"

namespace vetra::test {
namespace {

using internal::Eventing::EventType;
using vetra::device::BaseKinletVariant;

using StateLog = LockedList<bool>;

// Sends one event of the given type from the scripted device and fails the test unless it was
// delivered, so every check after it already sees what the callback did with that event.
void sendAndWait(BorrowingDevice& d, EventType type) {
    d.connected.device().sendEvent(eventHeader(type));
    ASSERT_TRUE(d.connected.device().waitUntilDelivered());
}

TEST(ConnectionStateCallback, ReportsConnectedAndDisconnectedEventsAndDisconnect) {
    BorrowingDevice d;
    StateLog log;
    d.device.SetConnectionStateCallback([&](bool connected) { log.add(connected); });
    sendAndWait(d, EventType::Connected);
    sendAndWait(d, EventType::HeartBeat);
    sendAndWait(d, EventType::Disconnected);
    d.device.Disconnect();
    // The HeartBeat event adds no entry; Connected and Disconnected give true and false, and the
    // host-side Disconnect call reports a second false.
    EXPECT_EQ(log.get(), (std::vector<bool>{true, false, false}));
}

TEST(ConnectionStateCallback, AnEmptyFunctionSwitchesNotificationOff) {
    BorrowingDevice d;
    StateLog log;
    d.device.SetConnectionStateCallback([&](bool connected) { log.add(connected); });
    d.device.SetConnectionStateCallback(nullptr);
    // Capturing stdout from here shows that the cleared callback neither runs nor makes the
    // library print anything for the Connected event or the Disconnect call.
    StdoutCapture output;
    sendAndWait(d, EventType::Connected);
    d.device.Disconnect();
    const std::string lines = output.finish();
    EXPECT_TRUE(log.get().empty());
    EXPECT_EQ(lines, "");
}

TEST(ConnectionStateCallback, AThrowingFunctionIsLoggedAndStaysRegistered) {
    BorrowingDevice d;
    int calls = 0;
    d.device.SetConnectionStateCallback([&](bool) {
        ++calls;
        throw std::runtime_error("no state today");
    });
    StdoutCapture output;
    sendAndWait(d, EventType::Connected);
    sendAndWait(d, EventType::Disconnected);
    const std::string lines = output.finish();
    // Each exception is caught and its message printed once per event, and the function stays
    // registered, so the Disconnected event calls it again and both counts reach 2.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(countOccurrences(lines, "no state today"), 2u) << lines;
}

TEST(ConnectionStateCallback, MayReplaceItselfWhileItRuns) {
    BorrowingDevice d;
    StateLog log;
    // The first function's captures must stay alive until it returns.
    auto big = std::make_shared<std::vector<int>>(1000, 7);
    d.device.SetConnectionStateCallback([&, big](bool connected) {
        d.device.SetConnectionStateCallback([&](bool state) { log.add(state); });
        log.add(connected && big->at(999) == 7);
    });
    // After this reset the lambda's own copy is the only owner of the vector, so big->at(999)
    // after the inner replacement checks that the running function and its captures were not
    // destroyed mid-call.
    big.reset();
    sendAndWait(d, EventType::Connected);
    sendAndWait(d, EventType::Disconnected);
    // The Connected event runs the first function, which installs the logging one and then logs
    // true; the Disconnected event reaches only the replacement, which logs false.
    EXPECT_EQ(log.get(), (std::vector<bool>{true, false}));
}

TEST(ConnectionStateCallback, ADestroyedDeviceIsNotCalledThroughItsBorrowedHandle) {
    BorrowingDevice d;
    auto borrower = std::make_unique<BaseKinletVariant>();
    // The borrower uses the handle owned by d.connected, so the handle and its device outlive the
    // borrower.
    borrower->SetCBasePtr(d.connected.handle());
    std::atomic<int> calls{0};
    borrower->SetConnectionStateCallback([&](bool) { ++calls; });
    sendAndWait(d, EventType::Connected);
    borrower.reset();
    sendAndWait(d, EventType::Disconnected);
    // Only the Connected event before the reset reaches the borrower's function; the Disconnected
    // event after it must not, so calls stays 1.
    EXPECT_EQ(calls.load(), 1);
}

// Replaced over and over while the device streams Connected and Disconnected
// events: a function is never called once its replacement has been set.
TEST(ConnectionStateCallback, ReplacedInALoopWhileStateEventsStream) {
    BorrowingDevice d;
    // Until enough notifications ran among the replacements.
    constexpr int kMaxFunctions = 200000;
    constexpr int kCalls = 300;
    // One flag per function index; a flag is stored only after the Set call that replaced or
    // cleared that function has returned.
    std::vector<std::atomic<bool>> retired(kMaxFunctions);
    std::atomic<int> calls{0};
    std::atomic<int> lateCalls{0};
    std::atomic<bool> stop{false};
    std::thread stream([&] {
        bool connected = true;
        while (!stop.load()) {
            d.connected.device().sendEvent(
                eventHeader(connected ? EventType::Connected : EventType::Disconnected));
            connected = !connected;
            d.connected.device().waitUntilDelivered();
        }
    });
    // Ends once kCalls notifications have run, or after kMaxFunctions functions if the stream
    // delivers too few events.
    for (int i = 0; i < kMaxFunctions && calls.load() < kCalls; ++i) {
        d.device.SetConnectionStateCallback([&, i](bool) {
            ++calls;
            if (retired[i].load()) {
                ++lateCalls;
            }
        });
        if (i > 0) {
            retired[i - 1].store(true);
        }
        // Every tenth function is cleared at once instead of waiting for a replacement, so
        // clearing under a live stream is checked as well.
        if (i % 10 == 0) {
            d.device.SetConnectionStateCallback(nullptr);
            retired[i].store(true);
        }
        std::this_thread::yield();
    }
    stop.store(true);
    stream.join();
    EXPECT_GE(calls.load(), kCalls);
    // A late call is one that found its own flag already stored, that is, a function that ran
    // after the Set call replacing or clearing it had returned.
    EXPECT_EQ(lateCalls.load(), 0);
}

}  // namespace
}  // namespace vetra::test
