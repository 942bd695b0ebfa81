// The LED and direct-buffer functions of the C interface: what reaches the
// device on the wire, and the calls refused in the order the checks run,
// sending nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "device/base_vetra_device.h"
#include "tests/api/connected_device.h"
#include "tests/api/failing_allocator.h"
#include "transport/led_command.h"
#include "vetra/base_kinlet_variant.hpp"
#include "vetra/vetra.h"

// In public_records_test.c: vetra_SetTextAdvanced called from C.
extern "C" vetra_error c_set_text_advanced(kl_base_t* handle, unsigned direction, unsigned font,
                                           unsigned align);

namespace vetra::test {
namespace {

using namespace std::chrono_literals;

// Moving the test clock this far plus 1 ms past the last heartbeat makes the device count as no
// longer connected.
constexpr int64_t kWindowMs = internal::BaseVetraDevice::kConnectionWindowMs;

// Copies s to the front of a zero-filled field of the given width, the fixed-width text field the
// text commands carry.
Bytes chars(const std::string& s, std::size_t field) {
    Bytes bytes(field, 0);
    std::memcpy(bytes.data(), s.data(), s.size());
    return bytes;
}

// Builds the flags from a raw byte, so a test can pass bits outside the named flags.
vetra_matrix_text_flags flagsByte(uint8_t value) {
    vetra_matrix_text_flags flags;
    std::memcpy(&flags, &value, 1);
    return flags;
}

// Each byte is i * 7 + 1 truncated to a byte (1, 8, 15, …; at i = 37 it wraps to 4), so a byte
// shifted out of place changes the comparison.
Bytes pattern(std::size_t length) {
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    return bytes;
}

using Call = std::function<vetra_error(kl_base_t*)>;

// Each case sends a single command and compares the whole payload. The first byte is 0x01 in every
// case and the second picks the command, as the expected bytes show.
TEST(CLEDCommands, EveryFunctionSendsItsExactPayload) {
    const std::string text24 = "Hello, Kinlet matrix!!!!";
    const Bytes frame = pattern(9);
    // The length travels as two little-endian bytes: 4077 is 0x0FED, sent as 0xED, 0x0F.
    const Bytes longest = pattern(4077);  // 7 + 4077 bytes: one whole transmission
    // The id the name "strip" is hashed to, so the by-hash call must put out the same zone bytes
    // as the by-name call.
    const uint16_t stripId = internal::IDCreator::createId(std::string_view("strip"));
    struct Case {
        const char* name;
        Call call;
        Bytes expected;
    };
    const Case cases[] = {
        {"SetColor",
         [](kl_base_t* h) {
             return vetra_SetColor(h, "strip", {255, 128, 0});
         },
         cat({{0x01, 0x02}, nameId("strip"), {255, 128, 0}})},
        {"SetGroupColor",
         [](kl_base_t* h) {
             return vetra_SetGroupColor(h, "all", {1, 2, 3});
         },
         cat({{0x01, 0x03}, nameId("all"), {1, 2, 3}})},
        {"SetAnimation: the low 16 bits of 0x10001 are Fill",
         [](kl_base_t* h) {
             // Only the low 16 bits of the animation count, and 1 goes out as the name id of
             // "Fill". The delay of 250 goes out little-endian as 0xFA 0x00. The last byte holds
             // the two booleans as bits: 0x01 for the first, 0x02 for the second.
             return vetra_SetAnimation(h, "strip", 0x10001, {9, 8, 7}, 250, true, false);
         },
         cat({{0x01, 0x00}, nameId("strip"), nameId("Fill"), {0xFA, 0x00, 9, 8, 7, 0x01}})},
        {"SetAnimation: a delay of 70000 ms is clamped",
         [](kl_base_t* h) { return vetra_SetAnimation(h, "strip", 1, {}, 70000, false, true); },
         cat({{0x01, 0x00}, nameId("strip"), nameId("Fill"), {0xFF, 0xFF, 0, 0, 0, 0x02}})},
        {"SetGroupAnimation",
         [](kl_base_t* h) {
             // Animation 26 goes out as the id of "Heartbeat", and a delay of 1000 as 0xE8 0x03.
             // Both booleans true give 0x03.
             return vetra_SetGroupAnimation(h, "all", 26, {4, 5, 6}, 1000, true, true);
         },
         cat({{0x01, 0x01}, nameId("all"), nameId("Heartbeat"), {0xE8, 0x03, 4, 5, 6, 0x03}})},
        {"SetAnimationSequence",
         [](kl_base_t* h) { return vetra_SetAnimationSequence(h, "strip", "intro"); },
         cat({{0x01, 0x04}, nameId("strip"), nameId("intro")})},
        {"SetGroupAnimationSequence",
         [](kl_base_t* h) { return vetra_SetGroupAnimationSequence(h, "all", "outro"); },
         cat({{0x01, 0x05}, nameId("all"), nameId("outro")})},
        {"SetImageSequence",
         [](kl_base_t* h) {
             return vetra_SetImageSequence(h, "matrix", "logo", {7, 8, 9}, true, false);
         },
         cat({{0x01, 0x06}, nameId("matrix"), nameId("logo"), {7, 8, 9, 0x01}})},
        {"SetGroupImageSequence",
         [](kl_base_t* h) {
             return vetra_SetGroupImageSequence(h, "all", "logo", {1, 1, 1}, false, true);
         },
         cat({{0x01, 0x07}, nameId("all"), nameId("logo"), {1, 1, 1, 0x02}})},
        {"SetText of 24 characters, no terminator",
         [&](kl_base_t* h) {
             // The five bytes after the zone are the second boolean, the colour and the direction.
             // The 24 characters fill their field with no NUL. The delay of 70000 is clamped to
             // 0xFFFF, and the seven advanced bytes go out as zero.
             return vetra_SetText(h, "matrix", text24.c_str(), {9, 9, 9},
                                  VETRA_MATRIX_TEXT_SCROLL_RIGHT, 70000, true);
         },
         cat({{0x01, 0x08},
              nameId("matrix"),
              {1, 9, 9, 9, 1},
              chars(text24, 24),
              {24, 0xFF, 0xFF},
              {0, 0, 0, 0, 0, 0, 0}})},
        {"SetGroupText",
         [](kl_base_t* h) {
             return vetra_SetGroupText(h, "all", "Hi", {1, 2, 3}, VETRA_MATRIX_TEXT_SCROLL_LEFT,
                                       100, false);
         },
         cat({{0x01, 0x09},
              nameId("all"),
              {0, 1, 2, 3, 0},
              chars("Hi", 24),
              {2, 100, 0},
              {0, 0, 0, 0, 0, 0, 0}})},
        {"SetTextAdvanced: flags 0xFF go out as 0x0F",
         [](kl_base_t* h) {
             // The seven trailing bytes are the background colour, the font, the alignment, the
             // flags masked to 0x0F, and the offset -3 as the byte 0xFD.
             return vetra_SetTextAdvanced(h, "matrix", "abc", {1, 2, 3},
                                          VETRA_MATRIX_TEXT_SCROLL_LEFT, 500, false, {4, 5, 6},
                                          VETRA_MATRIX_TEXT_FONT_FREE_SANS_12,
                                          VETRA_MATRIX_TEXT_ALIGN_CENTER, flagsByte(0xFF), -3);
         },
         cat({{0x01, 0x08},
              nameId("matrix"),
              {0, 1, 2, 3, 0},
              chars("abc", 24),
              {3, 0xF4, 0x01},
              {4, 5, 6, 22, 1, 0x0F, 0xFD}})},
        {"SetGroupTextAdvanced",
         [](kl_base_t* h) {
             return vetra_SetGroupTextAdvanced(h, "all", "x", {}, VETRA_MATRIX_TEXT_SCROLL_RIGHT, 0,
                                               true, {7, 7, 7},
                                               VETRA_MATRIX_TEXT_FONT_FREE_SERIF_BOLD_24,
                                               VETRA_MATRIX_TEXT_ALIGN_RIGHT, flagsByte(0x05), 2);
         },
         cat({{0x01, 0x09},
              nameId("all"),
              {1, 0, 0, 0, 1},
              chars("x", 24),
              {1, 0, 0},
              {7, 7, 7, 45, 2, 0x05, 0x02}})},
        {"UpdateDirectBuffer, delta",
         [&](kl_base_t* h) {
             // After the zone come the frame length, 9, as two little-endian bytes and a byte that
             // is 0x80 for a delta and 0x00 otherwise; the frame follows unchanged.
             return vetra_UpdateDirectBuffer(h, "strip", frame.data(), frame.size(), true);
         },
         cat({{0x01, 0x0A}, nameId("strip"), {9, 0, 0x80}, frame})},
        {"UpdateDirectBufferByHash addresses the same zone",
         [&](kl_base_t* h) {
             return vetra_UpdateDirectBufferByHash(h, stripId, frame.data(), frame.size(), false);
         },
         cat({{0x01, 0x0A}, nameId("strip"), {9, 0, 0x00}, frame})},
        {"UpdateDirectBuffer of 4077 bytes",
         [&](kl_base_t* h) {
             return vetra_UpdateDirectBuffer(h, "strip", longest.data(), longest.size(), false);
         },
         cat({{0x01, 0x0A}, nameId("strip"), {0xED, 0x0F, 0x00}, longest})},
    };
    // Both models are driven over a pseudo terminal and must put out identical bytes for every
    // case.
    for (const Model model : {Model::Kinlet, Model::KinletAnimate}) {
        ConnectedDevice connected(Link::PseudoTerminal, model);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + modelName(model));
            EXPECT_EQ(c.call(connected.handle()), VETRA_OK);
            // The next command the device received, if any. Its absence fails the case before the
            // bytes are compared.
            const auto sent = connected.nextCommand();
            ASSERT_TRUE(sent.has_value());
            EXPECT_EQ(*sent, c.expected);
        }
    }
}

// Values of the matrix-text enums that name no enumerator are valid, from C
// and from C++ alike, and go out as their low byte.
TEST(CLEDCommands, EnumValuesBeyondTheirEnumeratorsTravelAsTheirLowByte) {
    struct Case {
        unsigned direction, font, align;
        Bytes wire;  // direction, font, align
    };
    // Only the low byte of each value goes out: 0x101 becomes 0x01, and both 0x1FF and 0xFFFFFFFF
    // become 0xFF.
    const Case cases[] = {
        {2, 64, 3, {2, 64, 3}},
        {255, 99, 4, {255, 99, 4}},
        {0x101, 0x1FF, 0xFFFFFFFF, {0x01, 0xFF, 0xFF}},
    };
    using Send = std::function<vetra_error(kl_base_t*, const Case&)>;
    // The same values go through the C wrapper, through the C++ function with cast enums, and
    // through the builder; all three must produce identical bytes.
    const std::pair<const char*, Send> faces[] = {
        {"C", [](kl_base_t* h,
                 const Case& c) { return c_set_text_advanced(h, c.direction, c.font, c.align); }},
        {"C++",
         [](kl_base_t* h, const Case& c) {
             return vetra_SetTextAdvanced(
                 h, "matrix", "abc", {1, 2, 3},
                 static_cast<vetra_matrix_text_scroll_direction>(c.direction), 100, false,
                 {4, 5, 6}, static_cast<vetra_matrix_text_font>(c.font),
                 static_cast<vetra_matrix_text_align>(c.align), flagsByte(0), 0);
         }},
        {"C++ builder",
         [](kl_base_t* h, const Case& c) {
             // The builder is bound to the C handle, and execute's result is not read: this case
             // returns VETRA_OK itself, so only the bytes sent are checked.
             device::BaseKinletVariant device;
             device.SetCBasePtr(h);
             device.SetText("abc")
                 .ForZone("matrix")
                 .WithColor({1, 2, 3})
                 .WithBackgroundColor({4, 5, 6})
                 .WithDelay(100u)
                 .SmoothScroll(false)
                 .WithDirection(static_cast<vetra_matrix_text_scroll_direction>(c.direction))
                 .WithFont(static_cast<vetra_matrix_text_font>(c.font))
                 .WithAlign(static_cast<vetra_matrix_text_align>(c.align))
                 .execute();
             return VETRA_OK;
         }},
    };
    ConnectedDevice connected;
    for (const auto& [face, send] : faces) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(face) + ", direction " + std::to_string(c.direction));
            EXPECT_EQ(send(connected.handle(), c), VETRA_OK);
            const auto sent = connected.nextCommand();
            ASSERT_TRUE(sent.has_value());
            // Everything is fixed except the direction, font and alignment bytes; the flags and
            // offset are 0 in all three faces.
            EXPECT_EQ(*sent, cat({{0x01, 0x08},
                                  nameId("matrix"),
                                  {0, 1, 2, 3, c.wire[0]},
                                  chars("abc", 24),
                                  {3, 100, 0},
                                  {4, 5, 6, c.wire[1], c.wire[2], 0x00, 0x00}}));
        }
    }
}

// Calls are checked in this order: arguments, then the connection, then the model. Text length is
// checked only after the connection, which is why 25 characters on a lapsed connection give
// VETRA_ERR_NOT_CONNECTED. A direct buffer's length is checked with the arguments.
TEST(CLEDCommands, RefusalsSendNothingAndFollowTheCheckOrder) {
    const Bytes frame = pattern(12);
    const std::string text25(25, 'x');
    enum class Target { Connected, LapsedConnection, NullHandle, EmptyHandle, Foreign };
    struct Case {
        const char* name;
        Target target;
        Call call;
        vetra_error expected;
    };
    const Case cases[] = {
        // Arguments first, whatever the connection.
        {"null handle", Target::NullHandle,
         [](kl_base_t* h) { return vetra_SetColor(h, "strip", {}); }, VETRA_ERR_INVALID_ARGUMENT},
        {"empty handle", Target::EmptyHandle,
         [](kl_base_t* h) { return vetra_SetGroupColor(h, "all", {}); },
         VETRA_ERR_INVALID_ARGUMENT},
        {"null zone", Target::Connected,
         [](kl_base_t* h) { return vetra_SetColor(h, nullptr, {}); }, VETRA_ERR_INVALID_ARGUMENT},
        {"null zone, connection lapsed", Target::LapsedConnection,
         [](kl_base_t* h) { return vetra_SetAnimation(h, nullptr, 1, {}, 0, false, false); },
         VETRA_ERR_INVALID_ARGUMENT},
        {"null group", Target::Connected,
         [](kl_base_t* h) { return vetra_SetGroupAnimation(h, nullptr, 1, {}, 0, false, false); },
         VETRA_ERR_INVALID_ARGUMENT},
        {"null sequence", Target::Connected,
         [](kl_base_t* h) { return vetra_SetAnimationSequence(h, "strip", nullptr); },
         VETRA_ERR_INVALID_ARGUMENT},
        {"null group sequence", Target::Connected,
         [](kl_base_t* h) { return vetra_SetGroupAnimationSequence(h, "all", nullptr); },
         VETRA_ERR_INVALID_ARGUMENT},
        {"null image sequence", Target::Connected,
         [](kl_base_t* h) { return vetra_SetImageSequence(h, "m", nullptr, {}, false, false); },
         VETRA_ERR_INVALID_ARGUMENT},
        {"null group image sequence", Target::Connected,
         [](kl_base_t* h) {
             return vetra_SetGroupImageSequence(h, nullptr, "logo", {}, false, false);
         },
         VETRA_ERR_INVALID_ARGUMENT},
        {"null text", Target::Connected,
         [](kl_base_t* h) {
             return vetra_SetText(h, "m", nullptr, {}, VETRA_MATRIX_TEXT_SCROLL_LEFT, 0, false);
         },
         VETRA_ERR_INVALID_ARGUMENT},
        {"text of 25 characters", Target::Connected,
         [&](kl_base_t* h) {
             return vetra_SetText(h, "m", text25.c_str(), {}, VETRA_MATRIX_TEXT_SCROLL_LEFT, 0,
                                  false);
         },
         VETRA_ERR_INVALID_ARGUMENT},
        {"group text of 25 characters", Target::Connected,
         [&](kl_base_t* h) {
             return vetra_SetGroupText(h, "all", text25.c_str(), {}, VETRA_MATRIX_TEXT_SCROLL_LEFT,
                                       0, false);
         },
         VETRA_ERR_INVALID_ARGUMENT},
        {"advanced text of 25 characters", Target::Connected,
         [&](kl_base_t* h) {
             return vetra_SetTextAdvanced(h, "m", text25.c_str(), {}, VETRA_MATRIX_TEXT_SCROLL_LEFT,
                                          0, false, {}, VETRA_MATRIX_TEXT_FONT_BUILTIN,
                                          VETRA_MATRIX_TEXT_ALIGN_LEFT, flagsByte(0), 0);
         },
         VETRA_ERR_INVALID_ARGUMENT},
        {"advanced group text of 25 characters", Target::Connected,
         [&](kl_base_t* h) {
             return vetra_SetGroupTextAdvanced(
                 h, "all", text25.c_str(), {}, VETRA_MATRIX_TEXT_SCROLL_LEFT, 0, false, {},
                 VETRA_MATRIX_TEXT_FONT_BUILTIN, VETRA_MATRIX_TEXT_ALIGN_LEFT, flagsByte(0), 0);
         },
         VETRA_ERR_INVALID_ARGUMENT},
        {"direct buffer, null zone", Target::Connected,
         [&](kl_base_t* h) {
             return vetra_UpdateDirectBuffer(h, nullptr, frame.data(), frame.size(), false);
         },
         VETRA_ERR_INVALID_ARGUMENT},
        {"direct buffer, null data", Target::Connected,
         [](kl_base_t* h) { return vetra_UpdateDirectBuffer(h, "strip", nullptr, 12, false); },
         VETRA_ERR_INVALID_ARGUMENT},
        {"direct buffer, length 0", Target::Connected,
         [&](kl_base_t* h) { return vetra_UpdateDirectBuffer(h, "strip", frame.data(), 0, true); },
         VETRA_ERR_INVALID_ARGUMENT},
        {"direct buffer by id, null data", Target::Connected,
         [](kl_base_t* h) { return vetra_UpdateDirectBufferByHash(h, 7, nullptr, 12, false); },
         VETRA_ERR_INVALID_ARGUMENT},
        // Longer than one transmission carries: refused before it is built,
        // and before the connection check.
        {"direct buffer of 4078 bytes", Target::Connected,
         [](kl_base_t* h) {
             // Static, so the 4078-byte pattern is built once, one byte more than the 4077 that a
             // transmission carries.
             static const Bytes data = pattern(4078);
             return vetra_UpdateDirectBuffer(h, "strip", data.data(), data.size(), false);
         },
         VETRA_ERR_INVALID_ARGUMENT},
        {"direct buffer by id of 4078 bytes, connection lapsed", Target::LapsedConnection,
         [](kl_base_t* h) {
             static const Bytes data = pattern(4078);
             return vetra_UpdateDirectBufferByHash(h, 7, data.data(), data.size(), false);
         },
         VETRA_ERR_INVALID_ARGUMENT},
        // Then the connection.
        {"connection lapsed", Target::LapsedConnection,
         [](kl_base_t* h) {
             return vetra_SetColor(h, "strip", {1, 2, 3});
         },
         VETRA_ERR_NOT_CONNECTED},
        {"text of 25 characters, connection lapsed", Target::LapsedConnection,
         [&](kl_base_t* h) {
             return vetra_SetText(h, "m", text25.c_str(), {}, VETRA_MATRIX_TEXT_SCROLL_LEFT, 0,
                                  false);
         },
         VETRA_ERR_NOT_CONNECTED},
        {"direct buffer, connection lapsed", Target::LapsedConnection,
         [&](kl_base_t* h) {
             return vetra_UpdateDirectBuffer(h, "strip", frame.data(), frame.size(), false);
         },
         VETRA_ERR_NOT_CONNECTED},
        // Then the model.
        {"neither model", Target::Foreign,
         [](kl_base_t* h) {
             return vetra_SetColor(h, "strip", {1, 2, 3});
         },
         VETRA_ERR_NOT_SUPPORTED},
        {"direct buffer, neither model", Target::Foreign,
         [&](kl_base_t* h) {
             return vetra_UpdateDirectBufferByHash(h, 7, frame.data(), frame.size(), false);
         },
         VETRA_ERR_NOT_SUPPORTED},
    };

    // The device's port stays open throughout; only its connection window
    // lapses while no heartbeat comes.
    ConnectedDevice connected;
    kl_base_t empty{};
    ForeignDevice foreign(true);
    kl_base_t foreignHandle{&foreign, nullptr};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the connected handle; the switch swaps in another target or
        // lapses the connection.
        kl_base_t* target = connected.handle();
        switch (c.target) {
            case Target::Connected:
                break;
            case Target::LapsedConnection:
                // Moves the clock just past the connection window, so the open port now counts as
                // not connected.
                connected.clock().advance(kWindowMs + 1);
                ASSERT_FALSE(vetra_IsConnected(target));
                break;
            case Target::NullHandle:
                target = nullptr;
                break;
            case Target::EmptyHandle:
                target = &empty;
                break;
            case Target::Foreign:
                target = &foreignHandle;
                break;
        }
        EXPECT_EQ(c.call(target), c.expected);
        if (c.target == Target::LapsedConnection) {
            // Puts the clock back so that the marker send below and the next case see a connected
            // device again.
            connected.clock().advance(-(kWindowMs + 1));
        }
        // Nothing went out: the next command the device sees is this one.
        ASSERT_EQ(vetra_SetColor(connected.handle(), "marker", {0, 0, 0}), VETRA_OK);
        const auto sent = connected.nextCommand();
        ASSERT_TRUE(sent.has_value());
        // Had the refused call sent anything, its bytes would have come out first here instead of
        // the marker's.
        EXPECT_EQ(*sent, cat({{0x01, 0x02}, nameId("marker"), {0, 0, 0}}));
    }
}

// Frames go out many times a second: the whole command is built in one
// allocation on the sending thread, as a colour command is.
TEST(CDirectBuffers, AFrameCostsOneAllocation) {
    // The counter of allocations is read around each call, so the call alone must account for
    // exactly one allocation.
    ConnectedDevice connected(Link::PseudoTerminal);
    kl_base_t* handle = connected.handle();
    const Bytes frame = pattern(900);
    const uint16_t stripId = internal::IDCreator::createId(std::string_view("strip"));
    const std::pair<const char*, Call> sends[] = {
        {"SetColor",
         [](kl_base_t* h) {
             return vetra_SetColor(h, "strip", {1, 2, 3});
         }},
        {"UpdateDirectBuffer",
         [&](kl_base_t* h) {
             return vetra_UpdateDirectBuffer(h, "strip", frame.data(), frame.size(), false);
         }},
        {"UpdateDirectBufferByHash",
         [&](kl_base_t* h) {
             return vetra_UpdateDirectBufferByHash(h, stripId, frame.data(), frame.size(), true);
         }},
    };
    for (const auto& [name, send] : sends) {
        SCOPED_TRACE(name);
        const long before = allocations::made();
        EXPECT_EQ(send(handle), VETRA_OK);
        EXPECT_EQ(allocations::made() - before, 1);
        // Takes the sent command off the device, so that each send is checked on its own.
        ASSERT_TRUE(connected.nextCommand().has_value());
    }
}

// Creating a direct buffer needs no connection. It refuses a null or empty handle, a null zone and
// a third argument of 0, yet accepts a fourth argument of -1.
TEST(CDirectBuffers, CreateOnlyChecksItsArguments) {
    kl_base_t empty{};
    kl_base_t handle{};
    ASSERT_EQ(vetra_CreateKinlet(&handle), VETRA_OK);  // never connected
    EXPECT_EQ(vetra_CreateDirectBuffer(&handle, "strip", 300, 10), VETRA_OK);
    EXPECT_EQ(vetra_CreateDirectBuffer(&handle, "strip", 1, -1), VETRA_OK);
    EXPECT_EQ(vetra_CreateDirectBuffer(nullptr, "strip", 300, 10), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vetra_CreateDirectBuffer(&empty, "strip", 300, 10), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vetra_CreateDirectBuffer(&handle, nullptr, 300, 10), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vetra_CreateDirectBuffer(&handle, "strip", 0, 10), VETRA_ERR_INVALID_ARGUMENT);
    vetra_DestroyKinlet(&handle);
}

}  // namespace
}  // namespace vetra::test
