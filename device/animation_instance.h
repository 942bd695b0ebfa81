#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "vetra/color.hpp"

namespace vetra::internal::Animation {

// Fills LEDs 0 to ledCount - 1 with one state of an animation; false when the
// state shows nothing.
using RenderFunction = std::function<bool(domain::Color* leds, domain::Color color, uint16_t state,
                                          uint16_t ledCount)>;

// One built-in animation: its name on the device, its timing defaults and its
// host-side renderer.
struct AnimationInstance {
    std::string_view id;
    // 0: one cycle has stateCount states; 1: it has the LED count plus
    // stateCount states.
    uint32_t stateMode = 0;
    uint16_t stateCount = 0;
    uint16_t defaultDelayMs = 0;
    domain::Color defaultColor;
    RenderFunction render;
};

}  // namespace vetra::internal::Animation
