/*
 * Pins the byte arithmetic, random-number helpers and circular rainbow fill used by the device
 * animations to exact values. The saturating and scaling helpers are checked at edge operands. The
 * random helpers are checked against rand() reseeded with the same seed, which shows each call
 * uses up exactly one draw, in order. The rainbow tests fill a buffer that has a guard band, so
 * any write past count fails.
 */
#include "device/animation_helpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "support/color_testing.h"

namespace vetra::internal::Animation {
namespace {

using domain::Color;

TEST(AnimationHelpers, SaturatingByteArithmetic) {
    EXPECT_EQ(qadd8(200, 100), 255);
    EXPECT_EQ(qadd8(100, 100), 200);
    EXPECT_EQ(qadd8(255, 0), 255);
    EXPECT_EQ(qsub8(10, 20), 0);
    EXPECT_EQ(qsub8(20, 10), 10);
    EXPECT_EQ(qsub8(0, 255), 0);
}

// Products shifted right by 8: 255 × 255 = 65025 gives 254, 128 × 128 = 16384 gives 64, and 1 ×
// 255 = 255 gives 0.
TEST(AnimationHelpers, Scale8KeepsTheHighByteOfTheProduct) {
    EXPECT_EQ(scale8(255, 255), 254);
    EXPECT_EQ(scale8(128, 128), 64);
    EXPECT_EQ(scale8(255, 0), 0);
    EXPECT_EQ(scale8(1, 255), 0);
}

TEST(AnimationHelpers, RandomHelpersDrawOneRandEachAndTakeTheRemainder) {
    // Records three draws and then reseeds, so the helpers see the same sequence; each must take
    // the remainder of the next single draw.
    std::srand(12345);
    const int draws[] = {std::rand(), std::rand(), std::rand()};
    std::srand(12345);
    EXPECT_EQ(random8(), draws[0] % 256);
    EXPECT_EQ(random8(10), draws[1] % 10);
    EXPECT_EQ(random16(1000), draws[2] % 1000);
}

// Runs the rainbow over a buffer with a guard band and returns the LEDs,
// failing if anything past count was touched.
std::vector<Color> rainbow(int count, uint8_t startHue, bool reversed) {
    const Color guard(9, 8, 7);
    // Four extra LEDs hold the guard colour past count.
    std::vector<Color> leds(static_cast<std::size_t>(count) + 4, guard);
    fill_rainbow_circular(leds.data(), count, startHue, reversed);
    for (std::size_t i = static_cast<std::size_t>(count); i < leds.size(); ++i) {
        EXPECT_EQ(leds[i], guard) << "guard LED " << i;
    }
    leds.resize(static_cast<std::size_t>(count));
    return leds;
}

TEST(AnimationHelpers, RainbowStepsTheHueIn16BitFixedPoint) {
    const auto hsv = [](int h) { return Color::FromHSV(h, 240, 255); };
    // A count of zero draws nothing and must still leave every guard LED alone.
    EXPECT_EQ(rainbow(0, 50, false), std::vector<Color>{});
    EXPECT_EQ(rainbow(1, 77, false), std::vector<Color>{hsv(77)});
    // delta 21845: hue16 21845 and 43690 give +85 and +170.
    EXPECT_EQ(rainbow(3, 0, false), (std::vector<Color>{hsv(0), hsv(85), hsv(170)}));
    // The hue wraps at 256: 200 + 127.
    EXPECT_EQ(rainbow(2, 200, false), (std::vector<Color>{hsv(200), hsv(71)}));
    // Reversed, hue16 runs down from 0 and wraps to 32769: +128.
    EXPECT_EQ(rainbow(2, 10, true), (std::vector<Color>{hsv(10), hsv(138)}));
}

TEST(AnimationHelpers, SixteenBitRainbowOverloadRunsForward) {
    std::vector<Color> leds(5);
    // A uint16_t count picks the 16-bit overload, which takes no reversed flag; it must match the
    // forward int call with the same start hue.
    fill_rainbow_circular(leds.data(), uint16_t{5}, 30);
    EXPECT_EQ(leds, rainbow(5, 30, false));
}

}  // namespace
}  // namespace vetra::internal::Animation
