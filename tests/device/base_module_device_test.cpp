/*
 * Tests how a connected core collects module data records by name and hands them out, either on
 * request or through registered callbacks during polling. Each fixture test connects a core over a
 * fake serial port whose device answers handshakes. The test then has the device send module
 * records followed by a marker event, so it knows every record has been queued before it checks.
 * The tests show that reading a name returns its oldest record and clears that name's queue, and
 * that the empty name is refused. They also show that polling reaches only the latest callback per
 * name, that callbacks may re-register modules while running, and what happens with no base
 * device.
 */
#include "device/base_module_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "device/event_header.h"
#include "device/id_creator.h"
#include "device/kinlet_core.h"
#include "support/event_headers.h"
#include "support/fake_serial_port.h"
#include "support/handshake_answer.h"

namespace vetra::internal {
namespace {

using test::Bytes;
using test::FakeSerialPort;

// Fixture: each test gets its own fake port and a core already connected over it.
class ModuleData : public ::testing::Test {
  protected:
    void SetUp() override {
        test::answerHandshakes(port.device());
        core.SetAutoPollEvents(false);
        // Handshake answers are set up first so that Connect finds a reply; without a connection
        // the rest of the test cannot run.
        ASSERT_EQ(core.Connect(port.table()), VETRA_OK);
    }

    // Sends the records, then an event behind them: once the event is the
    // latest, every record before it has been queued.
    void deviceSends(const std::vector<std::pair<std::string, Bytes>>& records) {
        for (const auto& [name, data] : records) {
            // Each record is addressed by the id IDCreator derives from its name, which is how the
            // core later finds it by name.
            port.device().sendModuleData(IDCreator::createId(name), data);
        }
        // The marker goes up on each call, so every call's event is distinct: the first call sends
        // id 1, the second id 2.
        port.device().sendEvent(test::registeredEntityHeader(++m_marker));
        ASSERT_TRUE(port.device().waitUntilDelivered());
        const auto latest = core.GetLatestEvent();
        ASSERT_TRUE(latest.has_value());
        // Matching the id proves the latest event is this call's marker and not one left by an
        // earlier call.
        ASSERT_EQ(latest->getData()->id, m_marker);
    }

    FakeSerialPort port;
    KinletCore core;

  private:
    // Count of marker events sent so far; it starts at 0, so the first marker carries id 1.
    uint16_t m_marker = 0;
};

TEST_F(ModuleData, LatestDataIsTheOldestRecordAndTakesTheWholeQueue) {
    // Three temp records and one light record, with light in the middle of the temp records.
    deviceSends({{"temp", {1}}, {"temp", {2, 2}}, {"light", {9}}, {"temp", {3, 3, 3}}});
    Bytes data;
    EXPECT_EQ(core.GetLatestModuleData("temp", data), VETRA_OK);
    EXPECT_EQ(data, (Bytes{1}));
    // The first read took all three temp records, so a second read times out and leaves data as it
    // was, {1}.
    EXPECT_EQ(core.GetLatestModuleData("temp", data), VETRA_ERR_TIMEOUT);
    EXPECT_EQ(data, (Bytes{1}));
    EXPECT_EQ(core.GetLatestModuleData("light", data), VETRA_OK);
    EXPECT_EQ(data, (Bytes{9}));
}

TEST_F(ModuleData, EmptyNameIsInvalidAndUnknownNameHasNoData) {
    // A record sent under the empty name still does not make the empty name readable.
    deviceSends({{"", {1}}, {"temp", {2}}});
    Bytes data{7};
    EXPECT_EQ(core.GetLatestModuleData("", data), VETRA_ERR_INVALID_ARGUMENT);
    // Names are case-sensitive: "Temp" is not "temp", so nothing is found and data keeps its {7}.
    EXPECT_EQ(core.GetLatestModuleData("Temp", data), VETRA_ERR_TIMEOUT);
    EXPECT_EQ(data, (Bytes{7}));
}

TEST_F(ModuleData, PollingDeliversTheOldestRecordToTheLatestCallback) {
    std::vector<std::string> calls;
    // Registered twice under "temp": the second callback replaces this one, so "first" never
    // appears.
    core.RegisterModule("temp", [&](const Bytes&) { calls.push_back("first"); });
    core.RegisterModule("temp",
                        [&](const Bytes& d) { calls.push_back("temp " + std::to_string(d[0])); });
    core.RegisterModule("light",
                        [&](const Bytes& d) { calls.push_back("light " + std::to_string(d[0])); });
    deviceSends({{"temp", {1}}, {"temp", {2}}, {"light", {5}}});

    // Off after construction: nothing is called and nothing is taken.
    core.PollModules();
    EXPECT_TRUE(calls.empty());

    core.SetModulePollingEnabled(true);
    core.PollModules();
    // Sorted because the test does not fix the order in which names are polled.
    std::sort(calls.begin(), calls.end());
    // temp gets its oldest record 1, and its record 2 goes with the rest of that queue; light gets
    // 5.
    EXPECT_EQ(calls, (std::vector<std::string>{"light 5", "temp 1"}));

    calls.clear();
    // Every queue was emptied by the first poll, so a second poll calls nothing.
    core.PollModules();
    EXPECT_TRUE(calls.empty());
}

TEST_F(ModuleData, CallbacksMayRegisterModulesWhilePolling) {
    int calls = 0;
    core.RegisterModule("temp", [&](const Bytes& data) {
        // Enough names to rehash the map, and the running callback replaced;
        // then its own captures are used again.
        for (int i = 0; i < 64; ++i) {
            core.RegisterModule("extra" + std::to_string(i), [](const Bytes&) {});
        }
        core.RegisterModule("temp", [&](const Bytes&) { calls += 100; });
        // The replaced callback still reads its own argument afterwards; data.size() is 1, so
        // calls becomes 1.
        calls += static_cast<int>(data.size());
    });
    deviceSends({{"temp", {1}}});
    core.SetModulePollingEnabled(true);
    core.PollModules();
    EXPECT_EQ(calls, 1);

    deviceSends({{"temp", {2}}});
    core.PollModules();
    // The second poll runs the replacement, which adds 100: 1 + 100 = 101.
    EXPECT_EQ(calls, 101);
}

TEST_F(ModuleData, InvokeCallsOnlyTheNamedCallback) {
    Bytes seen;
    core.RegisterModule("temp", [&](const Bytes& d) {
        seen = d;
        core.RegisterModule("temp", [](const Bytes&) {});  // replaces itself while running
    });
    // No callback is registered under "light", so nothing runs and seen stays empty.
    core.InvokeModuleCallback("light", {1});
    EXPECT_TRUE(seen.empty());
    core.InvokeModuleCallback("temp", {4, 2});
    EXPECT_EQ(seen, (Bytes{4, 2}));
}

// A module device whose base-device pointer is always null, for calls made with no base device.
class DetachedModules : public BaseModuleDevice {
  public:
    BaseVetraDevice* GetModuleBasePtr() override { return nullptr; }
    const BaseVetraDevice* GetModuleBasePtr() const override { return nullptr; }
};

TEST(BaseModuleDevice, WithoutABaseDeviceThereIsNoData) {
    DetachedModules modules;
    Bytes data;
    // With no base device a valid name fails with the invalid-handle error.
    EXPECT_EQ(modules.GetLatestModuleData("temp", data), VETRA_ERR_INVALID_HANDLE);
    // The empty name is refused as an invalid argument even here, so the name is checked before
    // the missing base device.
    EXPECT_EQ(modules.GetLatestModuleData("", data), VETRA_ERR_INVALID_ARGUMENT);
}

}  // namespace
}  // namespace vetra::internal
