/*
 * Checks the built-in animation renderers against exact frames. Each case goes through render(),
 * which prefills a buffer that has a guard band and calls the entry with colour, state and count.
 * It then checks the guard band and returns the result with the first count LEDs. Hand-checked
 * frames cover the integer renderers, while exact frames and whole-cycle digests pin the
 * floating-point ones. Further tests cover very large zones and every entry's write bounds. They
 * also cover entries that draw from rand() or keep state between calls; those must be reset with
 * forgetSavedState and reseeded before their frames can repeat.
 */
#include "device/animation_renderers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "device/built_in_animations.h"
#include "support/color_testing.h"

namespace vetra::internal::Animation {
namespace {

using domain::Color;
using Frame = std::vector<Color>;

// Fills the buffer before each render; LEDs a case expects untouched, and the
// guard band after the last LED, must still hold it afterwards.
const Color kPrefill(100, 50, 25);
// Eight LEDs past count must keep the prefill colour.
constexpr std::size_t kGuard = 8;

const Color kColor(200, 120, 60);
const Color kBlack(0, 0, 0);

// Multiplies each channel by the level and shifts right by 8, so level 255 loses up to one step.
// For example, level(255) of kColor is (199, 119, 59), since 200 × 255 >> 8 = 199.
Color scaled(Color c, int level) {
    return Color(static_cast<uint8_t>((c.r * level) >> 8), static_cast<uint8_t>((c.g * level) >> 8),
                 static_cast<uint8_t>((c.b * level) >> 8));
}

Color level(int l) {
    return scaled(kColor, l);
}

Frame all(std::size_t count, Color c) {
    return Frame(count, c);
}

// Every LED is black except the listed indices, which take kColor at full strength.
Frame lit(std::size_t count, std::initializer_list<std::size_t> on) {
    Frame frame(count, kBlack);
    for (std::size_t i : on) {
        frame[i] = kColor;
    }
    return frame;
}

struct Rendered {
    bool result;
    Frame leds;
};

// Renders into a prefilled buffer with a guard band and checks the band.
Rendered render(const AnimationInstance& entry, uint16_t count, uint16_t state,
                Color color = kColor, Color prefill = kPrefill) {
    Frame buffer(count + kGuard, prefill);
    // In the cases here, a false result comes with the buffer left exactly as prefilled, as with
    // None and Blink at state 2.
    const bool result = entry.render(buffer.data(), color, state, count);
    for (std::size_t i = count; i < buffer.size(); ++i) {
        EXPECT_EQ(buffer[i], prefill) << entry.id << " wrote LED " << i << " of " << count;
    }
    buffer.resize(count);
    return {result, buffer};
}

struct Case {
    const AnimationInstance* entry;
    uint16_t count;
    uint16_t state;
    bool result;
    Frame expected;
};

TEST(AnimationRenderers, HandCheckedFrames) {
    // Breathe rises with the state up to 255 and then counts down as 511 − state, so 300 gives
    // level 211. Blink shows the colour at 0, black at 1 and draws nothing at 2. FadeIn is black
    // at 0 and holds full colour from 255 through 511.
    const Case cases[] = {
        {&None, 3, 0, false, all(3, kPrefill)},
        {&Fill, 3, 9, true, all(3, kColor)},
        {&Blink, 3, 0, true, all(3, kColor)},
        {&Blink, 3, 1, true, all(3, kBlack)},
        {&Blink, 3, 2, false, all(3, kPrefill)},
        {&Breathe, 2, 100, true, all(2, level(100))},
        {&Breathe, 2, 300, true, all(2, level(211))},
        {&Breathe, 2, 600, true, all(2, level(167))},  // low 8 bits of 511 - 600
        {&RainbowRoll,
         3,
         256,
         true,
         {Color::FromHSV(0, 240, 255), Color::FromHSV(85, 240, 255),
          Color::FromHSV(170, 240, 255)}},
        {&SineRoll, 1, 45, true, all(1, level(255))},
        {&SineRoll, 1, 60, true, all(1, level(127))},
        {&Chase, 10, 0, true, lit(10, {})},
        {&Chase, 10, 3, true, lit(10, {0, 1, 2})},
        {&Chase, 10, 14, true, lit(10, {9})},
        {&Chase, 10, 65533, true, lit(10, {})},  // s + 4 wraps below s
        {&FadeIn, 2, 255, true, all(2, kColor)},
        {&FadeIn, 2, 0, true, all(2, kBlack)},
        {&FadeIn, 2, 511, true, all(2, kColor)},
        {&FadeOut, 2, 0, true, all(2, kColor)},
        {&FadeOut, 2, 128, true, all(2, level(128))},
        {&RainbowCycle, 2, 256 + 85, true, all(2, Color(5, 255, 1))},
        {&AlternateBreathe, 4, 0, true, {kColor, kBlack, kColor, kBlack}},
        {&AlternateBreathe, 4, 300, true, {level(211), kBlack, level(211), kBlack}},
        {&AlternateBreathe, 4, 600, true, {kBlack, level(88), kBlack, level(88)}},
        {&GrowingBreathe, 4, 0, true, all(4, kBlack)},
        {&GrowingBreathe, 4, 128, true, {level(128), level(128), kBlack, kBlack}},
        {&GrowingBreathe, 4, 300, true, all(4, level(44))},
        {&Comet, 0, 5, true, {}},
        {&Comet, 1, 0, true, {level(179)}},  // the tail overwrites the head
        {&Comet, 5, 7, true, {level(125), level(179), kColor, level(61), level(87)}},
        {&Fire, 0, 0, true, {}},
        {&Scanner, 1, 0, true, {level(255)}},
        {&Scanner, 1, 1, true, {level(255)}},
        {&Scanner, 1, 999, true, {level(255)}},
        {&Scanner, 5, 0, true, {level(255), level(225), level(155), level(83), level(35)}},
        {&Larson, 1, 0, true, {level(255)}},
        {&Larson, 1, 5, true, {level(255)}},
        // Period 8: state 6 folds back to LED 2; levels are truncated.
        {&Larson, 5, 6, true, {level(154), level(225), level(255), level(225), level(154)}},
        {&TheaterChase, 6, 1, true, lit(6, {2, 5})},
        {&Meteor, 3, 2, true, all(3, kColor)},  // every LED is part of the head
        {&Wave, 1, 0, true, {level(127)}},
        {&Wave, 1, 90, true, {level(255)}},
        {&Wave, 1, 270, true, {kBlack}},
        {&Pulse, 1, 0, true, {level(128)}},
        {&Pulse, 1, 64, true, {level(255)}},
        {&Pulse, 1, 192, true, {kBlack}},
        {&Ripple, 1, 0, true, {level(255)}},
        {&Confetti, 2, 0, true, all(2, Color(92, 46, 23))},  // no particles: only the fade
        {&Heartbeat, 2, 4, true, all(2, level(255))},
        {&Heartbeat, 2, 15, true, all(2, level(204))},
        {&Heartbeat, 2, 10, true, all(2, kBlack)},
        {&Heartbeat, 2, 64, true, all(2, level(255))},
        {&Stripes, 8, 0, true, lit(8, {0, 1, 2, 6, 7})},
        {&Stripes, 8, 1, true, lit(8, {3, 4, 5})},
    };
    // The trace names the entry, count and state, so a guard-band failure reported inside render()
    // points at its case.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entry->id) + " count " + std::to_string(c.count) + " state " +
                     std::to_string(c.state));
        const Rendered out = render(*c.entry, c.count, c.state);
        EXPECT_EQ(out.result, c.result);
        EXPECT_EQ(out.leds, c.expected);
    }
}

// Frames of the entries that mix float and double arithmetic, computed apart
// from this code by emulating each float operation and calling the same libm
// functions.
TEST(AnimationRenderers, FloatingPointFramesMatchTheDevice) {
    // Channels must match exactly, not within a tolerance, so a difference of one step in any
    // channel of any LED fails the case.
    const Case cases[] = {
        {&Lava,
         7,
         0,
         true,
         {{108, 44, 11},
          {131, 51, 12},
          {152, 58, 14},
          {170, 63, 15},
          {183, 67, 16},
          {191, 69, 17},
          {193, 70, 17}}},
        {&Lava,
         7,
         37,
         true,
         {{193, 70, 17},
          {195, 70, 17},
          {191, 69, 17},
          {182, 67, 16},
          {167, 62, 15},
          {148, 57, 14},
          {127, 50, 12}}},
        {&Lava,
         7,
         200,
         true,
         {{98, 40, 10},
          {108, 44, 11},
          {118, 47, 11},
          {127, 50, 12},
          {133, 52, 13},
          {136, 53, 13},
          {136, 53, 13}}},
        {&Plasma,
         7,
         0,
         true,
         {{198, 118, 60},
          {81, 174, 20},
          {160, 221, 35},
          {209, 134, 62},
          {198, 118, 60},
          {224, 157, 63},
          {155, 68, 54}}},
        {&Plasma,
         7,
         50,
         true,
         {{225, 248, 48},
          {173, 89, 57},
          {156, 67, 104},
          {171, 86, 57},
          {255, 247, 56},
          {185, 103, 59},
          {189, 88, 152}}},
        {&Plasma,
         7,
         333,
         true,
         {{167, 223, 36},
          {240, 187, 62},
          {235, 175, 63},
          {244, 198, 62},
          {160, 74, 55},
          {142, 57, 77},
          {197, 118, 61}}},
        {&Wave,
         7,
         0,
         true,
         {{99, 59, 29},
          {196, 117, 58},
          {56, 33, 16},
          {21, 12, 6},
          {177, 106, 53},
          {142, 85, 42},
          {2, 1, 0}}},
        {&Wave,
         7,
         45,
         true,
         {{169, 101, 50},
          {152, 91, 45},
          {5, 3, 1},
          {88, 52, 26},
          {198, 119, 59},
          {66, 39, 19},
          {14, 8, 4}}},
        {&Wave,
         7,
         300,
         true,
         {{13, 7, 3},
          {167, 100, 50},
          {155, 93, 46},
          {6, 3, 1},
          {84, 50, 25},
          {198, 119, 59},
          {69, 41, 20}}},
        {&Pulse,
         7,
         0,
         true,
         {{100, 60, 30},
          {185, 111, 55},
          {13, 7, 3},
          {100, 60, 30},
          {13, 7, 3},
          {185, 111, 55},
          {100, 60, 30}}},
        {&Pulse,
         7,
         100,
         true,
         {{162, 97, 48},
          {0, 0, 0},
          {135, 81, 40},
          {162, 97, 48},
          {135, 81, 40},
          {0, 0, 0},
          {162, 97, 48}}},
        {&Pulse,
         7,
         250,
         true,
         {{85, 51, 25},
          {191, 114, 57},
          {21, 12, 6},
          {85, 51, 25},
          {21, 12, 6},
          {191, 114, 57},
          {85, 51, 25}}},
        {&Ripple,
         7,
         0,
         true,
         {{66, 39, 19},
          {66, 39, 19},
          {132, 79, 39},
          {199, 119, 59},
          {132, 79, 39},
          {66, 39, 19},
          {66, 39, 19}}},
        {&Ripple,
         7,
         2,
         true,
         {{132, 79, 39},
          {198, 119, 59},
          {132, 79, 39},
          {199, 119, 59},
          {132, 79, 39},
          {198, 119, 59},
          {132, 79, 39}}},
        {&Ripple,
         7,
         181,
         true,
         {{132, 79, 39},
          {66, 39, 19},
          {19, 11, 5},
          {19, 11, 5},
          {19, 11, 5},
          {66, 39, 19},
          {132, 79, 39}}},
        {&SineRoll,
         7,
         0,
         true,
         {{99, 59, 29},
          {109, 65, 32},
          {120, 72, 36},
          {129, 77, 38},
          {139, 83, 41},
          {149, 89, 44},
          {157, 94, 47}}},
        {&SineRoll,
         7,
         17,
         true,
         {{1, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {4, 2, 1}, {8, 5, 2}}},
        {&SineRoll,
         7,
         59,
         true,
         {{109, 65, 32},
          {120, 72, 36},
          {129, 77, 38},
          {139, 83, 41},
          {149, 89, 44},
          {157, 94, 47},
          {165, 99, 49}}},
    };
    // Every entry here must report that it drew.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entry->id) + " state " + std::to_string(c.state));
        const Rendered out = render(*c.entry, c.count, c.state);
        EXPECT_TRUE(out.result);
        EXPECT_EQ(out.leds, c.expected);
    }
}

// Every state of a cycle over 37 LEDs, compared by FNV-1a digest against the
// same independent computation: catches a wrong rounding, fold or phase that
// the few frames above miss.
TEST(AnimationRenderers, WholeCyclesMatchTheDevice) {
    struct DigestCase {
        const AnimationInstance* entry;
        uint16_t states;
        uint64_t digest;
    };
    // Each entry is run over one cycle of states: 60 for SineRoll and Heartbeat, 360 for Wave,
    // Ripple, Lava and Plasma, and 256 for the rest.
    const DigestCase cases[] = {
        {&SineRoll, 60, 0x518c7a12fb218a46ull},        {&Wave, 360, 0xfca53c64b448b388ull},
        {&Pulse, 256, 0xb87a4386de7a7a54ull},          {&Ripple, 360, 0xa8cb185db15a13ddull},
        {&Lava, 360, 0x3c141c84df49403cull},           {&Plasma, 360, 0x7d1c6aa3694f7a6full},
        {&Scanner, 256, 0x97297ffe56daf5cfull},        {&Larson, 256, 0xa68a6e68a2a62cc3ull},
        {&GrowingBreathe, 256, 0xcc27eb480ee6e02full}, {&Heartbeat, 60, 0x5e23026c6b852113ull},
    };
    // At 37 LEDs, the 360-state entries hash 37 × 3 × 360 = 39960 bytes each.
    constexpr uint16_t kCount = 37;
    for (const DigestCase& c : cases) {
        // The 64-bit FNV-1a offset basis.
        uint64_t digest = 0xcbf29ce484222325ull;
        for (uint16_t state = 0; state < c.states; ++state) {
            // Each render() here also checks the guard band for every state.
            for (const Color& led : render(*c.entry, kCount, state).leds) {
                for (uint8_t byte : {led.r, led.g, led.b}) {
                    // Each byte is XORed in and then multiplied by the 64-bit FNV prime, wrapping
                    // modulo 2^64 as unsigned arithmetic does.
                    digest = (digest ^ byte) * 0x100000001b3ull;
                }
            }
        }
        EXPECT_EQ(digest, c.digest) << c.entry->id;
    }
}

// Even black input gives frames that are not black, so the input colour sets hue and saturation
// here but does not dim the result.
TEST(AnimationRenderers, PlasmaTakesHueAndSaturationFromTheColour) {
    struct ColourCase {
        Color color;
        uint16_t state;
        Frame expected;
    };
    const ColourCase cases[] = {
        {{0, 0, 0}, 10, {{212, 115, 106}, {253, 203, 127}, {215, 118, 108}}},
        {{10, 200, 90}, 10, {{9, 212, 104}, {1, 253, 253}, {9, 215, 110}}},
        {{30, 60, 250}, 99, {{40, 20, 239}, {29, 104, 140}, {27, 94, 146}}},
        {{250, 20, 120}, 99, {{239, 10, 62}, {140, 23, 140}, {146, 22, 132}}},
    };
    for (const ColourCase& c : cases) {
        // Several cases share a state, so the colour labels the failing case.
        SCOPED_TRACE(testing::PrintToString(c.color));
        EXPECT_EQ(render(Plasma, 3, c.state, c.color).leds, c.expected);
    }
}

// This test has no expectations of its own; render() fails it if any entry in the built-in table
// writes into the guard band. The counts include 0 and 61, and the states include the 16-bit edges
// 32768 and 65535.
TEST(AnimationRenderers, NoEntryWritesPastTheLastLed) {
    const uint16_t counts[] = {0, 1, 2, 3, 5, 8, 61};
    const uint16_t states[] = {0, 1, 2, 3, 100, 255, 256, 511, 600, 1023, 32768, 65535};
    for (const AnimationInstance& entry : BuiltInAnimations) {
        for (uint16_t count : counts) {
            for (uint16_t state : states) {
                render(entry, count, state);
            }
        }
    }
}

// Zones of 32768 LEDs and more: the sweep period no longer fits 16 bits
// (32769 LEDs made it 0 and the render divided by zero).
TEST(AnimationRenderers, ScannerAndLarsonSweepZonesBeyond32767Leds) {
    struct SweepCase {
        const AnimationInstance* entry;
        uint16_t count;
        uint16_t state;
        std::size_t brightest;
    };
    // Larson's period is 2 × (count − 1): 8 for 5 LEDs, and 65536 for 32769 LEDs, which no longer
    // fits in a uint16_t.
    const SweepCase cases[] = {
        {&Scanner, 32767, 0, 0},
        {&Scanner, 32768, 0, 0},
        {&Scanner, 32769, 0, 0},
        {&Scanner, 65535, 0, 0},
        // Half a cycle of n + 2 states reaches the last LED.
        {&Scanner, 32768, 32768 / 2 + 1, 32767},
        {&Scanner, 40000, 40000 / 2 + 1, 39999},
        {&Scanner, 65534, 65534 / 2 + 1, 65533},
        // 16385 * 65536 / 32771 = 32767: one short of the end.
        {&Scanner, 32769, 16385, 32767},
        {&Larson, 32768, 0, 0},
        {&Larson, 32769, 0, 0},
        {&Larson, 32769, 32768, 32768},
        {&Larson, 65535, 65534, 65534},
        // Period 2 * 32768 = 65536: state 65535 folds back to LED 1.
        {&Larson, 32769, 65535, 1},
    };
    const Color white(255, 255, 255);
    for (const SweepCase& c : cases) {
        SCOPED_TRACE(std::string(c.entry->id) + " count " + std::to_string(c.count) + " state " +
                     std::to_string(c.state));
        const Rendered out = render(*c.entry, c.count, c.state, white);
        ASSERT_TRUE(out.result);
        // 254 is white at full level after the scale by 255: 255 × 255 >> 8 = 254.
        EXPECT_EQ(out.leds[c.brightest], Color(254, 254, 254));
        // Exactly one LED may reach full level, so the spot is neither doubled nor smeared.
        std::size_t full = 0;
        for (const Color& led : out.leds) {
            full += led == Color(254, 254, 254) ? 1 : 0;
        }
        EXPECT_EQ(full, 1u);
        // The spot fades out within a few LEDs and never wraps to the far end.
        const std::size_t far = c.brightest < c.count / 2 ? c.count - 1 : 0;
        EXPECT_EQ(out.leds[far], kBlack);
    }
}

// Puts the saved state of an entry back to empty without drawing after the
// caller seeds rand().
void forgetSavedState(const AnimationInstance& entry, uint16_t count) {
    // For every entry except Fire, a render with count 0 clears the saved state. Fire keeps its
    // heat over a zero-count render (see FireWithoutLedsKeepsItsHeat), so it is reset instead by a
    // render with a different count, count + 1. The caller seeds rand() only after this, so any
    // draws made here do not shift the seeded sequence.
    Frame scratch(count + 1);
    if (&entry == &Fire) {
        Fire.render(scratch.data(), kColor, 0, static_cast<uint16_t>(count + 1));
    } else {
        entry.render(scratch.data(), kColor, 0, 0);
    }
}

TEST(AnimationRenderers, RandomEntriesRepeatTheirFramesAfterSrand) {
    struct RandomCase {
        const AnimationInstance* entry;
        uint16_t firstStates[2];
        uint16_t secondStates[2];  // entries that ignore the state get others
    };
    const RandomCase cases[] = {
        {&Sparkle, {0, 1}, {77, 60000}}, {&Fire, {0, 1}, {5, 255}}, {&Twinkle, {0, 1}, {9, 1000}},
        {&Confetti, {0, 1}, {3, 199}},   {&Meteor, {4, 5}, {4, 5}},
    };
    constexpr uint16_t kCount = 40;
    for (const RandomCase& c : cases) {
        SCOPED_TRACE(c.entry->id);
        Frame frames[2];
        // Each run resets the entry, seeds 2024 and renders two frames. The second frame depends
        // on the first through saved state, so equal frames show the reset worked and that, for
        // the entries given other states, the state value does not change the output.
        for (int run = 0; run < 2; ++run) {
            const uint16_t* states = run == 0 ? c.firstStates : c.secondStates;
            forgetSavedState(*c.entry, kCount);
            std::srand(2024);
            render(*c.entry, kCount, states[0]);
            frames[run] = render(*c.entry, kCount, states[1]).leds;
        }
        EXPECT_EQ(frames[0], frames[1]);
        // The frame must differ from the prefill, so the entry actually drew.
        EXPECT_NE(frames[0], all(kCount, kPrefill));
    }
}

// Models one draw per LED, plus a second draw only when the first, taken modulo 256, is at most 7.
// Plain LEDs sit at level 51. A sparkle level runs from round(0.6 × 255) = 153 for a draw of 0 up
// to 255 for a draw of 255.
TEST(AnimationRenderers, SparkleDrawsASecondNumberOnlyForSparklingLeds) {
    constexpr uint16_t kCount = 600;
    std::srand(77);
    Frame expected;
    int sparkles = 0;
    for (uint16_t i = 0; i < kCount; ++i) {
        if (std::rand() % 256 <= 7) {
            const int r = std::rand() % 256;
            expected.push_back(
                level(static_cast<int>(::roundf((r / 255.0f * 0.4f + 0.6f) * 255.0f))));
            ++sparkles;
        } else {
            expected.push_back(level(51));
        }
    }
    // The next draw after the model's frame must be the one rand() returns after the render, which
    // shows the renderer made no extra draws.
    const int next = std::rand();
    ASSERT_GT(sparkles, 0);

    std::srand(77);
    EXPECT_EQ(render(Sparkle, kCount, 0).leds, expected);
    EXPECT_EQ(std::rand(), next);
}

// One draw per LED. Lit LEDs show 246, which is scaled white at 247: 255 × 247 >> 8 = 246.
TEST(AnimationRenderers, TwinkleLightsTheLedsWhoseDrawIsAtMostFour) {
    constexpr uint16_t kCount = 400;
    forgetSavedState(Twinkle, kCount);
    std::srand(31);
    Frame expected;
    for (uint16_t i = 0; i < kCount; ++i) {
        // A newly lit LED shows 255 - 8 at once.
        expected.push_back(std::rand() % 256 <= 4 ? Color(246, 246, 246) : kBlack);
    }
    // Seed 31 must light at least one LED; otherwise the comparison proves nothing.
    ASSERT_NE(expected, all(kCount, kBlack));

    std::srand(31);
    EXPECT_EQ(render(Twinkle, kCount, 0, Color(255, 255, 255)).leds, expected);
}

// The zero-count render in the middle must return true, draw no numbers and lose no heat;
// otherwise the next frame would differ from the run without it.
TEST(AnimationRenderers, FireWithoutLedsKeepsItsHeat) {
    constexpr uint16_t kCount = 10;
    Frame withPause;
    Frame without;
    for (bool pause : {true, false}) {
        forgetSavedState(Fire, kCount);
        std::srand(5);
        render(Fire, kCount, 0);
        if (pause) {
            EXPECT_TRUE(render(Fire, 0, 0).result);
        }
        (pause ? withPause : without) = render(Fire, kCount, 0).leds;
    }
    EXPECT_EQ(withPause, without);
}

TEST(AnimationRenderers, FireStartsFromColdWhenTheCountChanges) {
    constexpr uint16_t kCount = 10;
    forgetSavedState(Fire, kCount);
    std::srand(5);
    const Frame cold = render(Fire, kCount, 0).leds;

    // Warms the embers at ten LEDs, then changes the count to 4. Back at ten with the same seed,
    // the frame must equal the cold one.
    render(Fire, kCount, 0);
    render(Fire, 4, 0);
    std::srand(5);
    EXPECT_EQ(render(Fire, kCount, 0).leds, cold);

    // Without the count change the same draws land on warm embers.
    std::srand(5);
    EXPECT_NE(render(Fire, kCount, 0).leds, cold);
}

}  // namespace
}  // namespace vetra::internal::Animation
