// A core connects by path to a scripted device on a pseudo-terminal, through
// the built-in serial port, and everything travels as real frames.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "device/event_header.h"
#include "device/id_creator.h"
#include "device/kinlet_core.h"
#include "support/event_headers.h"
#include "support/fake_device.h"
#include "support/handshake_answer.h"
#include "support/pseudo_terminal.h"
#include "transport/file_header.h"
#include "transport/led_command.h"
#include "transport/request.h"
#include "transport/transmission_header.h"
#include "vetra/animation.hpp"

namespace vetra::internal {
namespace {

using namespace std::chrono_literals;
using Command::LED::MatrixTextScrollDirection;
using Eventing::EventHeader;
using Eventing::EventType;
using test::Bytes;
using Transmission::TransmissionType;

// Joins byte parts into one expected payload.
Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// A name's id as it appears inside command payloads, low byte first.
Bytes id(std::string_view name) {
    const uint16_t value = IDCreator::createId(name);
    return {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
}

// A string's bytes without a terminating NUL.
Bytes text(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

// The fake device answers every ConfigFull request with this text, which ConfigurationRoundTrips
// expects back.
const std::string kDeviceConfiguration = R"({"channels":[{"name":"strip","leds":60}]})";

// Each test gets a fresh pseudo-terminal, a FakeDevice on its master end and a core connected to
// its slave path; members are built in declaration order, so pty exists before device takes its
// descriptor, and the core is destroyed first.
class KinletCoreOverPty : public ::testing::Test {
  protected:
    void SetUp() override {
        // Responders go in before Connect, which runs the handshake and succeeds only on a valid
        // answer.
        test::answerHandshakes(device);
        device.setResponder(Request::RequestType::ConfigFull,
                            [](const test::DeviceRequest&) -> std::optional<Bytes> {
                                return text(kDeviceConfiguration);
                            });
        // Polling is off so events stay queued for GetEvents; the last test switches it on.
        core.SetAutoPollEvents(false);
        ASSERT_EQ(core.Connect(pty.slavePath(), std::nullopt), VETRA_OK);
        // The handshake is the first request the device sees.
        const auto handshake = device.nextRequest();
        ASSERT_TRUE(handshake.has_value());
        EXPECT_EQ(handshake->type, Request::RequestType::Handshake);
        EXPECT_EQ(handshake->body.at(0), 2);  // the host announces itself as the SDK
        ASSERT_TRUE(core.IsConnected());
    }

    void TearDown() override {
        core.Disconnect();
        EXPECT_FALSE(core.IsConnected());
        // Every frame the device parsed must have been well formed.
        EXPECT_EQ(device.wireErrors(), 0u) << device.lastWireError();
    }

    // Waits until the core's latest event passes the check, so everything the
    // device sent before it has been received.
    bool waitForLatest(const std::function<bool(const vetra::Event&)>& check) {
        // Polls every 2 ms for up to 5 s and returns false when the deadline passes.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline) {
            const auto latest = core.GetLatestEvent();
            if (latest && check(*latest)) {
                return true;
            }
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }

    // Sends a registered-entity event and waits until the core's latest event is that entity, type
    // 128 with the same id.
    bool sendEntityAndWait(uint16_t entity) {
        device.sendEvent(test::registeredEntityHeader(entity));
        return waitForLatest([entity](const vetra::Event& latest) {
            return latest.getType() == 128 && latest.getData()->id == entity;
        });
    }

    test::PseudoTerminal pty;
    test::FakeDevice device{test::FakeDevice::OnDescriptor{pty.masterFd()}};
    KinletCore core;
};

TEST_F(KinletCoreOverPty, DeviceDecodesExactlyTheCommandsSent) {
    const std::string full = "Hello, Kinlet matrix!!!!";
    // 24 characters is the most SetText carries; one more makes SetGroupText throw below.
    ASSERT_EQ(full.size(), 24u);
    const Bytes frame{10, 20, 30, 40, 50, 60, 70, 80, 90};
    const Bytes raw = concat({{0x01, 0x02}, id("raw"), {0xAB, 0xCD, 0xEF}});

    core.SetColor("strip", {255, 128, 0});
    // 250 ms travels as 0xFA 0x00 and the two true flags as 0x03.
    core.GetLEDCommander().SetGroupAnimation("all", led::Animation::Comet, {1, 2, 3}, 250ms, true,
                                             true);
    // Animation value 99 goes out under the id of None, and 1000 ms becomes 0xE8 0x03.
    core.GetLEDCommander().SetAnimation("strip", static_cast<led::Animation>(99), {}, 1000ms, false,
                                        false);
    core.SetAnimationSequence("strip", "intro");
    core.GetMatrixCommander().SetBitmap("matrix", "logo", {7, 8, 9}, true, false);
    // 70000 ms does not fit 16 bits and arrives as 0xFF 0xFF after the length byte 24; seven zero
    // bytes end the record.
    core.GetMatrixCommander().SetText("matrix", full, {9, 9, 9}, MatrixTextScrollDirection::RIGHT,
                                      70000ms, true);
    // The throw leaves no frame, as the expected list below holds none for it.
    EXPECT_THROW(core.GetMatrixCommander().SetGroupText(
                     "all", full + "?", {}, MatrixTextScrollDirection::LEFT, 0ms, false),
                 std::length_error);
    // Length 9 goes as 9 0, and the true flag as 0x80.
    EXPECT_EQ(core.SendDirectBuffer("strip", frame.data(), frame.size(), true), VETRA_OK);
    // Raw bytes go out unchanged.
    core.SendRawCommand(raw.data(), raw.size());

    const std::vector<Bytes> expected = {
        concat({{0x01, 0x02}, id("strip"), {255, 128, 0}}),
        concat({{0x01, 0x01}, id("all"), id("Comet"), {0xFA, 0x00, 1, 2, 3, 0x03}}),
        concat({{0x01, 0x00}, id("strip"), id("None"), {0xE8, 0x03, 0, 0, 0, 0x00}}),
        concat({{0x01, 0x04}, id("strip"), id("intro")}),
        concat({{0x01, 0x06}, id("matrix"), id("logo"), {7, 8, 9, 0x01}}),
        concat({{0x01, 0x08},
                id("matrix"),
                {1, 9, 9, 9, 1},
                text(full),  // 24 characters: no terminator
                {24, 0xFF, 0xFF},
                {0, 0, 0, 0, 0, 0, 0}}),
        concat({{0x01, 0x0A}, id("strip"), {9, 0, 0x80}, frame}),
        raw,
    };
    // Frames come back in the order they were sent, each checked as a Command.
    const auto received = device.takeTransmissions(expected.size());
    ASSERT_EQ(received.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(received[i].type, TransmissionType::Command) << i;
        EXPECT_EQ(received[i].payload, expected[i]) << i;
    }
}

TEST_F(KinletCoreOverPty, EventsComeBackConverted) {
    EventHeader heartbeat{};
    heartbeat.type = EventType::HeartBeat;
    heartbeat.data.heartBeat.status = Eventing::Status::Unknown;  // the byte 0xFF
    heartbeat.data.heartBeat.enabled = 1;
    heartbeat.data.heartBeat.connectedUSB = 1;
    EventHeader error{};
    error.type = EventType::Error;
    error.data.error.type = Eventing::ErrorType::LedMatrix;
    std::memcpy(error.data.error.message, "0123456789abcdef", 16);  // no terminator
    EventHeader custom{};
    custom.type = EventType::Custom;
    custom.data.custom.type = 0x7F;
    for (uint8_t i = 0; i < 16; ++i) {
        custom.data.custom.data[i] = static_cast<uint8_t>(0xF0 | i);
    }
    custom.data.custom.length = 200;  // carried as it is, however wrong

    device.sendEvent(heartbeat);
    device.sendEvent(error, text("overheated"));
    device.sendEvent(custom, text("c"));
    // The entity event marks the end: once it is latest, the three sent before it have arrived.
    ASSERT_TRUE(sendEntityAndWait(1));

    // The C record's extra text is heap memory the caller frees.
    vetra_event latest;
    ASSERT_EQ(core.GetLatestEvent(latest), VETRA_OK);
    EXPECT_EQ(latest.type, 128);
    EXPECT_EQ(latest.data.id, 1);
    std::free(latest.extra);

    const std::vector<vetra::Event> events = core.GetEvents();
    ASSERT_EQ(events.size(), 4u);
    // HeartBeat converts to 1024; status 0xFF becomes -1 and the unset can_ok stays 0.
    EXPECT_EQ(events[0].getType(), 1024u);
    EXPECT_EQ(events[0].getData()->heartbeat.status, -1);
    EXPECT_EQ(events[0].getData()->heartbeat.enabled, 1);
    EXPECT_EQ(events[0].getData()->heartbeat.connected_usb, 1);
    EXPECT_EQ(events[0].getData()->heartbeat.can_ok, 0);
    EXPECT_EQ(events[0].getExtraMessage(), nullptr);

    EXPECT_EQ(events[1].getType(), 32u);
    // Error converts to 32 and LedMatrix to 6; the unterminated 16-byte message reads back as a
    // string.
    EXPECT_EQ(events[1].getData()->error.error_type, 6);
    EXPECT_STREQ(events[1].getData()->error.message, "0123456789abcdef");
    EXPECT_STREQ(events[1].getExtraMessage(), "overheated");

    EXPECT_EQ(events[2].getType(), 256u);
    // 18 bytes cover the type, the 16 data bytes and the length, all carried unchanged, length 200
    // included.
    EXPECT_EQ(std::memcmp(&events[2].getData()->custom, &custom.data.custom, 18), 0);
    EXPECT_STREQ(events[2].getExtraMessage(), "c");
    // GetEvents empties the queue, so a second call finds nothing.
    EXPECT_TRUE(core.GetEvents().empty());

    // The latest event outlives the drain; its extra text is the caller's.
    device.sendEvent(error, text("again"));
    ASSERT_TRUE(waitForLatest([](const vetra::Event& e) { return e.getType() == 32u; }));
    const std::optional<vetra::Event> cpp = core.GetLatestEvent();
    ASSERT_TRUE(cpp.has_value());
    EXPECT_STREQ(cpp->getExtraMessage(), "again");
    ASSERT_EQ(core.GetLatestEvent(latest), VETRA_OK);
    ASSERT_NE(latest.extra, nullptr);
    EXPECT_STREQ(latest.extra, "again");
    // The converted record ends the 16-byte message with a NUL at index 16.
    EXPECT_EQ(latest.data.error.message[16], 0);
    std::free(latest.extra);
    // Reading the latest event leaves the queue alone; the new error is still there.
    EXPECT_EQ(core.GetEvents().size(), 1u);
}

TEST_F(KinletCoreOverPty, ModuleDataComesBackPerName) {
    device.sendModuleData(IDCreator::createId(std::string_view("temp")), {1});
    device.sendModuleData(IDCreator::createId(std::string_view("light")), {9, 9});
    device.sendModuleData(IDCreator::createId(std::string_view("temp")), {2});
    device.sendModuleData(IDCreator::createId(std::string_view("temp")), {3});
    ASSERT_TRUE(sendEntityAndWait(1));

    Bytes data;
    EXPECT_EQ(core.GetLatestModuleData("temp", data), VETRA_OK);
    EXPECT_EQ(data, (Bytes{1}));
    EXPECT_EQ(core.GetLatestModuleData("temp", data), VETRA_ERR_TIMEOUT);
    EXPECT_EQ(core.GetLatestModuleData("light", data), VETRA_OK);
    EXPECT_EQ(data, (Bytes{9, 9}));
    // An empty name is refused as an argument error, while a name with no data is a timeout.
    EXPECT_EQ(core.GetLatestModuleData("", data), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(core.GetLatestModuleData("humidity", data), VETRA_ERR_TIMEOUT);
}

TEST_F(KinletCoreOverPty, ConfigurationRoundTrips) {
    const std::string upload = R"({"channels":[{"name":"matrix","leds":256}]})";
    ASSERT_TRUE(core.ApplyConfigurationJson(upload));
    // The upload arrives as one File transmission: a FileHeader, then the JSON bytes with no
    // terminator.
    const auto file = device.nextTransmission(TransmissionType::File);
    ASSERT_TRUE(file.has_value());
    Files::FileHeader header;
    ASSERT_GE(file->payload.size(), sizeof(header));
    std::memcpy(&header, file->payload.data(), sizeof(header));
    EXPECT_EQ(header.type, Files::FileType::SendConfig);
    EXPECT_EQ(uint32_t{header.size}, upload.size());
    EXPECT_EQ(Bytes(file->payload.begin() + sizeof(header), file->payload.end()), text(upload));

    std::string download;
    // RequestConfig sends a ConfigFull request and returns the device's text in download.
    EXPECT_EQ(core.RequestConfig(download, 5000u), VETRA_OK);
    EXPECT_EQ(download, kDeviceConfiguration);
    const auto request = device.nextRequest();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->type, Request::RequestType::ConfigFull);
}

TEST_F(KinletCoreOverPty, DrainingThreadStartsAndStops) {
    // Switched on while connected: the thread takes the events, so a read
    // eventually finds the queue empty right after an event arrived.
    core.SetAutoPollEvents(true);
    bool drained = false;
    // Each round waits until one new entity is latest, then allows 50 ms for the thread; the loop
    // stops at the first empty read, after at most 99 rounds.
    for (uint16_t entity = 1; entity < 100 && !drained; ++entity) {
        ASSERT_TRUE(sendEntityAndWait(entity));
        std::this_thread::sleep_for(50ms);
        drained = core.GetEvents().empty();
    }
    EXPECT_TRUE(drained);

    // Switched off: the thread is joined and events stay queued.
    core.SetAutoPollEvents(false);
    ASSERT_TRUE(sendEntityAndWait(500));
    // 100 ms gives a still-running thread time to take the event.
    std::this_thread::sleep_for(100ms);
    const auto events = core.GetEvents();
    ASSERT_EQ(events.size(), 1u);
    // The only queued event is entity 500, sent after the thread was joined.
    EXPECT_EQ(events[0].getData()->id, 500);
}

}  // namespace
}  // namespace vetra::internal
