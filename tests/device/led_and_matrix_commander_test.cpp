/*
 * Drives LEDCommander and MatrixCommander through a sink that copies each LEDCommand into a
 * vector, then checks the bytes a device would receive for every operation: the LED header, the
 * record's type, and the body cut to the length bodyWireLength gives for that type. Each case must
 * send exactly one record and return a record identical to the one sent. Every byte past the
 * body's wire length must be zero. Text over 24 characters must throw before anything is sent.
 * RecordingLEDDevice checks that BaseLEDDevice wires both commanders to its SendLEDCommand, and
 * that initializing again rewires both.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "device/base_led_device.h"
#include "device/id_creator.h"
#include "device/led_commander.h"
#include "device/matrix_commander.h"
#include "transport/led_command.h"
#include "vetra/animation.hpp"

namespace vetra::internal {
namespace {

using namespace std::chrono_literals;
using Command::LED::LEDCommand;
using Command::LED::MatrixTextAlign;
using Command::LED::MatrixTextFont;
using Command::LED::MatrixTextScrollDirection;
using led::Animation;
using Bytes = std::vector<uint8_t>;

// The bytes the device receives for a record: the command header {LED, type},
// then the body cut to the length its type fixes.
Bytes wireBytes(const LEDCommand& command) {
    // The record is read as raw bytes, so its first byte is the type and the body follows directly
    // after it; the zero check in the test reads the record with the same layout.
    const auto* record = reinterpret_cast<const uint8_t*>(&command);
    Bytes bytes{0x01, record[0]};
    // Only bodyWireLength(type) bytes go out; whatever the record holds past them is left to the
    // zero check in the test.
    bytes.insert(bytes.end(), record + 1, record + 1 + Command::LED::bodyWireLength(command.type));
    return bytes;
}

// A name id in wire order (little-endian).
Bytes id(std::string_view name) {
    // Low byte first: a value of 0x1234 becomes {0x34, 0x12}.
    const uint16_t value = IDCreator::createId(name);
    return {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
}

// Joins the parts in the order given, so each expected row reads in wire order: header, ids, then
// the fixed fields.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

Bytes text(std::string_view s) {
    // The field is always kMatrixTextFieldSize bytes, zero after the characters. s is copied
    // without a terminator, so callers keep it no longer than the field.
    Bytes field(Command::LED::kMatrixTextFieldSize, 0);
    std::memcpy(field.data(), s.data(), s.size());
    return field;
}

// Both flags set; the long-form cases expect this pair to go out as the byte 0x05.
vetra_matrix_text_flags smoothPingPong() {
    vetra_matrix_text_flags flags{};
    flags.smoothScroll = 1;
    flags.pingPong = 1;
    return flags;
}

// Both commanders share one sink that copies each record into sent, so a test sees exactly what
// was handed over, in order.
class Commanders : public ::testing::Test {
  protected:
    std::vector<LEDCommand> sent;
    LEDCommander leds{[this](LEDCommand& c) { sent.push_back(c); }};
    MatrixCommander matrix{[this](LEDCommand& c) { sent.push_back(c); }};
};

TEST_F(Commanders, EveryOperationSendsItsExactCommandBytes) {
    const std::string text24 = "ABCDEFGHIJKLMNOPQRSTUVWX";
    struct Case {
        const char* name;
        std::function<LEDCommand()> call;
        Bytes expected;
    };
    // Delays go out as two little-endian bytes and saturate: 250 ms gives {0xFA, 0x00} and 1 s =
    // 1000 gives {0xE8, 0x03}. 65536 ms and 70000 ms both give {0xFF, 0xFF}, where 70000 taken
    // modulo 65536 would wrap to 4464. A delay of -5 ms gives 0.
    const Case cases[] = {
        {"SetColor",
         [&] {
             return leds.SetColor("zone", {255, 0, 16});
         },
         cat({{0x01, 0x02}, id("zone"), {255, 0, 16}})},
        {"SetColor on the empty name",
         [&] {
             // The empty name still gets an id, so the expected bytes are written out directly.
             return leds.SetColor("", {1, 2, 3});
         },
         {0x01, 0x02, 0x7E, 0x42, 1, 2, 3}},
        {"SetGroupColor",
         [&] {
             return leds.SetGroupColor("group", {4, 5, 6});
         },
         cat({{0x01, 0x03}, id("group"), {4, 5, 6}})},
        {"SetAnimation reversed",
         [&] {
             // The last body byte packs the two bools: the first alone gives 0x01, the second
             // alone 0x02, and both 0x03.
             return leds.SetAnimation("zone", Animation::Fill, {9, 8, 7}, 250ms, true, false);
         },
         cat({{0x01, 0x00}, id("zone"), id("Fill"), {0xFA, 0x00, 9, 8, 7, 0x01}})},
        {"SetAnimation one-shot",
         [&] {
             return leds.SetAnimation("zone", Animation::Heartbeat, {0, 0, 0}, 1s, false, true);
         },
         cat({{0x01, 0x00}, id("zone"), id("Heartbeat"), {0xE8, 0x03, 0, 0, 0, 0x02}})},
        {"SetAnimation None goes out as the id of None",
         [&] {
             // None is not left out: it is sent as an id, the same two bytes the next case expects
             // for a value without a name.
             return leds.SetAnimation("zone", Animation::None, {1, 1, 1}, 0ms, true, true);
         },
         cat({{0x01, 0x00}, id("zone"), {0x54, 0x37}, {0, 0, 1, 1, 1, 0x03}})},
        {"SetAnimation value without a name goes out as None",
         [&] {
             // The cast produces a value the test treats as having no name; the commander must
             // fall back to None's id rather than fail.
             return leds.SetAnimation("zone", static_cast<Animation>(27), {1, 1, 1}, 0ms, false,
                                      false);
         },
         cat({{0x01, 0x00}, id("zone"), {0x54, 0x37}, {0, 0, 1, 1, 1, 0x00}})},
        {"SetAnimation delay of 65535 ms",
         [&] { return leds.SetAnimation("zone", Animation::Fill, {}, 65535ms, false, false); },
         cat({{0x01, 0x00}, id("zone"), id("Fill"), {0xFF, 0xFF, 0, 0, 0, 0}})},
        {"SetAnimation delay of 65536 ms is clamped",
         [&] { return leds.SetAnimation("zone", Animation::Fill, {}, 65536ms, false, false); },
         cat({{0x01, 0x00}, id("zone"), id("Fill"), {0xFF, 0xFF, 0, 0, 0, 0}})},
        {"SetAnimation delay of 70000 ms is clamped, not wrapped to 4464",
         [&] { return leds.SetAnimation("zone", Animation::Fill, {}, 70000ms, false, false); },
         cat({{0x01, 0x00}, id("zone"), id("Fill"), {0xFF, 0xFF, 0, 0, 0, 0}})},
        {"SetAnimation negative delay is 0",
         [&] { return leds.SetAnimation("zone", Animation::Fill, {}, -5ms, false, false); },
         cat({{0x01, 0x00}, id("zone"), id("Fill"), {0, 0, 0, 0, 0, 0}})},
        {"SetGroupAnimation",
         [&] {
             return leds.SetGroupAnimation("group", Animation::Plasma, {1, 2, 3}, 500ms, true,
                                           true);
         },
         cat({{0x01, 0x01}, id("group"), id("Plasma"), {0xF4, 0x01, 1, 2, 3, 0x03}})},
        {"SetGroupAnimation None",
         [&] {
             return leds.SetGroupAnimation("group", Animation::None, {}, 70000ms, false, false);
         },
         cat({{0x01, 0x01}, id("group"), {0x54, 0x37}, {0xFF, 0xFF, 0, 0, 0, 0}})},
        {"SetAnimationSequence", [&] { return leds.SetAnimationSequence("zone", "seq"); },
         cat({{0x01, 0x04}, id("zone"), id("seq")})},
        {"SetGroupAnimationSequence",
         [&] { return leds.SetGroupAnimationSequence("group", "seq"); },
         cat({{0x01, 0x05}, id("group"), id("seq")})},
        {"SetBitmap set colour",
         [&] {
             return matrix.SetBitmap("zone", "bitmap", {10, 20, 30}, true, false);
         },
         cat({{0x01, 0x06}, id("zone"), id("bitmap"), {10, 20, 30, 0x01}})},
        {"SetBitmap one-shot",
         [&] {
             return matrix.SetBitmap("zone", "bitmap", {10, 20, 30}, false, true);
         },
         cat({{0x01, 0x06}, id("zone"), id("bitmap"), {10, 20, 30, 0x02}})},
        {"SetGroupBitmap both flags",
         [&] {
             return matrix.SetGroupBitmap("group", "bitmap", {1, 2, 3}, true, true);
         },
         cat({{0x01, 0x07}, id("group"), id("bitmap"), {1, 2, 3, 0x03}})},
        {"SetText short form",
         [&] {
             // Short form: the first byte after the id follows the scroll direction (RIGHT 1, LEFT
             // 0 in these cases) and the fifth follows the last bool. The byte after the text is
             // its length and 100 ms goes out as {100, 0}. The seven trailing long-form bytes stay
             // zero.
             return matrix.SetText("zone", "Hi", {1, 2, 3}, MatrixTextScrollDirection::RIGHT, 100ms,
                                   true);
         },
         cat({{0x01, 0x08},
              id("zone"),
              {1, 1, 2, 3, 1},
              text("Hi"),
              {2, 100, 0},
              {0, 0, 0, 0, 0, 0, 0}})},
        {"SetText long form, 24 characters without terminator",
         [&] {
             // Long form fills the seven trailing bytes from the extra arguments, starting with
             // the second colour {7, 8, 9}. 24 is the text length, 300 ms = 0x012C goes out as
             // {0x2C, 0x01}, and the offset -3 becomes its two's-complement byte 0xFD.
             return matrix.SetText("zone", text24, {1, 2, 3}, MatrixTextScrollDirection::LEFT,
                                   300ms, false, {7, 8, 9}, MatrixTextFont::FREE_SANS_12,
                                   MatrixTextAlign::CENTER, smoothPingPong(), -3);
         },
         cat({{0x01, 0x08},
              id("zone"),
              {0, 1, 2, 3, 0},
              text(text24),
              {24, 0x2C, 0x01},
              {7, 8, 9, 22, 1, 0x05, 0xFD}})},
        {"SetText delay of 70000 ms is clamped",
         [&] {
             return matrix.SetText("zone", "", {}, MatrixTextScrollDirection::LEFT, 70000ms, false);
         },
         cat({{0x01, 0x08},
              id("zone"),
              {0, 0, 0, 0, 0},
              text(""),
              {0, 0xFF, 0xFF},
              {0, 0, 0, 0, 0, 0, 0}})},
        {"SetGroupText with an empty view that points nowhere",
         [&] {
             // A default string_view has a null data pointer and size 0; it must be sent as empty
             // text with a zero-filled field.
             return matrix.SetGroupText("group", std::string_view(), {},
                                        MatrixTextScrollDirection::LEFT, 0ms, false);
         },
         cat({{0x01, 0x09},
              id("group"),
              {0, 0, 0, 0, 0},
              text(""),
              {0, 0, 0},
              {0, 0, 0, 0, 0, 0, 0}})},
        {"SetGroupText short form",
         [&] {
             return matrix.SetGroupText("group", "abc", {4, 5, 6}, MatrixTextScrollDirection::LEFT,
                                        250ms, false);
         },
         cat({{0x01, 0x09},
              id("group"),
              {0, 4, 5, 6, 0},
              text("abc"),
              {3, 0xFA, 0},
              {0, 0, 0, 0, 0, 0, 0}})},
        {"SetGroupText long form",
         [&] {
             // 65536 ms is one past the largest delay and must clamp to {0xFF, 0xFF}, as in
             // SetText.
             return matrix.SetGroupText("group", text24, {1, 2, 3},
                                        MatrixTextScrollDirection::RIGHT, 65536ms, true,
                                        {0, 0, 255}, MatrixTextFont::FREE_SERIF_BOLD_24,
                                        MatrixTextAlign::RIGHT, smoothPingPong(), 127);
         },
         cat({{0x01, 0x09},
              id("group"),
              {1, 1, 2, 3, 1},
              text(text24),
              {24, 0xFF, 0xFF},
              {0, 0, 255, 45, 2, 0x05, 127}})},
    };
    for (const Case& c : cases) {
        // Cleared per case so the size check counts only this call's records.
        sent.clear();
        const LEDCommand returned = c.call();
        ASSERT_EQ(sent.size(), 1u) << c.name;
        EXPECT_EQ(wireBytes(sent[0]), c.expected) << c.name;
        // returned and sent must match byte for byte over the whole record, including bytes the
        // wire never carries.
        EXPECT_EQ(std::memcmp(&returned, &sent[0], sizeof(LEDCommand)), 0) << c.name;
        // Nothing beyond the body's wire length is set.
        const auto* record = reinterpret_cast<const uint8_t*>(&sent[0]);
        // Starts right after the type byte and the body's wire length; a nonzero byte here would
        // be data the wire length hides.
        for (std::size_t i = 1 + Command::LED::bodyWireLength(sent[0].type); i < sizeof(LEDCommand);
             ++i) {
            EXPECT_EQ(record[i], 0) << c.name << " byte " << i;
        }
    }
}

TEST_F(Commanders, TextOfTwentyFiveCharactersThrowsAndSendsNothing) {
    const std::string text25 = "ABCDEFGHIJKLMNOPQRSTUVWXY";
    // Each form, short and long, of both SetText and SetGroupText must reject 25 characters, one
    // more than the limit.
    const std::function<void()> calls[] = {
        [&] { matrix.SetText("zone", text25, {}, MatrixTextScrollDirection::LEFT, 0ms, false); },
        [&] {
            matrix.SetText("zone", text25, {}, MatrixTextScrollDirection::LEFT, 0ms, false, {},
                           MatrixTextFont::BUILTIN, MatrixTextAlign::LEFT, {}, 0);
        },
        [&] {
            matrix.SetGroupText("group", text25, {}, MatrixTextScrollDirection::LEFT, 0ms, false);
        },
        [&] {
            matrix.SetGroupText("group", text25, {}, MatrixTextScrollDirection::LEFT, 0ms, false,
                                {}, MatrixTextFont::BUILTIN, MatrixTextAlign::LEFT, {}, 0);
        },
    };
    for (const auto& call : calls) {
        try {
            call();
            // Reached only if the call returned; ADD_FAILURE records it and the loop goes on. Any
            // exception other than length_error escapes and fails the test.
            ADD_FAILURE() << "no exception";
        } catch (const std::length_error& error) {
            EXPECT_STREQ(error.what(), "Matrix text exceeds maximum length of 24 characters");
        }
    }
    // The length check must come before the sink, so none of the four calls leaves a record in
    // sent.
    EXPECT_TRUE(sent.empty());
}

// Passes an int tag in SendLEDCommand's size parameter, so each recorded size shows which
// initialization a command went through rather than a byte count.
class RecordingLEDDevice : public BaseLEDDevice {
  public:
    explicit RecordingLEDDevice(int tag) { useTag(tag); }
    void useTag(int tag) {
        // The lambda captures tag by value, so a later useTag installs a new sink that carries the
        // new tag.
        InitializeLEDCommanders([this, tag](LEDCommand& c) { SendLEDCommand(&c, tag); });
    }
    void SendLEDCommand(const void* record, unsigned size) override {
        // The first byte of a record is its type.
        types.push_back(*static_cast<const uint8_t*>(record));
        sizes.push_back(size);
    }
    std::vector<uint8_t> types;
    std::vector<unsigned> sizes;
};

TEST(BaseLEDDevice, BothFrontEndsSendThroughTheDevice) {
    RecordingLEDDevice device(42);
    device.GetLEDCommander().SetColor("zone", {1, 2, 3});
    device.GetMatrixCommander().SetBitmap("zone", "bitmap", {}, false, false);
    // The const getters must reach the same sink, so sending works through a const device too.
    const RecordingLEDDevice& constDevice = device;
    constDevice.GetLEDCommander().SetGroupColor("group", {});
    constDevice.GetMatrixCommander().SetGroupBitmap("group", "bitmap", {}, false, false);
    // These are the types SetColor, SetBitmap, SetGroupColor and SetGroupBitmap send in the byte
    // cases above.
    EXPECT_EQ(device.types, (std::vector<uint8_t>{2, 6, 3, 7}));
    EXPECT_EQ(device.sizes, (std::vector<unsigned>{42, 42, 42, 42}));
}

TEST(BaseLEDDevice, InitializingAgainReplacesBothFrontEnds) {
    RecordingLEDDevice device(1);
    device.useTag(2);
    device.GetLEDCommander().SetColor("zone", {});
    device.GetMatrixCommander().SetBitmap("zone", "bitmap", {}, false, false);
    // Both sizes are 2, not 1, so the second InitializeLEDCommanders replaced the sink of both
    // commanders.
    EXPECT_EQ(device.sizes, (std::vector<unsigned>{2, 2}));
}

}  // namespace
}  // namespace vetra::internal
