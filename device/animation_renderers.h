/*
 * Each renderer turns one animation state into colours for a zone. Most depend only on state and
 * count. Sparkle, Meteor and Confetti also draw from rand, and Fire, Twinkle and Confetti keep
 * state between calls. Meteor and Confetti fade whatever the array already holds, so the caller's
 * buffer has to carry the previous frame. The detail helpers supply the truncation to a byte, the
 * signed 16-bit distance and the back-and-forth sweep used by Scanner, Larson, Pulse and Ripple.
 * Every renderer returns true except None and Blink's states past 1, which leave the LEDs
 * untouched.
 */
#pragma once

#include <math.h>
#include <algorithm>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "device/animation_helpers.h"
#include "vetra/color.hpp"

// Host-side renderers of the built-in animations. Each fills LEDs 0 to
// count - 1 for one state and never writes past them. The results must match
// the device bit for bit, so the floating work keeps the device's types:
// double where it calls sin/exp/pow/round, float where it calls
// sinf/expf/fmodf/roundf (the build turns FP contraction off for the same
// reason). Fire, Twinkle and Confetti keep state between calls; it lives in
// function-local statics of internal linkage, one per source that includes
// this header, and is not locked.
namespace vetra::internal::Animation {

namespace detail {

inline constexpr double kPi = 3.141592653589793;

// Integer part (toward zero) of a non-negative value, low 8 bits kept.
inline uint8_t lowByte(double value) {
    // Going through int64_t before uint8_t keeps the low 8 bits of the integer part: 300.7 becomes
    // 300 and then 44.
    return static_cast<uint8_t>(static_cast<int64_t>(value));
}

// |a - b| of the two values read as signed 16-bit numbers, kept in 16 bits.
inline int16_t distance16(uint16_t a, uint16_t b) {
    // Read as int16_t, 65535 counts as -1, so the distance from 65535 to 0 is 1.
    const int difference = static_cast<int16_t>(a) - static_cast<int16_t>(b);
    return static_cast<int16_t>(std::abs(difference));
}

// Where the spot of Scanner and Larson sits on a sweep of period `period`
// (at least 1) that runs 0 .. count - 1 and back.
inline uint32_t foldSweep(uint32_t pos, uint32_t period, uint16_t count) {
    // pos must be below period. Positions below count are used as they are, and those from count
    // up count back down: with count 5 and period 8, pos 6 gives 2.
    return pos >= count ? period - pos : pos;
}

// 2 * (count - 1), at least 1. In 32 bits: for zones of 32769 LEDs and more
// the 16-bit value wraps, down to a period of 0.
inline uint32_t sweepPeriod(uint16_t count) {
    // Five LEDs give 8, the sweep 0, 1, 2, 3, 4, 3, 2, 1.
    return count > 1 ? 2u * (static_cast<uint32_t>(count) - 1u) : 1u;
}

}  // namespace detail

using domain::Color;

inline bool renderNone(Color*, Color, uint16_t, uint16_t) {
    return false;
}

inline bool renderFill(Color* leds, Color color, uint16_t, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) {
        leds[i] = color;
    }
    return true;
}

// State 0 shows color and state 1 shows black. Any later state returns false and writes nothing.
inline bool renderBlink(Color* leds, Color color, uint16_t state, uint16_t count) {
    if (state > 1) {
        return false;
    }
    const Color shown = state == 0 ? color : Color::Black();
    for (uint16_t i = 0; i < count; ++i) {
        leds[i] = shown;
    }
    return true;
}

inline bool renderBreathe(Color* leds, Color color, uint16_t state, uint16_t count) {
    // A triangle over 512 states. States 0 to 255 rise and 256 to 511 fall as 511 - state, so 300
    // gives 211. From 512 on, the low byte wraps it: 600 gives (511 - 600) & 255 = 167.
    const uint8_t level = static_cast<uint8_t>(state <= 255 ? state : (511 - state) & 255);
    for (uint16_t i = 0; i < count; ++i) {
        leds[i] = color.scale8(level);
    }
    return true;
}

inline bool renderRainbowRoll(Color* leds, Color, uint16_t state, uint16_t count) {
    // The low byte of state is the start hue, so the rainbow shifts one hue step per state and
    // repeats every 256 states.
    fill_rainbow_circular(leds, count, static_cast<uint8_t>(state & 255));
    return true;
}

inline bool renderSineRoll(Color* leds, Color color, uint16_t state, uint16_t count) {
    constexpr double k = 0.10471975511965977;  // pi / 30
    // k is 6 degrees, so the pattern repeats every 60 LEDs. Because phase falls as state rises,
    // LED i + 1 shows at the next state what LED i showed now, and the wave moves toward higher
    // indices.
    const int phase = 60 - state;
    for (uint16_t i = 0; i < count; ++i) {
        const double level = ((std::sin(i * k + phase * k) + 1) / 2) * 255.0;
        leds[i] = color.scale8(detail::lowByte(level));
    }
    return true;
}

inline bool renderChase(Color* leds, Color color, uint16_t state, uint16_t count) {
    // LED i is lit when i + 5 lies in state to state + 4, that is for state - 5 to state - 1.
    // State 5 lights LEDs 0 to 4, and state 2 lights only 0 and 1. From state 65532 on, last wraps
    // below 5 and nothing is lit.
    const uint16_t last = static_cast<uint16_t>(state + 4);
    for (uint16_t i = 0; i < count; ++i) {
        const int p = i + 5;
        leds[i] = (state <= p && p <= last) ? color : Color::Black();
    }
    return true;
}

inline bool renderFadeIn(Color* leds, Color color, uint16_t state, uint16_t count) {
    Color faded = color;
    // The fade is 255 minus the low byte of state, so state 0 fades most and 255 shows color
    // unchanged. The ramp repeats every 256 states.
    faded.fadeLightBy(static_cast<uint8_t>(255 - (state & 255)));
    for (uint16_t i = 0; i < count; ++i) {
        leds[i] = faded;
    }
    return true;
}

inline bool renderFadeOut(Color* leds, Color color, uint16_t state, uint16_t count) {
    Color faded = color;
    // The reverse of FadeIn: state 0 leaves color as it is and 255 fades it most.
    faded.fadeLightBy(static_cast<uint8_t>(state & 255));
    for (uint16_t i = 0; i < count; ++i) {
        leds[i] = faded;
    }
    return true;
}

inline bool renderRainbowCycle(Color* leds, Color, uint16_t state, uint16_t count) {
    // All LEDs share one hue, the low byte of state, at full saturation and value.
    const Color shown = Color::FromHSV(state & 255, 255, 255);
    for (uint16_t i = 0; i < count; ++i) {
        leds[i] = shown;
    }
    return true;
}

inline bool renderAlternateBreathe(Color* leds, Color color, uint16_t state, uint16_t count) {
    // States 0 to 511 light the even LEDs and 512 to 1023 the odd ones. Each half rises and falls
    // over 512 states as Breathe does. A level of 200 fades by 56.
    const bool secondHalf = state > 511;
    int level = secondHalf ? state - 512 : state;
    if (level > 255) {
        level = 511 - level;
    }
    Color lit = color;
    lit.fadeLightBy(static_cast<uint8_t>((256 - level) & 255));
    const uint16_t litParity = secondHalf ? 1 : 0;
    for (uint16_t i = 0; i < count; ++i) {
        leds[i] = (i % 2 == litParity) ? lit : Color::Black();
    }
    return true;
}

inline bool renderGrowingBreathe(Color* leds, Color color, uint16_t state, uint16_t count) {
    // The lit count grows with state as count × state / 256, rounded in float: 60 LEDs at state
    // 128 light 30. From state 256 the product passes count and is capped at it.
    const float grown = ::roundf(static_cast<float>(count) * static_cast<float>(state / 256.0));
    uint16_t lit = static_cast<uint16_t>(static_cast<int32_t>(grown));
    if (lit > count) {
        lit = count;
    }
    Color shown = color;
    shown.fadeLightBy(static_cast<uint8_t>((256 - (state & 255)) & 255));
    for (uint16_t i = 0; i < count; ++i) {
        leds[i] = i < lit ? shown : Color::Black();
    }
    return true;
}

inline bool renderComet(Color* leds, Color color, uint16_t state, uint16_t count) {
    if (count == 0) {
        return true;
    }
    // The tail is up to 8 LEDs, at least 1 and at most count - 1 when count is above 1: three LEDs
    // get a tail of 2.
    const int tail = std::min(8, std::max(1, count - 1));
    for (uint16_t i = 0; i < count; ++i) {
        leds[i] = Color::Black();
    }
    leds[state % count] = color;
    // A tail LED that lands on the head (short zones) overwrites it.
    for (int j = 1; j <= tail; ++j) {
        // Adding count before the second modulo keeps the index non-negative when j exceeds state:
        // state 2, j 5 and count 10 give 7.
        const int index = ((state - j) % count + count) % count;
        // The level falls as 0.7 to the power j: j 1 gives 179 (178.5 rounded) and j 8 gives 15.
        const uint8_t level = detail::lowByte(std::round(std::pow(0.7, j) * 255.0));
        leds[index] = color.scale8(level);
    }
    return true;
}

inline bool renderSparkle(Color* leds, Color color, uint16_t, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) {
        leds[i] = color.scale8(51);
        // About 8 in 256 LEDs (random8 0 to 7) sparkle each frame at 153 to 255 of 255 of color.
        // The rest stay at scale8(51).
        if (random8() <= 7) {
            const uint8_t r = random8();
            leds[i] = color.scale8(detail::lowByte(::roundf((r / 255.0f * 0.4f + 0.6f) * 255.0f)));
        }
    }
    return true;
}

static inline bool renderFire(Color* leds, Color color, uint16_t, uint16_t count) {
    // Heat per LED persists between calls, and a change of count resets every LED to 0.
    static std::vector<uint8_t> heat;
    if (count == 0) {
        return true;
    }
    if (heat.size() != count) {
        heat.assign(count, 0);
    }
    // Cooling shrinks with zone length as 550 / count + 2, taken mod 256: 60 LEDs give 11, two
    // give 21 and 551 or more give 2. 550 / count is 550, 275 or at most 183, so the limit passed
    // to random8 is never 0.
    const uint8_t cooling = static_cast<uint8_t>(((550 / count) % 256 + 2) % 256);
    for (uint16_t i = 0; i < count; ++i) {
        heat[i] = qsub8(heat[i], random8(cooling));
    }
    if (count > 2) {
        // Heat rises along the zone: from the far end down to index 2, each LED takes (one below +
        // twice two below) / 3. Going downward means it reads values not yet changed in this pass.
        for (uint16_t k = count - 1; k >= 2; --k) {
            heat[k] = static_cast<uint8_t>((heat[k - 1] + 2 * heat[k - 2]) / 3);
        }
    }
    // With a chance of 120 in 256, a spark adds 160 to 254 heat to one of the first seven LEDs, or
    // fewer in shorter zones.
    if (random8() <= 119) {
        const uint8_t y = random8(static_cast<uint8_t>(std::min<int>(7, count)));
        heat[y] = qadd8(heat[y], static_cast<uint8_t>(random8(95) + 160));
    }
    for (uint16_t j = 0; j < count; ++j) {
        // Heat maps to 0 to 191 and then to three bands: from 128 yellow to white, 64 to 127 red
        // to yellow, below 64 black to red. Heat 200 gives t 149, ramp (149 & 63) × 4 = 84, and
        // glow (255, 255, 84), which is then averaged with color.
        const int t = heat[j] * 191 / 255;
        const uint8_t ramp = static_cast<uint8_t>((t & 63) * 4);
        Color glow;
        if (t >= 128) {
            glow = Color(255, 255, ramp);
        } else if (t & 64) {
            glow = Color(255, ramp, 0);
        } else {
            glow = Color(ramp, 0, 0);
        }
        leds[j] = Color(static_cast<uint8_t>((glow.r + color.r) / 2),
                        static_cast<uint8_t>((glow.g + color.g) / 2),
                        static_cast<uint8_t>((glow.b + color.b) / 2));
    }
    return true;
}

inline bool renderScanner(Color* leds, Color color, uint16_t state, uint16_t count) {
    if (count == 0) {
        return true;
    }
    // Both lengths in 32 bits and the product in 64: in 16 bits the period
    // of a zone of 32769 LEDs is 0, and state count plus LED count wraps for
    // the longest zones. The distance is exact for the same zones, where a
    // 16-bit one would light their far end.
    constexpr uint32_t kStateCount = 2;
    const uint32_t period = detail::sweepPeriod(count);
    const uint32_t cycle = kStateCount + count;
    // The sweep is stretched over count + 2 states. With 10 LEDs the period is 18, and state 6
    // gives swept 6 × 18 / 12 = 9, so pos 9 is the far end.
    const uint64_t swept = static_cast<uint64_t>(state % cycle) * period / cycle;
    const uint32_t pos = detail::foldSweep(static_cast<uint32_t>(swept % period), period, count);
    for (uint16_t i = 0; i < count; ++i) {
        const float d =
            static_cast<float>(std::abs(static_cast<int32_t>(i) - static_cast<int32_t>(pos)));
        // A Gaussian falloff around the spot: d 2 gives expf(-0.5) ≈ 0.607, which rounds to 155.
        const float level = ::expf((-d * d) / 8.0f);
        leds[i] = color.scale8(detail::lowByte(::roundf(level * 255.0f)));
    }
    return true;
}

inline bool renderTheaterChase(Color* leds, Color color, uint16_t state, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) {
        // Every third LED is lit, and the pattern steps one LED toward lower indices per state:
        // state 1 lights 2, 5, 8 and so on.
        leds[i] = (i + state) % 3 == 0 ? color : Color::Black();
    }
    return true;
}

static inline bool renderTwinkle(Color* leds, Color color, uint16_t, uint16_t count) {
    // Each LED's brightness and a falling flag persist between calls, and a count change resets
    // both.
    static std::vector<uint8_t> brightness;
    static std::vector<uint8_t> direction;
    if (brightness.size() != count) {
        brightness.assign(count, 0);
        direction.assign(count, 0);
    }
    for (uint16_t i = 0; i < count; ++i) {
        // About 5 in 256 LEDs restart at 255 each frame, including ones already falling. A falling
        // LED loses 8 per frame, at once included, and reaches 0 on its 30th frame, when 255 - 240
        // = 15 drops below 20.
        if (random8() <= 4) {
            brightness[i] = 255;
            direction[i] = 1;
        }
        if (direction[i] == 1) {
            brightness[i] = qsub8(brightness[i], 8);
            if (brightness[i] < 20) {
                brightness[i] = 0;
                direction[i] = 0;
            }
        }
        leds[i] = color.scale8(brightness[i]);
    }
    return true;
}

inline bool renderMeteor(Color* leds, Color color, uint16_t state, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) {
        // Each call, about 127 in 256 LEDs fade by 64 from their previous colour, which leaves a
        // ragged trail behind the head.
        if (random8() > 128) {
            leds[i].fadeLightBy(64);
        }
    }
    for (int j = 0; j < 5; ++j) {
        // The head sits at state with four LEDs behind it. Positions read as signed 16-bit, so
        // those below 0 are skipped, and from state 32768 on the head LED itself is not drawn.
        const int p = static_cast<int16_t>(static_cast<uint16_t>(state - j));
        if (p >= 0 && p < count) {
            leds[p] = color;
        }
    }
    return true;
}

inline bool renderWave(Color* leds, Color color, uint16_t state, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) {
        // The angle is computed in double and stored as float: state degrees plus 4π × i / count
        // radians. The zone therefore holds two full waves, and the wave moves 1 degree per state.
        const float angle = static_cast<float>(state * detail::kPi / 180.0 +
                                               static_cast<double>(4.0f * i) * detail::kPi / count);
        const float level = static_cast<float>((std::sin(static_cast<double>(angle)) + 1) / 2);
        leds[i] = color.scale8(detail::lowByte(level * 255.0f));
    }
    return true;
}

inline bool renderPulse(Color* leds, Color color, uint16_t state, uint16_t count) {
    if (count == 0) {
        return true;
    }
    // An LED at distance d from the centre lags it by d × 256 / reach phase steps. The end
    // farthest out lags a full cycle: with 10 LEDs, LED 0 is 5 away and lags 256.
    const uint16_t centre = count >> 1;
    const int reach = std::max<int>(1, centre);
    for (uint16_t i = 0; i < count; ++i) {
        const int16_t d = detail::distance16(i, centre);
        const uint16_t off = static_cast<uint16_t>((d * 256) / reach);
        // A negative phase gains 256 once, and the sine repeats every 256 steps, so state 10 with
        // offset 20 gives phase 246.
        int phase = static_cast<int16_t>(static_cast<uint16_t>(state - off));
        if (phase < 0) {
            phase += 256;
        }
        const float level = static_cast<float>((std::sin(phase * detail::kPi / 128.0) + 1) / 2);
        leds[i] = color.scale8(detail::lowByte(::roundf(level * 255.0f)));
    }
    return true;
}

inline bool renderLarson(Color* leds, Color color, uint16_t state, uint16_t count) {
    if (count == 0) {
        return true;
    }
    const uint32_t period = detail::sweepPeriod(count);
    // The same sweep as Scanner but one LED per state, without stretching: with 10 LEDs, state 12
    // gives 12 % 18 = 12, folded to 6.
    const uint32_t pos = detail::foldSweep(state % period, period, count);
    for (uint16_t i = 0; i < count; ++i) {
        const float d =
            static_cast<float>(std::abs(static_cast<int32_t>(i) - static_cast<int32_t>(pos)));
        // Unlike Scanner, the exponential runs in double and the level is truncated rather than
        // rounded: d 2 gives 154, not 155.
        const float level = static_cast<float>(std::exp(static_cast<double>(-d * d) / 8.0));
        leds[i] = color.scale8(detail::lowByte(level * 255.0f));
    }
    return true;
}

inline bool renderRipple(Color* leds, Color color, uint16_t state, uint16_t count) {
    if (count == 0) {
        return true;
    }
    // A dim background, then two rings whose radius is (state + 180 × ring) % count: with 10 LEDs,
    // state 3 puts the rings at radius 3 and 3 again.
    const uint16_t centre = count >> 1;
    for (uint16_t i = 0; i < count; ++i) {
        leds[i] = color.scale8(25);
    }
    for (int ring = 0; ring < 2; ++ring) {
        const int pos = ((state + 180 * ring) * 2) % (2 * count);
        const float radius = pos / 2.0f;
        for (uint16_t k = 0; k < count; ++k) {
            const float d = detail::distance16(k, centre);
            const float gap = ::fabsf(d - radius);
            // LEDs within 3 of the radius brighten linearly, from 1 at the ring to 0 at distance
            // 3. The level already there is recovered from red over color.r, and the larger of the
            // two is kept. A colour with no red therefore takes only the ring's intensity.
            if (gap < 3.0f) {
                const float intensity = 1 - gap / 3.0f;
                const float existing =
                    color.r != 0 ? static_cast<float>(leds[k].r) / static_cast<float>(color.r)
                                 : 0.0f;
                const float level = std::min(1.0f, std::max(existing, intensity));
                leds[k] = color.scale8(detail::lowByte(::roundf(level * 255.0f)));
            }
        }
    }
    return true;
}

struct ConfettiParticle {
    uint16_t position;
    float hue;  // degrees
};

static inline bool renderConfetti(Color* leds, Color, uint16_t, uint16_t count) {
    static std::vector<ConfettiParticle> confettiState;
    // There is one particle per three LEDs, at most 20. The set is rebuilt with new positions and
    // hues when that number changes. Zones under 3 LEDs get none, so random16 and the modulo by
    // count never see 0.
    const std::size_t particles = std::min(count / 3, 20);
    if (confettiState.size() != particles) {
        confettiState.clear();
        for (std::size_t p = 0; p < particles; ++p) {
            ConfettiParticle particle;
            particle.position = random16(count);
            particle.hue = random8() / 255.0f * 360.0f;
            confettiState.push_back(particle);
        }
    }
    for (uint16_t i = 0; i < count; ++i) {
        leds[i].fadeLightBy(20);
    }
    for (ConfettiParticle& particle : confettiState) {
        int step = 0;
        // Each frame, a particle moves one LED either way with a chance of 77 in 256 and takes a
        // new hue with a chance of 13 in 256.
        if (random8() <= 76) {
            step = random8() >= 128 ? 1 : -1;
        }
        // Also folds a position left over from a longer zone with the same
        // particle count back into this one.
        particle.position = static_cast<uint16_t>((particle.position + count + step) % count);
        if (random8() <= 12) {
            particle.hue = random8() / 255.0f * 360.0f;
        }
        const float value = random8() / 255.0f * 0.3f + 0.7f;
        // The hue in degrees maps to 0 to 255: 180 gives 128 (127.5 rounded).
        const uint8_t hue = detail::lowByte(::roundf(::fmodf(particle.hue, 360.0f) / 360 * 255));
        leds[particle.position] = Color::FromHSV(hue, 255, detail::lowByte(::roundf(value * 255)));
    }
    return true;
}

inline bool renderLava(Color* leds, Color color, uint16_t state, uint16_t count) {
    using detail::kPi;
    const int s = state;
    for (uint16_t i = 0; i < count; ++i) {
        const int x = i;
        const float w1 = static_cast<float>(std::sin((2 * s + 15 * x) * kPi / 180));
        const float w2 = static_cast<float>(std::sin((3 * s + 10 * x) * kPi / 180));
        const float w3 = static_cast<float>(std::sin((1.5 * s + 20 * x) * kPi / 180));
        const float mix = static_cast<float>(w1 * 0.5 + w2 * 0.3 + w3 * 0.2);
        const float base = static_cast<float>((mix + 1.0) / 2.0);
        const float heat = static_cast<float>(std::pow(static_cast<double>(base), 0.7));
        const float red = static_cast<float>(heat * 0.3 + 0.7);
        leds[i] =
            Color(detail::lowByte(static_cast<float>(color.r) * red * heat),
                  detail::lowByte(static_cast<double>(static_cast<float>(color.g) * heat) * 0.6),
                  detail::lowByte(static_cast<double>(static_cast<float>(color.b) * heat) * 0.3));
    }
    return true;
}

inline bool renderPlasma(Color* leds, Color color, uint16_t state, uint16_t count) {
    // color's hue in degrees and saturation in percent come from the RGB-to-HSV formula. For each
    // LED, three sines of position and time shift the hue by up to ±90 degrees, set saturation
    // within 50 to 100 and set value between 55% and 100%.
    const float r = color.r / 255.0f;
    const float g = color.g / 255.0f;
    const float b = color.b / 255.0f;
    const float hi = std::max({r, g, b});
    const float lo = std::min({r, g, b});
    const float delta = hi - lo;
    float hue = 0.0f;
    if (delta != 0.0f) {
        if (hi == r) {
            // fmodf keeps the sign of (g - b) / delta, so a red-led colour with more blue than
            // green gets a negative hue, which is lifted by 360 below.
            hue = ::fmodf((g - b) / delta, 6.0f) * 60;
        } else if (hi == g) {
            hue = ((b - r) / delta + 2) * 60;
        } else {
            hue = ((r - g) / delta + 4) * 60;
        }
    }
    if (hue < 0) {
        hue += 360;
    }
    const float saturation = hi == 0.0f ? 0.0f : delta / hi * 100;

    for (uint16_t i = 0; i < count; ++i) {
        const float t = state * 0.04f;
        const float x = static_cast<float>(i) / count;
        const float sum = ::sinf(x * 4 + t) + ::sinf(x * 7 - t * 1.3f) + ::sinf(x * 11 + t * 0.7f);
        const float h = ::fmodf(hue + ((sum + 3) / 6 * 180 - 90) + 360, 360.0f);
        const float sv = std::clamp(sum * 8 + saturation, 50.0f, 100.0f);
        const float v = ((::sinf(sum * 1.5f) + 1) * 22.5f + 55) / 100;
        leds[i] = Color::FromHSV(detail::lowByte(::roundf(h / 360 * 255)),
                                 detail::lowByte(::roundf(sv / 100 * 255)),
                                 detail::lowByte(::roundf(std::clamp(v, 0.0f, 1.0f) * 255)));
    }
    return true;
}

inline bool renderHeartbeat(Color* leds, Color color, uint16_t state, uint16_t count) {
    // A beat repeats every 60 states: a half sine over states 0 to 7 (state 4 gives 255), a second
    // beat at 80% over 12 to 17, and dark the rest of the time.
    const int p = state % 60;
    float level = 0.0f;
    if (p <= 7) {
        level = static_cast<float>(std::sin(p / 8.0 * detail::kPi));
    } else if (p >= 12 && p <= 17) {
        level = static_cast<float>(std::sin((p - 12) / 6.0 * detail::kPi) * 0.8);
    }
    const Color shown = color.scale8(detail::lowByte(level * 255.0f));
    for (uint16_t i = 0; i < count; ++i) {
        leds[i] = shown;
    }
    return true;
}

inline bool renderStripes(Color* leds, Color color, uint16_t state, uint16_t count) {
    // Stripes are three lit and three dark. offset is 0 for even states and 3 for odd ones, so
    // each step swaps lit and dark.
    const int offset = (3 * state) % 6;
    for (uint16_t i = 0; i < count; ++i) {
        leds[i] = (i + offset) % 6 <= 2 ? color : Color::Black();
    }
    return true;
}

}  // namespace vetra::internal::Animation
