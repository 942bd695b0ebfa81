// The device wrappers behind the handles: event delivery to the handlers and
// the connection-state callback, status queries and module callbacks, for
// both models, over a serial table of the test's.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/device_internal_base.h"
#include "device/event.h"
#include "device/event_header.h"
#include "device/id_creator.h"
#include "support/event_headers.h"
#include "support/fake_serial_port.h"
#include "support/handshake_answer.h"
#include "support/manual_clock.h"
#include "support/stdout_capture.h"
#include "tests/api/device_handles.h"
#include "transport/transmission_header.h"
#include "vetra/vetra.h"

namespace vetra::test {
namespace {

using internal::Eventing::EventHeader;
using internal::Eventing::EventType;
using internal::Eventing::Status;
using Steps = std::vector<std::string>;

// What the callbacks saw, in order, across threads.
class Trace {
  public:
    // Callbacks call add on whichever thread delivers them while the test thread reads steps, so
    // both methods take the same lock.
    void add(std::string step) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_steps.push_back(std::move(step));
    }
    // Returns a copy taken under the lock, so a test compares a snapshot that later deliveries
    // cannot change.
    Steps steps() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_steps;
    }

  private:
    std::mutex m_mutex;  // guards m_steps
    Steps m_steps;
};

// A C event handler that adds "<name> <type>" to a trace.
struct NamedHandler {
    Trace* trace;
    std::string name;

    // The handler is registered with its own address as user data, so name "A" and a Connected
    // event give "A 8", as the first test expects.
    static void handle(vetra_event* event, void* user) {
        auto* self = static_cast<NamedHandler*>(user);
        self->trace->add(self->name + " " + std::to_string(event->type));
    }
};

// Registered as the connection-state callback with the Trace itself as user data.
void traceState(bool connected, void* user) {
    static_cast<Trace*>(user)->add(connected ? "state true" : "state false");
}

// Runs every test once per model; each test gets a fresh fake port, a manual clock and a handle.
class DeviceWrapper : public ::testing::TestWithParam<Model> {
  protected:
    void SetUp() override {
        // Installs the default handshake answer before the handle exists so that connect()
        // completes; a test that needs another answer calls answerHandshakes again before
        // connecting, as the status test does.
        answerHandshakes(port.device(), answer);
        // The handle runs on the manual clock, so the connection window only lapses when a test
        // advances it.
        createTestHandle(&handle, GetParam(), clock);
    }
    void TearDown() override { vetra_DestroyKinlet(&handle); }

    // Connects through the fake port's serial function table; a test must call this before the
    // fake device can deliver anything.
    void connect() {
        const vetra_serial_io table = port.table();
        ASSERT_EQ(vetra_ConnectIO_internal(&handle, &table), VETRA_OK);
    }
    // Reaches the internal object behind the handle, for members the C API does not offer, such as
    // adding handlers.
    vetra_c_sdk::internal::DeviceInternalBase& device() { return *handle.internal; }
    // Waits until the library has taken the event, so its callbacks have run when deliver returns
    // and the trace can be checked without sleeping.
    void deliver(const EventHeader& header, const Bytes& extra = {}) {
        port.device().sendEvent(header, extra);
        ASSERT_TRUE(port.device().waitUntilDelivered());
    }

    HandshakeAnswer answer;
    FakeSerialPort port;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // Zero-initialised so that TearDown can destroy it even when SetUp failed part way.
    kl_base_t handle{};
};

// Handlers run in registration order, A before B; the state callback runs only on a change of
// connection state and always ahead of the handlers for that event.
TEST_P(DeviceWrapper, ConnectionStateIsNotifiedBeforeTheHandlersSeeTheEvent) {
    Trace trace;
    NamedHandler a{&trace, "A"};
    NamedHandler b{&trace, "B"};
    device().AddEventHandler(&NamedHandler::handle, &a);
    device().AddEventHandler(&NamedHandler::handle, &b);
    connect();

    deliver(eventHeader(EventType::Connected));  // no callback yet: handlers only
    vetra_SetConnectionStateCallback(&handle, traceState, &trace);
    deliver(eventHeader(EventType::Connected));
    // A heartbeat while already connected changes no state, so only the handlers see it (1024).
    deliver(heartbeatHeader(Status::Active));
    deliver(eventHeader(EventType::Disconnected));
    // A Custom event (256) does not touch the connection state either.
    deliver(eventHeader(EventType::Custom));
    // The first Connected shows no state step because the callback was set only after it.
    EXPECT_EQ(trace.steps(), (Steps{"A 8", "B 8", "state true", "A 8", "B 8", "A 1024", "B 1024",
                                    "state false", "A 16", "B 16", "A 256", "B 256"}));
}

// Each handler gets a record of its own, whose text the library frees when
// the handler returns, even when the handler pointed the record elsewhere.
TEST_P(DeviceWrapper, EachHandlerGetsARecordOfItsOwn) {
    // What the last handler saw, copied out before the library frees the record's text.
    struct Seen {
        int32_t type = 0;
        std::string extra;
    };
    // Static so that the captureless lambdas, which must convert to the C handler type, can refer
    // to it.
    static const char kOwnText[] = "not the library's";
    Seen seen;
    // The first handler overwrites both fields; had the record been shared, the third handler
    // would read -1 and this text.
    device().AddEventHandler(
        [](vetra_event* event, void*) {
            event->type = -1;
            event->extra = const_cast<char*>(kOwnText);
        },
        nullptr);
    // The second handler clears the text; the third still reading "hello" shows that the next
    // handler gets a new record.
    device().AddEventHandler([](vetra_event* event, void*) { event->extra = nullptr; }, nullptr);
    device().AddEventHandler(
        [](vetra_event* event, void* user) {
            auto* s = static_cast<Seen*>(user);
            s->type = event->type;
            s->extra = event->extra != nullptr ? event->extra : "(null)";
        },
        &seen);
    connect();
    // The extra bytes become the event's text, which the third handler reads as "hello".
    deliver(registeredEntityHeader(7), {'h', 'e', 'l', 'l', 'o'});
    EXPECT_EQ(seen.type, 128);
    EXPECT_EQ(seen.extra, "hello");
}

TEST_P(DeviceWrapper, HandlerAddedDuringADeliveryGetsTheNextEvent) {
    Trace trace;
    struct Adder {
        vetra_c_sdk::internal::DeviceInternalBase* device;
        NamedHandler late;
        bool added = false;
    };
    // The late handler is registered from inside the first delivery, on the delivering thread.
    Adder adder{&device(), {&trace, "late"}};
    device().AddEventHandler(
        [](vetra_event*, void* user) {
            auto* self = static_cast<Adder*>(user);
            // Guarded so the late handler is added only once, on the first event.
            if (!self->added) {
                self->added = true;
                self->device->AddEventHandler(&NamedHandler::handle, &self->late);
            }
        },
        &adder);
    connect();
    // Only the adding handler sees this event; the late one was added while it was being
    // delivered.
    deliver(registeredEntityHeader(1));
    EXPECT_TRUE(trace.steps().empty());
    deliver(registeredEntityHeader(2));
    // 128 is the type the registered-entity event reaches handlers with, as in the record test.
    EXPECT_EQ(trace.steps(), Steps{"late 128"});
}

TEST_P(DeviceWrapper, InternalHandlersRunBeforeTheCHandlers) {
    Trace trace;
    NamedHandler c{&trace, "C"};
    device().AddEventHandler(&NamedHandler::handle, &c);
    device().AddInternalEventHandler(nullptr);  // ignored
    // Internal handlers are shared C++ objects whose callback receives the internal Event rather
    // than a C record.
    auto internalHandler = std::make_shared<internal::Eventing::EventHandler>();
    internalHandler->callback = [&](const internal::Eventing::Event& event) {
        trace.add("internal " + std::to_string(static_cast<uint32_t>(event.header.type)));
    };
    device().AddInternalEventHandler(internalHandler);
    connect();
    // The C handler was added first, yet the internal handler runs ahead of it: "internal 2" comes
    // before "C 2".
    deliver(eventHeader(EventType::Enabled));
    EXPECT_EQ(trace.steps(), (Steps{"internal 2", "C 2"}));
}

void throwingHandler(vetra_event*, void*) {
    throw std::runtime_error("handler failed");
}
void throwingStateCallback(bool, void*) {
    throw std::runtime_error("state callback failed");
}
void throwingModuleCallback(const char*, const uint8_t*, size_t, void*) {
    throw std::runtime_error("module callback failed");
}

// A callback that throws does not reach the delivering thread: it is logged
// and the callbacks after it still run.
TEST_P(DeviceWrapper, ThrowingCallbacksAreLoggedAndTheNextOneStillRuns) {
    Trace trace;
    NamedHandler after{&trace, "after"};
    auto throwingInternal = std::make_shared<internal::Eventing::EventHandler>();
    // Throws an int rather than a std::exception, which is why its log line below carries no
    // message after it.
    throwingInternal->callback = [](const internal::Eventing::Event&) { throw 17; };
    device().AddInternalEventHandler(throwingInternal);
    device().AddEventHandler(throwingHandler, nullptr);
    device().AddEventHandler(&NamedHandler::handle, &after);
    vetra_SetConnectionStateCallback(&handle, throwingStateCallback, nullptr);
    // The "first" module's callback throws; the "second" module's callback records that it still
    // ran.
    ASSERT_EQ(handle.ops->register_module(&handle, "first", throwingModuleCallback, nullptr),
              VETRA_OK);
    ASSERT_EQ(handle.ops->register_module(
                  &handle, "second",
                  [](const char*, const uint8_t*, size_t, void* user) {
                      static_cast<Trace*>(user)->add("second module");
                  },
                  &trace),
              VETRA_OK);
    connect();

    // The library writes the exception reports to stdout, which this captures until finish().
    StdoutCapture capture;
    deliver(eventHeader(EventType::Connected));
    // Module ids come from IDCreator applied to the name given to register_module.
    port.device().sendModuleData(internal::IDCreator::createId(std::string_view("first")), {1});
    port.device().sendModuleData(internal::IDCreator::createId(std::string_view("second")), {2});
    ASSERT_TRUE(port.device().waitUntilDelivered());
    // Queued module records reach their callbacks only when poll_modules runs them, here on the
    // test thread.
    EXPECT_EQ(handle.ops->poll_modules(&handle), VETRA_OK);
    const std::string log = capture.finish();

    // "after 8" shows the C handler after the throwing one still ran, following the throwing state
    // and internal callbacks; "second module" shows the same for module callbacks.
    EXPECT_EQ(trace.steps(), (Steps{"after 8", "second module"}));
    for (const char* line : {
             "The connection-state callback threw an exception: state callback failed\n",
             "An internal event handler threw an exception\n",
             "An event handler threw an exception: handler failed\n",
             "A module callback threw an exception: module callback failed\n",
         }) {
        // Each report must appear exactly once; on failure the whole log is printed with the
        // missing line.
        EXPECT_EQ(countOccurrences(log, line), 1u) << line << log;
    }
}

TEST_P(DeviceWrapper, StatusFollowsTheLatestEventAndHealthTheLastStatusByte) {
    // The handshake's status sets the device health before any heartbeat arrives; here Error reads
    // as 2.
    answerHandshakes(port.device(), HandshakeAnswer{4, 0, 0, Status::Error, "KL-1"});
    // Formats connected and enabled as digits, then the health: "10 2" means connected, not
    // enabled, health 2.
    auto status = [&] {
        const vetra_connection_status s = vetra_GetCurrentStatus(&handle);
        return std::to_string(s.connected) + std::to_string(s.enabled) + " " +
               std::to_string(vetra_GetDeviceHealth(&handle));
    };
    // Before any connection the health is -1.
    EXPECT_EQ(status(), "00 -1");
    connect();
    EXPECT_EQ(status(), "10 2");  // the handshake answer's status
    deliver(heartbeatHeader(Status::Fatal));
    // The heartbeat sets enabled and the health, Fatal reading as 3.
    EXPECT_EQ(status(), "11 3");
    deliver(registeredEntityHeader(3));  // not a heartbeat: enabled reads false
    EXPECT_EQ(status(), "10 3");
    // An Active heartbeat whose enabled byte is cleared: enabled falls to 0 and the health becomes
    // 1.
    EventHeader disabledHeartbeat = heartbeatHeader(Status::Active);
    disabledHeartbeat.data.heartBeat.enabled = 0;
    deliver(disabledHeartbeat);
    EXPECT_EQ(status(), "10 1");
    // One millisecond past the window without an event counts as disconnected, but the health
    // keeps the last status byte.
    clock->advance(internal::BaseVetraDevice::kConnectionWindowMs + 1);
    EXPECT_EQ(status(), "00 1");
    // Only an explicit disconnect returns the health to -1.
    ASSERT_EQ(vetra_Disconnect(&handle), VETRA_OK);
    EXPECT_EQ(status(), "00 -1");
}

// With either pointer null nothing is written, not even through the other: both flags stay true
// although no device is connected.
TEST_P(DeviceWrapper, StatusQueriesWriteNothingThroughAMissingPointer) {
    bool connected = true;
    bool enabled = true;
    device().GetConnectionStatus(&connected, nullptr);
    device().GetConnectionStatus(nullptr, &enabled);
    EXPECT_TRUE(connected);
    EXPECT_TRUE(enabled);
    // A null health pointer must simply be ignored.
    device().GetDeviceHealth(nullptr);
}

TEST_P(DeviceWrapper, ConfigurationGoesToTheDeviceAsAFile) {
    connect();
    const std::string json = R"({"channels":[]})";
    // The configuration goes out as a File transmission whose payload ends with the JSON bytes.
    device().SendConfigurationInternal(reinterpret_cast<const uint8_t*>(json.data()),
                                       static_cast<uint32_t>(json.size()));
    const auto file =
        port.device().nextTransmission(internal::Transmission::TransmissionType::File);
    ASSERT_TRUE(file.has_value());
    ASSERT_GE(file->payload.size(), json.size());
    // Compares only the payload's tail, since bytes may sit ahead of the JSON.
    EXPECT_EQ(std::string(file->payload.end() - static_cast<std::ptrdiff_t>(json.size()),
                          file->payload.end()),
              json);
}

// Records what module callbacks receive.
struct ModuleLog {
    // Builds "module:data" from the byte range; the data is not treated as a terminated string, so
    // the length alone bounds it.
    static void callback(const char* module, const uint8_t* data, size_t length, void* user) {
        auto* log = static_cast<ModuleLog*>(user);
        log->seen.push_back(std::string(module) + ":" + std::string(data, data + length));
    }
    std::vector<std::string> seen;
};

TEST_P(DeviceWrapper, ModuleCallbacksTakeEveryQueuedRecordOnlyWhileConnectedAndEnabled) {
    const uint16_t thermo = internal::IDCreator::createId(std::string_view("thermo"));
    const uint16_t other = internal::IDCreator::createId(std::string_view("other"));
    ModuleLog replaced;
    ModuleLog log;
    const kl_module_ops& ops = *handle.ops;
    // Registering "thermo" a second time replaces the first callback: replaced never sees a
    // record.
    ASSERT_EQ(ops.register_module(&handle, "thermo", ModuleLog::callback, &replaced), VETRA_OK);
    ASSERT_EQ(ops.register_module(&handle, "thermo", ModuleLog::callback, &log), VETRA_OK);
    connect();

    port.device().sendModuleData(thermo, {'a'});
    port.device().sendModuleData(thermo, {'b', 'c'});
    // A record of another module with an empty record of thermo behind it.
    Bytes payload = FakeDevice::moduleDataPayload(other, {'x'});
    // Appends thermo's id, low byte first, then two zero bytes: a record of thermo with nothing in
    // it, which never reaches the callback.
    payload.insert(payload.end(),
                   {static_cast<uint8_t>(thermo & 0xFF), static_cast<uint8_t>(thermo >> 8), 0, 0});
    port.device().sendTransmission(internal::Transmission::TransmissionType::ModuleData, payload);
    port.device().sendModuleData(thermo, {'d'});
    ASSERT_TRUE(port.device().waitUntilDelivered());

    // With polling disabled, poll_modules succeeds but delivers nothing and keeps the queue.
    ASSERT_EQ(ops.set_module_polling_enabled(&handle, false), VETRA_OK);
    EXPECT_EQ(ops.poll_modules(&handle), VETRA_OK);
    ASSERT_EQ(ops.set_module_polling_enabled(&handle, true), VETRA_OK);
    // Polling is enabled again, but the lapsed window means the device is not connected, so this
    // poll delivers nothing either.
    clock->advance(internal::BaseVetraDevice::kConnectionWindowMs + 1);  // not connected
    EXPECT_EQ(ops.poll_modules(&handle), VETRA_OK);
    EXPECT_TRUE(log.seen.empty());

    deliver(heartbeatHeader(Status::Active));  // connected again
    // One poll hands every queued thermo record to the callback in arrival order, skipping the
    // empty one.
    EXPECT_EQ(ops.poll_modules(&handle), VETRA_OK);
    EXPECT_EQ(log.seen, (std::vector<std::string>{"thermo:a", "thermo:bc", "thermo:d"}));
    EXPECT_TRUE(replaced.seen.empty());
    // The queue was drained by the previous poll, so this one adds nothing.
    EXPECT_EQ(ops.poll_modules(&handle), VETRA_OK);
    EXPECT_EQ(log.seen.size(), 3u);

    // Records of a module nobody registered stay queued.
    uint8_t buffer[4] = {};
    // The record of "other" survived both polls and can still be read directly.
    EXPECT_EQ(ops.get_latest_data(&handle, "other", buffer, sizeof(buffer)), VETRA_OK);
    EXPECT_EQ(buffer[0], 'x');
}

TEST_P(DeviceWrapper, LatestModuleDataIsTheOldestRecordAndNeedsRoomForIt) {
    const uint16_t thermo = internal::IDCreator::createId(std::string_view("thermo"));
    connect();
    uint8_t buffer[3] = {0xEE, 0xEE, 0xEE};
    const kl_module_ops& ops = *handle.ops;
    // An empty queue answers VETRA_ERR_TIMEOUT.
    EXPECT_EQ(ops.get_latest_data(&handle, "thermo", buffer, sizeof(buffer)), VETRA_ERR_TIMEOUT);

    port.device().sendModuleData(thermo, {1, 2});
    port.device().sendModuleData(thermo, {3});
    ASSERT_TRUE(port.device().waitUntilDelivered());
    // The oldest record {1,2} is returned and only its two bytes are written.
    EXPECT_EQ(ops.get_latest_data(&handle, "thermo", buffer, sizeof(buffer)), VETRA_OK);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[1], 2);
    EXPECT_EQ(buffer[2], 0xEE);  // left as it was
    // The newer record went with the older one.
    EXPECT_EQ(ops.get_latest_data(&handle, "thermo", buffer, sizeof(buffer)), VETRA_ERR_TIMEOUT);

    port.device().sendModuleData(thermo, {4, 5, 6, 7});
    ASSERT_TRUE(port.device().waitUntilDelivered());
    // A four-byte record does not fit the three-byte buffer: the call fails without writing, as
    // buffer[0] shows.
    EXPECT_EQ(ops.get_latest_data(&handle, "thermo", buffer, sizeof(buffer)),
              VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(buffer[0], 1);
    // The record that did not fit is gone as well.
    EXPECT_EQ(ops.get_latest_data(&handle, "thermo", buffer, sizeof(buffer)), VETRA_ERR_TIMEOUT);
}

// Names each instance after its model, so failures show which model broke.
INSTANTIATE_TEST_SUITE_P(BothModels, DeviceWrapper,
                         ::testing::Values(Model::Kinlet, Model::KinletAnimate),
                         [](const ::testing::TestParamInfo<Model>& info) {
                             return std::string(modelName(info.param));
                         });

}  // namespace
}  // namespace vetra::test
