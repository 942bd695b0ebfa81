/*
 * Tests KinletCore through a FakeSerialPort whose scripted device hands back the transmissions it
 * received and sends events on demand. LED command tests compare exact payloads: a 0x01 byte, the
 * command type, then its body with ids low byte first. Further groups check size limits on direct
 * buffers and configuration files, connect and handshake errors, status and latest-event reads,
 * the draining thread, and destroying connected cores while events arrive.
 */
#include "device/kinlet_core.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device/event_header.h"
#include "device/id_creator.h"
#include "device/kinlet_animate_core.h"
#include "support/event_headers.h"
#include "support/fake_serial_port.h"
#include "support/handshake_answer.h"
#include "support/pseudo_terminal.h"
#include "transport/file_header.h"
#include "transport/led_command.h"
#include "transport/transmission_header.h"

namespace vetra::internal {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using Transmission::TransmissionType;

// The longest direct frame: with its 7-byte body in front it fills exactly
// Transmission::kMaxPayloadSize.
constexpr std::size_t kLongestFrame = 4077;
// The longest JSON text a configuration file may carry; one byte more is refused.
constexpr std::size_t kLongestConfiguration = 4047;

// Bytes are i*7+1 modulo 256, so neighbouring bytes differ, 1, 8, 15 and so on, and a shift or a
// cut shows in a comparison.
Bytes pattern(std::size_t length) {
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    return bytes;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// A name's id as it appears in payloads, low byte first.
Bytes idBytes(std::string_view name) {
    const uint16_t id = IDCreator::createId(name);
    return {static_cast<uint8_t>(id & 0xFF), static_cast<uint8_t>(id >> 8)};
}

class KinletCoreTest : public ::testing::Test {
  protected:
    // Every test answers handshakes, so Connect can succeed.
    void SetUp() override { test::answerHandshakes(port.device()); }

    // The switch is set before Connect, so the draining thread starts at connect only when asked.
    void connect(bool autoPoll = false) {
        core.SetAutoPollEvents(autoPoll);
        ASSERT_EQ(core.Connect(port.table()), VETRA_OK);
    }

    // The payload of the next command the device receives.
    Bytes nextCommand() {
        // Nothing received gives empty bytes, which fail any expected comparison.
        auto received = port.device().nextTransmission(TransmissionType::Command);
        return received ? received->payload : Bytes{};
    }

    // Sends a marker command and checks that it is the next one the device
    // receives, so nothing was sent before it.
    void expectNothingSentBeforeMarker() {
        core.SetColor("marker", {1, 2, 3});
        EXPECT_EQ(nextCommand(), (concat({{0x01, 0x02}, idBytes("marker"), {1, 2, 3}})));
    }

    // Sends an entity event and waits until it is the core's latest event.
    void deliverEvent(uint16_t id) {
        port.device().sendEvent(test::registeredEntityHeader(id));
        ASSERT_TRUE(port.device().waitUntilDelivered());
    }

    test::FakeSerialPort port;
    KinletCore core;
};

TEST_F(KinletCoreTest, SendLEDCommandCutsEachRecordToTheBodyOfItsType) {
    connect();
    struct Case {
        uint8_t type;
        std::size_t body;
    };
    // Body sizes per LED command type; type 8, for example, takes 41 bytes after its type byte.
    const Case cases[] = {{0, 10}, {1, 10}, {2, 5},  {3, 5},  {4, 4}, {5, 4},
                          {6, 8},  {7, 8},  {8, 41}, {9, 41}, {10, 5}};
    for (const Case& c : cases) {
        Bytes record = pattern(sizeof(Command::LED::LEDCommand));
        record[0] = c.type;
        core.SendLEDCommand(record.data(), static_cast<unsigned>(record.size()));
        Bytes expected{0x01, c.type};
        // Expected bytes are 0x01, the type, then the body copied from just after the record's own
        // type byte, so type 2 sends record bytes 1 to 5.
        expected.insert(expected.end(), record.begin() + 1, record.begin() + 1 + c.body);
        EXPECT_EQ(nextCommand(), expected) << "type " << int{c.type};
    }
    // An unknown type goes whole, type byte included, for the size given.
    Bytes record = pattern(20);
    record[0] = 11;
    core.SendLEDCommand(record.data(), static_cast<unsigned>(record.size()));
    Bytes expected{0x01, 11};
    // Here the byte 11 shows twice: as the type, then again as the record's first byte.
    expected.insert(expected.end(), record.begin(), record.end());
    EXPECT_EQ(nextCommand(), expected);
}

TEST_F(KinletCoreTest, SendLEDCommandIgnoresRecordsShorterThanTheirBody) {
    connect();
    Bytes record = pattern(5);
    record[0] = 2;  // SetColor needs 1 + 5 bytes
    core.SendLEDCommand(record.data(), static_cast<unsigned>(record.size()));
    // A null record and a zero size are ignored as well.
    core.SendLEDCommand(nullptr, 42);
    core.SendLEDCommand(record.data(), 0);
    expectNothingSentBeforeMarker();
}

TEST_F(KinletCoreTest, FrontEndsSendThroughTheCore) {
    connect();
    core.SetGroupColor("group", {4, 5, 6});
    EXPECT_EQ(nextCommand(), (concat({{0x01, 0x03}, idBytes("group"), {4, 5, 6}})));
    core.SetGroupAnimationSequence("group", "seq");
    EXPECT_EQ(nextCommand(), (concat({{0x01, 0x05}, idBytes("group"), idBytes("seq")})));
    // 70000 ms clamps to 0xFF 0xFF, and the flags true, false become 0x01.
    core.GetLEDCommander().SetAnimation("zone", led::Animation::Fill, {1, 2, 3}, 70000ms, true,
                                        false);
    EXPECT_EQ(
        nextCommand(),
        (concat({{0x01, 0x00}, idBytes("zone"), idBytes("Fill"), {0xFF, 0xFF, 1, 2, 3, 0x01}})));
}

TEST_F(KinletCoreTest, SendDirectBufferSendsTheFrameAfterItsBody) {
    connect();
    const Bytes frame = pattern(6);
    // Id 0x4321 goes as 0x21 0x43, length 6 as 0x06 0x00 and the true flag as 0x80.
    EXPECT_EQ(core.SendDirectBuffer(0x4321, frame.data(), frame.size(), true), VETRA_OK);
    EXPECT_EQ(nextCommand(), (concat({{0x01, 0x0A, 0x21, 0x43, 0x06, 0x00, 0x80}, frame})));
    // A length of 3 sends only the first three bytes, with flag 0x00 for false.
    EXPECT_EQ(core.SendDirectBuffer("zone", frame.data(), 3, false), VETRA_OK);
    EXPECT_EQ(nextCommand(), (concat({{0x01, 0x0A},
                                      idBytes("zone"),
                                      {0x03, 0x00, 0x00},
                                      {frame.begin(), frame.begin() + 3}})));
}

TEST_F(KinletCoreTest, SendDirectBufferRefusesWhatOneTransmissionCannotCarry) {
    connect();
    const Bytes longest = pattern(kLongestFrame);
    EXPECT_EQ(core.SendDirectBuffer(1, longest.data(), longest.size(), false), VETRA_OK);
    const Bytes received = nextCommand();
    ASSERT_EQ(received.size(), Transmission::kMaxPayloadSize);
    // The frame follows the 7 body bytes unchanged.
    EXPECT_TRUE(std::equal(longest.begin(), longest.end(), received.begin() + 7));

    const Bytes big = pattern(65536);
    // One past the limit and larger sizes are refused with nothing sent.
    for (const std::size_t length : {kLongestFrame + 1, std::size_t{65535}, std::size_t{65536}}) {
        EXPECT_EQ(core.SendDirectBuffer(1, big.data(), length, false), VETRA_ERR_INVALID_ARGUMENT)
            << length;
    }
    EXPECT_EQ(core.SendDirectBuffer(1, nullptr, 6, false), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(core.SendDirectBuffer(1, big.data(), 0, false), VETRA_ERR_INVALID_ARGUMENT);
    expectNothingSentBeforeMarker();
}

TEST_F(KinletCoreTest, RestartDeviceClampsTheDelay) {
    connect();
    core.RestartDevice(70000);
    // The 70000 delay clamps to 0xFFFF, sent low byte first after the two command bytes.
    EXPECT_EQ(nextCommand(), (Bytes{0x00, 0x02, 0xFF, 0xFF}));
}

class CoreConfiguration : public KinletCoreTest {
  protected:
    // The data of the next SendConfig file the device receives.
    Bytes nextConfigFile() {
        auto received = port.device().nextTransmission(TransmissionType::File);
        // No file, or one shorter than its header, counts as a failure and yields empty bytes.
        if (!received || received->payload.size() < sizeof(Files::FileHeader)) {
            ADD_FAILURE() << "no configuration file";
            return {};
        }
        Files::FileHeader header;
        std::memcpy(&header, received->payload.data(), sizeof(header));
        EXPECT_EQ(header.type, Files::FileType::SendConfig);
        // The header's size must equal the bytes after it.
        EXPECT_EQ(uint32_t{header.size}, received->payload.size() - sizeof(header));
        return Bytes(received->payload.begin() + sizeof(header), received->payload.end());
    }

    // Sends a marker configuration and checks that it is the next file.
    void expectNoFileBeforeMarker() {
        ASSERT_TRUE(core.ApplyConfigurationJson("{}"));
        EXPECT_EQ(nextConfigFile(), (Bytes{'{', '}'}));
    }

    // mkstemp fills in a unique name and opens it; the name is kept so TearDown removes the file.
    std::string tempFile(const std::string& content) {
        char name[] = "/tmp/kinlet_core_config_XXXXXX";
        const int fd = ::mkstemp(name);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, content.data(), content.size()),
                  static_cast<ssize_t>(content.size()));
        ::close(fd);
        m_files.push_back(name);
        return name;
    }

    void TearDown() override {
        for (const std::string& file : m_files) {
            std::remove(file.c_str());
        }
    }

  private:
    std::vector<std::string> m_files;
};

TEST_F(CoreConfiguration, ApplySendsTheTextAsOneSendConfigFile) {
    connect();
    const std::string longest(kLongestConfiguration, 'x');
    EXPECT_TRUE(core.ApplyConfigurationJson(longest));
    EXPECT_EQ(nextConfigFile(), Bytes(longest.begin(), longest.end()));

    // One byte over the limit and an empty text are both refused.
    EXPECT_FALSE(core.ApplyConfigurationJson(longest + "x"));
    EXPECT_FALSE(core.ApplyConfigurationJson(""));
    expectNoFileBeforeMarker();
}

TEST_F(CoreConfiguration, ApplyNeedsAConnection) {
    EXPECT_FALSE(core.ApplyConfigurationJson("{}"));
    connect();
    core.Disconnect();
    // Also refused after a disconnect.
    EXPECT_FALSE(core.ApplyConfigurationJson("{}"));
}

TEST_F(CoreConfiguration, LoadReadsAtMostOneBytePastTheLimit) {
    connect();
    // The wrapper adds 8 bytes, so 4039 y characters make valid JSON of exactly 4047 bytes.
    const std::string longest = "{\"a\":\"" + std::string(kLongestConfiguration - 8, 'y') + "\"}";
    ASSERT_EQ(longest.size(), kLongestConfiguration);
    EXPECT_TRUE(core.LoadConfigurationFromFile(tempFile(longest)));
    EXPECT_EQ(nextConfigFile(), Bytes(longest.begin(), longest.end()));

    // A trailing space makes 4048 bytes, one past the limit.
    EXPECT_FALSE(core.LoadConfigurationFromFile(tempFile(longest + " ")));
    // Empty and unopenable files are refused too.
    EXPECT_FALSE(core.LoadConfigurationFromFile(tempFile("")));
    EXPECT_FALSE(core.LoadConfigurationFromFile("/nonexistent/kinlet/config.json"));
    // Endless: only a bounded read returns at all.
    EXPECT_FALSE(core.LoadConfigurationFromFile("/dev/zero"));
    expectNoFileBeforeMarker();
}

TEST_F(CoreConfiguration, RequestConfigReturnsTheDevicesText) {
    const std::string text = R"({"zones":["a","b"]})";
    port.device().setResponder(Request::RequestType::ConfigFull,
                               [&](const test::DeviceRequest&) -> std::optional<Bytes> {
                                   return Bytes(text.begin(), text.end());
                               });
    connect();
    // out holds old text to show RequestConfig replaces it.
    std::string out = "old";
    EXPECT_EQ(core.RequestConfig(out, 5000u), VETRA_OK);
    EXPECT_EQ(out, text);
}

TEST_F(CoreConfiguration, RequestConfigWithoutAnAnswerIsATimeout) {
    std::string out = "old";
    // Without a connection, and below without a responder, the call times out and leaves out
    // empty.
    EXPECT_EQ(core.RequestConfig(out, 100u), VETRA_ERR_TIMEOUT);
    EXPECT_EQ(out, "");
    connect();
    out = "old";
    EXPECT_EQ(core.RequestConfig(out, 100u), VETRA_ERR_TIMEOUT);
    EXPECT_EQ(out, "");
}

TEST_F(KinletCoreTest, FailedHandshakeGivesFiveAndClosesThePortOnce) {
    test::HandshakeAnswer answer;
    answer.major = 5;
    test::answerHandshakes(port.device(), answer);
    // An answer with major set to 5 fails the handshake: Connect gives VETRA_ERR_IO and closes the
    // port once.
    EXPECT_EQ(core.Connect(port.table()), VETRA_ERR_IO);
    EXPECT_FALSE(core.IsConnected());
    EXPECT_EQ(port.closeCount(), 1);
}

TEST(KinletCoreConnect, PortErrorsComeBackAsTheyAre) {
    KinletCore core;
    // A missing device path gives VETRA_ERR_IO, and 12345 as the second argument gives
    // VETRA_ERR_NOT_SUPPORTED.
    EXPECT_EQ(core.Connect("/nonexistent/ttyKinlet", std::nullopt), VETRA_ERR_IO);
    test::PseudoTerminal pty;
    EXPECT_EQ(core.Connect(pty.slavePath(), 12345), VETRA_ERR_NOT_SUPPORTED);
    // The C text of this path would name another file.
    EXPECT_EQ(core.Connect(pty.slavePath() + std::string(1, '\0') + "x", std::nullopt),
              VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_FALSE(core.IsConnected());
}

TEST_F(KinletCoreTest, StatusFollowsTheConnection) {
    vetra_connection_status status = core.GetCurrentStatus();
    EXPECT_FALSE(status.connected);
    EXPECT_FALSE(status.enabled);
    connect();
    status = core.GetCurrentStatus();
    EXPECT_TRUE(status.connected);
    EXPECT_TRUE(status.enabled);
    // The health reads -1 right after connecting.
    EXPECT_EQ(core.GetDeviceHealth(), -1);

    bool called = false;
    // Handlers are refused, and a later event never reaches the callable.
    EXPECT_EQ(core.AddEventHandler([&](const vetra::Event&) { called = true; }),
              VETRA_ERR_NOT_SUPPORTED);
    deliverEvent(1);
    EXPECT_FALSE(called);
}

TEST_F(KinletCoreTest, LatestEventIsMissingUntilOneArrives) {
    connect();
    vetra_event record{};
    // Before any event both forms report nothing: a timeout and an empty optional.
    EXPECT_EQ(core.GetLatestEvent(record), VETRA_ERR_TIMEOUT);
    EXPECT_FALSE(core.GetLatestEvent().has_value());
    deliverEvent(7);
    ASSERT_EQ(core.GetLatestEvent(record), VETRA_OK);
    EXPECT_EQ(record.type, 128);
    EXPECT_EQ(record.data.id, 7);
    // An entity event has no extra text, so extra stays null.
    EXPECT_EQ(record.extra, nullptr);
}

// Draining thread. Its effect is seen through the queue: events it drained
// are gone for GetEvents. A test that expects it to run repeats until it
// has drained an event; one that expects it not to run finds the events.
class EventPolling : public KinletCoreTest {
  protected:
    // Sends entities from id 1001 up, one per 50 ms, and reports true at the first read that finds
    // the queue empty, or false after 5 s.
    bool drainedByThread() {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        uint16_t id = 1000;
        while (std::chrono::steady_clock::now() < deadline) {
            deliverEvent(++id);
            std::this_thread::sleep_for(50ms);
            if (core.GetEvents().empty()) {
                return true;
            }
        }
        return false;
    }

    // Delivers two events and, after 100 ms, expects both still queued, so no thread took them;
    // this read itself empties the queue.
    void expectEventsKept() {
        deliverEvent(1);
        deliverEvent(2);
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(core.GetEvents().size(), 2u);
    }
};

TEST_F(EventPolling, ConnectStartsTheThreadByDefault) {
    connect(true);
    EXPECT_TRUE(drainedByThread());
}

TEST_F(EventPolling, ThreadRunsOnlyWhileSwitchedOnAndConnected) {
    connect(false);
    expectEventsKept();

    core.SetAutoPollEvents(true);
    EXPECT_TRUE(drainedByThread());
    core.SetAutoPollEvents(false);
    expectEventsKept();

    // Switched on while disconnected: queued events stay until a connect.
    deliverEvent(3);
    // The event delivered before disconnecting stays queued, and switching on while disconnected
    // starts no thread.
    core.Disconnect();
    core.SetAutoPollEvents(true);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(core.GetEvents().size(), 1u);
    // Reconnecting with the switch on starts the thread again.
    ASSERT_EQ(core.Connect(port.table()), VETRA_OK);
    EXPECT_TRUE(drainedByThread());
    core.Disconnect();
}

// Alternates the two core types behind the base pointer; a second thread floods events while the
// core is destroyed at the end of the inner scope, and stops only after that.
TEST(KinletCoreLifetime, DestroyingConnectedCoresWhileEventsArriveIsSafe) {
    for (int round = 0; round < 20; ++round) {
        test::FakeSerialPort port;
        test::answerHandshakes(port.device());
        std::atomic<bool> flooding{true};
        std::thread flood;
        {
            std::unique_ptr<BaseKinletCore> core;
            if (round % 2 == 0) {
                core = std::make_unique<KinletCore>();
            } else {
                core = std::make_unique<KinletAnimateCore>();
            }
            ASSERT_EQ(core->Connect(port.table()), VETRA_OK);
            // The flooder captures port and flooding by reference; both outlive it because it is
            // joined before the round ends.
            flood = std::thread([&] {
                uint16_t id = 0;
                while (flooding) {
                    port.device().sendEvent(test::registeredEntityHeader(++id));
                }
            });
            // 5 ms lets events flow before destruction begins.
            std::this_thread::sleep_for(5ms);
        }
        // Flooding stops only after the core is gone, so destruction happens while events still
        // arrive.
        flooding = false;
        flood.join();
    }
}

}  // namespace
}  // namespace vetra::internal
