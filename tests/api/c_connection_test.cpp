// Connecting handles by port path through the built-in serial port (a
// scripted device on a pseudo-terminal) and over a serial table of the
// test's, disconnecting them, and following their connection state.
#include <gtest/gtest.h>
#include <termios.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/event_headers.h"
#include "support/fake_device.h"
#include "support/fake_serial_port.h"
#include "support/handshake_answer.h"
#include "support/manual_clock.h"
#include "support/open_descriptors.h"
#include "support/pseudo_terminal.h"
#include "support/stdout_capture.h"
#include "tests/api/device_handles.h"
#include "transport/request.h"
#include "vetra/vetra.h"

namespace vetra::test {
namespace {

using namespace std::chrono_literals;
using internal::Eventing::EventType;
using internal::Eventing::Status;

// Records the states the connection-state callback reported.
struct StateLog {
    // Locks because the reader thread and the test's own calls can both report a state.
    static void callback(bool connected, void* user) {
        auto* log = static_cast<StateLog*>(user);
        std::lock_guard<std::mutex> lock(log->mutex);
        log->states.push_back(connected);
    }
    // Returns a copy taken under the lock, so the caller compares a stable list.
    std::vector<bool> get() {
        std::lock_guard<std::mutex> lock(mutex);
        return states;
    }
    std::mutex mutex;  // guards states
    std::vector<bool> states;
};

TEST(CConnectByPath, HandshakesAtTheRequestedSpeedWithOneDescriptorOpen) {
    struct Case {
        const char* name;
        std::function<vetra_error(kl_base_t*, const char*)> connect;
        speed_t speed;
    };
    const Case cases[] = {
        {"default rate", [](kl_base_t* h, const char* p) { return vetra_Connect(h, p); }, B115200},
        {"57600", [](kl_base_t* h, const char* p) { return vetra_ConnectWithBaud(h, p, 57600); },
         B57600},
        {"rate 0", [](kl_base_t* h, const char* p) { return vetra_ConnectWithBaud(h, p, 0); },
         B115200},
    };
    for (const Case& c : cases) {
        for (const Model model : {Model::Kinlet, Model::KinletAnimate}) {
            SCOPED_TRACE(std::string(c.name) + ", " + modelName(model));
            PseudoTerminal pty;
            FakeDevice device{FakeDevice::OnDescriptor{pty.masterFd()}};
            answerHandshakes(device);
            kl_base_t handle{};
            ASSERT_EQ(model == Model::Kinlet ? vetra_CreateKinlet(&handle)
                                             : vetra_CreateKinletAnimate(&handle),
                      VETRA_OK);
            StateLog states;
            vetra_SetConnectionStateCallback(&handle, StateLog::callback, &states);
            // Counted after creation and callback setup, so the only descriptor the connect may
            // add is the port itself.
            const std::size_t before = countOpenDescriptors();

            ASSERT_EQ(c.connect(&handle, pty.slavePath().c_str()), VETRA_OK);
            const auto handshake = device.nextRequest();
            ASSERT_TRUE(handshake.has_value());
            EXPECT_EQ(handshake->type, internal::Request::RequestType::Handshake);
            EXPECT_EQ(handshake->body.at(0), 2);  // the host announces itself as the SDK
            EXPECT_TRUE(vetra_IsConnected(&handle));
            EXPECT_EQ(pty.outputSpeed(), c.speed);
            // Connecting opens exactly one descriptor; disconnecting must close it again.
            EXPECT_EQ(countOpenDescriptors(), before + 1);
            EXPECT_TRUE(states.get().empty());  // a connect notifies nothing

            EXPECT_EQ(vetra_Disconnect(&handle), VETRA_OK);
            EXPECT_FALSE(vetra_IsConnected(&handle));
            EXPECT_EQ(countOpenDescriptors(), before);
            // The disconnect reports false exactly once.
            EXPECT_EQ(states.get(), std::vector<bool>{false});
            vetra_DestroyKinlet(&handle);
            // Checks that the host sent only well-formed bytes over the whole connection.
            EXPECT_EQ(device.wireErrors(), 0u) << device.lastWireError();
        }
    }
}

enum class Trouble { MissingPath, UnsupportedRate, WrongFirmwareMajor, SilentDevice };

TEST(CConnectByPath, FailuresLeaveNothingOpenAndTheHandleConnectsAfterwards) {
    struct Case {
        const char* name;
        Model model;
        Trouble trouble;
        vetra_error expected;
        std::string stderrLine;  // "<path>" stands for the path connected to
    };
    const std::string missing = "/nonexistent/vetra-tty";
    const Case cases[] = {
        {"missing path", Model::Kinlet, Trouble::MissingPath, VETRA_ERR_IO,
         "[SDK] Failed to open serial port " + missing + ": I/O error\n"},
        {"unsupported rate", Model::KinletAnimate, Trouble::UnsupportedRate,
         VETRA_ERR_NOT_SUPPORTED, "[SDK] Failed to open serial port <path>: Not supported\n"},
        {"firmware major 5, Kinlet", Model::Kinlet, Trouble::WrongFirmwareMajor, VETRA_ERR_IO,
         "[SDK] Connection failure in Kinlet logic.\n"},
        {"firmware major 5, KinletAnimate", Model::KinletAnimate, Trouble::WrongFirmwareMajor,
         VETRA_ERR_IO, "[SDK] Connection failure in KinletAnimate logic.\n"},
        {"silent device", Model::Kinlet, Trouble::SilentDevice, VETRA_ERR_IO,
         "[SDK] Connection failure in Kinlet logic.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PseudoTerminal pty;
        FakeDevice device{FakeDevice::OnDescriptor{pty.masterFd()}};
        auto clock = std::make_shared<ManualClock>();
        kl_base_t handle{};
        createTestHandle(&handle, c.model, clock);
        std::string path = pty.slavePath();
        // The rate stays 115200 unless the case is an unsupported rate.
        int baud = 115200;
        switch (c.trouble) {
            case Trouble::MissingPath:
                path = missing;
                break;
            case Trouble::UnsupportedRate:
                // 12345 is not a rate the port accepts, so opening fails as not supported.
                baud = 12345;
                break;
            case Trouble::WrongFirmwareMajor:
                answerHandshakes(device, HandshakeAnswer{5});
                break;
            case Trouble::SilentDevice:
                clock->realWaitMs = 200;  // the device's 5000 ms pass in 200
                break;
        }
        std::string expectedLine = c.stderrLine;
        const auto at = expectedLine.find("<path>");
        if (at != std::string::npos) {
            // 6 is the length of "<path>"; the pseudo-terminal's path exists only once the case
            // runs.
            expectedLine.replace(at, 6, pty.slavePath());
        }

        StderrCapture errors;
        const std::size_t before = countOpenDescriptors();
        EXPECT_EQ(vetra_ConnectWithBaud(&handle, path.c_str(), baud), c.expected);
        EXPECT_EQ(errors.finish(), expectedLine);
        EXPECT_EQ(countOpenDescriptors(), before - 2);  // the capture's two went with it
        EXPECT_FALSE(vetra_IsConnected(&handle));
        if (c.trouble == Trouble::SilentDevice) {
            // The handshake asked the clock for a 5000 ms wait, which the manual clock shortened.
            EXPECT_EQ(clock->askedWaitMs.load(), 5000);
        }

        // Answers handshakes normally and undoes the 200 ms setting, so the same handle must then
        // connect.
        answerHandshakes(device);
        clock->realWaitMs = -1;
        const std::size_t idle = countOpenDescriptors();
        EXPECT_EQ(vetra_Connect(&handle, pty.slavePath().c_str()), VETRA_OK);
        // After the failed attempt, the successful connect again adds only the port's descriptor.
        EXPECT_EQ(countOpenDescriptors(), idle + 1);
        vetra_DestroyKinlet(&handle);
        // Destroying the connected handle closes its port.
        EXPECT_EQ(countOpenDescriptors(), idle);
    }
}

TEST(CConnect, MissingHandleOrArgumentIsRefusedWithoutALine) {
    kl_base_t empty{};
    vetra_serial_io table{};
    StderrCapture errors;
    EXPECT_EQ(vetra_Connect(nullptr, "/dev/null"), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vetra_ConnectWithBaud(&empty, "/dev/null", 115200), VETRA_ERR_INVALID_ARGUMENT);
    kl_base_t handle{};
    ASSERT_EQ(vetra_CreateKinlet(&handle), VETRA_OK);
    EXPECT_EQ(vetra_ConnectWithBaud(&handle, nullptr, 115200), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vetra_ConnectIO_internal(nullptr, &table), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vetra_ConnectIO_internal(&empty, &table), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vetra_ConnectIO_internal(&handle, nullptr), VETRA_ERR_INVALID_ARGUMENT);
    // Argument errors write nothing to stderr, unlike the failures of opening a path.
    EXPECT_EQ(errors.finish(), "");
    vetra_DestroyKinlet(&handle);

    // Without a device: 2 from disconnect, and answers that say "nothing".
    EXPECT_EQ(vetra_Disconnect(nullptr), VETRA_ERR_INVALID_HANDLE);
    EXPECT_EQ(vetra_Disconnect(&empty), VETRA_ERR_INVALID_HANDLE);
    EXPECT_FALSE(vetra_IsConnected(nullptr));
    // A null handle reads as neither connected nor enabled.
    const vetra_connection_status status = vetra_GetCurrentStatus(nullptr);
    EXPECT_FALSE(status.connected);
    EXPECT_FALSE(status.enabled);
    EXPECT_EQ(vetra_GetDeviceHealth(&empty), VETRA_STATUS_UNKNOWN);
    // Setting a callback on a null or empty handle must not crash and has nothing to store it in.
    vetra_SetConnectionStateCallback(nullptr, StateLog::callback, nullptr);
    vetra_SetConnectionStateCallback(&empty, StateLog::callback, nullptr);
}

// The port is opened before the model is known, and closed again.
TEST(CConnect, DeviceOfNeitherModelIsRefusedWithThePortClosedAgain) {
    PseudoTerminal pty;
    ForeignDevice foreign;
    kl_base_t handle{&foreign, nullptr};
    const std::size_t before = countOpenDescriptors();
    EXPECT_EQ(vetra_Connect(&handle, pty.slavePath().c_str()), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(countOpenDescriptors(), before);

    FakeSerialPort port;
    // On the table path, the device check refuses before the table's close is ever called.
    const vetra_serial_io table = port.table();
    EXPECT_EQ(vetra_ConnectIO_internal(&handle, &table), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(port.closeCount(), 0);
}

TEST(CConnectIO, TableWithOnlyWriteIsUsedAndClosedOnceWhenTheConnectionEnds) {
    FakeSerialPort port;
    answerHandshakes(port.device());
    vetra_serial_io table = port.table();
    // Moves the writer into write and leaves write_bytes empty, so the connect has to work through
    // write alone.
    table.write = table.write_bytes;
    table.write_bytes = nullptr;
    kl_base_t handle{};
    ASSERT_EQ(vetra_CreateKinletAnimate(&handle), VETRA_OK);
    ASSERT_EQ(vetra_ConnectIO_internal(&handle, &table), VETRA_OK);  // the handshake went out
    EXPECT_EQ(port.closeCount(), 0);
    EXPECT_EQ(vetra_Disconnect(&handle), VETRA_OK);
    // Disconnect closes the table once; destroying the handle afterwards does not close it a
    // second time.
    EXPECT_EQ(port.closeCount(), 1);
    vetra_DestroyKinletAnimate(&handle);
    EXPECT_EQ(port.closeCount(), 1);
    // No write reaches the table after it is closed.
    EXPECT_EQ(port.writesAfterClose(), 0u);
}

TEST(CConnectIO, FailedHandshakeIsAnIOErrorWithoutALineAndClosesTheTable) {
    FakeSerialPort port;
    // A handshake answer with firmware major 3 makes the connect fail.
    answerHandshakes(port.device(), HandshakeAnswer{3});
    kl_base_t handle{};
    ASSERT_EQ(vetra_CreateKinlet(&handle), VETRA_OK);
    const vetra_serial_io table = port.table();
    StderrCapture errors;
    EXPECT_EQ(vetra_ConnectIO_internal(&handle, &table), VETRA_ERR_IO);
    // The table path reports the failed handshake only through its result, with no stderr line.
    EXPECT_EQ(errors.finish(), "");
    // The failed connect closes the table itself, and the later destroy does not close it again.
    EXPECT_EQ(port.closeCount(), 1);
    EXPECT_FALSE(vetra_IsConnected(&handle));
    vetra_DestroyKinlet(&handle);
    EXPECT_EQ(port.closeCount(), 1);
}

TEST(CConnectIO, ConnectingAgainClosesTheEarlierPortFirst) {
    FakeSerialPort first;
    FakeSerialPort second;
    answerHandshakes(first.device());
    answerHandshakes(second.device());
    kl_base_t handle{};
    ASSERT_EQ(vetra_CreateKinlet(&handle), VETRA_OK);
    StateLog states;
    vetra_SetConnectionStateCallback(&handle, StateLog::callback, &states);
    const vetra_serial_io firstTable = first.table();
    const vetra_serial_io secondTable = second.table();
    ASSERT_EQ(vetra_ConnectIO_internal(&handle, &firstTable), VETRA_OK);
    ASSERT_EQ(vetra_ConnectIO_internal(&handle, &secondTable), VETRA_OK);
    // The second connect closes the first table before using the second and leaves the second
    // open.
    EXPECT_EQ(first.closeCount(), 1);
    EXPECT_EQ(second.closeCount(), 0);
    EXPECT_TRUE(vetra_IsConnected(&handle));
    // Neither reconnecting nor the implicit close of the first port notifies the state callback.
    EXPECT_TRUE(states.get().empty());
    vetra_DestroyKinlet(&handle);
    EXPECT_EQ(second.closeCount(), 1);
    // Neither table was written after it was closed.
    EXPECT_EQ(first.writesAfterClose() + second.writesAfterClose(), 0u);
    EXPECT_TRUE(states.get().empty());  // destruction notifies nothing
}

TEST(CDisconnect, NotifiesFalseAlsoWhenNeverConnected) {
    kl_base_t handle{};
    ASSERT_EQ(vetra_CreateKinlet(&handle), VETRA_OK);
    StateLog states;
    vetra_SetConnectionStateCallback(&handle, StateLog::callback, &states);
    EXPECT_EQ(vetra_Disconnect(&handle), VETRA_OK);
    EXPECT_EQ(states.get(), std::vector<bool>{false});
    vetra_SetConnectionStateCallback(&handle, nullptr, nullptr);  // switched off
    EXPECT_EQ(vetra_Disconnect(&handle), VETRA_OK);
    // With the callback cleared, the second disconnect notifies nothing, so the list still holds
    // one false.
    EXPECT_EQ(states.get(), std::vector<bool>{false});
    vetra_DestroyKinlet(&handle);
}

// A C connect leaves the event queue to the caller: no thread drains it.
TEST(CConnectIO, StartsNoEventDrainingThread) {
    FakeSerialPort port;
    answerHandshakes(port.device());
    kl_base_t handle{};
    ASSERT_EQ(vetra_CreateKinlet(&handle), VETRA_OK);
    const vetra_serial_io table = port.table();
    ASSERT_EQ(vetra_ConnectIO_internal(&handle, &table), VETRA_OK);
    // Three distinct registered-entity events, so the drain below can count them.
    for (uint16_t id = 1; id <= 3; ++id) {
        port.device().sendEvent(registeredEntityHeader(id));
    }
    ASSERT_TRUE(port.device().waitUntilDelivered());
    // Several periods of a draining thread, had one been started.
    std::this_thread::sleep_for(100ms);
    // Reaches the device behind the C handle to read its event queue directly.
    auto* wrapper = dynamic_cast<vetra_c_sdk::internal::KinletInternal*>(handle.internal);
    ASSERT_NE(wrapper, nullptr);
    // All three events are still queued, so nothing drained them during the wait.
    EXPECT_EQ(wrapper->device().DrainEvents().size(), 3u);
    vetra_DestroyKinlet(&handle);
}

// Notifications from the reader thread and from callers never overlap, and
// a callback is always called with its own user pointer, while the callback
// is replaced over and over.
TEST(CConnectionState, CallbackReplacedInALoopWhileEventsStream) {
    struct Target {
        std::atomic<int>* inside;
        std::atomic<int> calls{0};
        std::atomic<int> wrongUser{0};
        std::atomic<int> overlaps{0};
    };
    // Counts a call under the wrong user pointer as wrongUser. inside is shared by both targets: a
    // non-zero value before the increment means another callback was still running, which counts
    // as an overlap.
    static auto check = [](void* user, Target* expected) {
        auto* target = static_cast<Target*>(user);
        if (target != expected) {
            ++expected->wrongUser;
            return;
        }
        if (target->inside->fetch_add(1) != 0) {
            ++target->overlaps;
        }
        ++target->calls;
        target->inside->fetch_sub(1);
    };
    // Static so the captureless lambdas below can reach the targets; only a captureless lambda
    // converts to the C callback type.
    static Target* targetA = nullptr;
    static Target* targetB = nullptr;
    std::atomic<int> inside{0};
    Target a{&inside};
    Target b{&inside};
    targetA = &a;
    targetB = &b;
    const vetra_connection_state_callback callbackA = [](bool, void* user) {
        check(user, targetA);
    };
    const vetra_connection_state_callback callbackB = [](bool, void* user) {
        check(user, targetB);
    };

    FakeSerialPort port;
    answerHandshakes(port.device());
    kl_base_t handle{};
    ASSERT_EQ(vetra_CreateKinlet(&handle), VETRA_OK);
    EventLog events;
    handle.internal->AddEventHandler(EventLog::handler, &events);
    const vetra_serial_io table = port.table();
    ASSERT_EQ(vetra_ConnectIO_internal(&handle, &table), VETRA_OK);

    vetra_SetConnectionStateCallback(&handle, callbackA, &a);
    std::atomic<bool> streaming{true};
    // Alternates Connected and Disconnected events every 50 µs, so the reader keeps notifying
    // while the loop swaps callbacks.
    std::thread streamer([&] {
        for (int i = 0; streaming; ++i) {
            port.device().sendEvent(
                eventHeader(i % 2 == 0 ? EventType::Connected : EventType::Disconnected));
            std::this_thread::sleep_for(50us);
        }
    });
    // Until the reader has notified a few hundred times while callbacks were
    // being replaced.
    int ownNotifications = 0;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Stops at 400 delivered events or after 10 s; the GE check below fails if the deadline came
    // first.
    for (int i = 0; events.count < 400 && std::chrono::steady_clock::now() < deadline; ++i) {
        if (i % 2 == 0) {
            vetra_SetConnectionStateCallback(&handle, callbackA, &a);
        } else {
            vetra_SetConnectionStateCallback(&handle, callbackB, &b);
        }
        if (i % 10 == 0) {
            // Notifies from the test thread as well, true when i is a multiple of 20 and false
            // otherwise, so caller notifications race with the reader's.
            handle.internal->NotifyConnectionState(i % 20 == 0);
            ++ownNotifications;
        }
    }
    vetra_SetConnectionStateCallback(&handle, nullptr, nullptr);
    const int callsAfterClearing = a.calls + b.calls;
    const int eventsAfterClearing = events.count;
    // Twenty more events arrive after clearing; none of them may reach either callback.
    ASSERT_TRUE(events.waitForCount(eventsAfterClearing + 20));  // still streaming
    streaming = false;
    streamer.join();

    EXPECT_EQ(a.calls + b.calls, callsAfterClearing);
    // At least one call for each own notification and one for each of the 400 streamed events
    // counted before clearing.
    EXPECT_GE(callsAfterClearing, ownNotifications + 400);
    EXPECT_EQ(a.wrongUser + b.wrongUser, 0);
    EXPECT_EQ(a.overlaps + b.overlaps, 0);
    vetra_DestroyKinlet(&handle);
}

}  // namespace
}  // namespace vetra::test
