// A handle's own callbacks (event handlers, the connection-state callback,
// module callbacks) calling connect, disconnect and destroy on that handle:
// refused, without a hang or a terminate, and the handle stays usable.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "device/id_creator.h"
#include "support/event_headers.h"
#include "support/fake_device.h"
#include "support/fake_serial_port.h"
#include "support/handshake_answer.h"
#include "support/open_descriptors.h"
#include "support/pseudo_terminal.h"
#include "support/stdout_capture.h"
#include "support/watchdog.h"
#include "tests/api/device_handles.h"
#include "transport/transmission_header.h"
#include "vetra/vetra.h"

namespace vetra::test {
namespace {

using namespace std::chrono_literals;
using internal::Eventing::EventType;
using internal::Transmission::TransmissionType;

// The exact text the test expects on stderr when a destroy is refused. For every other action,
// stderr must stay empty.
const std::string kDestroyRefusedLine =
    "[SDK] A device cannot be destroyed from inside one of its own callbacks; the handle is "
    "left as it is.\n";

// Chooses how the handle reaches the fake device: a path to a pseudo-terminal, or a table of
// serial functions.
enum class Transport { PseudoTerminal, SerialTable };
// Chooses which of the handle's callbacks makes the attempt.
enum class Callback { EventHandler, StateOnConnectedEvent, StateInDisconnect, ModuleCallback };
// Chooses the call the callback makes on its own handle.
enum class Action { Disconnect, ConnectByPath, ConnectOverTable, Destroy, DestroyAlloc };

// Labels each action for SCOPED_TRACE and the watchdog message.
const char* nameOf(Action action) {
    switch (action) {
        case Action::Disconnect:
            return "disconnect";
        case Action::ConnectByPath:
            return "connect by path";
        case Action::ConnectOverTable:
            return "connect over a table";
        case Action::Destroy:
            return "destroy";
        case Action::DestroyAlloc:
            return "destroy allocated";
    }
    return "?";
}

// One call a callback makes on its own handle, made once.
struct Attempt {
    Action action;
    kl_base_t* handle;
    std::string path;
    vetra_serial_io spareTable;  // a port nobody may touch
    // Callbacks can fire more than once, for example several events or state changes, and this
    // flag keeps the attempt to the first of them.
    std::atomic<bool> done{false};
    // Stays -1 until perform() returns, and stays -1 for good if the callback never runs.
    std::atomic<int> result{-1};

    void runOnce() {
        if (done.load()) {
            return;
        }
        // The result is stored before done is set, so anyone who sees done already finds the
        // result.
        result = perform();
        done = true;
    }

    // The call's code; for destroy, VETRA_ERR_NOT_SUPPORTED when it left the
    // handle as it was.
    int perform() {
        // Both destroy functions return nothing, so a snapshot of internal and ops is what lets
        // the outcome be judged afterwards.
        const kl_base_t before = *handle;
        switch (action) {
            case Action::Disconnect:
                return vetra_Disconnect(handle);
            case Action::ConnectByPath:
                return vetra_Connect(handle, path.c_str());
            case Action::ConnectOverTable:
                return vetra_ConnectIO_internal(handle, &spareTable);
            case Action::Destroy:
                vetra_DestroyKinlet(handle);
                break;
            case Action::DestroyAlloc:
                vetra_DestroyKinletAlloc(handle);
                break;
        }
        const bool intact = handle->internal == before.internal && handle->ops == before.ops;
        // VETRA_OK here would mean the destroy changed the handle, that is, it was not refused.
        return intact ? VETRA_ERR_NOT_SUPPORTED : VETRA_OK;
    }
};

// Parameterised over every transport and callback pair. Each test walks through all the actions.
class ReEntry : public ::testing::TestWithParam<std::tuple<Transport, Callback>> {
  protected:
    Transport transport() const { return std::get<0>(GetParam()); }
    Callback callback() const { return std::get<1>(GetParam()); }

    // The device on the far end of the handle's port.
    struct Link {
        // Both a pseudo-terminal and a table port are built for every case; deviceOf() picks the
        // one that matches the transport.
        PseudoTerminal pty;
        FakeDevice ptyDevice{FakeDevice::OnDescriptor{pty.masterFd()}};
        FakeSerialPort tablePort;
    };

    FakeDevice& deviceOf(Link& link) {
        return transport() == Transport::PseudoTerminal ? link.ptyDevice : link.tablePort.device();
    }

    vetra_error connect(kl_base_t* handle, Link& link) {
        if (transport() == Transport::PseudoTerminal) {
            return vetra_Connect(handle, link.pty.slavePath().c_str());
        }
        // Copies the port's table onto the stack and passes its address to the connect call.
        const vetra_serial_io table = link.tablePort.table();
        return vetra_ConnectIO_internal(handle, &table);
    }

    // Sends a raw command and checks that the device receives it.
    void expectCommandArrives(kl_base_t* handle, FakeDevice& device) {
        const uint8_t raw[] = {0x02, 0x07, 0xAB};
        // Hands the handle's core to the lambda, so a raw command can be sent without a public C
        // function.
        ASSERT_EQ(vetra_c_sdk::internal::dispatch_device_command(handle,
                                                                 [&](auto& core) {
                                                                     core.SendRawCommand(
                                                                         raw, sizeof(raw));
                                                                     return VETRA_OK;
                                                                 }),
                  VETRA_OK);
        const auto command = device.nextTransmission(TransmissionType::Command);
        ASSERT_TRUE(command.has_value());
        // The device must receive the three bytes unchanged, which shows the link still works
        // after the refused call.
        EXPECT_EQ(command->payload, (Bytes{0x02, 0x07, 0xAB}));
    }

    void install(kl_base_t* handle, Attempt& attempt) {
        switch (callback()) {
            case Callback::EventHandler:
                handle->internal->AddEventHandler(
                    [](vetra_event* event, void* user) {
                        if (event->type == 128) {
                            static_cast<Attempt*>(user)->runOnce();
                        }
                    },
                    &attempt);
                break;
            case Callback::StateOnConnectedEvent:
            case Callback::StateInDisconnect:
                // Two non-capturing lambdas have different types, so each is cast to the callback
                // pointer type to give the conditional operator a single type.
                vetra_SetConnectionStateCallback(
                    handle,
                    callback() == Callback::StateOnConnectedEvent
                        ? static_cast<vetra_connection_state_callback>(
                              [](bool connected, void* user) {
                                  if (connected) {
                                      static_cast<Attempt*>(user)->runOnce();
                                  }
                              })
                        : static_cast<vetra_connection_state_callback>(
                              [](bool connected, void* user) {
                                  if (!connected) {
                                      static_cast<Attempt*>(user)->runOnce();
                                  }
                              }),
                    &attempt);
                break;
            case Callback::ModuleCallback:
                // Registers through the ops table directly and fails the test at once if that is
                // refused.
                ASSERT_EQ(handle->ops->register_module(
                              handle, "thermo",
                              [](const char*, const uint8_t*, size_t, void* user) {
                                  static_cast<Attempt*>(user)->runOnce();
                              },
                              &attempt),
                          VETRA_OK);
                break;
        }
    }

    // Makes the device, or the test, call the callback.
    void trigger(kl_base_t* handle, FakeDevice& device, Attempt& attempt) {
        switch (callback()) {
            case Callback::EventHandler:
                device.sendEvent(registeredEntityHeader(1));
                break;
            case Callback::StateOnConnectedEvent:
                device.sendEvent(eventHeader(EventType::Connected));
                break;
            case Callback::StateInDisconnect:
                // The test's own vetra_Disconnect triggers the callback with connected false, so
                // here the attempt runs inside that call.
                EXPECT_EQ(vetra_Disconnect(handle), VETRA_OK);
                break;
            case Callback::ModuleCallback:
                device.sendModuleData(internal::IDCreator::createId(std::string_view("thermo")),
                                      {1, 2});
                // A module callback runs only during a poll, so the loop keeps polling until the
                // record has been handed out and the attempt has run.
                ASSERT_TRUE(waitUntil([&] {
                    handle->ops->poll_modules(handle);
                    return attempt.done.load();
                }));
                break;
        }
        // Every case waits until the attempt has run; waitUntil fails if that does not happen.
        ASSERT_TRUE(waitUntil([&] { return attempt.done.load(); }));
    }
};

TEST_P(ReEntry, OwnHandleCallsAreRefusedAndTheHandleStaysUsable) {
    // Each action gets a fresh link, device and handle, so one refused call cannot affect the
    // next.
    for (const Action action : {Action::Disconnect, Action::ConnectByPath, Action::ConnectOverTable,
                                Action::Destroy, Action::DestroyAlloc}) {
        SCOPED_TRACE(nameOf(action));
        // A 20-second watchdog, so that a deadlock in a refused call shows up as a failure.
        const Watchdog watchdog(20s, std::string("re-entry: ") + nameOf(action));
        Link link;
        FakeDevice& device = deviceOf(link);
        answerHandshakes(device);
        FakeSerialPort spare;
        kl_base_t* handle = nullptr;
        ASSERT_EQ(vetra_CreateKinletAlloc(&handle), VETRA_OK);
        // The attempt gets the pseudo-terminal path even on the table transport, because
        // ConnectByPath always connects by path.
        Attempt attempt{action, handle, link.pty.slavePath(), spare.table()};
        install(handle, attempt);
        ASSERT_EQ(connect(handle, link), VETRA_OK);

        StderrCapture errors;
        trigger(handle, device, attempt);
        // Every action is expected to be refused: the connect and disconnect calls return
        // VETRA_ERR_NOT_SUPPORTED, and a destroy leaves the handle unchanged.
        EXPECT_EQ(attempt.result.load(), VETRA_ERR_NOT_SUPPORTED);
        const bool destroying = action == Action::Destroy || action == Action::DestroyAlloc;
        EXPECT_EQ(errors.finish(), destroying ? kDestroyRefusedLine : "");
        // The spare port's close is never called, so a refused ConnectOverTable did not close it.
        EXPECT_EQ(spare.closeCount(), 0);

        // Still usable: connected unless the test itself disconnected it.
        if (callback() == Callback::StateInDisconnect) {
            EXPECT_FALSE(vetra_IsConnected(handle));
            // Only this case has lost its link, through the test's own disconnect, so it
            // reconnects before the checks that assume a connection.
            ASSERT_EQ(connect(handle, link), VETRA_OK);
        }
        EXPECT_TRUE(vetra_IsConnected(handle));
        expectCommandArrives(handle, device);
        EXPECT_EQ(vetra_Disconnect(handle), VETRA_OK);
        // Destroying while connected checks that teardown still works on a handle that went
        // through a refused call.
        ASSERT_EQ(connect(handle, link), VETRA_OK);
        vetra_DestroyKinletAlloc(handle);
        if (transport() == Transport::SerialTable) {
            // On the table transport, nothing may be written to the port after it was closed.
            EXPECT_EQ(link.tablePort.writesAfterClose(), 0u);
        }
        EXPECT_EQ(device.wireErrors(), 0u) << device.lastWireError();
    }
}

// The connection-state callback may replace itself: from the delivering
// thread (a Connected event) and from the thread of vetra_Disconnect.
TEST(ReEntryOfTheStateCallback, MaySetTheCallbackFromInsideIt) {
    struct Switch {
        kl_base_t* handle;
        std::atomic<int> firstCalls{0};
        std::atomic<int> secondCalls{0};
    };
    // Static, so that `first`, a lambda without captures, can name `second` inside its body.
    static const vetra_connection_state_callback second = [](bool, void* user) {
        ++static_cast<Switch*>(user)->secondCalls;
    };
    static const vetra_connection_state_callback first = [](bool, void* user) {
        auto* s = static_cast<Switch*>(user);
        ++s->firstCalls;
        // The callback replaces itself with `second` while it is being called.
        vetra_SetConnectionStateCallback(s->handle, second, s);
        // Asking about the device works from here too.
        vetra_IsConnected(s->handle);
        vetra_GetCurrentStatus(s->handle);
    };
    FakeSerialPort port;
    answerHandshakes(port.device());
    kl_base_t handle{};
    ASSERT_EQ(vetra_CreateKinlet(&handle), VETRA_OK);
    Switch onEvent{&handle};
    vetra_SetConnectionStateCallback(&handle, first, &onEvent);
    const vetra_serial_io table = port.table();
    ASSERT_EQ(vetra_ConnectIO_internal(&handle, &table), VETRA_OK);
    {
        const Watchdog watchdog(20s, "set the callback inside a Connected notification");
        port.device().sendEvent(eventHeader(EventType::Connected));
        // A Connected event calls `first`, which installs `second`. The Disconnected event that
        // follows must then reach `second`.
        ASSERT_TRUE(waitUntil([&] { return onEvent.firstCalls.load() == 1; }));
        port.device().sendEvent(eventHeader(EventType::Disconnected));
        ASSERT_TRUE(waitUntil([&] { return onEvent.secondCalls.load() == 1; }));
    }
    Switch onDisconnect{&handle};
    // A fresh Switch, so the counts below come only from the disconnect calls.
    vetra_SetConnectionStateCallback(&handle, first, &onDisconnect);
    {
        const Watchdog watchdog(20s, "set the callback inside vetra_Disconnect's notification");
        EXPECT_EQ(vetra_Disconnect(&handle), VETRA_OK);
        EXPECT_EQ(vetra_Disconnect(&handle), VETRA_OK);
    }
    // Across both disconnects, `first` ran once and `second` once.
    EXPECT_EQ(onDisconnect.firstCalls.load(), 1);
    EXPECT_EQ(onDisconnect.secondCalls.load(), 1);
    vetra_DestroyKinlet(&handle);
}

// Only the handle whose callback runs is refused: a handler of one device
// may disconnect another.
TEST(ReEntryOfAnotherHandle, HandlerMayDisconnectAnotherDevice) {
    FakeSerialPort firstPort;
    FakeSerialPort secondPort;
    answerHandshakes(firstPort.device());
    answerHandshakes(secondPort.device());
    kl_base_t first{};
    kl_base_t second{};
    ASSERT_EQ(vetra_CreateKinlet(&first), VETRA_OK);
    // The second handle is of the other model, so the handler crosses both handles and models.
    ASSERT_EQ(vetra_CreateKinletAnimate(&second), VETRA_OK);
    struct Other {
        kl_base_t* handle;
        std::atomic<int> result{-1};
    };
    Other other{&second};
    // The handler runs on events of the first handle and disconnects the second handle.
    first.internal->AddEventHandler(
        [](vetra_event*, void* user) {
            auto* o = static_cast<Other*>(user);
            o->result = vetra_Disconnect(o->handle);
        },
        &other);
    const vetra_serial_io firstTable = firstPort.table();
    const vetra_serial_io secondTable = secondPort.table();
    ASSERT_EQ(vetra_ConnectIO_internal(&first, &firstTable), VETRA_OK);
    ASSERT_EQ(vetra_ConnectIO_internal(&second, &secondTable), VETRA_OK);
    {
        const Watchdog watchdog(20s, "disconnect another device from a handler");
        firstPort.device().sendEvent(registeredEntityHeader(1));
        ASSERT_TRUE(waitUntil([&] { return other.result.load() != -1; }));
    }
    EXPECT_EQ(other.result.load(), VETRA_OK);
    // The disconnect made inside the first handle's handler closed the second handle's port once,
    // while the first handle stayed connected.
    EXPECT_EQ(secondPort.closeCount(), 1);
    EXPECT_TRUE(vetra_IsConnected(&first));
    vetra_DestroyKinlet(&first);
    vetra_DestroyKinletAnimate(&second);
}

// Indexes both arrays by enum value, so their entries must stay in the same order as the enum
// declarations.
std::string scenarioName(const ::testing::TestParamInfo<std::tuple<Transport, Callback>>& info) {
    static const char* const kTransports[] = {"PseudoTerminal", "SerialTable"};
    static const char* const kCallbacks[] = {"EventHandler", "StateOnConnectedEvent",
                                             "StateInDisconnect", "ModuleCallback"};
    return std::string(kTransports[static_cast<int>(std::get<0>(info.param))]) + "_" +
           kCallbacks[static_cast<int>(std::get<1>(info.param))];
}

// Combines two transports with four callbacks, giving eight cases.
INSTANTIATE_TEST_SUITE_P(
    EveryCallback, ReEntry,
    ::testing::Combine(::testing::Values(Transport::PseudoTerminal, Transport::SerialTable),
                       ::testing::Values(Callback::EventHandler, Callback::StateOnConnectedEvent,
                                         Callback::StateInDisconnect, Callback::ModuleCallback)),
    scenarioName);

}  // namespace
}  // namespace vetra::test
