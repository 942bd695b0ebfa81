// The event functions of the C interface over a connected device: the
// records that handlers, vetra_GetLatestEvent and vetra_GetEvents receive,
// the queue they drain, automatic polling, and handlers registered while
// events stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device/base_vetra_device.h"
#include "device/event_header.h"
#include "support/event_headers.h"
#include "support/wait_until.h"
#include "tests/api/connected_device.h"
#include "transport/transmission_header.h"
#include "vetra/vetra.h"

namespace vetra::test {
namespace {

using namespace std::chrono_literals;
using internal::Eventing::EventHeader;
using internal::Eventing::EventType;
using internal::Transmission::TransmissionType;

// An event header from its type and its 18 data bytes as the device sends
// them (bytes that the type does not use included).
EventHeader rawHeader(uint32_t type, const Bytes& data) {
    // The header starts zeroed, so any data bytes not supplied stay zero. Input longer than the
    // data field is cut to its size; for example {9, 9, 9} fills the first three bytes and leaves
    // the rest zero.
    EventHeader header{};
    std::memcpy(&header.type, &type, sizeof(type));
    if (!data.empty()) {
        std::memcpy(&header.data, data.data(), std::min(data.size(), sizeof(header.data)));
    }
    return header;
}

// The whole record is zeroed, padding and unused union bytes included, so Kept's byte-wise
// comparison against library output is well defined. Only type is set here.
vetra_event record(int32_t type) {
    vetra_event r;
    std::memset(&r, 0, sizeof(r));
    r.type = type;
    return r;
}

// A record as the test keeps it: its 40 bytes before extra, and the text.
struct Kept {
    // head holds the raw bytes from the start of the record up to extra. Comparing them as bytes
    // means padding and unused data bytes must match the expected zeros too.
    Bytes head;
    std::optional<std::string> extra;

    // The text is copied into a std::string while the pointer is still valid, so a Kept can be
    // compared after the library's text is gone.
    explicit Kept(const vetra_event& r)
        : head(reinterpret_cast<const uint8_t*>(&r),
               reinterpret_cast<const uint8_t*>(&r) + offsetof(vetra_event, extra)),
          extra(r.extra ? std::optional<std::string>(r.extra) : std::nullopt) {}
    bool operator==(const Kept& o) const { return head == o.head && extra == o.extra; }
};

void PrintTo(const Kept& k, std::ostream* os) {
    for (uint8_t b : k.head) {
        *os << std::hex << int{b} << ' ';
    }
    *os << (k.extra ? "extra \"" + *k.extra + "\"" : std::string("no extra"));
}

// Keeps every record its handler receives.
struct HandlerLog {
    // Runs on the delivering thread while the test thread may call take, hence the lock. Each
    // record is copied at once because the pointer is only valid during the call.
    static void handler(vetra_event* event, void* user) {
        auto* log = static_cast<HandlerLog*>(user);
        std::lock_guard<std::mutex> lock(log->mutex);
        log->records.emplace_back(*event);
    }
    // Swaps in an empty vector, so each test case sees only the records that arrived since the
    // previous take.
    std::vector<Kept> take() {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(records, {});
    }
    std::mutex mutex;  // guards records
    std::vector<Kept> records;
};

TEST(CEventRecords, EveryTypeReachesHandlersLatestAndQueueAsTheSameExactRecord) {
    // expected holds every field except extra. extra is filled in from the extra text at check
    // time, because the library hands out its own copy.
    struct Case {
        const char* name;
        EventHeader header;
        std::string extra;
        bool compress;
        vetra_event expected;
    };
    const std::string sixteen = "ABCDEFGHIJKLMNOP";
    const std::string longText(700, 't');  // three packets' worth
    const std::string runText(600, 'a');   // compresses to a few bytes
    std::vector<Case> cases;
    auto add = [&](const char* name, EventHeader header, vetra_event expected,
                   std::string extra = "", bool compress = false) {
        cases.push_back({name, header, std::move(extra), compress, expected});
    };
    // Type 0 has no data fields. Expecting an all-zero record shows that the data bytes the device
    // sent are not passed through for it.
    add("BeginInitialization, stray data bytes dropped", rawHeader(0, {9, 9, 9}), record(0));
    add("FinishInitialization", rawHeader(1, {}), record(1));
    add("Enabled, stray data bytes dropped", rawHeader(2, {0xAA, 0xBB}), record(2));
    {
        vetra_event r = record(4);
        r.data.cause = 2;
        add("Disabled", rawHeader(4, {2, 0xEE, 0xEE}), r);
    }
    {
        vetra_event r = record(8);
        r.data.connection_type = 4;
        add("Connected", rawHeader(8, {4, 0xEE}), r);
        r.type = 16;
        // 200 does not fit a signed byte, so the expected 200 (not -56) shows the byte is read as
        // unsigned. r keeps its earlier fields, so only type and connection_type differ from the
        // Connected case.
        r.data.connection_type = 200;  // zero-extended
        add("Disconnected", rawHeader(16, {200}), r);
    }
    {
        // Sixteen message characters with no terminator fill message completely. The 0xEE filler
        // in the last data byte must not show up anywhere in the record.
        vetra_event r = record(32);
        r.data.error.error_type = 7;
        std::memcpy(r.data.error.message, sixteen.data(), 16);
        Bytes data(18, 0xEE);
        data[0] = 7;
        std::memcpy(&data[1], sixteen.data(), 16);
        add("Error with 16 unterminated characters", rawHeader(32, data), r);
    }
    {
        vetra_event r = record(64);
        r.data.error.error_type = 1;
        std::memcpy(r.data.error.message, "bad", 3);
        // The device bytes carry 'x' and 'y' after the NUL, but the expected message is "bad"
        // followed by zeros, so nothing after the terminator is copied.
        add("FatalError", rawHeader(64, {1, 'b', 'a', 'd', 0, 'x', 'y'}), r);
    }
    {
        vetra_event r = record(128);
        // The bytes 0xEF, 0xBE are read little-endian as 0xBEEF (48879), a value that would be
        // negative as a signed 16-bit number.
        r.data.id = 0xBEEF;  // zero-extended, not negative
        add("RegisteredEntity", rawHeader(128, {0xEF, 0xBE, 0xEE}), r);
    }
    {
        Bytes data(18);
        for (std::size_t i = 0; i < data.size(); ++i) {
            // The cast wraps the last two values, so the bytes run 0xF0 through 0xFF and then
            // 0x00, 0x01. That gives every byte a distinct value, so a shifted or reordered copy
            // would show.
            data[i] = static_cast<uint8_t>(0xF0 + i);
        }
        vetra_event r = record(256);
        std::memcpy(&r.data.custom, data.data(), 18);  // all 18 bytes as they came
        add("Custom", rawHeader(256, data), r, "custom text");
    }
    {
        vetra_event r = record(512);
        r.data.pin = 200;
        add("PinInterrupt, the further bytes not carried", rawHeader(512, {200, 1, 2, 3, 4, 5}), r);
    }
    {
        vetra_event r = record(1024);
        r.data.heartbeat.status = -1;  // sign-extended
        r.data.heartbeat.enabled = 1;
        r.data.heartbeat.can_ok = 1;
        // From the bytes {0xFF, 1, 0, 1} the expected fields read in order status, enabled,
        // connected_usb, can_ok. The next two cases reuse r with only the changed fields reset,
        // giving {2, 0, 1, 0}.
        add("HeartBeat with status 0xFF", rawHeader(1024, {0xFF, 1, 0, 1, 0xEE}), r);
        r.data.heartbeat.status = 2;
        r.data.heartbeat.enabled = 0;
        r.data.heartbeat.connected_usb = 1;
        r.data.heartbeat.can_ok = 0;
        add("HeartBeat with extra text over several packets", rawHeader(1024, {2, 0, 1, 0}), r,
            longText);
        add("HeartBeat with compressed extra text", rawHeader(1024, {2, 0, 1, 0}), r, runText,
            true);
    }
    // A type outside the enum keeps its number, gets zero data whatever the device sent, and still
    // carries its text.
    add("type outside the enum", rawHeader(2048, {5, 5, 5}), record(2048), "ota");

    // A single handler serves every case. Each case is fully delivered before the checks, so the
    // handler, the latest event and the queue should each hold just that case's event.
    ConnectedDevice connected;
    HandlerLog log;
    ASSERT_EQ(vetra_AddEventHandler(connected.handle(), HandlerLog::handler, &log), VETRA_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDevice::SendOptions options;
        options.compress = c.compress;
        connected.device().sendTransmission(
            TransmissionType::Event,
            FakeDevice::eventPayload(c.header, Bytes(c.extra.begin(), c.extra.end())), options);
        ASSERT_TRUE(connected.device().waitUntilDelivered());
        vetra_event expectedRecord = c.expected;
        // The pointer only has to live until Kept copies the text on the next line.
        expectedRecord.extra = c.extra.empty() ? nullptr : const_cast<char*>(c.extra.c_str());
        const Kept expected(expectedRecord);

        const std::vector<Kept> handled = log.take();
        ASSERT_EQ(handled.size(), 1u);
        EXPECT_EQ(handled[0], expected);

        vetra_event latest;
        // The 0xCC fill makes any byte the library leaves unwritten differ from the expected
        // zeros.
        std::memset(&latest, 0xCC, sizeof(latest));  // every byte must be written
        ASSERT_EQ(vetra_GetLatestEvent(connected.handle(), &latest), VETRA_OK);
        EXPECT_EQ(Kept(latest), expected);

        vetra_event queued[4];
        std::memset(queued, 0xCC, sizeof(queued));
        int count = -1;
        // The previous case drained the queue, so exactly one record is expected here.
        ASSERT_EQ(vetra_GetEvents(connected.handle(), queued, 4, &count), VETRA_OK);
        ASSERT_EQ(count, 1);
        EXPECT_EQ(Kept(queued[0]), expected);
    }
}

// For example, queued 130 with a limit of 128 gives kept 128 and firstKept 3. maxCount 32 then
// returns ids 3 to 34, and the second call returns 0, showing the other 96 were dropped rather
// than left queued. The second call also leaves the queue empty for the next combination.
TEST(CGetEvents, FillsAtMostMaxCountAndDiscardsTheRestOfTheQueue) {
    ConnectedDevice connected;
    std::vector<vetra_event> out(200);
    for (const int queued : {0, 40, 130}) {
        for (const int maxCount : {1, 32, 200}) {
            SCOPED_TRACE("queue " + std::to_string(queued) + ", maxCount " +
                         std::to_string(maxCount));
            for (int id = 1; id <= queued; ++id) {
                connected.device().sendEvent(registeredEntityHeader(static_cast<uint16_t>(id)));
            }
            ASSERT_TRUE(connected.device().waitUntilDelivered());
            // The device keeps the newest 128.
            const int kept = std::min<int>(queued, internal::BaseVetraDevice::kEventQueueLimit);
            const int firstKept = queued - kept + 1;
            int count = -1;
            ASSERT_EQ(vetra_GetEvents(connected.handle(), out.data(), maxCount, &count), VETRA_OK);
            ASSERT_EQ(count, std::min(maxCount, kept));
            for (int i = 0; i < count; ++i) {
                EXPECT_EQ(out[i].type, 128);
                EXPECT_EQ(out[i].data.id, firstKept + i);
            }
            ASSERT_EQ(vetra_GetEvents(connected.handle(), out.data(), maxCount, &count), VETRA_OK);
            EXPECT_EQ(count, 0);
        }
    }
}

TEST(CGetEvents, RefusalsLeaveTheQueueAlone) {
    ConnectedDevice connected;
    for (uint16_t id = 1; id <= 3; ++id) {
        connected.device().sendEvent(registeredEntityHeader(id));
    }
    ASSERT_TRUE(connected.device().waitUntilDelivered());
    vetra_event out[8];
    int count = -1;
    // Two handles that must both be refused: empty is all zeros, and foreignHandle wraps a
    // ForeignDevice.
    kl_base_t empty{};
    ForeignDevice foreign(true);
    kl_base_t foreignHandle{&foreign, nullptr};
    kl_base_t* h = connected.handle();
    EXPECT_EQ(vetra_GetEvents(nullptr, out, 8, &count), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vetra_GetEvents(&empty, out, 8, &count), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vetra_GetEvents(h, nullptr, 8, &count), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vetra_GetEvents(h, out, 8, nullptr), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vetra_GetEvents(h, out, 0, &count), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vetra_GetEvents(h, out, -5, &count), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vetra_GetEvents(&foreignHandle, out, 8, &count), VETRA_ERR_INVALID_ARGUMENT);
    // count keeps its -1 through every refusal. The final call still finds all three events, so no
    // refusal drained the queue.
    EXPECT_EQ(count, -1);
    ASSERT_EQ(vetra_GetEvents(h, out, 8, &count), VETRA_OK);
    EXPECT_EQ(count, 3);
}

// No connection check: what was queued before a disconnect is still there.
TEST(CGetEvents, ReturnsEventsQueuedBeforeADisconnect) {
    ConnectedDevice connected;
    connected.device().sendEvent(registeredEntityHeader(42));
    ASSERT_TRUE(connected.device().waitUntilDelivered());
    ASSERT_EQ(vetra_Disconnect(connected.handle()), VETRA_OK);
    vetra_event out[2];
    int count = -1;
    ASSERT_EQ(vetra_GetEvents(connected.handle(), out, 2, &count), VETRA_OK);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(out[0].data.id, 42);
}

// Null arguments are refused before any connection check: the never-connected handle answers
// INVALID_ARGUMENT to a null out, not NOT_CONNECTED.
TEST(CGetLatestEvent, AnswersByConnectionAndKeepsTheEvent) {
    vetra_event out;
    kl_base_t never{};
    ASSERT_EQ(vetra_CreateKinlet(&never), VETRA_OK);
    EXPECT_EQ(vetra_GetLatestEvent(&never, &out), VETRA_ERR_NOT_CONNECTED);
    EXPECT_EQ(vetra_GetLatestEvent(&never, nullptr), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vetra_GetLatestEvent(nullptr, &out), VETRA_ERR_INVALID_ARGUMENT);
    vetra_DestroyKinlet(&never);

    ConnectedDevice connected;
    // Connected but with no event received yet, the call answers TIMEOUT rather than
    // NOT_CONNECTED.
    EXPECT_EQ(vetra_GetLatestEvent(connected.handle(), &out), VETRA_ERR_TIMEOUT);
    connected.device().sendEvent(registeredEntityHeader(7));
    ASSERT_TRUE(connected.device().waitUntilDelivered());
    int count = 0;
    vetra_event drained[1];
    ASSERT_EQ(vetra_GetEvents(connected.handle(), drained, 1, &count), VETRA_OK);
    // Draining the queue leaves the latest event, and reading it twice too.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(vetra_GetLatestEvent(connected.handle(), &out), VETRA_OK);
        EXPECT_EQ(out.data.id, 7);
    }
    // Past the connection window the kept event is no longer returned; the call answers
    // NOT_CONNECTED.
    connected.clock().advance(internal::BaseVetraDevice::kConnectionWindowMs + 1);
    EXPECT_EQ(vetra_GetLatestEvent(connected.handle(), &out), VETRA_ERR_NOT_CONNECTED);
}

// The two reads keep their texts apart, and each thread has its own.
TEST(CEventTexts, RecordsOfEachReadAndThreadKeepTheirText) {
    ConnectedDevice connected;
    kl_base_t* h = connected.handle();
    auto send = [&](uint16_t id, const std::string& text) {
        connected.device().sendEvent(registeredEntityHeader(id), Bytes(text.begin(), text.end()));
        ASSERT_TRUE(connected.device().waitUntilDelivered());
    };
    send(1, "first");
    send(2, "second");
    vetra_event listed[2];
    int count = 0;
    ASSERT_EQ(vetra_GetEvents(h, listed, 2, &count), VETRA_OK);
    ASSERT_EQ(count, 2);
    send(3, "third");
    vetra_event latest;
    // vetra_GetLatestEvent leaves event 3 in the queue. The texts checked after it must still be
    // those from the earlier vetra_GetEvents call, so a later read does not overwrite an earlier
    // record's text.
    ASSERT_EQ(vetra_GetLatestEvent(h, &latest), VETRA_OK);
    EXPECT_STREQ(latest.extra, "third");
    EXPECT_STREQ(listed[0].extra, "first");
    EXPECT_STREQ(listed[1].extra, "second");

    // Another thread's reads do not touch this thread's texts.
    send(4, "other thread's");
    // The queue still holds events 3 and 4, since vetra_GetLatestEvent does not drain it, so the
    // other thread expects n == 2. The main thread's pointers are checked again after the join.
    std::thread other([&] {
        vetra_event mine[4];
        int n = 0;
        EXPECT_EQ(vetra_GetEvents(h, mine, 4, &n), VETRA_OK);
        EXPECT_EQ(n, 2);
        vetra_event last;
        EXPECT_EQ(vetra_GetLatestEvent(h, &last), VETRA_OK);
        EXPECT_STREQ(last.extra, "other thread's");
    });
    other.join();
    EXPECT_STREQ(latest.extra, "third");
    EXPECT_STREQ(listed[0].extra, "first");
    EXPECT_STREQ(listed[1].extra, "second");
}

// The library frees the text it allocated for each handler, whatever the
// handler did with the record; the next handler gets an untouched record.
TEST(CEventHandlers, WhatAHandlerDoesWithTheRecordStaysWithIt) {
    // A static array gives a handler text the library did not allocate. Its contents are checked
    // unchanged at the end.
    static char own[] = "the handler's own text";
    struct Seen {
        std::atomic<int> calls{0};
        std::string lastText;
        int32_t lastType = 0;
    };
    // Captureless lambdas convert to the plain function pointer type vetra_event_handler.
    const vetra_event_handler keeps = [](vetra_event* e, void* user) {
        auto* seen = static_cast<Seen*>(user);
        seen->lastText = e->extra ? e->extra : "";
        seen->lastType = e->type;
        ++seen->calls;
    };
    // This handler clears extra and sets type to -1. The later keeps handler still sees type 128
    // and the text, so each handler receives a record untouched by the ones before it.
    const vetra_event_handler clears = [](vetra_event* e, void* user) {
        e->extra = nullptr;
        e->type = -1;
        ++static_cast<Seen*>(user)->calls;
    };
    const vetra_event_handler repoints = [](vetra_event* e, void* user) {
        e->extra = own;
        ++static_cast<Seen*>(user)->calls;
    };
    ConnectedDevice connected;
    Seen first, cleared, repointed, last;
    kl_base_t* h = connected.handle();
    ASSERT_EQ(vetra_AddEventHandler(h, keeps, &first), VETRA_OK);
    ASSERT_EQ(vetra_AddEventHandler(h, clears, &cleared), VETRA_OK);
    ASSERT_EQ(vetra_AddEventHandler(h, repoints, &repointed), VETRA_OK);
    ASSERT_EQ(vetra_AddEventHandler(h, keeps, &last), VETRA_OK);
    // Twenty events each carry their own text "event N". All four handlers must be called twenty
    // times, and the last must see the final text.
    for (uint16_t id = 1; id <= 20; ++id) {
        const std::string text = "event " + std::to_string(id);
        connected.device().sendEvent(registeredEntityHeader(id), Bytes(text.begin(), text.end()));
    }
    ASSERT_TRUE(connected.device().waitUntilDelivered());
    for (Seen* s : {&first, &cleared, &repointed, &last}) {
        EXPECT_EQ(s->calls.load(), 20);
    }
    EXPECT_EQ(last.lastText, "event 20");
    EXPECT_EQ(last.lastType, 128);
    EXPECT_STREQ(own, "the handler's own text");
    // Leaks, double frees and frees of the handler's text show under ASan.
}

TEST(CEventHandlers, RefusesAMissingHandleOrHandler) {
    kl_base_t empty{};
    kl_base_t handle{};
    ASSERT_EQ(vetra_CreateKinlet(&handle), VETRA_OK);
    const vetra_event_handler handler = [](vetra_event*, void*) {};
    EXPECT_EQ(vetra_AddEventHandler(nullptr, handler, nullptr), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vetra_AddEventHandler(&empty, handler, nullptr), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vetra_AddEventHandler(&handle, nullptr, nullptr), VETRA_ERR_INVALID_ARGUMENT);
    // Registering a handler needs no connection.
    EXPECT_EQ(vetra_AddEventHandler(&handle, handler, nullptr), VETRA_OK);  // not connected
    vetra_DestroyKinlet(&handle);
}

// Handlers added from several threads while numbered events stream: each
// sees every event from some point on, in order, without a gap.
TEST(CEventHandlers, HandlersAddedWhileEventsStreamSeeAGapFreeRunInOrder) {
    // The handler at index k = t*8+i waits until at least k*20 events are sent, so the 32 handlers
    // join between event 0 and about event 620. The streamer holds at id 900 until all are added,
    // so every run must end at 999.
    constexpr int kEvents = 1000;
    constexpr int kThreads = 4;
    constexpr int kHandlersPerThread = 8;
    struct Run {
        static void handler(vetra_event* e, void* user) {
            // One delivering thread: no lock needed between events.
            static_cast<Run*>(user)->ids.push_back(e->data.id);
        }
        std::vector<int32_t> ids;
    };
    ConnectedDevice connected;
    std::vector<Run> runs(kThreads * kHandlersPerThread);
    std::atomic<int> added{0};
    std::atomic<int> sent{0};
    std::thread streamer([&] {
        for (int id = 0; id < kEvents; ++id) {
            if (id == kEvents - 100) {
                // Every handler is in before the last stretch.
                waitUntil([&] { return added.load() == kThreads * kHandlersPerThread; }, 10s);
            }
            connected.device().sendEvent(registeredEntityHeader(static_cast<uint16_t>(id)));
            // Updated after each send. The adders read it to decide when to register their next
            // handler.
            sent = id + 1;
        }
    });
    std::vector<std::thread> adders;
    for (int t = 0; t < kThreads; ++t) {
        adders.emplace_back([&, t] {
            for (int i = 0; i < kHandlersPerThread; ++i) {
                // Spread over the stream.
                waitUntil([&] { return sent.load() >= (t * kHandlersPerThread + i) * 20; }, 10s);
                Run& run = runs[t * kHandlersPerThread + i];
                EXPECT_EQ(vetra_AddEventHandler(connected.handle(), Run::handler, &run), VETRA_OK);
                ++added;
            }
        });
    }
    for (std::thread& a : adders) {
        a.join();
    }
    streamer.join();
    ASSERT_TRUE(connected.device().waitUntilDelivered());
    for (std::size_t r = 0; r < runs.size(); ++r) {
        SCOPED_TRACE("handler " + std::to_string(r));
        const std::vector<int32_t>& ids = runs[r].ids;
        // Each run must be non-empty, end at the last id, and rise by exactly one at every step
        // from whatever id it started at.
        ASSERT_FALSE(ids.empty());
        EXPECT_EQ(ids.back(), kEvents - 1);
        for (std::size_t i = 1; i < ids.size(); ++i) {
            ASSERT_EQ(ids[i], ids[i - 1] + 1) << "at " << i;
        }
    }
}

// The handler log shows that events drained by automatic polling still reach the handlers.
TEST(CAutoPollEvents, ConsumesTheQueueWhileOnAndOnlyWhenConnected) {
    ConnectedDevice connected;
    kl_base_t* h = connected.handle();
    HandlerLog log;
    ASSERT_EQ(vetra_AddEventHandler(h, HandlerLog::handler, &log), VETRA_OK);
    vetra_event out[16];
    int count = -1;
    auto sendThree = [&] {
        for (uint16_t id = 1; id <= 3; ++id) {
            connected.device().sendEvent(registeredEntityHeader(id));
        }
        ASSERT_TRUE(connected.device().waitUntilDelivered());
    };

    vetra_SetAutoPollEvents(h, true);
    sendThree();
    // The thread drains every 22 ms; handlers still get every event.
    std::this_thread::sleep_for(200ms);
    ASSERT_EQ(vetra_GetEvents(h, out, 16, &count), VETRA_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(log.take().size(), 3u);

    // With polling off, events stay queued: vetra_GetEvents finds all three after 60 ms.
    vetra_SetAutoPollEvents(h, false);
    sendThree();
    std::this_thread::sleep_for(60ms);
    ASSERT_EQ(vetra_GetEvents(h, out, 16, &count), VETRA_OK);
    EXPECT_EQ(count, 3);

    // Switched on while disconnected: nothing starts, not even at the next
    // connect.
    ASSERT_EQ(vetra_Disconnect(h), VETRA_OK);
    // Enabling polling while disconnected and then reconnecting leaves the queue untouched: three
    // events are still found.
    vetra_SetAutoPollEvents(h, true);
    ASSERT_EQ(connected.connect(), VETRA_OK);
    sendThree();
    std::this_thread::sleep_for(60ms);
    ASSERT_EQ(vetra_GetEvents(h, out, 16, &count), VETRA_OK);
    EXPECT_EQ(count, 3);

    // A null or empty handle returns nothing to check. The calls only need to return without
    // effect.
    vetra_SetAutoPollEvents(nullptr, true);
    kl_base_t empty{};
    vetra_SetAutoPollEvents(&empty, true);
}

}  // namespace
}  // namespace vetra::test
