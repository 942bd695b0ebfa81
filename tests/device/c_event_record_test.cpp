/*
 * Checks the conversions from an internal Eventing::Event to the C record vetra_event and to the
 * C++ vetra::Event, and back from a C record. Events are built from raw header bytes by
 * eventFromWire. Expected records are zeroed and then filled by record, and the two are compared
 * byte for byte up to the extra field, so padding and every unused union byte must come out zero.
 * The extra text is checked separately: plain conversion leaves it null, the owned form returns a
 * malloc'd copy that the caller frees, and the C++ event keeps its own copy of the text.
 */
#include "device/c_event_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vetra::internal {
namespace {

using Bytes = std::vector<uint8_t>;

// An event whose 22 header bytes are exactly the given type and data bytes;
// data bytes not given are 0xAA, as a device may leave them.
Eventing::Event eventFromWire(uint32_t type, const Bytes& data) {
    Eventing::Event event;
    uint8_t raw[sizeof(Eventing::EventHeader)];
    // The type takes the first four bytes in host byte order, ahead of the data.
    std::memcpy(raw, &type, sizeof(type));
    // The 0xAA filler marks bytes the converter must ignore; a field that copied them would show
    // up as a mismatch.
    std::memset(raw + sizeof(type), 0xAA, sizeof(raw) - sizeof(type));
    std::copy(data.begin(), data.end(), raw + sizeof(type));
    // Copying raw bytes into the header means the test never depends on the header's field layout.
    std::memcpy(&event.header, raw, sizeof(raw));
    return event;
}

vetra_event record(int32_t type, const std::function<void(vetra_event_data&)>& fill = {}) {
    vetra_event r;
    // Zeroing first makes padding and unused union bytes zero, which the memcmp in the first test
    // relies on.
    std::memset(&r, 0, sizeof(r));
    r.type = type;
    if (fill) {
        fill(r.data);
    }
    return r;
}

Bytes text16(const char* s) {
    Bytes bytes(16, 0);
    // Text of 16 or more characters fills all 16 bytes with no terminator, which is the case the
    // Error row exercises.
    std::memcpy(bytes.data(), s, std::strlen(s) < 16 ? std::strlen(s) : 16);
    return bytes;
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(CEventRecord, EveryTypeFillsOnlyItsOwnFields) {
    struct Case {
        const char* name;
        Eventing::Event event;
        vetra_event expected;
    };
    // Eighteen bytes fill the whole data part of the 22-byte header; none of them equals the 0xAA
    // filler, so a skipped or shifted byte shows up.
    Bytes custom(18);
    for (std::size_t i = 0; i < custom.size(); ++i) {
        custom[i] = static_cast<uint8_t>(0xF0 + i);
    }
    Bytes withNul = text16("bad");
    withNul[5] = 'X';  // after the terminator: not carried
    // Types are single bits from 0 up to 1024; 2048 is unknown and keeps only its type. Enabled
    // drops its data byte, and PinInterrupt keeps only the first byte.
    const Case cases[] = {
        {"BeginInitialization", eventFromWire(0, {}), record(0)},
        {"Enabled", eventFromWire(2, {1}), record(2)},
        {"Disabled", eventFromWire(4, {3}), record(4, [](auto& d) { d.cause = 3; })},
        {"Connected", eventFromWire(8, {4}), record(8, [](auto& d) { d.connection_type = 4; })},
        {"Disconnected zero-extends", eventFromWire(16, {0xFF}),
         record(16, [](auto& d) { d.connection_type = 255; })},
        {"Error with 16 characters gets a terminator",
         eventFromWire(32, concat({10}, text16("0123456789ABCDEF"))),
         record(32,
                [](auto& d) {
                    d.error.error_type = 10;
                    std::memcpy(d.error.message, "0123456789ABCDEF", 16);
                })},
        {"FatalError stops at the terminator", eventFromWire(64, concat({0xC1}, withNul)),
         record(64,
                [](auto& d) {
                    d.error.error_type = 0xC1;
                    std::memcpy(d.error.message, "bad", 3);
                })},
        {"RegisteredEntity zero-extends the id", eventFromWire(128, {0xEF, 0xBE}),
         record(128, [](auto& d) { d.id = 0xBEEF; })},
        {"Custom is copied as it is", eventFromWire(256, custom),
         record(256, [&](auto& d) { std::memcpy(&d.custom, custom.data(), custom.size()); })},
        {"PinInterrupt carries the pin only", eventFromWire(512, {7, 1, 2, 3, 4, 5, 6, 7, 8}),
         record(512, [](auto& d) { d.pin = 7; })},
        {"HeartBeat sign-extends the status", eventFromWire(1024, {0xFF, 1, 0, 1}),
         record(1024,
                [](auto& d) {
                    // These two rows fix the heartbeat byte order as status (signed), enabled,
                    // connected_usb, can_ok; 0xFF becomes -1.
                    d.heartbeat.status = -1;
                    d.heartbeat.enabled = 1;
                    d.heartbeat.can_ok = 1;
                })},
        {"HeartBeat Fatal", eventFromWire(1024, {3, 0, 1, 0}),
         record(1024,
                [](auto& d) {
                    d.heartbeat.status = 3;
                    d.heartbeat.connected_usb = 1;
                })},
        {"unknown type", eventFromWire(2048, {1, 2, 3}), record(2048)},
    };
    for (const Case& c : cases) {
        const vetra_event converted = toCEventRecord(c.event);
        // Compares every byte before extra, padding included, so a stray write anywhere in the
        // union fails.
        EXPECT_EQ(std::memcmp(&converted, &c.expected, offsetof(vetra_event, extra)), 0) << c.name;
        EXPECT_EQ(converted.extra, nullptr) << c.name;
    }
}

TEST(CEventRecord, OwnedExtraIsAMallocCopyUpToTheFirstNul) {
    Eventing::Event event = eventFromWire(256, {});
    const uint8_t message[] = {'a', 'b', 0, 'c', 'd'};
    // The message has a NUL in the middle; only "ab" should come through.
    event.setExtraMessage(message, sizeof(message));
    vetra_event converted = toCEventRecordWithOwnedExtra(event);
    ASSERT_NE(converted.extra, nullptr);
    // A different pointer shows the record holds its own buffer, so freeing it leaves the event
    // alone.
    EXPECT_NE(converted.extra, event.getExtraMessageStr());
    EXPECT_STREQ(converted.extra, "ab");
    // The caller owns the malloc'd copy and must free it.
    std::free(converted.extra);

    // Without an extra message there is nothing to copy, and extra stays null.
    EXPECT_EQ(toCEventRecordWithOwnedExtra(eventFromWire(8, {0})).extra, nullptr);
}

TEST(CEventRecord, CppEventOwnsItsTextAndRecord) {
    std::optional<vetra::Event> converted;
    {
        Eventing::Event event = eventFromWire(1024, {0xFE, 1, 1, 1});
        const uint8_t message[] = {'h', 'i'};
        event.setExtraMessage(message, sizeof(message));
        converted.emplace(toCppEvent(event));
    }
    EXPECT_EQ(converted->getType(), 1024u);
    // 0xFE is sign-extended to -2, as in the HeartBeat row above.
    EXPECT_EQ(converted->getData()->heartbeat.status, -2);
    EXPECT_STREQ(converted->getExtraMessage(), "hi");

    EXPECT_EQ(toCppEvent(eventFromWire(8, {0})).getExtraMessage(), nullptr);
}

TEST(CEventRecord, FromCEventCopiesTheText) {
    std::string text = "abc";
    vetra_event source = record(128, [](auto& d) { d.id = 5; });
    source.extra = text.data();
    const vetra::Event event = from_c_event(source);
    // Overwriting the source text after conversion shows from_c_event took a copy rather than
    // keeping the pointer.
    text = "xyz";
    EXPECT_STREQ(event.getExtraMessage(), "abc");
    EXPECT_EQ(event.getData()->id, 5);
}

}  // namespace
}  // namespace vetra::internal
