/*
 * Drives a TransmissionPortListener against a FakeDevice wired both ways: the listener's write
 * callback feeds the device, and the device hands what it sends back through ingressBytes. The
 * tests cover requests and their responses matched by request id, timeouts, the separate store for
 * ConfigFull bodies, and the per-module record queues with their bounds. They also cover the
 * once-a-second drop logging, timed by a ManualClock the listener shares, and the command and file
 * send paths. Log output is compared exactly through StdoutCapture, using line() to build the
 * expected text.
 */
#include "transport/transmission_port_listener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "module_data_cases.h"
#include "support/fake_device.h"
#include "support/manual_clock.h"
#include "support/stdout_capture.h"
#include "support/watchdog.h"
#include "transport/files_builder.h"

namespace vetra::internal {
namespace {

using namespace std::chrono_literals;
using Request::RequestType;
using test::Bytes;
using test::countOccurrences;
using test::DeviceRequest;
using test::DeviceTransmission;
using test::FakeDevice;
using test::StdoutCapture;
using Transmission::TransmissionType;

// Every log line the listener prints starts with this prefix; line() puts it in front so expected
// text can be compared whole.
constexpr const char* kLinePrefix = "[  Vetra   ] ";

// Builds one expected log line, e.g. line("ERROR", "x") gives the prefix, then "ERROR -
// TransmissionPortListener: x" and a newline.
std::string line(const char* level, const std::string& message) {
    return std::string(kLinePrefix) + level + " - TransmissionPortListener: " + message + "\n";
}

// Step 37 is odd, so the bytes run through all 256 values before repeating (start, start+37,
// start+74, ... mod 256), so no short pattern recurs.
Bytes counting(std::size_t n, uint8_t start = 1) {
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<uint8_t>(start + i * 37);
    }
    return out;
}

// Records what the listener hands to the device core.
class RecordingHandler : public IVetraTransmissionHandler {
  public:
    // One dispatched transmission as the handler saw it: the header's type and its dataLength.
    struct Seen {
        TransmissionType type;
        std::size_t size;
    };

    // Called on the listener's delivery thread, so the push is taken under the mutex.
    void HandleEvent(const Eventing::Event& event) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        events.push_back(event);
    }
    // Keeps only type and length from the header; enough to count what reached the handler and of
    // which kind.
    void HandleTransmission(const Transmission::Transmission& t) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        transmissions.push_back(
            {static_cast<TransmissionType>(t.getHeader()->type), t.getHeader()->dataLength});
    }

    // Read only after the fake device has delivered everything.
    std::vector<Eventing::Event> events;
    std::vector<Seen> transmissions;

  private:
    std::mutex m_mutex;  // guards events and transmissions while the listener delivers
};

// Each test gets a fresh listener, clock and device; the listener reads time only from the
// ManualClock, so log throttling moves only when a test advances it.
class TransmissionPortListenerTest : public ::testing::Test {
  protected:
    TransmissionPortListenerTest() {
        // The device's writer goes in before Init, so the first packet the listener writes already
        // reaches the device.
        listener.setWriteCallback(device.writer());
        listener.Init();
    }
    // Runs before any member is destroyed, so the listener holds no writer into the device while
    // the device goes away.
    ~TransmissionPortListenerTest() override { listener.setWriteCallback(nullptr); }

    // Delivers a transmission from the device and waits until the listener
    // has dispatched it.
    void deliver(TransmissionType type, const Bytes& payload,
                 const test::DeviceSendOptions& options = {}) {
        // ASSERT in a void helper only returns from the helper; the test keeps going, but gtest
        // still records the failure.
        device.sendTransmission(type, payload, options);
        ASSERT_TRUE(device.waitUntilDelivered());
    }

    // Zero-initialised so unused body bytes and the id are 0; SendRequest takes the request by
    // reference, and the tests read the id it puts in r afterwards.
    Request::Request request(RequestType type, uint8_t body0 = 0, uint8_t body1 = 0) {
        Request::Request r{};
        r.type = type;
        r.body[0] = body0;
        r.body[1] = body1;
        return r;
    }

    RecordingHandler handler;
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    TransmissionPortListener listener{handler, clock};
    // Declared last: it stops delivering before the listener goes.
    FakeDevice device{
        [this](const uint8_t* bytes, std::size_t len) { listener.ingressBytes(bytes, len); }};
};

// No Init here: both the request path and ingressBytes must cope with a listener that has no
// framer yet.
TEST(TransmissionPortListenerBeforeInit, RequestReturnsEmptyAtOnce) {
    RecordingHandler handler;
    TransmissionPortListener listener(handler);
    Request::Request r{};
    r.type = RequestType::Status;
    StdoutCapture capture;
    // With the longest timeout, waiting at all would hang the test.
    EXPECT_FALSE(listener.SendRequest(r, INT_MAX).has_value());
    EXPECT_EQ(capture.finish(), line("ERROR", "VetraTP is not initialized!"));
    const uint8_t bytes[] = {1, 2, 0};
    listener.ingressBytes(bytes, sizeof(bytes));  // ignored, no framer yet
}

// Handshake carries only its first body byte (0x02 of 2, 9); Status and the other parameterless
// types carry none even when body bytes are set; module and LED requests carry both bytes in the
// order set.
TEST_F(TransmissionPortListenerTest, EachRequestTypeGoesOutWithItsBody) {
    struct Case {
        Request::Request request;
        Bytes body;
    };
    const Case cases[] = {
        {request(RequestType::Handshake, 2, 9), {0x02}},
        {request(RequestType::Status, 5, 5), {}},
        {request(RequestType::ProductSKU), {}},
        {request(RequestType::ProductSerialNumber), {}},
        {request(RequestType::ConfigHash), {}},
        {request(RequestType::AssignedId), {}},
        {request(RequestType::Faults), {}},
        {request(RequestType::ModuleStatus, 0x34, 0x12), {0x34, 0x12}},
        {request(RequestType::ModuleData, 0x01, 0x00), {0x01, 0x00}},
        {request(RequestType::LEDChannelStatus, 0xFF, 0xEE), {0xFF, 0xEE}},
        {request(RequestType::LEDZoneStatus, 0x02, 0x01), {0x02, 0x01}},
        {request(RequestType::LatestEvent), {}},
        {request(RequestType::EventFlags), {}},
        {request(RequestType::ConfigFull), {}},
    };
    // Every type gets a responder first, so each SendRequest below is answered and a missing
    // answer shows as a failed ASSERT.
    for (const Case& c : cases) {
        device.setResponder(c.request.type, [](const DeviceRequest&) { return Bytes{0x5A}; });
    }
    for (const Case& c : cases) {
        Request::Request r = c.request;
        const std::optional<Response::Response> response = listener.SendRequest(r, 5000);
        ASSERT_TRUE(response.has_value()) << static_cast<int>(r.type);
        // The response is matched to its request by id; the header must echo both id and type.
        EXPECT_EQ(uint32_t{response->header.requestId}, uint32_t{r.requestId});
        EXPECT_EQ(response->header.type, r.type);

        const std::optional<DeviceRequest> sent = device.nextRequest();
        ASSERT_TRUE(sent.has_value());
        EXPECT_EQ(sent->type, r.type);
        EXPECT_EQ(sent->requestId, uint32_t{r.requestId});
        EXPECT_EQ(sent->body, c.body) << static_cast<int>(r.type);
    }
    EXPECT_EQ(device.wireErrors(), 0u) << device.lastWireError();
}

// The response body has a fixed size: 10 bytes come back with 45 zeros after them, 55 fill it
// exactly, and of 70 only the first 55 are kept.
TEST_F(TransmissionPortListenerTest, HandshakeBodyIsCutOrZeroFilledTo55Bytes) {
    for (std::size_t size : {10u, 55u, 70u}) {
        const Bytes body = counting(size);
        device.setResponder(RequestType::Handshake, [&](const DeviceRequest&) { return body; });
        Request::Request r = request(RequestType::Handshake, 2);
        const std::optional<Response::Response> response = listener.SendRequest(r, 5000);
        ASSERT_TRUE(response.has_value()) << size;
        Bytes expected(Response::kResponseBodySize, 0);
        // Expected body: the first min(size, body size) bytes of what the device sent, then zeros.
        std::copy_n(body.begin(), std::min(size, expected.size()), expected.begin());
        EXPECT_EQ(Bytes(response->body, response->body + sizeof(response->body)), expected) << size;
    }
}

// With a 20 ms timeout the request gives up before the device answers; the answer sent afterwards
// finds no waiter and is logged as unknown, not treated as a reply.
TEST_F(TransmissionPortListenerTest, TimedOutRequestsLateAnswerIsLoggedAsUnknown) {
    Request::Request r = request(RequestType::Status);
    StdoutCapture capture;
    EXPECT_FALSE(listener.SendRequest(r, 20).has_value());
    const std::optional<DeviceRequest> sent = device.nextRequest();
    ASSERT_TRUE(sent.has_value());
    device.respond(*sent, {1, 2, 3});
    ASSERT_TRUE(device.waitUntilDelivered());
    // The id is printed as an int in both lines, so the test formats it the same way.
    const std::string id = std::to_string(static_cast<int>(sent->requestId));
    EXPECT_EQ(capture.finish(),
              line("ERROR", "Request timed out! Request ID: " + id) +
                  line("WARNING", "Received response for unknown request ID: " + id));
}

// The log reports the type as the number 14; the listener refuses it before anything is written,
// so INT_MAX never turns into a wait.
TEST_F(TransmissionPortListenerTest, UnknownRequestTypeIsRefusedWithoutWaiting) {
    Request::Request r{};
    r.type = static_cast<RequestType>(14);
    StdoutCapture capture;
    EXPECT_FALSE(listener.SendRequest(r, INT_MAX).has_value());
    EXPECT_EQ(capture.finish(), line("ERROR", "Unknown request type: 14"));
    // Nothing left: the next transmission the device sees is this command.
    const uint8_t command[] = {0, 2, 0, 0};
    listener.SendRawCommand(command, sizeof(command));
    const std::optional<DeviceTransmission> t = device.nextTransmission();
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->type, TransmissionType::Command);
}

// Runs once plain and once compressed; the responder sends the 3000-byte body itself and returns
// nullopt so the fake adds no reply of its own.
TEST_F(TransmissionPortListenerTest, ConfigFullBodyIsKeptApartAndTakenOnce) {
    for (bool compress : {false, true}) {
        const Bytes body = compress ? Bytes(3000, '{') : counting(3000);
        device.setResponder(RequestType::ConfigFull, [&](const DeviceRequest& r) {
            device.sendResponse(r.type, r.requestId, body, {4, compress});
            return std::nullopt;
        });
        Request::Request r = request(RequestType::ConfigFull);
        const std::optional<Response::Response> response = listener.SendRequest(r, 5000);
        ASSERT_TRUE(response.has_value());
        // The Response body stays all zero; the full ConfigFull body is only reachable through
        // GetConfigFullData by request id.
        EXPECT_EQ(Bytes(response->body, response->body + sizeof(response->body)),
                  Bytes(Response::kResponseBodySize, 0));
        Bytes stored;
        ASSERT_TRUE(listener.GetConfigFullData(r.requestId, stored));
        EXPECT_EQ(stored, body) << compress;
        // Taking the body removes it: a second read of the same id finds nothing.
        EXPECT_FALSE(listener.GetConfigFullData(r.requestId, stored));
    }
}

// A 0 timeout makes the request fail at once, so its answer arrives with no waiter, exactly like
// id 77 that nobody requested; both bodies are dropped, which gives two drop lines.
TEST_F(TransmissionPortListenerTest, ConfigFullBodyWithoutAWaitingRequestIsNotKept) {
    // A late answer to a request that timed out, and one nobody asked for.
    Request::Request r = request(RequestType::ConfigFull);
    StdoutCapture capture;
    EXPECT_FALSE(listener.SendRequest(r, 0).has_value());
    ASSERT_TRUE(device.nextRequest().has_value());
    device.sendResponse(RequestType::ConfigFull, r.requestId, counting(100));
    device.sendResponse(RequestType::ConfigFull, 77, counting(100));
    ASSERT_TRUE(device.waitUntilDelivered());
    const std::string log = capture.finish();
    EXPECT_NE(log.find(line("WARNING",
                            "HandleTransmission: Dropping ConfigFull body for request ID: 77")),
              std::string::npos);
    // Exactly two drops: one for the timed-out id and one for 77.
    EXPECT_EQ(countOccurrences(log, "Dropping ConfigFull body"), 2u);
    Bytes stored;
    EXPECT_FALSE(listener.GetConfigFullData(r.requestId, stored));
    EXPECT_FALSE(listener.GetConfigFullData(77, stored));
}

// One more ConfigFull body than the store holds is left uncollected; the first request's body is
// the one dropped to make room.
TEST_F(TransmissionPortListenerTest, UncollectedConfigFullBodiesAreBounded) {
    device.setResponder(RequestType::ConfigFull, [](const DeviceRequest&) {
        return Bytes{'{', '}'};
    });
    std::vector<uint32_t> ids;
    StdoutCapture capture;
    for (std::size_t i = 0; i < kMaxStoredConfigBodies + 1; ++i) {
        Request::Request r = request(RequestType::ConfigFull);
        ASSERT_TRUE(listener.SendRequest(r, 5000).has_value());
        ids.push_back(uint32_t{r.requestId});
    }
    EXPECT_NE(capture.finish().find(
                  line("WARNING", "ConfigFull store full, dropping body for request ID: " +
                                      std::to_string(static_cast<int>(ids.front())))),
              std::string::npos);
    Bytes stored;
    EXPECT_FALSE(listener.GetConfigFullData(ids.front(), stored));
    // All the bodies after the first are still there, each with its two bytes.
    for (std::size_t i = 1; i < ids.size(); ++i) {
        EXPECT_TRUE(listener.GetConfigFullData(ids[i], stored));
        EXPECT_EQ(stored, (Bytes{'{', '}'}));
    }
}

// Four bytes are too short for a response header; both Response and ModuleData payloads are
// refused with their own error line.
TEST_F(TransmissionPortListenerTest, ResponsesTooShortForAHeaderAreRefused) {
    StdoutCapture capture;
    deliver(TransmissionType::Response, {0, 1, 2, 3});
    deliver(TransmissionType::ModuleData, {0, 1, 2, 3});
    EXPECT_EQ(capture.finish(), line("ERROR", "HandleTransmission: Invalid Response header") +
                                    line("ERROR", "HandleTransmission: Invalid ModuleData header"));
}

// A payload of 21 bytes still reaches HandleTransmission but makes no event; 22 bytes make an
// event without an extra message; 30 bytes add an 8-byte extra message starting at byte 22.
TEST_F(TransmissionPortListenerTest, EventsNeedAWholeEventHeader) {
    struct Case {
        std::size_t payload;
        bool event;
        std::size_t extra;
    };
    const Case cases[] = {{21, false, 0}, {22, true, 0}, {30, true, 8}};
    for (const Case& c : cases) {
        handler.events.clear();
        handler.transmissions.clear();
        Bytes payload = counting(c.payload);
        const uint32_t heartbeat = 1024;
        // The first four bytes are overwritten with a known value, which the event header must
        // then report as its type.
        std::memcpy(payload.data(), &heartbeat, sizeof(heartbeat));
        StdoutCapture capture;
        deliver(TransmissionType::Event, payload);
        // No log output in any case, including the 21-byte payload that yields no event.
        EXPECT_EQ(capture.finish(), "") << c.payload;
        ASSERT_EQ(handler.transmissions.size(), 1u) << c.payload;
        ASSERT_EQ(handler.events.size(), c.event ? 1u : 0u) << c.payload;
        if (!c.event) {
            continue;
        }
        const Eventing::Event& e = handler.events[0];
        EXPECT_EQ(std::memcmp(&e.header, payload.data(), sizeof(e.header)), 0);
        EXPECT_EQ(uint32_t{static_cast<uint32_t>(e.header.type)}, heartbeat);
        EXPECT_EQ(e.hasExtraMessage(), c.extra > 0) << c.payload;
        if (c.extra > 0) {
            EXPECT_EQ(std::memcmp(e.getExtraMessageStr(), payload.data() + 22, c.extra), 0);
        }
    }
}

// The options' first field is the wire version; 3 and 5 differ from the host's 4, so each
// transmission is dropped with the update notice, and nothing reaches the handler or a module
// queue.
TEST_F(TransmissionPortListenerTest, WrongVersionReachesNeitherHandlerNorQueues) {
    StdoutCapture capture;
    deliver(TransmissionType::Event, counting(30), {3, false});
    deliver(TransmissionType::ModuleData, FakeDevice::moduleDataPayload(7, {1, 2}), {5, false});
    const std::string log = capture.finish();
    EXPECT_EQ(log, line("WARNING", std::string("HandleTransmission: Dropping transmission with "
                                               "unsupported version 3 (Host = 4). ") +
                                       Constants::Firmware::kUpdateNotice) +
                       line("WARNING", std::string("HandleTransmission: Dropping transmission with "
                                                   "unsupported version 5 (Host = 4). ") +
                                           Constants::Firmware::kUpdateNotice));
    EXPECT_TRUE(handler.transmissions.empty());
    EXPECT_TRUE(handler.events.empty());
    std::vector<Bytes> records;
    EXPECT_FALSE(listener.TryPopModuleDataRaw(7, records));
}

// Each case from module_data_cases.h lists the records its payload holds; each one must be in its
// own id's queue as exactly one record.
TEST_F(TransmissionPortListenerTest, ModuleDataIsSplitIntoRecordsPerModule) {
    for (const auto& c : test::moduleDataSplitCases()) {
        deliver(TransmissionType::ModuleData, c.payload);
        for (const test::ModuleRecord& expected : c.records) {
            std::vector<Bytes> records;
            ASSERT_TRUE(listener.TryPopModuleDataRaw(expected.id, records)) << c.name;
            ASSERT_EQ(records.size(), 1u) << c.name;
            EXPECT_EQ(records[0], expected.data) << c.name;
        }
        // After the expected records are taken, none of these ids may hold anything left over.
        std::vector<Bytes> rest;
        for (uint16_t id : {1, 2, 3, 7, 9, 0x21}) {
            EXPECT_FALSE(listener.TryPopModuleDataRaw(id, rest)) << c.name << " id " << id;
        }
    }
}

// Three sends to id 7 queue up in order; one pop takes them all.
TEST_F(TransmissionPortListenerTest, ModuleRecordsQueueInArrivalOrderUntilTaken) {
    for (uint8_t i = 1; i <= 3; ++i) {
        device.sendModuleData(7, {i, i});
    }
    ASSERT_TRUE(device.waitUntilDelivered());
    // The pre-filled vector is replaced, not added to: the result is exactly the three records.
    std::vector<Bytes> records = {{0xFF}};
    ASSERT_TRUE(listener.TryPopModuleDataRaw(7, records));
    EXPECT_EQ(records, (std::vector<Bytes>{{1, 1}, {2, 2}, {3, 3}}));
    std::vector<Bytes> untouched = {{0x42}};
    // A failed pop leaves the caller's vector as it was.
    EXPECT_FALSE(listener.TryPopModuleDataRaw(7, untouched));
    EXPECT_EQ(untouched, (std::vector<Bytes>{{0x42}}));
}

// One ModuleData payload holding count records for the ids given in turn.
Bytes manyRecords(const std::vector<uint16_t>& ids, std::size_t count) {
    // Record 0 for ids[0] comes from the fake's builder; each later record i is appended by hand
    // as id (little-endian), length 2 (little-endian), then i as two little-endian bytes, so its
    // data tells its index.
    Bytes payload = FakeDevice::moduleDataPayload(ids[0], {0, 0});
    for (std::size_t i = 1; i < count; ++i) {
        // Ids go round in turn: with {100, 7}, records 0, 2, 4 go to 100 and 1, 3, 5 go to 7.
        const uint16_t id = ids[i % ids.size()];
        payload.insert(payload.end(), {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), 2,
                                       0, static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)});
    }
    return payload;
}

// Three records more than the queue holds: records 0 to 2 are dropped as oldest, so the front has
// data {3, 0} and the back carries sent - 1.
TEST_F(TransmissionPortListenerTest, ModuleQueueKeepsTheNewestRecords) {
    const std::size_t sent = kMaxModuleRecordsPerId + 3;
    StdoutCapture capture;
    deliver(TransmissionType::ModuleData, manyRecords({5}, sent));
    // Only one line for three drops: later drops in the same second are held back, not logged.
    EXPECT_EQ(capture.finish(),
              line("WARNING", "Module data queue for id 5 full, dropping oldest record"));
    std::vector<Bytes> records;
    ASSERT_TRUE(listener.TryPopModuleDataRaw(5, records));
    ASSERT_EQ(records.size(), kMaxModuleRecordsPerId);
    EXPECT_EQ(records.front(), (Bytes{3, 0}));
    EXPECT_EQ(records.back(), (Bytes{static_cast<uint8_t>(sent - 1), 0}));
}

// One id more than there are queues, one record each; the last id finds no free queue and its
// record is dropped.
TEST_F(TransmissionPortListenerTest, ModuleIdsBeyondTheLimitAreDropped) {
    std::vector<uint16_t> ids;
    for (uint16_t id = 100; id < 100 + kMaxModuleIds + 1; ++id) {
        ids.push_back(id);
    }
    StdoutCapture capture;
    deliver(TransmissionType::ModuleData, manyRecords(ids, ids.size()));
    const uint16_t last = ids.back();
    EXPECT_EQ(capture.finish(), line("WARNING", "Module data queues full, dropping record for id " +
                                                    std::to_string(last)));
    std::vector<Bytes> records;
    EXPECT_FALSE(listener.TryPopModuleDataRaw(last, records));
    // Taking a queue frees its place.
    ASSERT_TRUE(listener.TryPopModuleDataRaw(ids.front(), records));
    // After the first id's queue is taken empty, the id that was refused gets a queue.
    device.sendModuleData(last, {1});
    ASSERT_TRUE(device.waitUntilDelivered());
    EXPECT_TRUE(listener.TryPopModuleDataRaw(last, records));
}

// A device sending faster than anyone collects: one line for the first
// drop of each module, then at most one a second with the count since.
TEST_F(TransmissionPortListenerTest, DroppedModuleRecordsAreLoggedAtMostOnceASecondPerModule) {
    // One record for each allowed id fills every queue slot, and the next delivery tops up id 100
    // to its record limit, so any new record for 100 drops its oldest and any new id is refused.
    std::vector<uint16_t> ids;  // fills every queue, the first one to its limit
    for (uint16_t id = 100; id < 100 + kMaxModuleIds; ++id) {
        ids.push_back(id);
    }
    deliver(TransmissionType::ModuleData, manyRecords(ids, ids.size()));
    deliver(TransmissionType::ModuleData, manyRecords({100}, kMaxModuleRecordsPerId - 1));
    struct Step {
        int64_t advanceMs;
        std::vector<uint16_t> ids;  // one record each, in turn
        std::size_t records;
        std::string log;
    };
    // Traced: step 1 drops 3 records each for 100 and 7 but logs only the first of each, holding 2
    // apiece. Step 2 adds 200 each within the same second, so 202 held. Step 3 logs 8's first drop
    // at once. At exactly 1000 ms each drop in step 4 makes 203 and is reported. Step 5 holds 20
    // each; step 6 reports 100's 20 plus its own, 21; step 7 has a count of one, so it uses the
    // single-drop wording.
    const Step steps[] = {
        {0,
         {100, 7},
         6,
         line("WARNING", "Module data queue for id 100 full, dropping oldest record") +
             line("WARNING", "Module data queues full, dropping record for id 7")},
        {999, {100, 7}, 400, ""},
        {0, {8}, 1, line("WARNING", "Module data queues full, dropping record for id 8")},
        {1,
         {7, 100},
         2,
         line("WARNING",
              "Module data queues full, dropped records for id 7: 203 since the last "
              "report") +
             line("WARNING",
                  "Module data queue for id 100 full, dropped 203 oldest records "
                  "since the last report")},
        {500, {100, 7}, 40, ""},
        // What was held back goes out with the next drop, however late.
        {5000,
         {100},
         1,
         line("WARNING",
              "Module data queue for id 100 full, dropped 21 oldest records since the "
              "last report")},
        {5000,
         {100},
         1,
         line("WARNING", "Module data queue for id 100 full, dropping oldest record")},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.log);
        // The clock only moves here, so the drop-report window is fixed by the advance values of
        // each step.
        clock->advance(step.advanceMs);
        StdoutCapture capture;
        deliver(TransmissionType::ModuleData, manyRecords(step.ids, step.records));
        EXPECT_EQ(capture.finish(), step.log);
    }
}

// Five sends but three transmissions: a null body with length 5 sends only the two header bytes,
// and a raw command with a null pointer or length 0 sends nothing.
TEST_F(TransmissionPortListenerTest, CommandsGoOutAsCommandTransmissions) {
    Command::CommandHeader header{};
    header.type = Command::CommandType::LED;
    header.ledType = Command::LED::LEDCommandType::SetColor;
    const uint8_t body[] = {0x34, 0x12, 0xFF, 0x00, 0x10};
    listener.SendCommand(header, body, sizeof(body));
    listener.SendCommand(header, nullptr, 5);
    listener.SendRawCommand(nullptr, 4);
    listener.SendRawCommand(body, 0);
    const uint8_t restart[] = {0x00, 0x02, 0x00, 0x00};
    listener.SendRawCommand(restart, sizeof(restart));

    // Taking exactly three also shows the ignored raw commands did not reach the device.
    const std::vector<DeviceTransmission> got = device.takeTransmissions(3);
    ASSERT_EQ(got.size(), 3u);
    const Bytes expected[] = {
        {0x01, 0x02, 0x34, 0x12, 0xFF, 0x00, 0x10}, {0x01, 0x02}, {0, 2, 0, 0}};
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].type, TransmissionType::Command);
        // Each command goes out with wire version 4, the same as the version the listener accepts.
        EXPECT_EQ(got[i].version, 4);
        EXPECT_EQ(got[i].payload, expected[i]);
    }
    EXPECT_EQ(device.wireErrors(), 0u) << device.lastWireError();
}

TEST_F(TransmissionPortListenerTest, SendFileRefusesWhatItCannotSend) {
    const uint8_t data[] = {1, 2, 3};
    struct Case {
        Files::FileType type;
        const char* path;
        std::string log;
    };
    // Each refused case prints its own error: Transfer without a path, SetPixelBuffer sent through
    // SendFile, and a type the listener does not know.
    const Case cases[] = {
        {Files::FileType::Transfer, nullptr, line("ERROR", "Path required for Transfer file type")},
        {Files::FileType::SetPixelBuffer, "/x",
         line("ERROR", "Use sendPixelBuffer() for SetPixelBuffer type")},
        {static_cast<Files::FileType>(7), "/x", line("ERROR", "Unknown file type: 7")},
    };
    for (const Case& c : cases) {
        StdoutCapture capture;
        listener.SendFile(c.type, data, sizeof(data), c.path);
        EXPECT_EQ(capture.finish(), c.log);
    }
    // A valid Transfer must match FilesBuilder's encoding byte for byte.
    listener.SendFile(Files::FileType::Transfer, data, sizeof(data), "/anim/a.bin");
    const std::optional<DeviceTransmission> t = device.nextTransmission();
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->type, TransmissionType::File);
    EXPECT_EQ(t->payload, Files::FilesBuilder::buildTransfer("/anim/a.bin", data, sizeof(data)));
}

// 4047 bytes of config build a 4084-byte file payload; one byte more is refused by the pool (it
// logs the size it was asked for as 4097), and the build failure is logged.
TEST_F(TransmissionPortListenerTest, SendConfigHoldsAtMost4047Bytes) {
    const Bytes largest = counting(4047);
    listener.SendFile(Files::FileType::SendConfig, largest.data(), 4047, nullptr);
    const std::optional<DeviceTransmission> t = device.nextTransmission();
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->type, TransmissionType::File);
    EXPECT_EQ(t->payload.size(), 4084u);
    EXPECT_EQ(t->payload, Files::FilesBuilder::buildSendConfig(largest.data(), largest.size()));

    const Bytes tooLarge = counting(4048);
    StdoutCapture capture;
    listener.SendFile(Files::FileType::SendConfig, tooLarge.data(), 4048, nullptr);
    const std::string log = capture.finish();
    EXPECT_NE(log.find("TransmissionPool: request too large: 4097\n"), std::string::npos);
    EXPECT_NE(log.find("ERROR - VetraTP: Failed to build transmission\n"), std::string::npos);
    // The refused file leaves nothing behind: the next transmission the device sees is this
    // command.
    const uint8_t restart[] = {0x00, 0x02, 0x00, 0x00};
    listener.SendRawCommand(restart, sizeof(restart));
    const std::optional<DeviceTransmission> next = device.nextTransmission();
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->type, TransmissionType::Command);
}

// With no callback, PacketSerial logs the missing callback and writes nothing; once the writer is
// set back, the very next send gets through.
TEST_F(TransmissionPortListenerTest, WithoutWriteCallbackNothingIsWritten) {
    listener.setWriteCallback(nullptr);
    const uint8_t restart[] = {0x00, 0x02, 0x00, 0x00};
    StdoutCapture capture;
    listener.SendRawCommand(restart, sizeof(restart));
    EXPECT_EQ(capture.finish(), "[  Vetra   ] ERROR - PacketSerial: Write callback not set\n");
    listener.setWriteCallback(device.writer());
    listener.SendRawCommand(restart, sizeof(restart));
    // Exactly one transmission: the send made without a callback was not kept and replayed later.
    const std::vector<DeviceTransmission> got = device.takeTransmissions(1);
    EXPECT_EQ(got.size(), 1u);
}

// No answer can come to a request that never left: after a disconnect the
// listener has no write callback.
TEST_F(TransmissionPortListenerTest, RequestThatCannotBeWrittenFailsAtOnce) {
    // The watchdog ends the test if the INT_MAX request below starts waiting.
    const test::Watchdog watchdog(20s, "a request without a write callback");
    device.setResponder(RequestType::Status, [](const DeviceRequest&) { return Bytes{1}; });
    listener.setWriteCallback(nullptr);
    Request::Request r = request(RequestType::Status);
    StdoutCapture capture;
    // The write fails first, so the request is failed at once instead of waiting out its timeout.
    EXPECT_FALSE(listener.SendRequest(r, INT_MAX).has_value());
    const std::string log = capture.finish();
    EXPECT_NE(log.find("ERROR - PacketSerial: Write callback not set\n"), std::string::npos);
    EXPECT_NE(log.find(line("ERROR", "Request could not be written! Request ID: " +
                                         std::to_string(static_cast<int>(r.requestId)))),
              std::string::npos)
        << log;

    // The same request object succeeds once the writer is back, so the earlier failure left no
    // state that blocks the link.
    listener.setWriteCallback(device.writer());
    EXPECT_TRUE(listener.SendRequest(r, 5000).has_value());
}

// Negative timeouts become 0 and anything above INT_MAX becomes INT_MAX, for signed and unsigned
// 32- and 64-bit inputs alike.
TEST(RequestTimeout, OutOfRangeTimeoutsAreClamped) {
    EXPECT_EQ(clampTimeoutMs(-5), 0);
    EXPECT_EQ(clampTimeoutMs(int64_t{-1}), 0);
    EXPECT_EQ(clampTimeoutMs(0), 0);
    EXPECT_EQ(clampTimeoutMs(5000u), 5000);
    EXPECT_EQ(clampTimeoutMs(INT_MAX), INT_MAX);
    EXPECT_EQ(clampTimeoutMs(uint32_t{0x80000000u}), INT_MAX);
    EXPECT_EQ(clampTimeoutMs(uint32_t{0xFFFFFFFFu}), INT_MAX);
    EXPECT_EQ(clampTimeoutMs(uint64_t{1} << 40), INT_MAX);
    EXPECT_EQ(clampTimeoutMs(int64_t{1} << 40), INT_MAX);
}

// -1 clamps to 0, so the request times out right away and logs it.
TEST_F(TransmissionPortListenerTest, NegativeTimeoutDoesNotWait) {
    Request::Request r = request(RequestType::Status);
    StdoutCapture capture;
    EXPECT_FALSE(listener.SendRequest(r, -1).has_value());
    EXPECT_NE(capture.finish().find("Request timed out!"), std::string::npos);
}

}  // namespace
}  // namespace vetra::internal
