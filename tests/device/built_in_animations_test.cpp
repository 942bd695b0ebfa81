/*
 * Pins the built-in animation table and the two ways of reaching it. BuiltInAnimations is checked
 * row by row in order, and each named constant such as Fill is checked against the row at its own
 * position. led::kAnimationMap and led::GetAnimationInstance are checked to use a led::Animation
 * value directly as a table index. Because of that, reordering the table, the enum or the map
 * means moving all three together.
 */
#include "device/built_in_animations.h"

#include <gtest/gtest.h>

#include <string_view>

#include "support/color_testing.h"

namespace vetra::internal::Animation {
namespace {

using domain::Color;

TEST(BuiltInAnimations, TableRowsInOrder) {
    // Row mirrors only the fields compared below; render is checked only for being set, not for
    // what it draws.
    struct Row {
        std::string_view id;
        uint32_t stateMode;
        uint16_t stateCount;
        uint16_t defaultDelayMs;
        Color defaultColor;
    };
    // Most rows share this blue default; the rows that spell out a colour have their own.
    const Color blue(0, 0, 240);
    const Row rows[] = {
        {"NONE", 0, 1, 65535, {0, 0, 0}},
        {"Fill", 0, 1, 20000, blue},
        {"Blink", 0, 2, 1000, blue},
        {"Breathe", 0, 512, 5, blue},
        {"RainbowRoll", 0, 256, 10, blue},
        {"SineRoll", 0, 60, 5, blue},
        {"Chase", 1, 5, 25, blue},
        {"FadeIn", 0, 256, 5, blue},
        {"FadeOut", 0, 256, 5, blue},
        {"RainbowCycle", 0, 256, 10, blue},
        {"AlternateBreathe", 0, 1024, 10, blue},
        {"GrowingBreathe", 0, 256, 10, blue},
        {"Comet", 1, 1, 75, {138, 43, 226}},
        {"Sparkle", 0, 100, 150, {255, 255, 255}},
        {"Fire", 0, 256, 40, {255, 35, 0}},
        {"Scanner", 1, 2, 60, {255, 0, 0}},
        {"TheaterChase", 0, 3, 150, {255, 0, 255}},
        {"Twinkle", 0, 256, 20, {255, 255, 0}},
        {"Meteor", 1, 1, 30, blue},
        {"Wave", 0, 360, 10, {0, 100, 255}},
        {"Pulse", 0, 256, 8, {255, 20, 147}},
        {"Larson", 1, 2, 20, blue},
        {"Ripple", 0, 360, 75, {0, 206, 209}},
        {"Confetti", 0, 200, 30, {255, 215, 0}},
        {"Lava", 0, 360, 50, {255, 80, 0}},
        {"Plasma", 0, 360, 20, {75, 0, 130}},
        {"Heartbeat", 0, 60, 30, {255, 0, 0}},
        {"Stripes", 0, 200, 30, blue},
    };
    // ASSERT, not EXPECT, so the loop below never indexes past the end of the shorter sequence.
    ASSERT_EQ(BuiltInAnimations.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const AnimationInstance& entry = BuiltInAnimations[i];
        // Tags any failure with the animation's id, so a mismatch names the row instead of a bare
        // index.
        SCOPED_TRACE(rows[i].id);
        EXPECT_EQ(entry.id, rows[i].id);
        EXPECT_EQ(entry.stateMode, rows[i].stateMode);
        EXPECT_EQ(entry.stateCount, rows[i].stateCount);
        EXPECT_EQ(entry.defaultDelayMs, rows[i].defaultDelayMs);
        EXPECT_EQ(entry.defaultColor, rows[i].defaultColor);
        EXPECT_TRUE(entry.render);
    }
}

TEST(BuiltInAnimations, NamedEntriesEqualTheirTableCopies) {
    // Listed in table order, so named[i] pairs with BuiltInAnimations[i]; comparing id and delay
    // is enough to tell which row each constant copies.
    const AnimationInstance* named[] = {
        &None,   &Fill,    &Blink,     &Breathe,      &RainbowRoll,      &SineRoll,
        &Chase,  &FadeIn,  &FadeOut,   &RainbowCycle, &AlternateBreathe, &GrowingBreathe,
        &Comet,  &Sparkle, &Fire,      &Scanner,      &TheaterChase,     &Twinkle,
        &Meteor, &Wave,    &Pulse,     &Larson,       &Ripple,           &Confetti,
        &Lava,   &Plasma,  &Heartbeat, &Stripes,
    };
    ASSERT_EQ(std::size(named), BuiltInAnimations.size());
    for (std::size_t i = 0; i < std::size(named); ++i) {
        EXPECT_EQ(named[i]->id, BuiltInAnimations[i].id);
        EXPECT_EQ(named[i]->defaultDelayMs, BuiltInAnimations[i].defaultDelayMs);
    }
}

TEST(BuiltInAnimations, AnimationMapNamesValuesOneTo26ByTheirTableIds) {
    // The table has 28 rows but the map has 26 entries, so row 0 (NONE) and row 27 (Stripes) have
    // no text.
    ASSERT_EQ(led::kAnimationMap.size(), 26u);
    EXPECT_EQ(led::kAnimationMap.count(led::Animation::None), 0u);
    for (uint16_t value = 1; value <= 26; ++value) {
        const auto found = led::kAnimationMap.find(static_cast<led::Animation>(value));
        ASSERT_NE(found, led::kAnimationMap.end()) << value;
        // The enum value doubles as the table index: value 26 must name BuiltInAnimations[26],
        // Heartbeat.
        EXPECT_EQ(found->second, BuiltInAnimations[value].id);
    }
}

TEST(BuiltInAnimations, LookupFindsTableEntriesByText) {
    // None has no map text, so the lookup gives null rather than row 0.
    EXPECT_EQ(led::GetAnimationInstance(led::Animation::None), nullptr);

    const AnimationInstance* fill = led::GetAnimationInstance(led::Animation::Fill);
    // Pointer equality: the lookup hands back the table row itself, not a copy.
    ASSERT_EQ(fill, &BuiltInAnimations[1]);
    EXPECT_EQ(fill->defaultDelayMs, 20000);
    EXPECT_EQ(fill->defaultColor, Color(0, 0, 240));

    EXPECT_EQ(led::GetAnimationInstance(led::Animation::Heartbeat), &BuiltInAnimations[26]);

    // Stripes (27) has no text, and neither has anything beyond it.
    for (uint16_t value : {27, 28, 1000, 65535}) {
        // Covers the first value past the mapped range, one beyond the table, and the top of the
        // 16-bit range.
        EXPECT_EQ(led::GetAnimationInstance(static_cast<led::Animation>(value)), nullptr) << value;
    }
}

TEST(BuiltInAnimations, CopiesCarryTheRenderer) {
    // The copy must carry a working render; called on one Color, it writes the given colour and
    // reports true.
    AnimationInstance copy = Fill;
    Color led;
    ASSERT_TRUE(copy.render(&led, Color(1, 2, 3), 0, 1));
    EXPECT_EQ(led, Color(1, 2, 3));
}

}  // namespace
}  // namespace vetra::internal::Animation
