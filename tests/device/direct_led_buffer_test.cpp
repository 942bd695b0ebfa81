/*
 * Tests DirectLEDBuffer, which turns a zone's colour frame into a command. The command is a 7-byte
 * header followed by the frame zero-padded to a multiple of four, or by the XOR of that padded
 * frame against the previous one. The buffer keeps the last accepted padded frame between updates.
 * The first update, or the first after reset, always goes out full. Frames of the wrong length,
 * null data and sizes the 16-bit length field cannot hold are refused with an empty command. The
 * last test checks the largest zone whose command still fits one Transmission.
 */
#include "device/direct_led_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "device/id_creator.h"
#include "support/stdout_capture.h"
#include "transport/ref_counted.h"
#include "transport/transmission.h"

namespace vetra::internal {
namespace {

using Bytes = std::vector<uint8_t>;

// Seven header bytes precede the padded frame in every non-empty command.
constexpr std::size_t kCommandOverhead = 7;  // command header and body header

Bytes colours(std::size_t length, uint8_t seed) {
    Bytes out(length);
    for (std::size_t i = 0; i < length; ++i) {
        out[i] = static_cast<uint8_t>(seed + i * 13);
    }
    return out;
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Rounds up to the next multiple of four: 5 becomes 8, 16 stays 16, and 4074 becomes 4076.
TEST(DirectLEDBuffer, PaddedLengthIsTheNextMultipleOfFour) {
    const std::pair<std::size_t, std::size_t> cases[] = {{0, 0}, {1, 4},   {3, 4},   {4, 4},
                                                         {5, 8}, {15, 16}, {16, 16}, {4074, 4076}};
    for (const auto& [n, padded] : cases) {
        EXPECT_EQ(DirectLEDBuffer::calculatePaddedLength(n), padded) << n;
    }
}

TEST(DirectLEDBuffer, FrameBytesFollowTheWireExamples) {
    // Five LEDs, zone id 0x1234: full frames carry the padded frame, deltas
    // the XOR against the previous padded frame.
    const Bytes first = colours(15, 1);
    const Bytes second = colours(15, 90);
    // The 16th byte stays zero because both padded frames carry a zero there.
    Bytes secondDelta(16, 0);
    for (std::size_t i = 0; i < 15; ++i) {
        secondDelta[i] = static_cast<uint8_t>(first[i] ^ second[i]);
    }
    // Bytes 2–3 hold zone id 0x1234 low byte first, bytes 4–5 hold padded length 16, and the last
    // byte is the flags byte, where 0x80 marks a delta.
    const Bytes fullHeader = {0x01, 0x0A, 0x34, 0x12, 0x10, 0x00, 0x00};
    const Bytes deltaHeader = {0x01, 0x0A, 0x34, 0x12, 0x10, 0x00, 0x80};

    DirectLEDBuffer buffer(uint16_t{0x1234}, 15);
    struct Step {
        const char* name;
        Bytes frame;
        bool useDelta;
        Bytes expected;
    };
    // The steps run in order on one buffer, and each delta depends on the frame the earlier step
    // left stored.
    const Step steps[] = {
        {"first frame goes out whole even when a delta is asked", first, true,
         concat(concat(fullHeader, first), {0})},
        {"the same frame again is an all-zero delta", first, true,
         concat(deltaHeader, Bytes(16, 0))},
        {"a new frame as delta", second, true, concat(deltaHeader, secondDelta)},
        {"a full frame on request", first, false, concat(concat(fullHeader, first), {0})},
        {"a frame of the wrong length is refused", colours(14, 1), true, {}},
        {"the refused frame left the previous one in place", first, true,
         concat(deltaHeader, Bytes(16, 0))},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(buffer.update(s.frame, s.useDelta), s.expected) << s.name;
    }
    EXPECT_EQ(buffer.getPreviousBufferSize(), 16u);

    buffer.reset();
    // After reset nothing is stored, so the delta request below yields a full frame.
    EXPECT_FALSE(buffer.hasPreviousBuffer());
    EXPECT_EQ(buffer.update(second, true), concat(concat(fullHeader, second), {0}));
}

TEST(DirectLEDBuffer, NamedZoneUsesTheNameId) {
    DirectLEDBuffer buffer(std::string_view("desk"), 6);
    EXPECT_EQ(buffer.getZoneId(), IDCreator::createId(std::string_view("desk")));
    EXPECT_EQ(buffer.getBufferLength(), 6u);
    EXPECT_EQ(buffer.getPaddedLength(), 8u);
    const uint16_t id = buffer.getZoneId();
    // Six bytes pad to eight, giving a command of 7 + 8 = 15 bytes.
    const Bytes command = buffer.forceFullUpdate(colours(6, 0).data(), 6);
    ASSERT_EQ(command.size(), kCommandOverhead + 8);
    EXPECT_EQ(command[2], id & 0xFF);
    EXPECT_EQ(command[3], id >> 8);
}

TEST(DirectLEDBuffer, NullDataIsRefusedAndAnEmptyZoneSendsAnEmptyFrame) {
    DirectLEDBuffer buffer(uint16_t{1}, 15);
    EXPECT_TRUE(buffer.update(nullptr, 15, false).empty());
    EXPECT_FALSE(buffer.hasPreviousBuffer());

    DirectLEDBuffer empty(uint16_t{1}, 0);
    // An empty zone gives just the header, with id 1 and padded length 0.
    EXPECT_EQ(empty.update(nullptr, 0, false), (Bytes{0x01, 0x0A, 0x01, 0x00, 0x00, 0x00, 0x00}));
}

TEST(DirectLEDBuffer, FrameTooLongForTheLengthFieldIsRefusedNotCut) {
    // 65532 pads to itself and fits the 16-bit length; 65533 would pad to
    // 65536, which the field cannot carry.
    const Bytes largest(65532, 0xAB);
    DirectLEDBuffer fits(uint16_t{2}, largest.size());
    const Bytes command = fits.update(largest, false);
    ASSERT_EQ(command.size(), kCommandOverhead + 65532);
    // 65532 is 0xFFFC, so the length field reads FC FF low byte first.
    EXPECT_EQ(command[4], 0xFC);
    EXPECT_EQ(command[5], 0xFF);

    for (std::size_t length :
         {std::size_t{65533}, std::size_t{65535}, std::size_t{65536}, std::size_t{70000}}) {
        const Bytes frame(length, 0xAB);
        DirectLEDBuffer tooLong(uint16_t{2}, length);
        // Both full and delta requests are refused, and no previous frame is stored.
        EXPECT_TRUE(tooLong.update(frame, false).empty()) << length;
        EXPECT_TRUE(tooLong.update(frame, true).empty()) << length;
        EXPECT_FALSE(tooLong.hasPreviousBuffer()) << length;
    }

    // A length whose padding would wrap around is refused before any copy.
    const uint8_t few[4] = {};
    DirectLEDBuffer absurd(uint16_t{2}, SIZE_MAX);
    // Rounding SIZE_MAX up to a multiple of four would wrap. The frame really holds only four
    // bytes, so the refusal has to come before any read.
    EXPECT_TRUE(absurd.update(few, SIZE_MAX, false).empty());
}

TEST(DirectLEDBuffer, LargestZoneThatFitsOneTransmissionIs1358Leds) {
    struct Case {
        std::size_t leds;
        std::size_t commandSize;
        bool fits;
    };
    // 1358 LEDs is 4074 bytes, which pads to 4076, plus 7 gives 4083. 1359 LEDs is 4077 bytes,
    // which pads to 4080, plus 7 gives 4087.
    const Case cases[] = {{1358, 4083, true}, {1359, 4087, false}};
    for (const Case& c : cases) {
        DirectLEDBuffer buffer(uint16_t{3}, c.leds * 3);
        const Bytes command = buffer.update(colours(c.leds * 3, 7), false);
        ASSERT_EQ(command.size(), c.commandSize) << c.leds;

        // A command that fits builds a non-null Transmission and prints nothing. One that is too
        // big yields null and prints something, so stdout is captured to check both.
        test::StdoutCapture capture;
        const RefPtr<Transmission::Transmission> t(Transmission::Transmission::build(
            Transmission::TransmissionType::Command, command.data(), command.size(), 1));
        const std::string log = capture.finish();
        EXPECT_EQ(t != nullptr, c.fits) << c.leds;
        EXPECT_EQ(log.empty(), c.fits) << log;
    }
}

}  // namespace
}  // namespace vetra::internal
