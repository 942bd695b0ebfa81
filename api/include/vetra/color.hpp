#pragma once

#include <cstdint>
#include <type_traits>

namespace vetra::internal::domain {

// One LED: three bytes in wire order, so an array of colours is the packed
// RGB run that frames and commands carry.
struct Color {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;

    constexpr Color() = default;
    constexpr Color(uint8_t red, uint8_t green, uint8_t blue) : r(red), g(green), b(blue) {}

    // Integer HSV on a hue circle of 258 steps of 43. The arithmetic is the
    // device's: C truncating division and remainder (a negative hue does not
    // wrap the way floor division would), arithmetic right shifts, and every
    // channel taken to its low 8 bits.
    static constexpr Color FromHSV(int h, int s, int v) {
        const int c = (s * v) >> 8;
        const int region = (h / 43) % 6;
        const int rem = (h % 43) * 6;
        const int m = v - c;
        const int x = (c * rem) >> 8;

        const uint8_t top = static_cast<uint8_t>(v & 255);
        const uint8_t low = static_cast<uint8_t>(m & 255);
        const uint8_t mid = static_cast<uint8_t>(x & 255);
        const uint8_t rising = static_cast<uint8_t>((mid + low) & 255);
        const uint8_t falling = static_cast<uint8_t>((top - mid) & 255);
        switch (region) {
            case 0:
                return {top, rising, low};
            case 1:
                return {falling, top, low};
            case 2:
                return {low, top, rising};
            case 3:
                return {low, falling, top};
            case 4:
                return {rising, low, top};
            default:
                return {top, low, falling};
        }
    }

    static constexpr Color Black() { return {0, 0, 0}; }

    // amount 0 keeps the colour; 255 leaves 1/256 of it.
    constexpr void fadeLightBy(uint8_t amount) {
        const int keep = 256 - amount;
        r = static_cast<uint8_t>((r * keep) >> 8);
        g = static_cast<uint8_t>((g * keep) >> 8);
        b = static_cast<uint8_t>((b * keep) >> 8);
    }

    constexpr Color scale8(uint8_t scale) const {
        return {static_cast<uint8_t>((r * scale) >> 8), static_cast<uint8_t>((g * scale) >> 8),
                static_cast<uint8_t>((b * scale) >> 8)};
    }

    // `led = 0` clears an LED; no other integer has a meaning, so any other
    // value leaves the colour as it is.
    constexpr Color& operator=(int value) {
        if (value == 0) {
            r = g = b = 0;
        }
        return *this;
    }
};

static_assert(sizeof(Color) == 3, "a colour is one packed RGB triple");
static_assert(std::is_trivially_copyable_v<Color>);

}  // namespace vetra::internal::domain
