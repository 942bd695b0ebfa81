// How the base device ends a connection while other threads send and the
// port delivers: disconnects, reconnects and destruction.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device/base_vetra_device.h"
#include "device/id_creator.h"
#include "device/serial_io.h"
#include "device/serial_io_adapter.h"
#include "support/event_headers.h"
#include "support/fake_device.h"
#include "support/fake_serial_port.h"
#include "support/handshake_answer.h"
#include "support/manual_clock.h"
#include "support/recording_device.h"
#include "support/wait_until.h"

namespace vetra::internal {
namespace {

using Eventing::EventType;
using Eventing::Status;
using test::Bytes;
using test::FakeDevice;
using test::RecordingDevice;
using test::waitUntil;
using Transmission::TransmissionType;

// Upper bound on every wait on the port's condition variable; a held write goes on after this even
// if the test never releases it.
constexpr auto kPatience = std::chrono::seconds(5);

// A caller's own port over a fake device, handed out as ISerialIO objects
// that all share this state, which outlives them. Unlike a well-behaved
// port, closing it (destroying the object) does not wait for a delivery in
// flight; on request it even goes on delivering after the close. A write can
// be held inside the port until the test lets it go.
class LinkedPort {
  public:
    // Host writes go straight to the fake device through this writer.
    LinkedPort() { m_write = m_device.writer(); }

    // Each call hands out a new IO object over the same shared state; destroying that object
    // counts as one close.
    std::unique_ptr<ISerialIO> open() { return std::make_unique<IO>(*this); }
    FakeDevice& device() { return m_device; }

    // After this, close no longer clears the read callback, so the fake device keeps calling the
    // last reader after it is closed.
    void keepDeliveringAfterClose() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_deliverAfterClose = true;
    }

    // Arms a one-shot hold: the next write blocks inside the port until releaseWrite is called or
    // kPatience runs out.
    void holdNextWrite() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holdNext = true;
    }
    // True once a write is blocked in the port; false if none arrives within kPatience.
    bool waitUntilWriteHeld() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kPatience, [this] { return m_holding; });
    }
    void releaseWrite() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holding = false;
        m_changed.notify_all();
    }

    int closes() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_closes;
    }
    // Set if any close happened while at least one write was inside the port.
    bool closedDuringWrite() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_closedDuringWrite;
    }

  private:
    class IO final : public ISerialIO {
      public:
        explicit IO(LinkedPort& port) : m_port(port) {}
        // Closing happens only here, and it does not wait for writes or deliveries in flight.
        ~IO() override { m_port.close(); }
        void writeBytes(const uint8_t* data, size_t length) override { m_port.write(data, length); }
        void setReadCallback(ReadCallback callback) override {
            std::lock_guard<std::mutex> lock(m_port.m_mutex);
            m_port.m_callback = std::move(callback);
        }

      private:
        LinkedPort& m_port;
    };

    void write(const uint8_t* data, size_t length) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Counted before the possible hold, so a close made while the write is held is
            // recorded as a close during a write.
            ++m_writing;
            if (m_holdNext) {
                m_holdNext = false;
                m_holding = true;
                m_changed.notify_all();
                // wait_for releases the mutex while waiting, so close and releaseWrite can take it
                // in the meantime.
                m_changed.wait_for(lock, kPatience, [this] { return !m_holding; });
            }
        }
        // The device write runs outside the mutex, so a close can overlap it and be caught by
        // m_writing.
        m_write(data, length);
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_writing;
    }

    void close() {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_closes;
        // Sticky: once true it stays true for every later close.
        m_closedDuringWrite = m_closedDuringWrite || m_writing > 0;
        if (!m_deliverAfterClose) {
            // Clearing the callback stops later deliveries, but a delivery that already copied it
            // still runs to the end.
            m_callback = nullptr;
        }
    }

    void deliver(const uint8_t* data, size_t length) {
        // The callback is copied under the lock and called outside it, so the callback may block
        // or call back into the port without holding m_mutex.
        ISerialIO::ReadCallback callback;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            callback = m_callback;
        }
        if (callback) {
            callback(data, length);
        }
    }

    // Guards everything below but the fake device.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    ISerialIO::ReadCallback m_callback;
    FakeDevice::HostWriter m_write;
    bool m_deliverAfterClose = false;
    bool m_holdNext = false;
    bool m_holding = false;
    int m_writing = 0;
    int m_closes = 0;
    bool m_closedDuringWrite = false;

    // Last: its delivery thread calls deliver.
    FakeDevice m_device{[this](const uint8_t* data, size_t length) { deliver(data, length); }};
};

// Frames one event with no extra bytes as a whole event transmission, so several can be joined
// into a single raw write.
Bytes eventFrames(const Eventing::EventHeader& header) {
    return FakeDevice::frameTransmission(TransmissionType::Event,
                                         FakeDevice::eventPayload(header, {}), {});
}

TEST(BaseVetraDeviceLifecycle, DeliveryInFlightDuringDisconnectBringsNothingBack) {
    LinkedPort link;
    test::answerHandshakes(link.device());
    auto clock = std::make_shared<test::ManualClock>();  // only Disconnect ends the window
    RecordingDevice device(clock);
    // Connect takes ownership of the released port object.
    ASSERT_TRUE(device.Connect(link.open().release()));

    std::atomic<bool> entered{false};
    device.setOnEvent([&](const Eventing::Event& event) {
        // Only the custom event blocks here; the heartbeat queued behind it in the same delivery
        // waits for it.
        if (event.header.type == EventType::Custom) {
            entered = true;
            // Hold this delivery until Disconnect has begun on the test thread.
            EXPECT_TRUE(waitUntil([&] { return !device.IsConnected(); }));
        }
    });
    // One write, so the heartbeat rides in the same delivery as a rule.
    Bytes bytes = eventFrames(test::eventHeader(EventType::Custom));
    // A Fatal heartbeat, joined to the custom event so both arrive in one delivery.
    const Bytes second = eventFrames(test::heartbeatHeader(Status::Fatal));
    bytes.insert(bytes.end(), second.begin(), second.end());
    link.device().sendRaw(bytes);
    ASSERT_TRUE(waitUntil([&] { return entered.load(); }));

    // Disconnect runs while the delivery is still inside OnEvent for the custom event.
    device.Disconnect();
    ASSERT_TRUE(link.device().waitUntilDelivered());

    EXPECT_FALSE(device.IsConnected());
    // The heartbeat that followed in the same delivery set no status: it is still -1.
    EXPECT_EQ(device.GetCurrentStatus(), -1);
    EXPECT_FALSE(device.GetLatestEvent());
    // Only the custom event, type 256, reached OnEvent; the heartbeat after it was dropped.
    EXPECT_EQ(device.seenTypes(), std::vector<uint32_t>{256});
    // The event that arrived before Disconnect stays queued.
    const std::vector<Eventing::Event> queued = device.DrainEvents();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(static_cast<uint32_t>(queued[0].header.type), 256u);
}

TEST(BaseVetraDeviceLifecycle, EventsAfterDisconnectAreNotQueued) {
    LinkedPort link;
    // The port keeps calling the device after the close, so only the device itself can drop what
    // arrives.
    link.keepDeliveringAfterClose();
    test::answerHandshakes(link.device());
    RecordingDevice device;
    ASSERT_TRUE(device.Connect(link.open().release()));
    device.Disconnect();

    link.device().sendEvent(test::heartbeatHeader(Status::Active));
    ASSERT_TRUE(link.device().waitUntilDelivered());
    EXPECT_FALSE(device.IsConnected());
    EXPECT_TRUE(device.DrainEvents().empty());
    // The late heartbeat was neither queued nor passed to OnEvent.
    EXPECT_TRUE(device.seenTypes().empty());
}

// The two ways the first connection is ended while a write is still held.
enum class Ending { Disconnect, Reconnect };

TEST(BaseVetraDeviceLifecycle, PortIsReleasedOnlyAfterTheTransmissionBeingWritten) {
    for (Ending ending : {Ending::Disconnect, Ending::Reconnect}) {
        SCOPED_TRACE(ending == Ending::Disconnect ? "disconnect" : "reconnect");
        LinkedPort first;
        LinkedPort second;
        test::answerHandshakes(first.device());
        test::answerHandshakes(second.device());
        RecordingDevice device;
        ASSERT_TRUE(device.Connect(first.open().release()));

        // The Restart command's write will block inside the first port.
        first.holdNextWrite();
        std::thread sender([&] { device.Restart(1); });
        ASSERT_TRUE(first.waitUntilWriteHeld());
        std::atomic<bool> reconnected{false};
        // The closer ends the first connection while the restart write is still held in the port.
        std::thread closer([&] {
            if (ending == Ending::Disconnect) {
                device.Disconnect();
            } else {
                reconnected = device.Connect(second.open().release());
            }
        });
        // Room for a release that does not wait to happen; one that waits
        // cannot finish before the write is let go.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // While the write is held the first port must not be closed yet.
        EXPECT_EQ(first.closes(), 0);
        first.releaseWrite();
        sender.join();
        closer.join();

        // The close came only after the held write had finished.
        EXPECT_FALSE(first.closedDuringWrite());
        EXPECT_EQ(first.closes(), 1);
        std::optional<test::DeviceTransmission> restart =
            first.device().nextTransmission(TransmissionType::Command);
        ASSERT_TRUE(restart);
        // The restart still arrived whole: delay 1 goes out as low byte 1, high byte 0.
        EXPECT_EQ(restart->payload, (Bytes{0x00, 0x02, 0x01, 0x00}));
        // A reconnect succeeds over the second port; in the disconnect case the flag stays false.
        EXPECT_EQ(reconnected.load(), ending == Ending::Reconnect);
    }
}

// What happened, in order, across the threads of one test.
class Trace {
  public:
    void add(const std::string& step) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_steps.push_back(step);
    }
    std::vector<std::string> steps() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_steps;
    }

    // Flags the OnEvent thread and the destructor watch across threads.
    std::atomic<bool> entered{false};
    std::atomic<bool> destroying{false};

  private:
    std::mutex m_mutex;  // guards m_steps
    std::vector<std::string> m_steps;
};

// A device whose OnEvent keeps using its own members for a while.
class MemberUsingDevice : public BaseVetraDevice {
  public:
    explicit MemberUsingDevice(Trace& trace) : m_trace(trace) {}
    ~MemberUsingDevice() override {
        // Set before ReleaseConnection so that the waiting OnEvent can go on; ReleaseConnection
        // must then wait for it to finish.
        m_trace.destroying = true;
        ReleaseConnection();
        // Traced only after ReleaseConnection returns, so its place in the trace shows whether
        // OnEvent finished first.
        m_trace.add("released");
    }

    kl_base_t* GetBasePtr() override { return nullptr; }
    const kl_base_t* GetBasePtr() const override { return nullptr; }

    void OnEvent(const Eventing::Event& event) override {
        m_trace.entered = true;
        // Blocks until destruction has begun on the test thread.
        EXPECT_TRUE(waitUntil([this] { return m_trace.destroying.load(); }));
        // Room for the members to go, were the destructor not waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Uses a member after the wait; this must happen before the destructor's ReleaseConnection
        // returns.
        m_received.push_back(static_cast<uint32_t>(event.header.type));
        m_trace.add("OnEvent done");
    }

  private:
    Trace& m_trace;
    std::vector<uint32_t> m_received;
};

TEST(BaseVetraDeviceLifecycle, DestructionWaitsForOnEventInFlightAndStopsDelivery) {
    LinkedPort link;
    link.keepDeliveringAfterClose();  // the port still calls in after the device is gone
    test::answerHandshakes(link.device());
    Trace trace;
    auto device = std::make_unique<MemberUsingDevice>(trace);
    ASSERT_TRUE(device->Connect(link.open().release()));

    link.device().sendEvent(test::eventHeader(EventType::Custom));
    ASSERT_TRUE(waitUntil([&] { return trace.entered.load(); }));
    // The device is destroyed while OnEvent is blocked inside it.
    device.reset();
    // OnEvent finished before ReleaseConnection returned.
    EXPECT_EQ(trace.steps(), (std::vector<std::string>{"OnEvent done", "released"}));

    // The port still delivers after the device is gone.
    link.device().sendEvent(test::eventHeader(EventType::Custom));
    ASSERT_TRUE(link.device().waitUntilDelivered());
    // Still two steps: no OnEvent ran on the destroyed device.
    EXPECT_EQ(trace.steps().size(), 2u);
}

// Connect, send from two threads while the device streams events, heartbeats
// and module data, disconnect, reconnect and destroy, all overlapping.
TEST(BaseVetraDeviceStress, ConnectSendStreamDisconnectAndDestroyManyTimes) {
    // Every round builds a fresh port pair and a fresh device.
    constexpr int kRounds = 20;
    const uint16_t moduleId = IDCreator::createId(std::string_view("thermo"));
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        // Even rounds: a well-behaved port through the serial table adapter;
        // odd rounds: a port that neither waits on close nor stops delivering.
        test::FakeSerialPort tablePort;
        LinkedPort linkedPort;
        linkedPort.keepDeliveringAfterClose();
        // Odd rounds use the linked port, even rounds the table port.
        const bool linked = round % 2 == 1;
        FakeDevice& fake = linked ? linkedPort.device() : tablePort.device();
        // Each call opens a new port object, which Connect then owns.
        auto openIO = [&]() -> ISerialIO* {
            return linked ? linkedPort.open().release() : new SerialIOAdapter(tablePort.table());
        };
        test::answerHandshakes(fake);
        // Config requests are answered with "{}" so that RequestConfig can succeed.
        fake.setResponder(Request::RequestType::ConfigFull, [](const test::DeviceRequest&) {
            return std::optional<Bytes>(Bytes{'{', '}'});
        });

        auto device = std::make_unique<RecordingDevice>();
        RecordingDevice* raw = device.get();
        // OnEvent calls back into the device while deliveries keep coming.
        raw->setOnEvent([raw](const Eventing::Event&) { raw->GetLatestEvent(); });
        ASSERT_TRUE(device->Connect(openIO()));

        std::atomic<bool> streaming{true};
        std::thread streamer([&] {
            // i cycles by four: a heartbeat, then module data, then two registered-entity events
            // with the extra bytes "xy".
            for (uint16_t i = 0; streaming; ++i) {
                if (i % 4 == 0) {
                    fake.sendEvent(test::heartbeatHeader(Status::Active));
                } else if (i % 4 == 1) {
                    fake.sendModuleData(moduleId, Bytes{static_cast<uint8_t>(i)});
                } else {
                    fake.sendEvent(test::registeredEntityHeader(i), Bytes{'x', 'y'});
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        std::atomic<bool> sending{true};
        std::vector<std::thread> senders;
        for (int s = 0; s < 2; ++s) {
            senders.emplace_back([&, s] {
                std::vector<std::vector<uint8_t>> records;
                std::string config;
                for (unsigned i = 0; sending; ++i) {
                    device->Restart(i);
                    const uint8_t raw[] = {1, 2, static_cast<uint8_t>(s), 0, 0, 0, 0};
                    device->SendRawCommand(raw, sizeof(raw));
                    // Every eighth pass also requests the configuration.
                    if (i % 8 == 0) {
                        device->RequestConfig(config, 20);
                    }
                    device->GetModuleDataByName("thermo", records);
                    device->DrainEvents();
                    device->IsConnected();
                    device->GetCurrentStatus();
                }
            });
        }

        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Disconnect while the senders and the streamer are still running.
        device->Disconnect();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Reconnect over a new port object.
        EXPECT_TRUE(device->Connect(openIO()));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        sending = false;
        for (std::thread& t : senders) {
            t.join();
        }
        device.reset();  // while the device still streams
        streaming = false;
        streamer.join();

        // No malformed transmission reached the fake device in any round.
        EXPECT_EQ(fake.wireErrors(), 0u) << fake.lastWireError();
        // Exactly two closes per round: one for Disconnect and one when the device is destroyed.
        EXPECT_EQ(linked ? linkedPort.closes() : tablePort.closeCount(), 2);
        // In even rounds the linked port is never opened, so its flag stays false there.
        EXPECT_FALSE(linkedPort.closedDuringWrite());
        // In odd rounds the table port is never opened, so it counts no writes there.
        EXPECT_EQ(tablePort.writesAfterClose(), 0u);
    }
}

}  // namespace
}  // namespace vetra::internal
