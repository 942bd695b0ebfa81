/*
 * Runs four command senders, a device streamer and a module-data collector against one listener
 * and fake device at once, then checks that nothing was lost, mixed up or reordered. Commands must
 * arrive whole and in send order for each thread. Each Status request must get the answer carrying
 * its own id. Module records must come out in order per module, and events in order through the
 * handler. The fake device feeds its bytes back through ingressBytes and receives the listener's
 * writes through its writer.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "support/fake_device.h"
#include "transport/transmission_port_listener.h"

namespace vetra::internal {
namespace {

using Request::RequestType;
using test::Bytes;
using test::DeviceRequest;
using test::DeviceTransmission;
using test::FakeDevice;
using Transmission::TransmissionType;

constexpr int kSenderThreads = 4;
constexpr int kCommandsPerThread = 40;
constexpr int kRequestsPerThread = 10;
constexpr int kEvents = 150;
constexpr uint16_t kModuleIds[] = {0x0101, 0x0202, 0x0303};
constexpr int kRecordsPerModule = 50;

// A command body that names its sender and sequence number, of a length
// that makes some commands span several packets and some compress.
Bytes commandBody(int thread, int seq) {
    // The modulo gives 0 to 699, so body lengths run from 3 to 702.
    const std::size_t length = 3 + static_cast<std::size_t>((thread * 131 + seq * 97) % 700);
    Bytes body(length);
    body[0] = static_cast<uint8_t>(thread);
    body[1] = static_cast<uint8_t>(seq);
    for (std::size_t i = 2; i < length; ++i) {
        // Every third body repeats the thread byte, so it can compress. The others change from
        // byte to byte.
        body[i] = seq % 3 == 0 ? static_cast<uint8_t>(thread) : static_cast<uint8_t>(i * 7 + seq);
    }
    return body;
}

class CountingHandler : public IVetraTransmissionHandler {
  public:
    // Records each event's extra message, or an empty string when there is none, in the order
    // events arrive.
    void HandleEvent(const Eventing::Event& event) override {
        std::lock_guard<std::mutex> lock(mutex);
        const char* extra = event.getExtraMessageStr();
        eventMessages.emplace_back(extra != nullptr ? extra : "");
    }
    void HandleTransmission(const Transmission::Transmission&) override { ++transmissions; }

    std::mutex mutex;  // guards eventMessages
    std::vector<std::string> eventMessages;
    std::atomic<int> transmissions{0};
};

TEST(TransmissionPortListenerConcurrency, ConcurrentSendersAndDeviceStreamStayWhole) {
    CountingHandler handler;
    TransmissionPortListener listener(handler);
    FakeDevice device(
        [&](const uint8_t* bytes, std::size_t len) { listener.ingressBytes(bytes, len); });
    listener.setWriteCallback(device.writer());
    listener.Init();

    // Each answer carries the id it answers, so a mix-up shows.
    device.setResponder(RequestType::Status, [](const DeviceRequest& r) {
        // The four-byte body is the raw request id, which the sender reads back below.
        Bytes body(4);
        std::memcpy(body.data(), &r.requestId, 4);
        return body;
    });

    std::atomic<int> wrongAnswers{0};
    std::vector<std::thread> senders;
    for (int thread = 0; thread < kSenderThreads; ++thread) {
        senders.emplace_back([&, thread] {
            Command::CommandHeader header{};
            header.type = Command::CommandType::LED;
            header.ledType = Command::LED::LEDCommandType::SetDirectBuffer;
            for (int seq = 0; seq < kCommandsPerThread; ++seq) {
                const Bytes body = commandBody(thread, seq);
                listener.SendCommand(header, body.data(), body.size());
                // seq % 4 == 0 picks seq 0, 4, ..., 36, giving ten Status requests per thread
                // mixed in with the commands.
                if (seq % (kCommandsPerThread / kRequestsPerThread) == 0) {
                    Request::Request r{};
                    r.type = RequestType::Status;
                    const std::optional<Response::Response> response =
                        listener.SendRequest(r, 10000);
                    uint32_t answered = 0;
                    if (response) {
                        std::memcpy(&answered, response->body, 4);
                    }
                    // Counts a missing answer, a body holding another id, or a header id that
                    // differs from r's id after the call.
                    if (!response || answered != r.requestId ||
                        response->header.requestId != r.requestId) {
                        ++wrongAnswers;
                    }
                }
            }
        });
    }

    std::thread streamer([&] {
        for (int i = 0; i < kEvents; ++i) {
            Eventing::EventHeader header{};
            header.type = Eventing::EventType::Custom;
            const std::string message = "event " + std::to_string(i) + std::string(i % 40, 'x');
            device.sendEvent(header, Bytes(message.begin(), message.end()));
            // Module data goes out only for the first 50 events: one record per module each time,
            // holding i and the module id's low byte.
            if (i < kRecordsPerModule) {
                for (uint16_t id : kModuleIds) {
                    device.sendModuleData(id, {static_cast<uint8_t>(i), static_cast<uint8_t>(id)});
                }
            }
        }
    });

    // Collects module data while it streams in.
    std::map<uint16_t, std::vector<Bytes>> collected;
    std::atomic<bool> streaming{true};
    std::thread collector([&] {
        while (streaming.load()) {
            for (uint16_t id : kModuleIds) {
                std::vector<Bytes> records;
                if (listener.TryPopModuleDataRaw(id, records)) {
                    collected[id].insert(collected[id].end(), records.begin(), records.end());
                }
            }
            std::this_thread::yield();
        }
    });

    for (std::thread& t : senders) {
        t.join();
    }
    streamer.join();
    // Waits for the device to finish delivering before stopping the collector, so only records
    // already queued are left for the drain below.
    ASSERT_TRUE(device.waitUntilDelivered());
    streaming.store(false);
    collector.join();

    EXPECT_EQ(wrongAnswers.load(), 0);

    // Every transmission reached the device whole and in order per sender.
    const std::size_t expected = kSenderThreads * (kCommandsPerThread + kRequestsPerThread);
    const std::vector<DeviceTransmission> got = device.takeTransmissions(expected);
    EXPECT_EQ(device.wireErrors(), 0u) << device.lastWireError();
    ASSERT_EQ(got.size(), expected);
    std::vector<int> nextSeq(kSenderThreads, 0);
    for (const DeviceTransmission& t : got) {
        if (t.type != TransmissionType::Command) {
            continue;
        }
        ASSERT_GE(t.payload.size(), 4u);
        // Byte 2 holds the sender thread, because two header bytes come before the body.
        const int thread = t.payload[2];
        ASSERT_LT(thread, kSenderThreads);
        const int seq = nextSeq[thread]++;
        // The two header bytes the LED SetDirectBuffer command puts ahead of the body, as the
        // device reports them.
        Bytes expectedPayload = {1, 10};
        const Bytes body = commandBody(thread, seq);
        expectedPayload.insert(expectedPayload.end(), body.begin(), body.end());
        EXPECT_EQ(t.payload, expectedPayload) << "thread " << thread << " seq " << seq;
    }
    for (int count : nextSeq) {
        EXPECT_EQ(count, kCommandsPerThread);
    }

    for (uint16_t id : kModuleIds) {
        std::vector<Bytes> rest;
        // Picks up records that arrived after the collector's last pass.
        if (listener.TryPopModuleDataRaw(id, rest)) {
            collected[id].insert(collected[id].end(), rest.begin(), rest.end());
        }
        ASSERT_EQ(collected[id].size(), static_cast<std::size_t>(kRecordsPerModule)) << id;
        for (int i = 0; i < kRecordsPerModule; ++i) {
            EXPECT_EQ(collected[id][i], (Bytes{static_cast<uint8_t>(i), static_cast<uint8_t>(id)}));
        }
    }

    ASSERT_EQ(handler.eventMessages.size(), static_cast<std::size_t>(kEvents));
    for (int i = 0; i < kEvents; ++i) {
        EXPECT_EQ(handler.eventMessages[i],
                  "event " + std::to_string(i) + std::string(i % 40, 'x'));
    }
    // device is destroyed before listener, so the write callback is cleared first and the listener
    // cannot call into a destroyed device.
    listener.setWriteCallback(nullptr);
}

}  // namespace
}  // namespace vetra::internal
