/*
 * Tests Event, which pairs a fixed-layout EventHeader with an optional extra message that copies
 * share and moves hand over. Byte messages read back with an added NUL, and text messages store
 * their NUL and clamp to a 16-bit length. Other tests pin the header's byte offsets on the wire
 * and check that EventHandler forwards to an optional callable.
 */
#include "device/event.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support/event_headers.h"

namespace vetra::internal::Eventing {
namespace {

// Five bytes with no terminating NUL, so the tests show that storing them adds one.
const uint8_t kHello[] = {'h', 'e', 'l', 'l', 'o'};

// Checks every raw byte of the data union, padding included, so a default Event must zero its
// whole header data, not only the named fields.
bool allZero(const EventData& data) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&data);
    for (std::size_t i = 0; i < sizeof(data); ++i) {
        if (bytes[i] != 0) {
            return false;
        }
    }
    return true;
}

TEST(Event, DefaultIsBeginInitializationWithoutMessage) {
    Event event;
    EXPECT_EQ(EventType{event.header.type}, EventType::BeginInitialization);
    EXPECT_TRUE(allZero(event.header.data));
    EXPECT_FALSE(event.hasExtraMessage());
    EXPECT_EQ(event.getExtraMessageStr(), nullptr);
}

TEST(Event, UnterminatedMessageReadsBackAsText) {
    Event event;
    event.setExtraMessage(kHello, sizeof(kHello));
    ASSERT_TRUE(event.hasExtraMessage());
    EXPECT_STREQ(event.getExtraMessageStr(), "hello");
    // A length of 5 proves the NUL sits right after the five copied bytes.
    EXPECT_EQ(std::strlen(event.getExtraMessageStr()), 5u);
}

TEST(Event, EmptyOrNullMessageClearsTheOldOne) {
    Event a;
    a.setExtraMessage(kHello, sizeof(kHello));
    // A zero length clears the message even with a valid pointer, and below, a null pointer clears
    // it even with a nonzero length.
    a.setExtraMessage(kHello, 0);
    EXPECT_FALSE(a.hasExtraMessage());

    Event b;
    b.setExtraMessage(kHello, sizeof(kHello));
    b.setExtraMessage(nullptr, 5);
    EXPECT_FALSE(b.hasExtraMessage());
}

TEST(Event, CopiesShareTheMessageUntilTheLastIsGone) {
    // The original lives on the heap so it can die first; the copy still returns the same pointer,
    // so the message is shared and outlives its first owner.
    auto* first = new Event;
    first->header.type = EventType::Error;
    first->setExtraMessage(kHello, sizeof(kHello));
    const char* bytes = first->getExtraMessageStr();

    Event copy(*first);
    delete first;
    EXPECT_EQ(copy.getExtraMessageStr(), bytes);
    EXPECT_STREQ(copy.getExtraMessageStr(), "hello");
    EXPECT_EQ(EventType{copy.header.type}, EventType::Error);

    std::vector<Event> queue(3, copy);
    queue.erase(queue.begin());
    EXPECT_STREQ(queue.back().getExtraMessageStr(), "hello");
    // The sanitizer build reports a double free or a leak if counting is off.
}

TEST(Event, MoveTakesThePayload) {
    Event source;
    source.setExtraMessage(kHello, sizeof(kHello));
    const char* bytes = source.getExtraMessageStr();

    Event moved(std::move(source));
    EXPECT_FALSE(source.hasExtraMessage());
    EXPECT_EQ(moved.getExtraMessageStr(), bytes);

    Event target;
    // target owns a two-byte message, which the move assignment must release before it takes
    // moved's.
    target.setExtraMessage(kHello, 2);
    target = std::move(moved);
    EXPECT_FALSE(moved.hasExtraMessage());
    EXPECT_EQ(target.getExtraMessageStr(), bytes);

    Event& alias = target;  // self-move through an alias the compiler cannot flag
    target = std::move(alias);
    EXPECT_EQ(target.getExtraMessageStr(), bytes);
}

TEST(Event, CopyAssignmentReleasesTheOldAndSharesTheNew) {
    Event a;
    a.setExtraMessage(kHello, sizeof(kHello));
    Event b;
    const uint8_t other[] = {'x', 'y'};
    b.setExtraMessage(other, sizeof(other));
    b.header.type = EventType::Custom;

    a = b;
    EXPECT_EQ(a.getExtraMessageStr(), b.getExtraMessageStr());
    EXPECT_EQ(EventType{a.header.type}, EventType::Custom);
    const Event& self = a;
    a = self;
    // b drops its reference, so a is the last owner of xy.
    b = Event();
    EXPECT_STREQ(a.getExtraMessageStr(), "xy");
    a = b;
    EXPECT_FALSE(a.hasExtraMessage());
}

TEST(Event, TextMessageStoresItsNulAndClampsToTheLengthField) {
    struct Case {
        std::string text;
        uint16_t length;    // stored bytes, NUL included
        std::size_t chars;  // characters kept before the NUL
    };
    // The stored length counts the NUL, so abc takes 4 bytes; the 16-bit field tops out at 65535,
    // which leaves 65534 characters plus the NUL for any longer text.
    const std::vector<Case> cases = {
        {"", 1, 0},
        {"abc", 4, 3},
        {std::string(65533, 'x'), 65534, 65533},
        {std::string(65534, 'x'), 65535, 65534},
        // Longer texts are cut, never wrapped to an empty or short message.
        {std::string(65535, 'x'), 65535, 65534},
        {std::string(70000, 'x'), 65535, 65534},
    };
    const EventHeader header = test::eventHeader(EventType::Error);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        const Event event(header, c.text.c_str());
        ASSERT_TRUE(event.hasExtraMessage());
        EXPECT_EQ(event.getExtraMessageLength(), c.length);
        const uint8_t* bytes = event.getExtraMessage();
        EXPECT_EQ(reinterpret_cast<const char*>(bytes), event.getExtraMessageStr());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), c.chars),
                  c.text.substr(0, c.chars));
        EXPECT_EQ(bytes[c.length - 1], 0);
        EXPECT_EQ(std::strlen(event.getExtraMessageStr()), c.chars);
        EXPECT_EQ(EventType{event.header.type}, EventType::Error);
    }
}

TEST(Event, NullTextGivesNoMessage) {
    // A header-only Event and one built from a null text both carry no message.
    const Event fromHeader(test::eventHeader(EventType::Custom));
    const Event fromNull(test::eventHeader(EventType::Custom), nullptr);
    for (const Event* event : {&fromHeader, &fromNull}) {
        EXPECT_EQ(EventType{event->header.type}, EventType::Custom);
        EXPECT_FALSE(event->hasExtraMessage());
        EXPECT_EQ(event->getExtraMessage(), nullptr);
        EXPECT_EQ(event->getExtraMessageLength(), 0);
    }
}

TEST(Event, SettingATextReplacesOnlyThisCopysMessage) {
    Event event(test::eventHeader(EventType::Error), "first");
    // copy shares first with event until event is given its own text.
    const Event copy = event;

    event.setExtraMessage("second");
    EXPECT_STREQ(event.getExtraMessageStr(), "second");
    // second has six characters, stored with its NUL as 7 bytes.
    EXPECT_EQ(event.getExtraMessageLength(), 7);
    EXPECT_STREQ(copy.getExtraMessageStr(), "first");

    event.setExtraMessage(nullptr);
    EXPECT_FALSE(event.hasExtraMessage());
    EXPECT_EQ(event.getExtraMessage(), nullptr);
    EXPECT_EQ(event.getExtraMessageLength(), 0);
    EXPECT_STREQ(copy.getExtraMessageStr(), "first");
    // The sanitizer build reports a leak or double free if a reference is lost.
}

TEST(Event, UnknownTypeBitsAreKept) {
    Event event;
    // The raw value 2048 must pass through a copy bit for bit.
    event.header.type = static_cast<EventType>(2048);
    Event copy = event;
    EXPECT_EQ(static_cast<uint32_t>(copy.header.type), 2048u);
}

TEST(EventHeader, WireLayout) {
    // Offsets show a packed layout: data starts after a 4-byte type, and inside each record
    // one-byte fields sit back to back, so 1 type byte plus 16 data bytes put the custom length at
    // 17.
    EXPECT_EQ(offsetof(EventHeader, data), 4u);
    EXPECT_EQ(offsetof(ErrorInfo, message), 1u);
    EXPECT_EQ(offsetof(CustomInfo, length), 17u);
    EXPECT_EQ(offsetof(HeartBeatInfo, canOK), 3u);

    // Bytes 0 to 3 hold the type, decoding to HeartBeat; byte 4 is the status 0xFF, read as
    // Unknown, and byte 5 is the enabled flag.
    const uint8_t wire[22] = {0x00, 0x04, 0, 0, 0xFF, 1, 1, 0};
    EventHeader header;
    std::memcpy(&header, wire, sizeof(header));
    EXPECT_EQ(EventType{header.type}, EventType::HeartBeat);
    EXPECT_EQ(Status{header.data.heartBeat.status}, Status::Unknown);
    EXPECT_EQ(header.data.heartBeat.enabled, 1);
}

TEST(EventHandler, CallsTheCallableWhenSet) {
    int calls = 0;
    // The callable adds the numeric event type, so the total of 2 is one call with Enabled, and
    // the default-constructed handler must call nothing.
    EventHandler handler{[&](const Event& e) { calls += static_cast<int>(e.header.type); }};
    Event event;
    event.header.type = EventType::Enabled;
    handler.Handle(event);
    EventHandler empty{};
    empty.Handle(event);
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace vetra::internal::Eventing
