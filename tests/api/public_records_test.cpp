/*
 * Checks that C and C++ callers read the public records and error strings the same way, and that
 * the C++ event wrapper takes a proper copy of a C event record. The error-text and flag tests run
 * each case through a C++ expression and through a helper compiled as C, so any disagreement
 * between the two compilers shows up as a failed expectation. The event tests build vetra_event
 * records by hand and wrap them in vetra::Event. They then check the type, the union data and the
 * wrapper's own copy of the extra text, including after the source buffer is freed, after a move
 * and after a copy.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

#include "public_layout.h"
#include "vetra/event.hpp"

// Defined in the C test source and compiled as C, so the byte it returns shows how the C compiler
// laid out the bit-fields.
extern "C" uint8_t c_matrix_text_flags_byte(bool smoothScroll, bool showBackground, bool pingPong,
                                            bool noScroll);
extern "C" const char* c_error_string(int code);

// The matrix-text enums have the type C gives them under C++ too, so that
// every value a C caller passes is one of theirs.
static_assert(
    std::is_same_v<std::underlying_type_t<vetra_matrix_text_scroll_direction>, unsigned int>);
static_assert(std::is_same_v<std::underlying_type_t<vetra_matrix_text_font>, unsigned int>);
static_assert(std::is_same_v<std::underlying_type_t<vetra_matrix_text_align>, unsigned int>);

namespace {

struct ErrorText {
    int code;
    const char* text;
};

// Besides the nine named codes, the cases cover one code just past the last (9), one negative code
// and one far out; all three must give the fallback text.
TEST(ErrorString, GivesTheTextOfEveryCodeAndUnknownOtherwise) {
    const ErrorText cases[] = {
        {0, "OK"},          {1, "Invalid argument"}, {2, "Invalid handle"}, {3, "Not connected"},
        {4, "Timeout"},     {5, "I/O error"},        {6, "Internal error"}, {7, "Not supported"},
        {8, "Parse error"}, {9, "Unknown error"},    {-1, "Unknown error"}, {1000, "Unknown error"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(Vetra_ErrorString(c.code), c.text) << c.code;
        EXPECT_STREQ(c_error_string(c.code), c.text) << "from C, " << c.code;
    }
}

struct FlagBits {
    bool smoothScroll, showBackground, pingPong, noScroll;
    uint8_t byte;
};

// Flags take bits from the lowest up, in declaration order: smoothScroll 0x01, showBackground
// 0x02, pingPong 0x04, noScroll 0x08. All four set give 0x0F.
TEST(MatrixTextFlags, CAndCppPutEachFlagInTheSameBit) {
    const FlagBits cases[] = {
        {true, false, false, false, 0x01}, {false, true, false, false, 0x02},
        {false, false, true, false, 0x04}, {false, false, false, true, 0x08},
        {true, true, true, true, 0x0F},
    };
    for (const auto& c : cases) {
        // Value-initialised, so the unused bits above the four flags are zero; otherwise the
        // copied byte could differ from the expected value in its upper bits.
        vetra_matrix_text_flags flags{};
        flags.smoothScroll = c.smoothScroll;
        flags.showBackground = c.showBackground;
        flags.pingPong = c.pingPong;
        flags.noScroll = c.noScroll;
        uint8_t byte;
        std::memcpy(&byte, &flags, 1);
        EXPECT_EQ(byte, c.byte);
        EXPECT_EQ(
            c_matrix_text_flags_byte(c.smoothScroll, c.showBackground, c.pingPong, c.noScroll),
            c.byte);
    }
}

// The record is zeroed first, so connected_usb and any padding read 0. Only status, enabled,
// can_ok and extra are set on top of that.
vetra_event heartbeatRecord(char* extra) {
    vetra_event record;
    std::memset(&record, 0, sizeof(record));
    record.type = 1024;
    record.data.heartbeat.status = VETRA_STATUS_UNKNOWN;
    record.data.heartbeat.enabled = 1;
    record.data.heartbeat.can_ok = 1;
    record.extra = extra;
    return record;
}

TEST(CppEvent, WithoutExtraTextHasNullMessage) {
    const vetra::Event event(heartbeatRecord(nullptr));
    EXPECT_EQ(event.getType(), 1024u);
    EXPECT_EQ(event.getExtraMessage(), nullptr);
    EXPECT_EQ(event.getData()->heartbeat.status, -1);
    EXPECT_EQ(event.getData()->heartbeat.enabled, 1);
    EXPECT_EQ(event.getData()->heartbeat.connected_usb, 0);
    EXPECT_EQ(event.getData()->heartbeat.can_ok, 1);
}

TEST(CppEvent, OwnsACopyOfTheExtraTextAfterTheSourceIsGone) {
    // As a handler's record: the library frees the text once the handler
    // returns.
    char* text = static_cast<char*>(std::malloc(4));
    std::memcpy(text, "abc", 4);
    const vetra::Event event(heartbeatRecord(text));
    // The source text is overwritten and then freed before the read. Getting "abc" back shows the
    // event holds its own copy, taken at construction.
    std::memcpy(text, "xyz", 4);
    std::free(text);
    EXPECT_STREQ(event.getExtraMessage(), "abc");
}

TEST(CppEvent, CopiesTheWholeRecordAndEmptyTextCountsAsNone) {
    vetra_event record;
    // The 0xA5 fill leaves every byte of the union non-zero, so the memcmp shows the whole union
    // was copied, not just one member.
    std::memset(&record, 0xA5, sizeof(record));
    record.type = 32;
    char empty[] = "";
    record.extra = empty;
    const vetra::Event event(record);
    EXPECT_EQ(std::memcmp(event.getData(), &record.data, sizeof(record.data)), 0);
    // An empty extra string gives null, the same as having no extra text.
    EXPECT_EQ(event.getExtraMessage(), nullptr);
}

TEST(CppEvent, MovedEventKeepsTypeDataAndText) {
    char text[] = "moved";
    vetra::Event source(heartbeatRecord(text));
    vetra::Event moved(std::move(source));
    EXPECT_EQ(moved.getType(), 1024u);
    EXPECT_EQ(moved.getData()->heartbeat.enabled, 1);
    EXPECT_STREQ(moved.getExtraMessage(), "moved");

    const vetra::Event copy(moved);
    EXPECT_STREQ(copy.getExtraMessage(), "moved");
    // The copy owns a separate buffer: the text is equal, but the pointers differ.
    EXPECT_NE(copy.getExtraMessage(), moved.getExtraMessage());
}

}  // namespace
