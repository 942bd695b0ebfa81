// Sensor modules through the C functions: records the scripted device sends
// over a pseudo-terminal reach the registered callbacks, or one caller
// directly, and each record only one of them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "device/id_creator.h"
#include "support/stdout_capture.h"
#include "tests/api/connected_handle.h"
#include "transport/transmission_header.h"
#include "vetra/vetra.h"

namespace vetra::test {
namespace {

using internal::Transmission::TransmissionType;

// The tests send records under the id this gives and register modules by name, so they rely on the
// core mapping a name to this same id.
uint16_t idOf(std::string_view name) {
    return internal::IDCreator::createId(name);
}

// Copies only the characters, with no terminating zero, so text("abc") is a three-byte record and
// text("") is an empty one.
Bytes text(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

// A further record of a module-data payload: {u16 id, u16 length, bytes}.
Bytes record(uint16_t id, const Bytes& data) {
    // Both fields are little-endian, low byte first: id 0x1234 with "bc" gives 34 12 02 00 62 63.
    // Each field keeps only 16 bits, so data must stay under 65536 bytes for the length to be
    // exact.
    Bytes bytes{static_cast<uint8_t>(id & 0xFF), static_cast<uint8_t>(id >> 8),
                static_cast<uint8_t>(data.size() & 0xFF), static_cast<uint8_t>(data.size() >> 8)};
    // The data follows the four header bytes directly, and the next record starts right after it,
    // with no padding.
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

// Records every call of a module callback as "<user>/<module>:<bytes>".
class ModuleLog {
  public:
    // Tests that register several logs under one module give each log its own name, so a call
    // shows which user pointer the callback received.
    explicit ModuleLog(std::string name = "log") : m_name(std::move(name)) {}

    // Matches vetra_module_callback, and user must point at a ModuleLog. The data is taken as
    // exactly length bytes rather than as a string, so an empty record would be logged as
    // "log/thermo:".
    static void callback(const char* module, const uint8_t* data, size_t length, void* user) {
        auto* log = static_cast<ModuleLog*>(user);
        log->add(log->m_name + "/" + module + ":" + std::string(data, data + length));
    }
    // Takes the lock because callbacks can run on a polling thread while the test reads the log
    // from another thread.
    void add(std::string call) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(std::move(call));
    }
    // Returns a copy made under the lock, so the caller can compare it without holding the mutex.
    std::vector<std::string> calls() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }

  private:
    const std::string m_name;
    std::mutex m_mutex;  // guards m_calls
    std::vector<std::string> m_calls;
};

using Calls = std::vector<std::string>;

// Takes handle, device, clock, sync() and connect() from ConnectedHandle. The instantiation at the
// end runs every test once per model.
class CModules : public ConnectedHandle {};

TEST_P(CModules, MultiRecordTransmissionReachesTheCallbackInOrder) {
    ModuleLog log;
    ASSERT_EQ(vetra_RegisterModule(&handle, "thermo", ModuleLog::callback, &log), VETRA_OK);

    // One transmission: thermo "a", other "x", an empty thermo record,
    // thermo "bc"; then thermo "d" in a transmission of its own.
    Bytes payload = FakeDevice::moduleDataPayload(idOf("thermo"), text("a"));
    // The first record comes from moduleDataPayload, and each further record is appended in the
    // {id, length, bytes} layout built by record().
    for (const Bytes& more : {record(idOf("other"), text("x")), record(idOf("thermo"), {}),
                              record(idOf("thermo"), text("bc"))}) {
        payload.insert(payload.end(), more.begin(), more.end());
    }
    device.sendTransmission(TransmissionType::ModuleData, payload);
    // A second transmission checks that the order of delivery holds across transmissions, not only
    // within one.
    device.sendModuleData(idOf("thermo"), text("d"));
    ASSERT_TRUE(sync());

    EXPECT_EQ(vetra_PollModules(&handle), VETRA_OK);
    // Only thermo's non-empty records reach the callback, in arrival order. The empty record makes
    // no call, and the "other" record is not delivered because that module is not registered.
    EXPECT_EQ(log.calls(), (Calls{"log/thermo:a", "log/thermo:bc", "log/thermo:d"}));
    EXPECT_EQ(vetra_PollModules(&handle), VETRA_OK);
    // Each record is delivered once, so a second poll with nothing new adds no call.
    EXPECT_EQ(log.calls().size(), 3u);

    // The other module's record stayed queued for whoever asks.
    char buffer[4] = {};
    // The buffer starts zeroed because GetLatestData writes only the record's bytes, with no
    // terminator (see the "abc..." check below). The zeroed buffer lets EXPECT_STREQ read "x".
    EXPECT_EQ(vetra_GetLatestData(&handle, "other", buffer, sizeof(buffer)), VETRA_OK);
    EXPECT_STREQ(buffer, "x");
}

TEST_P(CModules, RecordsQueuedBeforeRegistrationAreDelivered) {
    device.sendModuleData(idOf("light"), text("1"));
    device.sendModuleData(idOf("light"), text("2"));
    ASSERT_TRUE(sync());
    ModuleLog log;
    // Both records were queued while no callback existed, and the first poll after registration
    // delivers them in order.
    ASSERT_EQ(vetra_RegisterModule(&handle, "light", ModuleLog::callback, &log), VETRA_OK);
    EXPECT_EQ(vetra_PollModules(&handle), VETRA_OK);
    EXPECT_EQ(log.calls(), (Calls{"log/light:1", "log/light:2"}));
}

TEST_P(CModules, RegisteringANameAgainReplacesCallbackAndUser) {
    ModuleLog first("first");
    ModuleLog second("second");
    const vetra_module_callback other = [](const char* module, const uint8_t*, size_t, void* user) {
        static_cast<ModuleLog*>(user)->add(std::string("other callback/") + module);
    };
    ASSERT_EQ(vetra_RegisterModule(&handle, "thermo", ModuleLog::callback, &first), VETRA_OK);
    // The second registration replaces both the callback and the user pointer, so the record goes
    // to `other` with &second, and `first` never sees it.
    ASSERT_EQ(vetra_RegisterModule(&handle, "thermo", other, &second), VETRA_OK);
    device.sendModuleData(idOf("thermo"), text("t"));
    ASSERT_TRUE(sync());
    EXPECT_EQ(vetra_PollModules(&handle), VETRA_OK);
    EXPECT_TRUE(first.calls().empty());
    EXPECT_EQ(second.calls(), Calls{"other callback/thermo"});
}

TEST_P(CModules, PollingSwitchedOffOrDisconnectedKeepsTheRecords) {
    ModuleLog log;
    ASSERT_EQ(vetra_RegisterModule(&handle, "thermo", ModuleLog::callback, &log), VETRA_OK);
    device.sendModuleData(idOf("thermo"), text("1"));
    ASSERT_TRUE(sync());

    // With polling switched off, PollModules still returns VETRA_OK but calls nothing, and the
    // record stays queued.
    ASSERT_EQ(vetra_SetModulePollingEnabled(&handle, false), VETRA_OK);
    EXPECT_EQ(vetra_PollModules(&handle), VETRA_OK);
    EXPECT_TRUE(log.calls().empty());
    ASSERT_EQ(vetra_SetModulePollingEnabled(&handle, true), VETRA_OK);
    // Moving the clock one millisecond past the connection window makes the handle count as
    // disconnected, and a poll then delivers nothing, again without an error.
    clock->advance(internal::BaseVetraDevice::kConnectionWindowMs + 1);  // no longer connected
    EXPECT_EQ(vetra_PollModules(&handle), VETRA_OK);
    EXPECT_TRUE(log.calls().empty());

    device.sendModuleData(idOf("thermo"), text("2"));
    // An Active heartbeat counts as contact again, so the poll delivers the record held back in
    // each state and then the new one, in order.
    device.sendEvent(heartbeatHeader(internal::Eventing::Status::Active));  // connected again
    ASSERT_TRUE(sync());
    EXPECT_EQ(vetra_PollModules(&handle), VETRA_OK);
    EXPECT_EQ(log.calls(), (Calls{"log/thermo:1", "log/thermo:2"}));
}

TEST_P(CModules, LatestDataIsTheOldestRecordAndTheOthersAreGone) {
    char buffer[6];
    std::memset(buffer, '.', sizeof(buffer));
    // An empty queue gives VETRA_ERR_TIMEOUT and leaves the buffer as it was.
    EXPECT_EQ(vetra_GetLatestData(&handle, "thermo", buffer, sizeof(buffer)), VETRA_ERR_TIMEOUT);

    for (const char* value : {"abc", "de", "fghi"}) {
        device.sendModuleData(idOf("thermo"), text(value));
    }
    ASSERT_TRUE(sync());
    EXPECT_EQ(vetra_GetLatestData(&handle, "thermo", buffer, sizeof(buffer)), VETRA_OK);
    // The record is the first one queued, "abc". Only its three bytes are written, with no
    // terminator, so the three dots behind it remain.
    EXPECT_EQ(std::string(buffer, sizeof(buffer)), "abc...");  // the rest untouched
    // Taking one record also drops "de" and "fghi", so the next request finds nothing.
    EXPECT_EQ(vetra_GetLatestData(&handle, "thermo", buffer, sizeof(buffer)), VETRA_ERR_TIMEOUT);
    ModuleLog log;
    ASSERT_EQ(vetra_RegisterModule(&handle, "thermo", ModuleLog::callback, &log), VETRA_OK);
    // The discarded records do not come back to a callback registered later either.
    EXPECT_EQ(vetra_PollModules(&handle), VETRA_OK);
    EXPECT_TRUE(log.calls().empty());
}

TEST_P(CModules, LatestDataRefusesADestinationOneByteShortAndTheRecordIsGone) {
    device.sendModuleData(idOf("thermo"), text("1234567"));
    ASSERT_TRUE(sync());
    char buffer[6];
    std::memset(buffer, '.', sizeof(buffer));
    // The record is 7 bytes and the buffer holds 6, so the call is refused and nothing is copied.
    EXPECT_EQ(vetra_GetLatestData(&handle, "thermo", buffer, sizeof(buffer)),
              VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(std::string(buffer, sizeof(buffer)), "......");
    char larger[8] = {};
    // Even an 8-byte buffer now times out: the refused record was removed all the same.
    EXPECT_EQ(vetra_GetLatestData(&handle, "thermo", larger, sizeof(larger)), VETRA_ERR_TIMEOUT);
}

TEST_P(CModules, LatestDataOfAnEmptyRecordIsATimeoutAndNeedsAConnection) {
    // An empty record is queued when it follows another in a transmission.
    Bytes payload = FakeDevice::moduleDataPayload(idOf("other"), text("o"));
    // The empty thermo record is appended behind an "other" record, the only place where the
    // comment above says an empty record gets queued.
    const Bytes empty = record(idOf("thermo"), {});
    payload.insert(payload.end(), empty.begin(), empty.end());
    device.sendTransmission(TransmissionType::ModuleData, payload);
    device.sendModuleData(idOf("light"), text("l"));
    ASSERT_TRUE(sync());
    char buffer[4] = {};
    // The queued empty record yields VETRA_ERR_TIMEOUT, like an empty queue.
    EXPECT_EQ(vetra_GetLatestData(&handle, "thermo", buffer, sizeof(buffer)), VETRA_ERR_TIMEOUT);

    clock->advance(internal::BaseVetraDevice::kConnectionWindowMs + 1);
    // Once past the connection window, a queued "light" record is not handed out and
    // VETRA_ERR_NOT_CONNECTED is returned. The buffer's first byte stays zero.
    EXPECT_EQ(vetra_GetLatestData(&handle, "light", buffer, sizeof(buffer)),
              VETRA_ERR_NOT_CONNECTED);
    EXPECT_EQ(buffer[0], 0);
}

TEST_P(CModules, RegistrationsSurviveDisconnectAndReconnect) {
    ModuleLog log;
    ASSERT_EQ(vetra_RegisterModule(&handle, "thermo", ModuleLog::callback, &log), VETRA_OK);
    ASSERT_EQ(vetra_Disconnect(&handle), VETRA_OK);
    // Polling a disconnected handle is not an error; it simply has nothing to deliver.
    EXPECT_EQ(vetra_PollModules(&handle), VETRA_OK);
    // Reconnects through the fixture. The registration made before the disconnect still routes the
    // new record to the log.
    connect();
    device.sendModuleData(idOf("thermo"), text("back"));
    ASSERT_TRUE(sync());
    EXPECT_EQ(vetra_PollModules(&handle), VETRA_OK);
    EXPECT_EQ(log.calls(), Calls{"log/thermo:back"});
}

// A callback that throws loses neither the records after it in the same
// poll nor the other modules' records.
TEST_P(CModules, ThrowingCallbackDoesNotLoseTheRestOfThePoll) {
    struct Thrower {
        ModuleLog log;
        int calls = 0;
    };
    Thrower thrower;
    const vetra_module_callback throwing = [](const char* module, const uint8_t* data,
                                              size_t length, void* user) {
        auto* self = static_cast<Thrower*>(user);
        // Only the very first call throws, so exactly one record is refused, and later calls log
        // normally.
        if (++self->calls == 1) {
            throw std::runtime_error("first record refused");
        }
        ModuleLog::callback(module, data, length, &self->log);
    };
    ModuleLog light;
    ASSERT_EQ(vetra_RegisterModule(&handle, "thermo", throwing, &thrower), VETRA_OK);
    ASSERT_EQ(vetra_RegisterModule(&handle, "light", ModuleLog::callback, &light), VETRA_OK);
    for (const char* value : {"1", "2", "3"}) {
        device.sendModuleData(idOf("thermo"), text(value));
    }
    device.sendModuleData(idOf("light"), text("l"));
    ASSERT_TRUE(sync());

    StdoutCapture capture;
    // The exception does not escape the poll: the poll still returns VETRA_OK, and the message
    // goes to stdout, which is captured here.
    EXPECT_EQ(vetra_PollModules(&handle), VETRA_OK);
    const std::string lines = capture.finish();
    // Record "1" is lost to the throw, while "2" and "3" in the same poll and light's record are
    // still delivered.
    EXPECT_EQ(thrower.log.calls(), (Calls{"log/thermo:2", "log/thermo:3"}));
    EXPECT_EQ(light.calls(), Calls{"log/light:l"});
    EXPECT_EQ(
        countOccurrences(lines, "A module callback threw an exception: first record refused\n"), 1u)
        << lines;
}

// Changes a callback makes to the registrations apply from the next poll.
TEST_P(CModules, CallbackMayChangeTheRegistrationsForTheNextPoll) {
    struct Changer {
        kl_base_t* handle;
        ModuleLog log;
    };
    Changer changer{&handle, ModuleLog("changer")};
    const vetra_module_callback changing = [](const char* module, const uint8_t* data,
                                              size_t length, void* user) {
        auto* self = static_cast<Changer*>(user);
        ModuleLog::callback(module, data, length, &self->log);
        // The callback unregisters both modules and registers "humid" while the poll is still
        // going on.
        vetra_UnregisterModule(self->handle, "thermo");
        vetra_UnregisterModule(self->handle, "light");
        vetra_RegisterModule(self->handle, "humid", ModuleLog::callback, &self->log);
    };
    ASSERT_EQ(vetra_RegisterModule(&handle, "thermo", changing, &changer), VETRA_OK);
    ASSERT_EQ(vetra_RegisterModule(&handle, "light", ModuleLog::callback, &changer.log), VETRA_OK);
    for (const char* name : {"thermo", "light", "humid"}) {
        device.sendModuleData(idOf(name), text("1"));
    }
    ASSERT_TRUE(sync());
    EXPECT_EQ(vetra_PollModules(&handle), VETRA_OK);
    // In this poll light is still called although thermo's callback had unregistered it, and humid
    // is not called although it is now registered. The poll goes by the registrations it started
    // with.
    EXPECT_EQ(changer.log.calls(), (Calls{"changer/thermo:1", "changer/light:1"}));
    EXPECT_EQ(vetra_PollModules(&handle), VETRA_OK);
    // The second poll uses the changed registrations, so humid's record, queued since before humid
    // was registered, is now delivered.
    EXPECT_EQ(changer.log.calls(),
              (Calls{"changer/thermo:1", "changer/light:1", "changer/humid:1"}));
}

// One thread polls while another takes records directly and a third changes
// the registrations: a record reaches one taker at most, never both.
TEST_P(CModules, NoRecordReachesTwoTakersWhileThreadsPollTakeAndRegister) {
    // 300 records give values "0" to "299", at most three characters each.
    constexpr int kRecords = 300;
    struct Seen {
        std::mutex mutex;  // guards values
        std::multiset<std::string> values;
        void add(std::string value) {
            std::lock_guard<std::mutex> lock(mutex);
            values.insert(std::move(value));
        }
    };
    Seen seen;
    const vetra_module_callback collect = [](const char*, const uint8_t* data, size_t length,
                                             void* user) {
        static_cast<Seen*>(user)->add(std::string(data, data + length));
    };
    ASSERT_EQ(vetra_RegisterModule(&handle, "thermo", collect, &seen), VETRA_OK);

    std::atomic<bool> running{true};
    std::thread poller([&] {
        while (running) {
            EXPECT_EQ(vetra_PollModules(&handle), VETRA_OK);
        }
    });
    std::thread taker([&] {
        char buffer[8];
        while (running) {
            std::memset(buffer, 0, sizeof(buffer));
            // Passing one byte less than the buffer keeps its last byte zero. Because
            // GetLatestData writes no terminator, this keeps the buffer a terminated string for
            // seen.add.
            if (vetra_GetLatestData(&handle, "thermo", buffer, sizeof(buffer) - 1) == VETRA_OK) {
                seen.add(buffer);
            }
        }
    });
    std::thread registrar([&] {
        for (int i = 0; running; ++i) {
            // The names cycle through spare0 to spare7, so registrations keep changing while
            // thermo's own registration stays put.
            const std::string name = "spare" + std::to_string(i % 8);
            EXPECT_EQ(vetra_RegisterModule(&handle, name.c_str(), collect, &seen), VETRA_OK);
            EXPECT_EQ(vetra_UnregisterModule(&handle, name.c_str()), VETRA_OK);
            // Switching polling on over and over, while already on, runs concurrently with the
            // polls.
            EXPECT_EQ(vetra_SetModulePollingEnabled(&handle, true), VETRA_OK);
        }
    });
    for (int i = 0; i < kRecords; ++i) {
        device.sendModuleData(idOf("thermo"), text(std::to_string(i)));
    }
    ASSERT_TRUE(sync());
    // The threads stop only after sync() reports every record received. Joining all three before
    // the final checks means seen is no longer written to.
    running = false;
    poller.join();
    taker.join();
    registrar.join();
    // This last poll hands out whatever neither thread took, so the queue should end empty.
    EXPECT_EQ(vetra_PollModules(&handle), VETRA_OK);

    // The direct taker discards what was queued behind the record it takes,
    // so not every record is seen; none twice, and nothing made up.
    std::lock_guard<std::mutex> lock(seen.mutex);
    EXPECT_FALSE(seen.values.empty());
    for (const std::string& value : seen.values) {
        // A multiset keeps duplicates, so a count above one would show a record delivered both to
        // the callback and to the taker, or twice to one of them.
        EXPECT_EQ(seen.values.count(value), 1u) << value;
        // Every value must be one the device sent, below kRecords.
        EXPECT_LT(std::stoi(value), kRecords) << value;
    }
    char buffer[8];
    EXPECT_EQ(vetra_GetLatestData(&handle, "thermo", buffer, sizeof(buffer)), VETRA_ERR_TIMEOUT);
}

// Each function goes through the handle's table: a missing table or entry,
// or the table of the other model, gives VETRA_ERR_NOT_SUPPORTED.
TEST_P(CModules, HandleWithoutItsModelsTableIsNotSupported) {
    // Picks the table of the model this run does not use, so the handle's core is paired with a
    // table that does not match it.
    const kl_module_ops& otherTable = GetParam() == Model::Kinlet
                                          ? vetra_c_sdk::internal::kKinletAnimateVtable
                                          : vetra_c_sdk::internal::kKinletVtable;
    // A zero-initialised table, so every entry is null.
    kl_module_ops withoutEntries{};
    char buffer[4];
    const vetra_module_callback callback = ModuleLog::callback;
    ModuleLog log;
    const kl_module_ops* const tables[] = {&otherTable, &withoutEntries, nullptr};
    for (const kl_module_ops* table : tables) {
        // Shares handle's core but carries the table under test, so these calls never go through
        // handle's own table.
        kl_base_t borrowed{handle.internal, table};
        EXPECT_EQ(vetra_RegisterModule(&borrowed, "m", callback, &log), VETRA_ERR_NOT_SUPPORTED);
        EXPECT_EQ(vetra_UnregisterModule(&borrowed, "m"), VETRA_ERR_NOT_SUPPORTED);
        EXPECT_EQ(vetra_GetLatestData(&borrowed, "m", buffer, sizeof(buffer)),
                  VETRA_ERR_NOT_SUPPORTED);
        EXPECT_EQ(vetra_SetModulePollingEnabled(&borrowed, false), VETRA_ERR_NOT_SUPPORTED);
        EXPECT_EQ(vetra_PollModules(&borrowed), VETRA_ERR_NOT_SUPPORTED);
    }
    // Nothing of that reached the device's own registrations or switch.
    EXPECT_EQ(vetra_UnregisterModule(&handle, "m"), VETRA_ERR_INVALID_ARGUMENT);
    device.sendModuleData(idOf("m"), text("m"));
    ASSERT_TRUE(sync());
    ASSERT_EQ(vetra_RegisterModule(&handle, "m", callback, &log), VETRA_OK);
    // Delivery shows that the borrowed SetModulePollingEnabled(false) did not switch off the real
    // handle's polling.
    EXPECT_EQ(vetra_PollModules(&handle), VETRA_OK);
    EXPECT_EQ(log.calls(), Calls{"log/m:m"});
}

TEST_P(CModules, MissingHandleOrArgumentIsInvalid) {
    // A zeroed handle is rejected like a null pointer, with VETRA_ERR_INVALID_ARGUMENT and not
    // VETRA_ERR_NOT_SUPPORTED.
    kl_base_t empty{};
    char buffer[4];
    const vetra_module_callback callback = ModuleLog::callback;
    for (kl_base_t* h : {static_cast<kl_base_t*>(nullptr), &empty}) {
        EXPECT_EQ(vetra_RegisterModule(h, "m", callback, nullptr), VETRA_ERR_INVALID_ARGUMENT);
        EXPECT_EQ(vetra_UnregisterModule(h, "m"), VETRA_ERR_INVALID_ARGUMENT);
        EXPECT_EQ(vetra_GetLatestData(h, "m", buffer, sizeof(buffer)), VETRA_ERR_INVALID_ARGUMENT);
        EXPECT_EQ(vetra_SetModulePollingEnabled(h, true), VETRA_ERR_INVALID_ARGUMENT);
        EXPECT_EQ(vetra_PollModules(h), VETRA_ERR_INVALID_ARGUMENT);
    }
    EXPECT_EQ(vetra_RegisterModule(&handle, nullptr, callback, nullptr),
              VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vetra_RegisterModule(&handle, "m", nullptr, nullptr), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vetra_UnregisterModule(&handle, nullptr), VETRA_ERR_INVALID_ARGUMENT);
    // Unregistering a name that was never registered is an invalid argument, not a silent success.
    EXPECT_EQ(vetra_UnregisterModule(&handle, "never registered"), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vetra_GetLatestData(&handle, nullptr, buffer, sizeof(buffer)),
              VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vetra_GetLatestData(&handle, "m", nullptr, sizeof(buffer)),
              VETRA_ERR_INVALID_ARGUMENT);
    // A length of zero is refused before any record is looked at.
    EXPECT_EQ(vetra_GetLatestData(&handle, "m", buffer, 0), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vetra_GetLatestData(&handle, "", buffer, sizeof(buffer)),
              VETRA_ERR_INVALID_ARGUMENT);  // the core refuses an empty name
}

// Runs every test once for each model, with the test names built by nameOfModel.
INSTANTIATE_TEST_SUITE_P(BothModels, CModules,
                         ::testing::Values(Model::Kinlet, Model::KinletAnimate), nameOfModel);

}  // namespace
}  // namespace vetra::test
