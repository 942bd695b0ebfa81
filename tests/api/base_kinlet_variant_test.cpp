// The C++ device classes over the C interface: what every operation does
// without a handle, events by polling, configuration files, connecting, and
// the handles of Kinlet and KinletAnimate.
#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "device/base_kinlet_core.h"
#include "support/event_headers.h"
#include "support/fake_device.h"
#include "support/handshake_answer.h"
#include "support/pseudo_terminal.h"
#include "tests/api/borrowing_device.h"
#include "tests/api/configuration_text.h"
#include "tests/api/failing_allocator.h"
#include "transport/file_header.h"
#include "vetra/base_kinlet_variant.hpp"
#include "vetra/kinlet.hpp"
#include "vetra/kinlet_animate.hpp"

namespace vetra::test {
namespace {

using namespace std::chrono_literals;
using internal::Eventing::EventType;
using internal::Transmission::TransmissionType;
using vetra::device::BaseKinletVariant;

// Counts the runs of OnDisconnect.
class CountingDevice : public BaseKinletVariant {
  public:
    // Incremented by OnDisconnect below, so a test can see that Disconnect ran the hook even with
    // no handle.
    int disconnects = 0;

  protected:
    // The base version is called after counting, so the device's own disconnect handling still
    // runs.
    void OnDisconnect() override {
        ++disconnects;
        BaseKinletVariant::OnDisconnect();
    }
};

// A default-constructed BaseKinletVariant has no C handle: calls with a result must report
// VETRA_ERR_INVALID_HANDLE, false, -1 or an empty value, and calls without a result must simply
// return.
TEST(BaseKinletVariant, WithoutAHandleEveryOperationAnswersForItself) {
    CountingDevice device;
    EXPECT_EQ(device.GetCBasePtr(), nullptr);
    vetra_serial_io io{};
    EXPECT_EQ(device.Connect(io), VETRA_ERR_INVALID_HANDLE);
    EXPECT_EQ(device.Connect("/dev/null", std::nullopt), VETRA_ERR_INVALID_HANDLE);
    EXPECT_FALSE(device.IsConnected());
    const vetra_connection_status status = device.GetCurrentStatus();
    EXPECT_FALSE(status.connected);
    EXPECT_FALSE(status.enabled);
    EXPECT_EQ(device.GetDeviceHealth(), -1);
    EXPECT_EQ(device.AddEventHandler([](const vetra::Event&) {}), VETRA_ERR_INVALID_HANDLE);
    // The null handler is checked before the handle, so it reports VETRA_ERR_INVALID_ARGUMENT and
    // not the missing handle.
    EXPECT_EQ(device.AddEventHandler(nullptr), VETRA_ERR_INVALID_ARGUMENT);
    vetra_event record{};
    EXPECT_EQ(device.GetLatestEvent(record), VETRA_ERR_INVALID_HANDLE);
    EXPECT_FALSE(device.GetLatestEvent().has_value());
    EXPECT_TRUE(device.GetEvents().empty());
    std::string config = "untouched";
    // On failure the output string must keep its earlier text, which the next check compares with
    // "untouched".
    EXPECT_EQ(device.RequestConfig(config, 10), VETRA_ERR_INVALID_HANDLE);
    EXPECT_EQ(config, "untouched");
    EXPECT_FALSE(device.ApplyConfigurationJson("{}"));
    const uint8_t frame[3] = {1, 2, 3};
    EXPECT_EQ(device.SendDirectBuffer("strip", frame, sizeof frame, false),
              VETRA_ERR_INVALID_HANDLE);
    EXPECT_EQ(device.SendDirectBuffer(uint16_t{7}, frame, sizeof frame, false),
              VETRA_ERR_INVALID_HANDLE);
    const vetra::device::DirectLED led = device.CreateDirectLED("strip", 10, 5);
    EXPECT_FALSE(led.IsInitialized());
    // The calls that report nothing do nothing.
    device.SetColor("strip", {1, 2, 3});
    device.SetAnimationSequence("strip", "intro");
    device.SendRawCommand(frame, sizeof frame);
    device.SetAutoPollEvents(true);
    device.PollEvents();
    device.PollModules();
    device.SetConnectionStateCallback([](bool) {});

    // Disconnect still runs OnDisconnect exactly once without a handle, which the counter shows.
    device.Disconnect();
    EXPECT_EQ(device.disconnects, 1);
}

// Even on a connected device a handler is refused with VETRA_ERR_NOT_SUPPORTED, and null is still
// refused as an invalid argument; the Enabled event sent afterwards must reach no callback, so the
// count stays 0.
TEST(BaseKinletVariant, AddEventHandlerRegistersNothing) {
    BorrowingDevice d;
    int calls = 0;
    EXPECT_EQ(d.device.AddEventHandler([&](const vetra::Event&) { ++calls; }),
              VETRA_ERR_NOT_SUPPORTED);
    EXPECT_EQ(d.device.AddEventHandler(nullptr), VETRA_ERR_INVALID_ARGUMENT);
    d.connected.device().sendEvent(eventHeader(EventType::Enabled));
    // Waiting for delivery makes sure the event has arrived before the count is read; without the
    // wait a zero count would prove nothing.
    ASSERT_TRUE(d.connected.device().waitUntilDelivered());
    EXPECT_EQ(calls, 0);
}

TEST(BaseKinletVariant, GetEventsReturnsTheOldestThirtyTwoAndDropsTheRest) {
    BorrowingDevice d;
    // Drains whatever was queued while connecting, so the 40 events sent below are the only ones
    // counted.
    d.device.GetEvents();  // whatever connecting queued
    // Sends 40 registered-entity events with ids 1 to 40; only the first carries the extra text
    // "first".
    for (uint16_t id = 1; id <= 40; ++id) {
        d.connected.device().sendEvent(registeredEntityHeader(id),
                                       id == 1 ? Bytes{'f', 'i', 'r', 's', 't'} : Bytes{});
    }
    ASSERT_TRUE(d.connected.device().waitUntilDelivered());

    const std::vector<vetra::Event> events = d.device.GetEvents();
    // Only the 32 oldest come back, ids 1 to 32 in order and each of type 128; ids 33 to 39 are
    // dropped.
    ASSERT_EQ(events.size(), 32u);
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].getType(), 128u);
        EXPECT_EQ(events[i].getData()->id, static_cast<int32_t>(i + 1));
    }
    // The event owns its text: another read on this thread does not touch it.
    d.device.GetLatestEvent();
    EXPECT_STREQ(events[0].getExtraMessage(), "first");
    EXPECT_EQ(events[1].getExtraMessage(), nullptr);
    EXPECT_TRUE(d.device.GetEvents().empty());

    // The latest event is kept apart from the queue: after GetEvents came back empty it is still
    // id 40, the last one sent.
    const std::optional<vetra::Event> latest = d.device.GetLatestEvent();
    ASSERT_TRUE(latest.has_value());
    EXPECT_EQ(latest->getData()->id, 40);
}

TEST(BaseKinletVariant, ConnectUsesTheGivenRateOrTheDefault) {
    struct Case {
        const char* name;
        std::optional<int> baud;
        unsigned speed;
    };
    // With no rate the port is set to B115200; with 9600 it is set to B9600, read back from the
    // pseudo terminal's output speed.
    const Case cases[] = {{"no rate", std::nullopt, B115200}, {"9600", 9600, B9600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PseudoTerminal pty;
        // The fake device answers on the master side of the pseudo terminal, so Connect completes
        // its handshake through the slave path.
        FakeDevice fake{FakeDevice::OnDescriptor{pty.masterFd()}};
        answerHandshakes(fake);
        vetra::device::Kinlet kinlet;
        ASSERT_EQ(kinlet.Connect(pty.slavePath(), c.baud), VETRA_OK);
        EXPECT_TRUE(kinlet.IsConnected());
        EXPECT_EQ(pty.outputSpeed(), c.speed);
        kinlet.Disconnect();
        EXPECT_FALSE(kinlet.IsConnected());
    }
}

// The part before the NUL names a port that works.
TEST(BaseKinletVariant, APortPathWithANulIsRefused) {
    PseudoTerminal pty;
    FakeDevice fake{FakeDevice::OnDescriptor{pty.masterFd()}};
    answerHandshakes(fake);
    vetra::device::Kinlet kinlet;
    // The path is refused before any port is opened, so nextRequest with 0 ms finds no request at
    // the fake device.
    EXPECT_EQ(kinlet.Connect(pty.slavePath() + std::string(1, '\0') + "x"),
              VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_FALSE(kinlet.IsConnected());
    EXPECT_FALSE(fake.nextRequest(0ms).has_value());
}

// The C functions would take such a name up to its NUL: "a\0b" would light
// zone "a".
TEST(BaseKinletVariant, ZoneAndGroupNamesWithANulAreRefusedAndNothingIsSent) {
    // Three bytes with the NUL in the middle; building it from a plain C string would stop at "a".
    const std::string name("a\0b", 3);
    const uint8_t frame[3] = {1, 2, 3};
    using Call = std::function<void(BaseKinletVariant&)>;
    // Each entry names one call that takes the name; the loop below runs it on a connected device
    // and then checks that nothing went out.
    const std::pair<const char*, Call> calls[] = {
        {"SetColor",
         [&](BaseKinletVariant& d) {
             d.SetColor(name, {1, 2, 3});
         }},
        {"SetGroupColor",
         [&](BaseKinletVariant& d) {
             d.SetGroupColor(name, {1, 2, 3});
         }},
        {"SetAnimationSequence", [&](BaseKinletVariant& d) { d.SetAnimationSequence(name, "x"); }},
        {"SetGroupAnimationSequence",
         [&](BaseKinletVariant& d) { d.SetGroupAnimationSequence(name, "x"); }},
        {"SendDirectBuffer",
         [&](BaseKinletVariant& d) {
             EXPECT_EQ(d.SendDirectBuffer(name, frame, sizeof frame, false),
                       VETRA_ERR_INVALID_ARGUMENT);
         }},
        {"CreateDirectLED",
         [&](BaseKinletVariant& d) {
             vetra::device::DirectLED led = d.CreateDirectLED(name, 1, 0);
             EXPECT_FALSE(led.IsInitialized());
             EXPECT_FALSE(led.Update({{1, 2, 3}}));
         }},
        {"animation builder, zone",
         [&](BaseKinletVariant& d) {
             auto builder = d.SetAnimation(vetra::led::Animation::Fill);
             builder.ForGroup("all");
             EXPECT_THROW(builder.ForZone(name), std::invalid_argument);
             // The refused ForZone must leave the group set by ForGroup in place, where an
             // accepted ForZone would have dropped it.
             EXPECT_EQ(builder.GetGroupId(), "all");  // the target stays
             EXPECT_FALSE(builder.GetZoneId().has_value());
         }},
        {"image sequence builder, group",
         [&](BaseKinletVariant& d) {
             auto builder = d.SetImageSequence("logo");
             builder.ForZone("strip");
             EXPECT_THROW(builder.ForGroup(name), std::invalid_argument);
             EXPECT_EQ(builder.GetZoneId(), "strip");
             EXPECT_FALSE(builder.GetGroupId().has_value());
         }},
        {"matrix text builder",
         [&](BaseKinletVariant& d) {
             auto builder = d.SetText("Hi");
             EXPECT_THROW(builder.ForZone(name), std::invalid_argument);
             EXPECT_THROW(builder.ForGroup(name), std::invalid_argument);
             EXPECT_THROW(builder.execute(), std::runtime_error);  // still without a target
         }},
    };
    BorrowingDevice d;
    for (const auto& [what, call] : calls) {
        SCOPED_TRACE(what);
        call(d.device);
        // Checked after every call, so a call that sent something is named by its SCOPED_TRACE.
        d.expectNothingSent();
    }
}

class ConfigurationFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place and returns null on failure, so each test
        // gets a directory of its own.
        char pattern[] = "/tmp/vetra-config-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override {
        // Only files made through write are removed, so rmdir succeeds only if nothing else was
        // left in the directory.
        for (const std::string& file : m_files) {
            std::remove(file.c_str());
        }
        ::rmdir(m_dir.c_str());
    }
    std::string write(const std::string& name, const std::string& contents) {
        const std::string path = m_dir + "/" + name;
        // Binary mode keeps the contents byte for byte; the temporary stream is flushed and closed
        // at the end of the statement, before the path is used.
        std::ofstream(path, std::ios::binary) << contents;
        m_files.push_back(path);
        return path;
    }
    const std::string& dir() const { return m_dir; }

  private:
    std::string m_dir;
    std::vector<std::string> m_files;
};

TEST_F(ConfigurationFile, LoadsFilesUpToTheLargestConfigurationAndRefusesTheRest) {
    constexpr std::size_t kLargest = internal::BaseKinletCore::kMaxConfigurationLength;
    // Pins the limit so the largest and one-more cases test the exact boundary: 4047 bytes load
    // and 4048 are refused.
    ASSERT_EQ(kLargest, 4047u);
    struct Case {
        const char* name;
        std::string path;
        std::optional<std::string> uploaded;  // nothing: false and nothing sent
    };
    const std::string small = "{\"team\":\"7\"}";
    const std::string largest = configurationOfLength(kLargest);
    // A case with no uploaded text must return false and upload no file; "/dev/zero" checks that
    // reading stops instead of growing without end.
    const Case cases[] = {
        {"a small file", write("small.json", small), small},
        {"a path cut short by a NUL", dir() + "/small.json" + std::string(1, '\0') + "x",
         std::nullopt},
        {"the largest configuration", write("largest.json", largest), largest},
        {"one byte more", write("larger.json", configurationOfLength(kLargest + 1)), std::nullopt},
        {"an endless device file", "/dev/zero", std::nullopt},
        {"an empty file", write("empty.json", ""), std::nullopt},
        {"a missing file", dir() + "/missing.json", std::nullopt},
        {"a directory", dir(), std::nullopt},
    };
    BorrowingDevice d;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(d.device.LoadConfigurationFromFile(c.path), c.uploaded.has_value());
        d.expectNothingSent();
        const auto file = d.connected.device().nextTransmission(TransmissionType::File, 0ms);
        ASSERT_EQ(file.has_value(), c.uploaded.has_value());
        if (file) {
            // The file transmission starts with a FileHeader, so the payload is the header size
            // plus the text; for the small file that is the header plus 12 bytes.
            const std::size_t header = sizeof(internal::Files::FileHeader);
            ASSERT_EQ(file->payload.size(), header + c.uploaded->size());
            EXPECT_EQ(std::string(file->payload.begin() + header, file->payload.end()),
                      *c.uploaded);
        }
    }
}

TEST(BaseKinletVariant, ApplyingEmptyTextIsFalseAndSendsNothing) {
    BorrowingDevice d;
    // Empty text is refused before anything is sent, while "{}" is uploaded as exactly one File
    // transmission, which the two nextTransmission calls check.
    EXPECT_FALSE(d.device.ApplyConfigurationJson(""));
    EXPECT_TRUE(d.device.ApplyConfigurationJson("{}"));
    d.expectNothingSent();
    EXPECT_TRUE(d.connected.device().nextTransmission(TransmissionType::File, 0ms).has_value());
    EXPECT_FALSE(d.connected.device().nextTransmission(TransmissionType::File, 0ms).has_value());
}

TEST(BaseKinletVariant, RequestConfigGivesTheTextAndLeavesItUntouchedOnFailure) {
    BorrowingDevice d;
    std::string text = "untouched";
    // With no responder set the device never answers, so 20 ms run out with VETRA_ERR_TIMEOUT and
    // the string keeps its text.
    EXPECT_EQ(d.device.RequestConfig(text, 20), VETRA_ERR_TIMEOUT);
    EXPECT_EQ(text, "untouched");
    d.connected.device().setResponder(
        internal::Request::RequestType::ConfigFull, [](const DeviceRequest&) {
            const std::string json = "{\"team\":\"42\"}";
            return std::optional<Bytes>(Bytes(json.begin(), json.end()));
        });
    // With the ConfigFull responder set, the answer's bytes become the whole string; 5000 ms
    // leaves room for the round trip.
    EXPECT_EQ(d.device.RequestConfig(text, 5000), VETRA_OK);
    EXPECT_EQ(text, "{\"team\":\"42\"}");
}

// Every allocation of a device's making fails in turn: the constructor throws
// the C error's text and leaves nothing behind.
template <typename Device>
void expectConstructionFailuresThrowInternalError() {
    // Process-wide objects made on first use stay; make them first.
    { const Device warmUp; }
    // n grows until a construction completes without a failed allocation; that must not already
    // happen at n equal to 0.
    for (long n = 0;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        const long liveBefore = allocations::live();
        std::string thrown;
        allocations::failAfter(n);
        try {
            const Device device;
        } catch (const std::runtime_error& error) {
            thrown = error.what();
        }
        const bool failed = allocations::failed();
        allocations::disarm();
        // After each attempt, failed or not, live allocations must be back at their earlier count,
        // so a half-built device releases what it took.
        EXPECT_EQ(allocations::live(), liveBefore);
        if (!failed) {
            EXPECT_EQ(thrown, "");
            EXPECT_GT(n, 0);
            return;
        }
        // Each failed attempt must surface as std::runtime_error with the text "Internal error";
        // any other exception type would escape the catch and fail the test.
        EXPECT_EQ(thrown, "Internal error");
    }
}

// Runs the allocation sweep for both device models.
TEST(OwnedDeviceHandle, AFailedCreationThrowsTheErrorText) {
    expectConstructionFailuresThrowInternalError<vetra::device::Kinlet>();
    expectConstructionFailuresThrowInternalError<vetra::device::KinletAnimate>();
}

TEST(OwnedDeviceHandle, EachModelHoldsAHandleOfItsModelForItsWholeLife) {
    vetra::device::Kinlet kinlet;
    vetra::device::KinletAnimate animate;
    ASSERT_NE(kinlet.GetCBasePtr(), nullptr);
    ASSERT_NE(animate.GetCBasePtr(), nullptr);
    // Each handle carries its own model's module table.
    EXPECT_NE(kinlet.GetCBasePtr()->ops, animate.GetCBasePtr()->ops);
    // SetAutoPollEvents returns the device itself, so calls can be chained.
    EXPECT_EQ(&kinlet.SetAutoPollEvents(false), &kinlet);
    EXPECT_EQ(&animate.SetAutoPollEvents(false), &animate);
    EXPECT_EQ(kinlet.AddEventHandler([](const vetra::Event&) {}), VETRA_ERR_NOT_SUPPORTED);
    EXPECT_FALSE(kinlet.IsConnected());
    // RestartDevice on a device that is not connected must just return without throwing.
    kinlet.RestartDevice(100);  // no connection: nothing to report
}

}  // namespace
}  // namespace vetra::test
