/*
 * Pins the integer arithmetic of domain::Color. FromHSV splits the hue into regions using C
 * truncating division. Zero saturation gives a grey. fadeLightBy and scale8 multiply by a fraction
 * of 256 and truncate. Assigning integers to a Color clears it only for 0.
 */
#include "vetra/color.hpp"

#include <gtest/gtest.h>

#include "support/color_testing.h"

namespace vetra::internal::domain {
namespace {

TEST(Color, FromHSVUsesCDivisionAndRemainder) {
    struct Case {
        int h, s, v;
        Color expected;
    };
    const Case cases[] = {
        {0, 255, 255, {255, 1, 1}},
        {85, 255, 255, {5, 255, 1}},
        {170, 255, 255, {1, 11, 255}},
        {255, 255, 255, {255, 1, 17}},  // 255 lies in region 5 of 258 steps
        {43, 255, 255, {255, 255, 1}},
        {128, 200, 100, {22, 100, 98}},
        // Truncating division keeps -10 in region 0 with a negative rest;
        // floor division would give region 5 and (255, 1, 59).
        {-10, 255, 255, {255, 197, 1}},
        // Region -1 falls to the last sector.
        {-50, 255, 255, {255, 1, 41}},
        // Channels keep their low 8 bits.
        {0, 0, 300, {44, 44, 44}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Color::FromHSV(c.h, c.s, c.v), c.expected)
            << "h=" << c.h << " s=" << c.s << " v=" << c.v;
    }
}

TEST(Color, FromHSVWithoutSaturationIsGrey) {
    // Sweeps negative and positive hues over every v; with s = 0 each channel equals v whatever
    // the hue. ASSERT stops at the first failure instead of flooding the log.
    for (int h = -300; h <= 300; ++h) {
        for (int v = 0; v <= 255; ++v) {
            const uint8_t g = static_cast<uint8_t>(v);
            ASSERT_EQ(Color::FromHSV(h, 0, v), Color(g, g, g)) << "h=" << h << " v=" << v;
        }
    }
}

TEST(Color, FadeLightByKeepsTheRestOf256) {
    Color kept(255, 128, 7);
    // fadeLightBy(n) keeps (256 - n)/256 of each channel: 0 keeps everything, 255 leaves 255*1/256
    // = 0, and 128 turns 200 into 100, 101 into 50 and 1 into 0.
    kept.fadeLightBy(0);
    EXPECT_EQ(kept, Color(255, 128, 7));

    Color gone(255, 255, 255);
    gone.fadeLightBy(255);
    EXPECT_EQ(gone, Color(0, 0, 0));

    Color half(200, 101, 1);
    half.fadeLightBy(128);
    EXPECT_EQ(half, Color(100, 50, 0));
}

TEST(Color, Scale8ReturnsANewColour) {
    const Color full(255, 255, 255);
    // scale8(n) multiplies by n/256, so 255 gives 255*255/256 = 254 and 128 turns 3 into 1; it
    // returns a new colour and leaves full unchanged.
    EXPECT_EQ(full.scale8(255), Color(254, 254, 254));
    EXPECT_EQ(full.scale8(0), Color(0, 0, 0));
    EXPECT_EQ(Color(200, 100, 3).scale8(128), Color(100, 50, 1));
    EXPECT_EQ(full, Color(255, 255, 255));
}

TEST(Color, AssigningZeroClearsAndOtherIntegersKeep) {
    Color c(1, 2, 3);
    // Only the integer 0 clears a colour; any other integer leaves it unchanged.
    c = 5;
    EXPECT_EQ(c, Color(1, 2, 3));
    c = 0;
    EXPECT_EQ(c, Color::Black());
    EXPECT_EQ(Color(), Color(0, 0, 0));
}

}  // namespace
}  // namespace vetra::internal::domain
