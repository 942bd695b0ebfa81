/*
 * Tests the base device's connection life cycle over fake serial ports. It covers the handshake
 * request and answer, refused handshakes, the 5000 ms connection window, heartbeat status and the
 * bounded event queue. It also covers the commands, configuration and module data the device sends
 * or gathers. The fixture connects a recording device through a SerialIOAdapter over a
 * FakeSerialPort table; the fake device answers handshakes once set up to, and tests wait for its
 * deliveries before checking. A shared manual clock records the wait the device asks for and is
 * advanced by hand. A last group covers a device that never connected, Connect with no port, and a
 * pseudo-terminal opened through the C API.
 */
#include "device/base_vetra_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device/id_creator.h"
#include "device/serial_io_adapter.h"
#include "support/event_headers.h"
#include "support/fake_device.h"
#include "support/fake_serial_port.h"
#include "support/handshake_answer.h"
#include "support/manual_clock.h"
#include "support/pseudo_terminal.h"
#include "support/recording_device.h"
#include "support/stdout_capture.h"
#include "vetra/vetra.h"

namespace vetra::internal {
namespace {

using Eventing::EventHeader;
using Eventing::EventType;
using Eventing::Status;
using Request::RequestType;
using test::Bytes;
using test::countOccurrences;
using test::DeviceRequest;
using test::eventHeader;
using test::FakeSerialPort;
using test::HandshakeAnswer;
using test::ManualClock;
using TestDevice = test::RecordingDevice;
using test::StdoutCapture;
using Transmission::TransmissionType;

// Builds one whole error line as the device prints it, so tests can count exact lines in captured
// stdout.
std::string errorLine(const std::string& message) {
    return std::string("[  Vetra   ] ERROR - BaseVetraDevice: ") + message + "\n";
}

uint32_t typeOf(const Eventing::Event& event) {
    return static_cast<uint32_t>(event.header.type);
}

class BaseVetraDeviceTest : public ::testing::Test {
  protected:
    bool connect() { return device.Connect(new SerialIOAdapter(port.table())); }

    void send(const EventHeader& header) { port.device().sendEvent(header); }
    void deliverAll() { ASSERT_TRUE(port.device().waitUntilDelivered()); }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    FakeSerialPort port;
    TestDevice device{clock};  // after the port: it closes the port's table
};

TEST_F(BaseVetraDeviceTest, HandshakeRequestsAsTheSdkAndKeepsTheAnswer) {
    HandshakeAnswer answer;
    answer.deviceId = "KL-0042";
    answer.major = 4;
    answer.minor = 7;
    answer.patch = 1;
    answer.status = Status::Active;
    test::answerHandshakes(port.device(), answer);

    ASSERT_TRUE(connect());

    // Type 0, the request id, then the one body byte: connection source 2.
    std::optional<test::DeviceTransmission> request =
        port.device().nextTransmission(TransmissionType::Request);
    ASSERT_TRUE(request);
    ASSERT_EQ(request->payload.size(), 6u);
    EXPECT_EQ(request->payload[0], 0);
    // The sixth and last byte is the connection source, 2.
    EXPECT_EQ(request->payload[5], 2);
    // The handshake wait asked of the clock is the device's own timeout constant.
    EXPECT_EQ(clock->askedWaitMs.load(), BaseVetraDevice::kHandshakeTimeoutMs);

    const Response::ResponseHandshakeInfo* info = device.GetLatestHandshake();
    ASSERT_NE(info, nullptr);
    // deviceId need not end in a terminator, so its length is taken within the field size.
    EXPECT_EQ(std::string(info->deviceId, strnlen(info->deviceId, sizeof(info->deviceId))),
              "KL-0042");
    EXPECT_EQ(info->versionMajor, 4);
    EXPECT_EQ(info->versionMinor, 7);
    EXPECT_EQ(info->versionPatch, 1);
    EXPECT_TRUE(device.IsConnected());
    // Status Active reads as 1.
    EXPECT_EQ(device.GetCurrentStatus(), 1);
    EXPECT_EQ(device.disconnects.load(), 0);
}

TEST_F(BaseVetraDeviceTest, TwentyFourCharacterIdIsKeptWhole) {
    HandshakeAnswer answer;
    answer.deviceId = "ABCDEFGHIJKLMNOPQRSTUVWX";
    test::answerHandshakes(port.device(), answer);
    ASSERT_TRUE(connect());
    const Response::ResponseHandshakeInfo* info = device.GetLatestHandshake();
    ASSERT_NE(info, nullptr);
    // The 24-character id fills the field with no terminator, so it is compared over the whole
    // field size.
    EXPECT_EQ(std::string(info->deviceId, sizeof(info->deviceId)), answer.deviceId);
}

// Each case on a fresh port and device.
struct RefusedHandshake {
    const char* name;
    // Whether the fake device answers at all; major is the version it then reports.
    bool answer;
    uint8_t major;
    std::vector<std::string> lines;  // in this order
};

TEST(BaseVetraDeviceHandshake, RefusedHandshakeLogsWhyAndClosesThePortOnce) {
    const std::vector<RefusedHandshake> cases = {
        {"major version 5",
         true,
         5,
         {"Device version mismatch! Device version: 5, Driver version: 4",
          "Received unsuccessful handshake"}},
        {"major version 3",
         true,
         3,
         {"Device version mismatch! Device version: 3, Driver version: 4",
          "Received unsuccessful handshake"}},
        {"no answer", false, 4, {"Handshake not received!", "Received unsuccessful handshake"}},
    };
    for (const RefusedHandshake& c : cases) {
        SCOPED_TRACE(c.name);
        auto clock = std::make_shared<ManualClock>();
        // Unanswered, the device's 5000 ms pass at once.
        clock->realWaitMs = c.answer ? -1 : 0;
        FakeSerialPort port;
        if (c.answer) {
            HandshakeAnswer answer;
            answer.major = c.major;
            test::answerHandshakes(port.device(), answer);
        }
        {
            TestDevice device(clock);
            StdoutCapture capture;
            EXPECT_FALSE(device.Connect(new SerialIOAdapter(port.table())));
            const std::string log = capture.finish();

            // Each line must occur once and no earlier than the line before it, so the order of
            // the log is checked as well.
            std::size_t at = 0;
            for (const std::string& line : c.lines) {
                EXPECT_EQ(countOccurrences(log, errorLine(line)), 1u) << log;
                const std::size_t found = log.find(errorLine(line), at);
                EXPECT_NE(found, std::string::npos) << "out of order: " << log;
                // On a miss the search position stays, so the later lines are still looked for.
                at = found == std::string::npos ? at : found;
            }
            // Answered or not, the full 5000 ms was asked for.
            EXPECT_EQ(clock->askedWaitMs.load(), 5000);
            EXPECT_EQ(port.closeCount(), 1);
            // A refused handshake counts as one disconnect.
            EXPECT_EQ(device.disconnects.load(), 1);
            EXPECT_FALSE(device.IsConnected());
            EXPECT_EQ(device.GetLatestHandshake(), nullptr);
            EXPECT_EQ(device.GetCurrentStatus(), -1);
        }
        EXPECT_EQ(port.closeCount(), 1);  // destroying the device closes nothing more
    }
}

TEST(BaseVetraDeviceHandshake, UnansweredHandshakeIsRefusedAfterFiveRealSeconds) {
    FakeSerialPort port;
    TestDevice device;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(device.Connect(new SerialIOAdapter(port.table())));
    // On the real clock the device waited at least 5000 ms before giving up.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5000));
    EXPECT_EQ(port.closeCount(), 1);
}

TEST_F(BaseVetraDeviceTest, ConnectionWindowEndsJustAfter5000MsWithoutHeartbeat) {
    test::answerHandshakes(port.device());
    ASSERT_TRUE(connect());
    // At exactly 5000 ms the window is still open; it closes one ms later.
    clock->advance(5000);
    EXPECT_TRUE(device.IsConnected());
    clock->advance(1);
    EXPECT_FALSE(device.IsConnected());
}

TEST_F(BaseVetraDeviceTest, HeartbeatRestartsTheWindowAndGivesTheStatus) {
    EXPECT_EQ(device.GetCurrentStatus(), -1);
    test::answerHandshakes(port.device());
    ASSERT_TRUE(connect());
    EXPECT_EQ(device.GetCurrentStatus(), 1);  // the handshake's status

    clock->advance(4000);
    // The heartbeat at 4000 ms restarts the window and carries status Fatal.
    send(test::heartbeatHeader(Status::Fatal));
    deliverAll();
    // Fatal reads as 3.
    EXPECT_EQ(device.GetCurrentStatus(), 3);

    clock->advance(5000);  // 9000 after the handshake, 5000 after the heartbeat
    EXPECT_TRUE(device.IsConnected());
    clock->advance(1);
    EXPECT_FALSE(device.IsConnected());
    EXPECT_EQ(device.GetCurrentStatus(), 3);  // the status outlives the window
}

TEST_F(BaseVetraDeviceTest, QueueKeepsTheNewest128EventsOldestFirst) {
    test::answerHandshakes(port.device());
    ASSERT_TRUE(connect());
    // 130 events, two more than the limit of 128.
    for (uint16_t id = 0; id < 130; ++id) {
        send(test::registeredEntityHeader(id));
    }
    deliverAll();

    const std::vector<Eventing::Event> drained = device.DrainEvents();
    ASSERT_EQ(drained.size(), BaseVetraDevice::kEventQueueLimit);
    for (std::size_t i = 0; i < drained.size(); ++i) {
        // Ids 0 and 1 were dropped, so entry i holds id i + 2.
        EXPECT_EQ(uint16_t{drained[i].header.data.registeredEntity.id}, i + 2);
    }
    EXPECT_TRUE(device.DrainEvents().empty());
    EXPECT_EQ(device.seenTypes().size(), 130u);  // every event reached OnEvent
}

TEST_F(BaseVetraDeviceTest, LatestEventKeepsTheExtraMessage) {
    test::answerHandshakes(port.device());
    ASSERT_TRUE(connect());
    EXPECT_FALSE(device.GetLatestEvent());
    // Three events; only the last, an Error with "oops", becomes the latest.
    port.device().sendEvent(eventHeader(EventType::Custom), Bytes{'h', 'i'});
    send(test::registeredEntityHeader(7));
    port.device().sendEvent(eventHeader(EventType::Error), Bytes{'o', 'o', 'p', 's'});
    deliverAll();

    std::optional<Eventing::Event> latest = device.GetLatestEvent();
    ASSERT_TRUE(latest);
    EXPECT_EQ(typeOf(*latest), static_cast<uint32_t>(EventType::Error));
    ASSERT_NE(latest->getExtraMessageStr(), nullptr);
    EXPECT_STREQ(latest->getExtraMessageStr(), "oops");
}

TEST_F(BaseVetraDeviceTest, DisconnectEndsTheConnectionAtOnceButKeepsTheQueue) {
    test::answerHandshakes(port.device());
    ASSERT_TRUE(connect());
    send(test::registeredEntityHeader(1));
    send(test::heartbeatHeader(Status::Active));
    send(test::registeredEntityHeader(2));
    deliverAll();

    device.Disconnect();
    // No time was advanced, so it is Disconnect itself that ends the connection.
    EXPECT_FALSE(device.IsConnected());  // no time has passed
    EXPECT_FALSE(device.GetLatestEvent());
    EXPECT_EQ(device.GetCurrentStatus(), -1);
    EXPECT_EQ(device.GetLatestHandshake(), nullptr);
    EXPECT_EQ(port.closeCount(), 1);
    // All three delivered events, the heartbeat included, stay queued after Disconnect.
    EXPECT_EQ(device.DrainEvents().size(), 3u);

    device.Restart(0);  // nothing reaches the closed port
    EXPECT_EQ(port.writesAfterClose(), 0u);
}

TEST_F(BaseVetraDeviceTest, ReconnectClosesThePreviousPortAndWorksOverTheNewOne) {
    test::answerHandshakes(port.device());
    ASSERT_TRUE(connect());
    FakeSerialPort second;
    // The second device's handshake reports status Error.
    test::answerHandshakes(second.device(), HandshakeAnswer{4, 0, 0, Status::Error, "SECOND"});
    ASSERT_TRUE(device.Connect(new SerialIOAdapter(second.table())));
    EXPECT_EQ(port.closeCount(), 1);
    EXPECT_EQ(second.closeCount(), 0);
    ASSERT_NE(device.GetLatestHandshake(), nullptr);
    EXPECT_STREQ(device.GetLatestHandshake()->deviceId, "SECOND");
    // Error reads as 2.
    EXPECT_EQ(device.GetCurrentStatus(), 2);

    second.device().sendEvent(test::registeredEntityHeader(9));
    ASSERT_TRUE(second.device().waitUntilDelivered());
    std::optional<Eventing::Event> latest = device.GetLatestEvent();
    ASSERT_TRUE(latest);
    EXPECT_EQ(uint16_t{latest->header.data.registeredEntity.id}, 9);
    device.Disconnect();
    EXPECT_EQ(second.closeCount(), 1);
}

TEST_F(BaseVetraDeviceTest, OnEventRunsWithoutTheDeviceLock) {
    test::answerHandshakes(port.device());
    ASSERT_TRUE(connect());
    std::atomic<int> calls{0};
    device.setOnEvent([&](const Eventing::Event&) {
        // Each of these takes the device mutex.
        EXPECT_TRUE(device.GetLatestEvent());
        device.IsConnected();
        device.DrainEvents();
        ++calls;
    });
    send(test::registeredEntityHeader(3));
    deliverAll();
    EXPECT_EQ(calls.load(), 1);
}

struct RestartCase {
    unsigned delayMs;
    uint8_t low;
    uint8_t high;
};

// The delay goes out as two bytes, low first: 1000 is 0x03E8, so E8 then 03; anything above 65535
// becomes FF FF.
TEST_F(BaseVetraDeviceTest, RestartSendsTheDelayClampedTo65535) {
    test::answerHandshakes(port.device());
    ASSERT_TRUE(connect());
    const RestartCase cases[] = {
        {70000, 0xFF, 0xFF}, {65535, 0xFF, 0xFF}, {65536, 0xFF, 0xFF},
        {1000, 0xE8, 0x03},  {0, 0x00, 0x00},     {4294967295u, 0xFF, 0xFF},
    };
    for (const RestartCase& c : cases) {
        SCOPED_TRACE(c.delayMs);
        device.Restart(c.delayMs);
        std::optional<test::DeviceTransmission> t =
            port.device().nextTransmission(TransmissionType::Command);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->payload, (Bytes{0x00, 0x02, c.low, c.high}));
    }
}

TEST_F(BaseVetraDeviceTest, RequestConfigAnsweredWithAnotherTypeFailsWithEmptyText) {
    test::answerHandshakes(port.device());
    ASSERT_TRUE(connect());
    test::FakeDevice& fake = port.device();
    fake.setResponder(RequestType::ConfigFull, [&fake](const DeviceRequest& request) {
        // Answers with a Status response under the same request id instead of the configuration.
        fake.sendResponse(RequestType::Status, request.requestId, Bytes{'{', '}'});
        return std::optional<Bytes>();
    });
    std::string out = "left over";
    // The mismatched type fails the request and clears out.
    EXPECT_FALSE(device.RequestConfig(out, 2000));
    EXPECT_TRUE(out.empty());
}

TEST_F(BaseVetraDeviceTest, RequestConfigReturnsA3000ByteConfigurationWhole) {
    test::answerHandshakes(port.device());
    ASSERT_TRUE(connect());
    std::string text = "{\"team\":\"";
    // Pads with letters to 2998 characters so that the closing quote and brace make exactly 3000.
    while (text.size() < 2998) {
        text += static_cast<char>('a' + text.size() % 26);
    }
    text += "\"}";
    ASSERT_EQ(text.size(), 3000u);
    port.device().setResponder(RequestType::ConfigFull, [&text](const DeviceRequest& request) {
        // The configuration request carries no body.
        EXPECT_TRUE(request.body.empty());
        return std::optional<Bytes>(Bytes(text.begin(), text.end()));
    });
    std::string out;
    ASSERT_TRUE(device.RequestConfig(out, 2000));
    EXPECT_EQ(out, text);
}

TEST_F(BaseVetraDeviceTest, SendConfigurationUploadsAConfigFile) {
    test::answerHandshakes(port.device());
    ASSERT_TRUE(connect());
    const std::string json = "{\"channels\":[]}";
    device.SendConfiguration(reinterpret_cast<const uint8_t*>(json.data()),
                             static_cast<uint32_t>(json.size()));
    std::optional<test::DeviceTransmission> t =
        port.device().nextTransmission(TransmissionType::File);
    ASSERT_TRUE(t);
    // The payload is 37 header bytes followed by the JSON unchanged.
    ASSERT_EQ(t->payload.size(), 37 + json.size());
    EXPECT_EQ(t->payload[0], 1);  // SendConfig
    EXPECT_EQ(std::string(t->payload.begin() + 37, t->payload.end()), json);
}

TEST_F(BaseVetraDeviceTest, ModuleDataIsCollectedByName) {
    test::answerHandshakes(port.device());
    ASSERT_TRUE(connect());
    const uint16_t id = IDCreator::createId(std::string_view("thermo"));
    port.device().sendModuleData(id, Bytes{1, 2, 3});
    port.device().sendModuleData(id, Bytes{4});
    deliverAll();

    std::vector<std::vector<uint8_t>> records;
    ASSERT_TRUE(device.GetModuleDataByName("thermo", records));
    EXPECT_EQ(records, (std::vector<std::vector<uint8_t>>{{1, 2, 3}, {4}}));
    // The first read took every record for this name, so the second finds none.
    EXPECT_FALSE(device.GetModuleDataByName("thermo", records));
}

TEST(BaseVetraDeviceWithoutConnection, OperationsDoNothingBeforeTheFirstConnect) {
    TestDevice device;
    std::string out = "left over";
    // out is cleared even though no connection exists.
    EXPECT_FALSE(device.RequestConfig(out, 0));
    EXPECT_TRUE(out.empty());
    Request::Request request{};
    request.type = RequestType::Status;
    EXPECT_FALSE(device.SendRequest(request, 0));
    std::vector<std::vector<uint8_t>> records;
    EXPECT_FALSE(device.GetModuleDataByHash(1, records));
    const uint8_t bytes[] = {1, 2, 0};
    // With no port these send nothing and must return without harm.
    device.SendRawCommand(bytes, sizeof(bytes));
    device.SendConfiguration(bytes, sizeof(bytes));
    device.Restart(10);
    EXPECT_FALSE(device.IsConnected());
    EXPECT_EQ(device.GetCurrentStatus(), -1);
    EXPECT_FALSE(device.GetLatestEvent());
    EXPECT_EQ(device.GetLatestHandshake(), nullptr);
    device.Disconnect();
}

TEST(BaseVetraDeviceWithoutConnection, ConnectWithoutSerialIOFailsCleanly) {
    auto clock = std::make_shared<ManualClock>();
    TestDevice device(clock);
    {
        StdoutCapture capture;
        // A null port is refused before any handshake, with exactly one error line.
        EXPECT_FALSE(device.Connect(nullptr));
        EXPECT_EQ(countOccurrences(capture.finish(),
                                   errorLine("Cannot connect without a serial I/O object")),
                  1u);
    }
    // Even this failed Connect counts as one disconnect.
    EXPECT_EQ(device.disconnects.load(), 1);
    // -1 means the clock was never asked to wait.
    EXPECT_EQ(clock->askedWaitMs.load(), -1);  // no handshake was tried

    // A live connection ends: the device does not stay on the old port.
    FakeSerialPort port;
    test::answerHandshakes(port.device());
    ASSERT_TRUE(device.Connect(new SerialIOAdapter(port.table())));
    // A null port on a connected device still ends the old connection and closes its port once.
    EXPECT_FALSE(device.Connect(nullptr));
    EXPECT_FALSE(device.IsConnected());
    EXPECT_EQ(port.closeCount(), 1);
}

TEST(BaseVetraDeviceOverPseudoTerminal, ConnectsAndTalksThroughTheBuiltInPort) {
    test::PseudoTerminal pty;
    // The fake device talks over the master side; the device under test opens the slave path
    // through the C API.
    test::FakeDevice fake(test::FakeDevice::OnDescriptor{pty.masterFd()});
    test::answerHandshakes(fake, HandshakeAnswer{4, 2, 9, Status::Booting, "PTY-1"});

    vetra_serial_config config{pty.slavePath().c_str(), 115200, 0, 0};
    vetra_serial_io io{};
    ASSERT_EQ(vetra_serial_open(&config, &io), VETRA_OK);
    TestDevice device;
    ASSERT_TRUE(device.Connect(new SerialIOAdapter(io)));
    ASSERT_NE(device.GetLatestHandshake(), nullptr);
    EXPECT_STREQ(device.GetLatestHandshake()->deviceId, "PTY-1");
    // Booting reads as 0.
    EXPECT_EQ(device.GetCurrentStatus(), 0);

    fake.sendEvent(test::heartbeatHeader(Status::Error));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Real time here, so it polls every 2 ms for up to 5 s until the heartbeat's Error status, 2,
    // arrives.
    while (device.GetCurrentStatus() != 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(device.GetCurrentStatus(), 2);

    // 70000 is clamped to FF FF, as in the clamping test.
    device.Restart(70000);
    std::optional<test::DeviceTransmission> t = fake.nextTransmission(TransmissionType::Command);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->payload, (Bytes{0x00, 0x02, 0xFF, 0xFF}));

    device.Disconnect();
    EXPECT_FALSE(device.IsConnected());
    // No malformed bytes crossed the terminal.
    EXPECT_EQ(fake.wireErrors(), 0u);
}

}  // namespace
}  // namespace vetra::internal
