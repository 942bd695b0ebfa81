#pragma once

#include <cstdint>

namespace vetra::led {

// Built-in animations of the device. The device knows them by the name id of
// their text in kAnimationMap, never by these numbers.
enum class Animation : uint16_t {
    None = 0,
    Fill = 1,
    Blink = 2,
    Breathe = 3,
    RainbowRoll = 4,
    SineRoll = 5,
    Chase = 6,
    FadeIn = 7,
    FadeOut = 8,
    RainbowCycle = 9,
    AlternateBreathe = 10,
    GrowingBreathe = 11,
    Comet = 12,
    Sparkle = 13,
    Fire = 14,
    Scanner = 15,
    TheaterChase = 16,
    Twinkle = 17,
    Meteor = 18,
    Wave = 19,
    Pulse = 20,
    Larson = 21,
    Ripple = 22,
    Confetti = 23,
    Lava = 24,
    Plasma = 25,
    Heartbeat = 26,
};

// The animation number that the C functions take: the same value.
constexpr int to_c_animation(Animation animation) {
    return static_cast<int>(animation);
}

}  // namespace vetra::led
