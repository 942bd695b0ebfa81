// Sends made from inside the listener's write callback, on the writing thread:
// what happens when a port delivers the device's answer from inside its own
// write and an event handler sends again. They go out after the transmission
// being written, in the order they were made, and a request made there fails
// at once. And a write callback that throws (a port gone): it fails only the
// transmission being written, which goes back to the pool.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/fake_device.h"
#include "support/stdout_capture.h"
#include "support/watchdog.h"
#include "transport/send_report.h"
#include "transport/transmission.h"
#include "transport/transmission_port_listener.h"

namespace vetra::internal {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using test::DeviceTransmission;
using test::FakeDevice;
using Transmission::TransmissionType;

class IgnoringHandler : public IVetraTransmissionHandler {
  public:
    void HandleEvent(const Eventing::Event&) override {}
    void HandleTransmission(const Transmission::Transmission&) override {}
};

// A raw command marked by its third byte; the rest does not compress, so
// long ones span several packets.
Bytes command(uint8_t mark, std::size_t length = 3) {
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<uint8_t>(i * 37 + 1);
    }
    bytes[0] = 0x02;
    bytes[1] = 0x07;
    bytes[2] = mark;
    return bytes;
}

class NestedSend : public ::testing::Test {
  protected:
    NestedSend() {
        // Each packet goes to the device; then, still inside the write, the
        // step scripted for that write (counted from 1) runs. A failing write
        // runs its step and throws, writing nothing.
        listener.setWriteCallback([this](const uint8_t* bytes, std::size_t length) {
            const int write = ++writes;
            if (failing.count(write) == 0 && !allFailing) {
                wire(bytes, length);
            }
            const auto step = steps.find(write);
            if (step != steps.end()) {
                step->second();
            }
            if (failing.count(write) != 0 || allFailing) {
                throw std::runtime_error("port gone");
            }
        });
        listener.Init();
    }
    ~NestedSend() override { listener.setWriteCallback(nullptr); }

    // Whether the command failed on the way to the port.
    bool send(uint8_t mark, std::size_t length = 3) {
        const Bytes bytes = command(mark, length);
        const SendReport report;
        listener.SendRawCommand(bytes.data(), bytes.size());
        return report.failed();
    }

    // The marks of the commands the device received, in order.
    std::vector<int> marksReceived(std::size_t count) {
        std::vector<int> marks;
        for (const DeviceTransmission& t : device.takeTransmissions(count)) {
            marks.push_back(
                t.type == TransmissionType::Command && t.payload.size() > 2 ? t.payload[2] : -1);
        }
        return marks;
    }

    IgnoringHandler handler;
    TransmissionPortListener listener{handler};
    std::map<int, std::function<void()>> steps;
    std::set<int> failing;
    bool allFailing = false;
    int writes = 0;
    FakeDevice device{[](const uint8_t*, std::size_t) {}};
    FakeDevice::HostWriter wire = device.writer();
};

TEST_F(NestedSend, GoesOutAfterTheTransmissionBeingWrittenInTheOrderMade) {
    const test::Watchdog watchdog(20s, "sends from inside the write callback");
    // A spans three packets (writes 1 to 3); B and D are made while its first
    // packet is written, C while B (write 4) is written.
    steps[1] = [this] {
        send('B');
        send('D');
    };
    steps[4] = [this] { send('C'); };
    send('A', 600);
    EXPECT_EQ(marksReceived(4), (std::vector<int>{'A', 'B', 'D', 'C'}));
    EXPECT_EQ(writes, 6);
    EXPECT_EQ(device.wireErrors(), 0u) << device.lastWireError();

    // Nothing stays queued for the next send.
    send('E');
    EXPECT_EQ(marksReceived(1), (std::vector<int>{'E'}));
}

TEST_F(NestedSend, FileGoesOutAfterTheTransmissionBeingWritten) {
    const test::Watchdog watchdog(20s, "a file sent from inside the write callback");
    const uint8_t config[] = {'{', '}'};
    steps[1] = [&] { listener.SendFile(Files::FileType::SendConfig, config, 2, nullptr); };
    send('A');
    const std::vector<DeviceTransmission> got = device.takeTransmissions(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].type, TransmissionType::Command);
    EXPECT_EQ(got[1].type, TransmissionType::File);
}

// Its answer could only arrive through the write its thread is inside of.
TEST_F(NestedSend, RequestFailsAtOnceAndSendsNothing) {
    const test::Watchdog watchdog(20s, "a request from inside the write callback");
    std::optional<Response::Response> answer;
    Request::Request request{};
    request.type = Request::RequestType::Status;
    bool asked = false;
    steps[1] = [&] {
        answer = listener.SendRequest(request, INT_MAX);
        asked = true;
    };
    test::StdoutCapture capture;
    send('A');
    const std::string log = capture.finish();
    ASSERT_TRUE(asked);
    EXPECT_FALSE(answer.has_value());
    EXPECT_NE(log.find("ERROR - TransmissionPortListener: Request refused inside a write on the "
                       "same link! Request ID: " +
                       std::to_string(static_cast<int>(request.requestId)) + "\n"),
              std::string::npos)
        << log;
    send('B');
    EXPECT_EQ(marksReceived(2), (std::vector<int>{'A', 'B'}));
}

using ThrowingWrite = NestedSend;

// Each throw would otherwise keep a slot of the process-wide pool, which
// holds 40, and every link of the process would go silent.
TEST_F(ThrowingWrite, FailsItsTransmissionAndGivesItsPoolSlotBack) {
    const test::Watchdog watchdog(20s, "writes that throw");
    allFailing = true;
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(send('X')) << "send " << i;
    }
    allFailing = false;
    EXPECT_FALSE(send('A'));
    EXPECT_EQ(marksReceived(1), (std::vector<int>{'A'}));
}

// B and C are made while the first packet of A is written; the write of B
// throws, and C still goes out. The result of A is its own.
TEST_F(ThrowingWrite, QueuedTransmissionThatFailsLeavesTheOthersAndTheOuterResult) {
    const test::Watchdog watchdog(20s, "a queued transmission whose write throws");
    bool queuedFailed = true;
    steps[1] = [&] {
        queuedFailed = send('B');
        send('C');
    };
    failing = {4};
    test::StdoutCapture capture;
    EXPECT_FALSE(send('A', 600));
    const std::string log = capture.finish();
    EXPECT_FALSE(queuedFailed);  // queued, not yet written
    EXPECT_EQ(marksReceived(2), (std::vector<int>{'A', 'C'}));
    EXPECT_NE(log.find("ERROR - TransmissionPortListener: Write to the port failed: port gone\n"),
              std::string::npos)
        << log;
}

// The second packet of A throws: A fails, and what was queued while its
// first packet was written still goes out after it.
TEST_F(ThrowingWrite, OwnTransmissionThatFailsStillWritesWhatWasQueuedBehindIt) {
    const test::Watchdog watchdog(20s, "an outer write that throws");
    steps[1] = [this] { send('B'); };
    failing = {2};
    EXPECT_TRUE(send('A', 600));
    const std::vector<DeviceTransmission> got = device.takeTransmissions(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].payload, command('B'));
    EXPECT_FALSE(send('C'));
    EXPECT_EQ(marksReceived(1), (std::vector<int>{'C'}));
}

// A transmission that cannot be built fails too, and the link works again
// once the pool has room.
TEST_F(ThrowingWrite, NoFreePoolSlotFailsTheSend) {
    const test::Watchdog watchdog(20s, "an exhausted pool");
    Transmission::TransmissionPool* pool = Transmission::TransmissionPool::instance();
    std::vector<Transmission::TransmissionSlot*> held;
    while (Transmission::TransmissionSlot* slot = pool->acquire(16)) {
        held.push_back(slot);
    }
    const bool failed = send('A');
    for (Transmission::TransmissionSlot* slot : held) {
        pool->release(slot);
    }
    EXPECT_TRUE(failed);
    EXPECT_FALSE(send('B'));
    EXPECT_EQ(marksReceived(1), (std::vector<int>{'B'}));
}

}  // namespace
}  // namespace vetra::internal
