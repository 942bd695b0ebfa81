#pragma once

#include <cstdint>
#include <cstdlib>

#include "vetra/color.hpp"

// Byte arithmetic and random draws of the built-in animations. They draw from
// the C library's rand(), which nothing here seeds, so frames follow the
// process's seed and every other use of rand().
namespace vetra::internal::Animation {

inline uint8_t random8() {
    return static_cast<uint8_t>(std::rand() % 256);
}

// limit must not be 0.
inline uint8_t random8(uint8_t limit) {
    return static_cast<uint8_t>(std::rand() % limit);
}

// limit must not be 0.
inline uint16_t random16(uint16_t limit) {
    return static_cast<uint16_t>(std::rand() % limit);
}

inline uint8_t qadd8(uint8_t a, uint8_t b) {
    const int sum = a + b;
    return static_cast<uint8_t>(sum > 255 ? 255 : sum);
}

inline uint8_t qsub8(uint8_t a, uint8_t b) {
    return static_cast<uint8_t>(a > b ? a - b : 0);
}

inline uint8_t scale8(uint8_t value, uint8_t scale) {
    return static_cast<uint8_t>((value * scale) >> 8);
}

// Spreads nearly one turn of the hue circle over count LEDs, starting at
// startHue, at saturation 240 and full value. The hue steps in 16-bit fixed
// point, wrapping modulo 65536. Counts outside 1-65535 write nothing.
inline void fill_rainbow_circular(domain::Color* leds, int count, uint8_t startHue, bool reversed) {
    if (count <= 0 || count > 0xFFFF) {
        return;
    }
    const uint16_t delta = static_cast<uint16_t>(65535 / count);
    uint16_t hue16 = 0;
    uint8_t hue = startHue;
    for (int i = 0; i < count; ++i) {
        leds[i] = domain::Color::FromHSV(hue, 240, 255);
        hue16 = static_cast<uint16_t>(reversed ? hue16 - delta : hue16 + delta);
        hue = static_cast<uint8_t>((startHue + (hue16 >> 8)) & 255);
    }
}

inline void fill_rainbow_circular(domain::Color* leds, uint16_t count, uint8_t startHue) {
    fill_rainbow_circular(leds, static_cast<int>(count), startHue, false);
}

}  // namespace vetra::internal::Animation
