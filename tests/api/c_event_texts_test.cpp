// The texts of the event enums and vetra_snprintf_event.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "vetra/vetra.h"

namespace vetra::test {
namespace {

// Each ToString function is checked value by value from 0 up, so the text at index i of a row must
// be what value i prints; values outside that range must print "Unknown".
TEST(CEnumTexts, EveryListedValueHasItsTextAndOthersAreUnknown) {
    using TextOf = const char* (*)(int);
    // One row per ToString function: the function pointer, its texts in the order of their values,
    // and values expected to fall outside the named range.
    struct Case {
        const char* function;
        TextOf textOf;
        std::vector<const char*> texts;  // by value; nullptr: no text for it
        // Values just past each end of the named range: -1 and the count of texts (4 for the four
        // statuses). The disabled cause also tries 255.
        std::vector<int> unknown;
    };
    const Case cases[] = {
        {"StatusToString", vetra_StatusToString, {"Booting", "Active", "Error", "Fatal"}, {-1, 4}},
        {"DisabledCauseToString",
         vetra_DisabledCauseToString,
         {"NoHeartbeat", "Manual", "EStop", "Restart"},
         {-1, 4, 255}},
        {"ConnectionTypeToString",
         vetra_ConnectionTypeToString,
         {"USB", "WebUSB", "I2C", "CAN", "UART"},
         {-1, 5}},
        {"ErrorTypeToString",
         vetra_ErrorTypeToString,
         {"FileNotFound", "InvalidFile", "EntityNotFound", "DeviceMalfunction", "QueueFull",
          "LedStrip", "LedMatrix", "InvalidAnimationSequence", "InvalidChannel", "DuplicateID",
          "InvalidConfigUpload", "ModuleError"},
         {-1, 12}},
        {"FatalErrorTypeToString",
         vetra_FatalErrorTypeToString,
         {"InitError", "BadConfig", "StartTask", "CreateQueue"},
         {-1, 4}},
        {"ModuleConnectionTypeToString",
         vetra_ModuleConnectionTypeToString,
         {"I2C", "SPI", "UART", "DIO", "AIO"},
         {-1, 5}},
    };
    // Every row runs even after a failure, and SCOPED_TRACE prints the function's name so a
    // failing line can be traced back to its table.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        // The loop counter is the enum value itself: for StatusToString, 0 must give "Booting" and
        // 3 must give "Fatal".
        for (std::size_t value = 0; value < c.texts.size(); ++value) {
            EXPECT_STREQ(c.textOf(static_cast<int>(value)), c.texts[value]) << value;
        }
        // Each listed out-of-range value, including negatives, must give the literal "Unknown"
        // rather than null or an empty string.
        for (int value : c.unknown) {
            EXPECT_STREQ(c.textOf(value), "Unknown") << value;
        }
    }

    // Event types are bits, with 0 first.
    const std::pair<int, const char*> types[] = {
        {0, "BeginInitialization"},
        {1, "FinishInitialization"},
        {2, "Enabled"},
        {4, "Disabled"},
        {8, "Connected"},
        {16, "Disconnected"},
        {32, "Error"},
        {64, "FatalError"},
        {128, "RegisteredEntity"},
        {256, "Custom"},
        {512, "PinInterrupt"},
        {1024, "HeartBeat"},
        {2048, "OTA"},
        {4096, "Module"},
        {3, "Unknown"},
        {8192, "Unknown"},
        {-1, "Unknown"},
    };
    // Only exact single bits, plus 0, have names: 3 combines the bits for FinishInitialization and
    // Enabled and still prints "Unknown", as does 8192, the bit just past Module.
    for (const auto& [value, text] : types) {
        EXPECT_STREQ(vetra_EventTypeToString(value), text) << value;
    }
}

// Builds an event of the given type with every other field zero, then lets the optional fill
// callback set the fields a case needs; an empty std::function is skipped.
vetra_event eventOf(int32_t type, const std::function<void(vetra_event&)>& fill = {}) {
    vetra_event e;
    // Every byte is cleared, the message array included, so a case that sets nothing prints an
    // empty message, a null extra and a connection type of 0 ("USB").
    std::memset(&e, 0, sizeof(e));
    e.type = type;
    if (fill) {
        fill(e);
    }
    return e;
}

// The return value counts the bytes up to and including the first piece that did not fit, and no
// further. With size 10, "Event: Connected" needs 16 bytes but only 9 fit plus the NUL, so the
// buffer holds "Event: Co" and 16 is returned. With size 17 that piece fits exactly, so "
// connType=USB" is counted too: 16 + 13 = 29.
TEST(CSnprintfEvent, PrintsEachTypeAndCountsWhatACutLineNeeded) {
    // Static so that the pointers placed in extra stay valid for every case of the test.
    static char hello[] = "hello";
    static char tail[] = "tail";
    static char x[] = "x";
    // The full text of a Connected event with connection type 0, which the zeroed event always
    // has. It is 29 characters, the result of the uncut case.
    const std::string connected = "Event: Connected connType=USB";
    struct Case {
        const char* name;
        vetra_event event;
        // The size handed to vetra_snprintf_event, which is smaller than the buffer actually
        // allocated.
        std::size_t size;
        std::string text;  // what the buffer holds afterwards
        // What vetra_snprintf_event must return. It equals the length of the text only when
        // nothing was cut.
        int result;
    };
    const Case cases[] = {
        {"Connected over USB", eventOf(8), 64, connected, 29},
        {"cut in the first piece", eventOf(8), 10, "Event: Co", 16},
        {"the first piece exactly fills all but the NUL", eventOf(8), 17, "Event: Connected", 29},
        {"the first piece one byte too long", eventOf(8), 16, "Event: Connecte", 16},
        {"cut in the second piece: the extra piece is not counted",
         eventOf(8, [](vetra_event& e) { e.extra = x; }), 20, "Event: Connected co", 29},
        {"cut in the extra piece", eventOf(8, [](vetra_event& e) { e.extra = hello; }), 35,
         connected + " extr", 43},
        {"Disconnected, unknown connection",
         eventOf(16, [](vetra_event& e) { e.data.connection_type = 9; }), 64,
         "Event: Disconnected connType=Unknown", 36},
        {"Disabled", eventOf(4, [](vetra_event& e) { e.data.cause = 2; }), 64,
         "Event: Disabled cause=EStop", 27},
        {"Error",
         eventOf(32,
                 [](vetra_event& e) {
                     // Error type 4 prints as "QueueFull", the fifth text in the ErrorTypeToString
                     // table above.
                     e.data.error.error_type = 4;
                     std::strcpy(e.data.error.message, "overheat");
                 }),
         64, "Event: Error errorType=QueueFull msg=overheat", 45},
        // An unterminated message stops at the end of its array; the text of
        // extra, right behind it, is printed only as extra.
        {"Error with an unterminated message",
         eventOf(32,
                 [](vetra_event& e) {
                     // The message array is filled to its end with no NUL. The expected text holds
                     // exactly 32 'm', so printing stops at the array's end and does not run on
                     // into extra.
                     std::memset(e.data.error.message, 'm', sizeof(e.data.error.message));
                     e.extra = tail;
                 }),
         128, "Event: Error errorType=FileNotFound msg=" + std::string(32, 'm') + " extra=\"tail\"",
         85},
        {"FatalError",
         eventOf(64,
                 [](vetra_event& e) {
                     // For a FatalError the same error_type field is read through the fatal table:
                     // 3 prints as "CreateQueue".
                     e.data.error.error_type = 3;
                     std::strcpy(e.data.error.message, "boot");
                 }),
         64, "Event: FatalError fatalType=CreateQueue msg=boot", 48},
        {"RegisteredEntity", eventOf(128, [](vetra_event& e) { e.data.id = 48879; }), 64,
         "Event: RegisteredEntity id=48879", 32},
        {"PinInterrupt", eventOf(512, [](vetra_event& e) { e.data.pin = 200; }), 64,
         "Event: PinInterrupt pin=200", 27},
        {"HeartBeat with an unknown status",
         eventOf(1024,
                 [](vetra_event& e) {
                     // A status of -1 prints "Unknown", and the USB flag, left zero by eventOf,
                     // still appears as usb=0.
                     e.data.heartbeat.status = -1;
                     e.data.heartbeat.enabled = 1;
                     e.data.heartbeat.can_ok = 1;
                 }),
         64, "Event: HeartBeat status=Unknown enabled=1 usb=0 can=1", 53},
        {"Custom with extra",
         eventOf(256,
                 [](vetra_event& e) {
                     // The custom length does not appear in the printed text; only extra is shown,
                     // quoted.
                     e.data.custom.length = 3;
                     e.extra = hello;
                 }),
         64, "Event: Custom extra=\"hello\"", 27},
        {"a type without a name", eventOf(3), 64, "Event: Unknown", 14},
        {"a one-byte buffer", eventOf(1024), 1, "", 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Eight guard bytes of '#' lie past the size given, so any write beyond that size changes
        // one of them.
        std::vector<char> buffer(c.size + 8, '#');
        EXPECT_EQ(vetra_snprintf_event(buffer.data(), c.size, &c.event), c.result);
        // The result is read as a C string, so the function must end it with a NUL inside the
        // given size; the one-byte buffer must hold "".
        EXPECT_EQ(std::string(buffer.data()), c.text);
        // Nothing is written past the size given.
        for (std::size_t i = c.size; i < buffer.size(); ++i) {
            // ASSERT stops at the first overwritten guard byte instead of reporting every one of
            // them.
            ASSERT_EQ(buffer[i], '#') << i;
        }
    }
}

// A null buffer, a size of 0 and a null event each make the call return -1 without touching the
// buffer.
TEST(CSnprintfEvent, MissingBufferSizeOrEventGivesMinusOne) {
    const vetra_event e = eventOf(8);
    // "keep" is a marker; if it is still there afterwards, none of the refused calls wrote to the
    // buffer.
    char buffer[8] = "keep";
    EXPECT_EQ(vetra_snprintf_event(nullptr, 10, &e), -1);
    EXPECT_EQ(vetra_snprintf_event(buffer, 0, &e), -1);
    EXPECT_EQ(vetra_snprintf_event(buffer, sizeof(buffer), nullptr), -1);
    EXPECT_STREQ(buffer, "keep");
}

}  // namespace
}  // namespace vetra::test
