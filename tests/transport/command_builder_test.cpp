/*
 * Pins the exact bytes CommandBuilder produces. Each command is two header bytes (the category,
 * then the subtype) followed by its body, with multi-byte fields in little-endian order. The tests
 * cover every fixed-layout builder, raw build() with a null or empty body, cutting matrix text and
 * the assigned ID to 23 characters, the bit order of the matrix text flags, and bodyWireLength for
 * each LED type.
 */
#include "transport/command_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vetra::internal::Command {
namespace {

using Bytes = std::vector<uint8_t>;
using LED::AnimationColor;
using LED::MatrixTextAlign;
using LED::MatrixTextFont;
using LED::MatrixTextScrollDirection;

struct BytesCase {
    const char* name;
    Bytes built;
    Bytes expected;
};

// Value-initialised, so every flag bit is zero.
vetra_matrix_text_flags noFlags() {
    vetra_matrix_text_flags flags{};
    return flags;
}

TEST(CommandBuilder, BuildsTheWireBytesOfEveryCommand) {
    const uint8_t frame[6] = {1, 2, 3, 4, 5, 6};
    // 16-bit values are written low byte first (0x1234 gives 0x34, 0x12; 250 gives 0xFA, 0x00).
    // The last animation byte carries reversed in bit 0 and one-shot in bit 1, so both give 0x03.
    // SetDirectBuffer writes a 16-bit length and a flag byte with 0x80 for delta, then the data. A
    // null frame keeps the length but appends nothing.
    const BytesCase cases[] = {
        {"SetColor",
         CommandBuilder::buildSetColor(0x1234, {255, 0, 16}),
         {0x01, 0x02, 0x34, 0x12, 0xFF, 0x00, 0x10}},
        {"SetColorGroup",
         CommandBuilder::buildSetColorGroup(0xABCD, {1, 2, 3}),
         {0x01, 0x03, 0xCD, 0xAB, 1, 2, 3}},
        {"SetAnimation reversed one-shot",
         CommandBuilder::buildSetAnimation(0x0102, 0x0304, {9, 8, 7}, 250, true, true),
         {0x01, 0x00, 0x02, 0x01, 0x04, 0x03, 0xFA, 0x00, 9, 8, 7, 0x03}},
        {"SetAnimation reversed only",
         CommandBuilder::buildSetAnimation(1, 2, {0, 0, 0}, 0, true, false),
         {0x01, 0x00, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0x01}},
        {"SetAnimation one-shot only",
         CommandBuilder::buildSetAnimation(1, 2, {0, 0, 0}, 0x1000, false, true),
         {0x01, 0x00, 1, 0, 2, 0, 0x00, 0x10, 0, 0, 0, 0x02}},
        {"SetAnimationGroup",
         CommandBuilder::buildSetAnimationGroup(0x0A0B, 7, {1, 2, 3}, 500, false, false),
         {0x01, 0x01, 0x0B, 0x0A, 7, 0, 0xF4, 0x01, 1, 2, 3, 0x00}},
        {"SetAnimationSequence",
         CommandBuilder::buildSetAnimationSequence(0x1111, 0x2233),
         {0x01, 0x04, 0x11, 0x11, 0x33, 0x22}},
        {"SetAnimationSequenceGroup",
         CommandBuilder::buildSetAnimationSequenceGroup(0x0001, 0xFFFF),
         {0x01, 0x05, 0x01, 0x00, 0xFF, 0xFF}},
        {"SetBitmap set colour",
         CommandBuilder::buildSetBitmap(5, 6, {10, 20, 30}, true, false),
         {0x01, 0x06, 5, 0, 6, 0, 10, 20, 30, 0x01}},
        {"SetBitmapGroup one-shot",
         CommandBuilder::buildSetBitmapGroup(5, 6, {10, 20, 30}, false, true),
         {0x01, 0x07, 5, 0, 6, 0, 10, 20, 30, 0x02}},
        {"SetDirectBuffer delta with data",
         CommandBuilder::buildSetDirectBuffer(0x4321, frame, 6, true),
         {0x01, 0x0A, 0x21, 0x43, 0x06, 0x00, 0x80, 1, 2, 3, 4, 5, 6}},
        {"SetDirectBuffer full with data",
         CommandBuilder::buildSetDirectBuffer(0x4321, frame, 2, false),
         {0x01, 0x0A, 0x21, 0x43, 0x02, 0x00, 0x00, 1, 2}},
        {"SetDirectBuffer without data keeps the length",
         CommandBuilder::buildSetDirectBuffer(0x4321, nullptr, 6, true),
         {0x01, 0x0A, 0x21, 0x43, 0x06, 0x00, 0x80}},
        {"SetDirectBuffer of length 0 appends nothing",
         CommandBuilder::buildSetDirectBuffer(0x4321, frame, 0, false),
         {0x01, 0x0A, 0x21, 0x43, 0x00, 0x00, 0x00}},
        {"ClearStatusFlag",
         CommandBuilder::buildClearStatusFlag(0x80000001),
         {0x00, 0x00, 0x01, 0x00, 0x00, 0x80}},
        {"RestartDevice", CommandBuilder::buildRestartDevice(), {0x00, 0x02, 0x00, 0x00}},
    };
    for (const BytesCase& c : cases) {
        EXPECT_EQ(c.built, c.expected) << c.name;
    }
}

// A null body appends nothing even when len is 5, and a length of 0 appends nothing from a real
// body.
TEST(CommandBuilder, BuildCopiesHeaderAndBodyAndIgnoresANullBody) {
    CommandHeader header{};
    header.type = CommandType::LED;
    header.ledType = LED::LEDCommandType::SetColor;
    const uint8_t body[3] = {7, 8, 9};
    struct Case {
        const void* body;
        std::size_t len;
        Bytes expected;
    };
    const Case cases[] = {
        {nullptr, 5, {0x01, 0x02}},
        {body, 0, {0x01, 0x02}},
        {body, 3, {0x01, 0x02, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CommandBuilder::build(header, c.body, c.len), c.expected) << c.len;
    }
}

// Offsets within the whole command (2 header bytes before the body).
constexpr std::size_t kTextAt = 2 + offsetof(LED::SetMatrixTextData, text);
// Header size plus the field's offset in the packed body. The matrix text test below puts the text
// at index 9.
constexpr std::size_t kLengthAt = 2 + offsetof(LED::SetMatrixTextData, length);

TEST(CommandBuilder, MatrixTextLaysOutEveryField) {
    vetra_matrix_text_flags flags{};
    flags.showBackground = 1;
    flags.noScroll = 1;
    const Bytes built = CommandBuilder::buildSetMatrixText(
        0x0102, "Hi", {1, 2, 3}, MatrixTextScrollDirection::RIGHT, 0x0304, true, {4, 5, 6},
        MatrixTextFont::FREE_SANS_BOLD_18, MatrixTextAlign::CENTER, flags, -3);
    // Header, id 0x0102 low byte first, then the colour and the other fields before the 24-byte
    // text.
    Bytes expected = {0x01, 0x08, 0x02, 0x01, 0x01, 1, 2, 3, 0x01};
    Bytes text(24, 0);
    text[0] = 'H';
    text[1] = 'i';
    expected.insert(expected.end(), text.begin(), text.end());
    // The copied length 2, the 16-bit 0x0304 low byte first, the second colour, the font and
    // alignment bytes, the flags 0x0A (showBackground 0x02 plus noScroll 0x08), and -3 as the
    // two's-complement byte 0xFD.
    const Bytes tail = {2, 0x04, 0x03, 4, 5, 6, 33, 1, 0x0A, 0xFD};
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(built, expected);
}

// The 24-byte text field always keeps room for a terminating zero. The length byte holds the
// number of characters copied, and the rest of the field is zeroed. The group form differs only in
// subtype 9 instead of 8.
TEST(CommandBuilder, MatrixTextIsCutTo23CharactersWithATerminator) {
    struct Case {
        std::string text;
        std::size_t copied;
    };
    const Case cases[] = {
        {"", 0},
        {std::string(22, 'a'), 22},
        {std::string(23, 'b'), 23},
        {std::string(24, 'c'), 23},
        {"abcdefghijklmnopqrstuvwxyz0123", 23},  // 30 characters
    };
    for (const Case& c : cases) {
        for (bool group : {false, true}) {
            const Bytes built =
                group ? CommandBuilder::buildSetMatrixTextGroup(
                            1, c.text, {}, MatrixTextScrollDirection::LEFT, 500, false, {},
                            MatrixTextFont::BUILTIN, MatrixTextAlign::LEFT, noFlags(), 0)
                      : CommandBuilder::buildSetMatrixText(
                            1, c.text, {}, MatrixTextScrollDirection::LEFT, 500, false, {},
                            MatrixTextFont::BUILTIN, MatrixTextAlign::LEFT, noFlags(), 0);
            ASSERT_EQ(built.size(), 2u + 41u);
            EXPECT_EQ(built[1], group ? 9 : 8);
            EXPECT_EQ(built[kLengthAt], c.copied) << c.text;
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(&built[kTextAt]), c.copied),
                      c.text.substr(0, c.copied));
            // With 23 characters copied, only index 23 (the terminator) is checked here.
            for (std::size_t i = c.copied; i < 24; ++i) {
                EXPECT_EQ(built[kTextAt + i], 0) << c.text << " at " << i;
            }
        }
    }
}

TEST(CommandBuilder, AssignedIdIsCutTo23CharactersWithATerminator) {
    const Bytes shortId = CommandBuilder::buildSetAssignedId("desk");
    ASSERT_EQ(shortId.size(), 2u + 24u);
    EXPECT_EQ(shortId[0], 0x00);
    EXPECT_EQ(shortId[1], 0x01);
    // The literal "desk\0\0" supplies the two zero bytes after the four characters.
    EXPECT_EQ(std::memcmp(&shortId[2], "desk\0\0", 6), 0);

    const Bytes longId = CommandBuilder::buildSetAssignedId(std::string(40, 'x'));
    ASSERT_EQ(longId.size(), 2u + 24u);
    // Of 40 characters, 23 are kept and a zero follows at field index 23.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&longId[2])), std::string(23, 'x'));
    EXPECT_EQ(longId[2 + 23], 0);
}

// Copies the first byte of the bitfield struct, pinning the layout to the lowest bit first with
// reserved in the top four bits. The matrix text body carries this byte as it lies in memory, as
// the 0x0A above shows.
TEST(CommandRecords, MatrixTextFlagsUseBitZeroFirst) {
    struct Case {
        void (*set)(vetra_matrix_text_flags&);
        uint8_t byte;
    };
    const Case cases[] = {
        {[](vetra_matrix_text_flags& f) { f.smoothScroll = 1; }, 0x01},
        {[](vetra_matrix_text_flags& f) { f.showBackground = 1; }, 0x02},
        {[](vetra_matrix_text_flags& f) { f.pingPong = 1; }, 0x04},
        {[](vetra_matrix_text_flags& f) { f.noScroll = 1; }, 0x08},
        {[](vetra_matrix_text_flags& f) { f.reserved = 0xF; }, 0xF0},
    };
    for (const Case& c : cases) {
        vetra_matrix_text_flags flags{};
        c.set(flags);
        uint8_t byte = 0;
        std::memcpy(&byte, &flags, 1);
        EXPECT_EQ(byte, c.byte);
    }
}

// Each group type has the same body length as its single form. Value 11, one past
// SetDirectBuffer's 0x0A, gives 0.
TEST(CommandRecords, BodyWireLengthFollowsTheType) {
    using LED::LEDCommandType;
    struct Case {
        LEDCommandType type;
        std::size_t length;
    };
    const Case cases[] = {
        {LEDCommandType::SetAnimation, 10},
        {LEDCommandType::SetAnimationGroup, 10},
        {LEDCommandType::SetColor, 5},
        {LEDCommandType::SetColorGroup, 5},
        {LEDCommandType::SetAnimationSequence, 4},
        {LEDCommandType::SetAnimationSequenceGroup, 4},
        {LEDCommandType::SetBitmap, 8},
        {LEDCommandType::SetBitmapGroup, 8},
        {LEDCommandType::SetMatrixText, 41},
        {LEDCommandType::SetMatrixTextGroup, 41},
        {LEDCommandType::SetDirectBuffer, 5},
        {static_cast<LEDCommandType>(11), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LED::bodyWireLength(c.type), c.length) << static_cast<int>(c.type);
    }
}

}  // namespace
}  // namespace vetra::internal::Command
