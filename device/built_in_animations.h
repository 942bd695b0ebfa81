#pragma once

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "device/animation_instance.h"
#include "device/animation_renderers.h"
#include "transport/constants.h"
#include "vetra/animation.hpp"
#include "vetra/color.hpp"

// The device's built-in animation library. Everything here has internal
// linkage: each source that includes the header builds its own equal copy of
// the table during static initialisation (None, then kAnimationMap, then the
// other entries, then the vector), and sees only that copy. The Python module
// compiles the same header into itself for the same reason.
namespace vetra::internal::Animation {

namespace detail {
inline constexpr domain::Color kDefaultColor{Constants::LED::kDefaultAnimationRed,
                                             Constants::LED::kDefaultAnimationGreen,
                                             Constants::LED::kDefaultAnimationBlue};
}  // namespace detail

static const AnimationInstance None{"NONE", 0, 1, 65535, {0, 0, 0}, renderNone};

}  // namespace vetra::internal::Animation

namespace vetra::led {

// Animation value to the text whose name id the device knows. None has no
// entry (the command front-end then sends the id of "None"), and neither has
// the table's last entry, Stripes.
static const std::map<Animation, std::string_view> kAnimationMap{
    {Animation::Fill, "Fill"},
    {Animation::Blink, "Blink"},
    {Animation::Breathe, "Breathe"},
    {Animation::RainbowRoll, "RainbowRoll"},
    {Animation::SineRoll, "SineRoll"},
    {Animation::Chase, "Chase"},
    {Animation::FadeIn, "FadeIn"},
    {Animation::FadeOut, "FadeOut"},
    {Animation::RainbowCycle, "RainbowCycle"},
    {Animation::AlternateBreathe, "AlternateBreathe"},
    {Animation::GrowingBreathe, "GrowingBreathe"},
    {Animation::Comet, "Comet"},
    {Animation::Sparkle, "Sparkle"},
    {Animation::Fire, "Fire"},
    {Animation::Scanner, "Scanner"},
    {Animation::TheaterChase, "TheaterChase"},
    {Animation::Twinkle, "Twinkle"},
    {Animation::Meteor, "Meteor"},
    {Animation::Wave, "Wave"},
    {Animation::Pulse, "Pulse"},
    {Animation::Larson, "Larson"},
    {Animation::Ripple, "Ripple"},
    {Animation::Confetti, "Confetti"},
    {Animation::Lava, "Lava"},
    {Animation::Plasma, "Plasma"},
    {Animation::Heartbeat, "Heartbeat"},
};

}  // namespace vetra::led

namespace vetra::internal::Animation {

// Fields: id, stateMode, stateCount, defaultDelayMs, defaultColor, render.
// stateMode 1 means a cycle has the LED count plus stateCount states.
static const AnimationInstance Fill{"Fill", 0, 1, 20000, detail::kDefaultColor, renderFill};
static const AnimationInstance Blink{"Blink", 0, 2, 1000, detail::kDefaultColor, renderBlink};
static const AnimationInstance Breathe{"Breathe", 0, 512, 5, detail::kDefaultColor, renderBreathe};
static const AnimationInstance RainbowRoll{"RainbowRoll",    0, 256, 10, detail::kDefaultColor,
                                           renderRainbowRoll};
static const AnimationInstance SineRoll{"SineRoll",    0, 60, 5, detail::kDefaultColor,
                                        renderSineRoll};
static const AnimationInstance Chase{"Chase", 1, 5, 25, detail::kDefaultColor, renderChase};
static const AnimationInstance FadeIn{"FadeIn", 0, 256, 5, detail::kDefaultColor, renderFadeIn};
static const AnimationInstance FadeOut{"FadeOut", 0, 256, 5, detail::kDefaultColor, renderFadeOut};
static const AnimationInstance RainbowCycle{"RainbowCycle",    0, 256, 10, detail::kDefaultColor,
                                            renderRainbowCycle};
static const AnimationInstance AlternateBreathe{
    "AlternateBreathe", 0, 1024, 10, detail::kDefaultColor, renderAlternateBreathe};
static const AnimationInstance GrowingBreathe{
    "GrowingBreathe", 0, 256, 10, detail::kDefaultColor, renderGrowingBreathe};
static const AnimationInstance Comet{"Comet", 1, 1, 75, {138, 43, 226}, renderComet};
static const AnimationInstance Sparkle{"Sparkle", 0, 100, 150, {255, 255, 255}, renderSparkle};
static const AnimationInstance Fire{"Fire", 0, 256, 40, {255, 35, 0}, renderFire};
static const AnimationInstance Scanner{"Scanner", 1, 2, 60, {255, 0, 0}, renderScanner};
static const AnimationInstance TheaterChase{"TheaterChase",    0, 3, 150, {255, 0, 255},
                                            renderTheaterChase};
static const AnimationInstance Twinkle{"Twinkle", 0, 256, 20, {255, 255, 0}, renderTwinkle};
static const AnimationInstance Meteor{"Meteor", 1, 1, 30, detail::kDefaultColor, renderMeteor};
static const AnimationInstance Wave{"Wave", 0, 360, 10, {0, 100, 255}, renderWave};
static const AnimationInstance Pulse{"Pulse", 0, 256, 8, {255, 20, 147}, renderPulse};
static const AnimationInstance Larson{"Larson", 1, 2, 20, detail::kDefaultColor, renderLarson};
static const AnimationInstance Ripple{"Ripple", 0, 360, 75, {0, 206, 209}, renderRipple};
static const AnimationInstance Confetti{"Confetti", 0, 200, 30, {255, 215, 0}, renderConfetti};
static const AnimationInstance Lava{"Lava", 0, 360, 50, {255, 80, 0}, renderLava};
static const AnimationInstance Plasma{"Plasma", 0, 360, 20, {75, 0, 130}, renderPlasma};
static const AnimationInstance Heartbeat{"Heartbeat", 0, 60, 30, {255, 0, 0}, renderHeartbeat};
// The 28th entry has no enumerator: reachable by table position only.
static const AnimationInstance Stripes{"Stripes", 0, 200, 30, detail::kDefaultColor, renderStripes};

// Positions 0 to 26 equal the led::Animation values; Stripes is at 27.
static const std::vector<AnimationInstance> BuiltInAnimations{
    None,   Fill,    Blink,     Breathe,      RainbowRoll,      SineRoll,
    Chase,  FadeIn,  FadeOut,   RainbowCycle, AlternateBreathe, GrowingBreathe,
    Comet,  Sparkle, Fire,      Scanner,      TheaterChase,     Twinkle,
    Meteor, Wave,    Pulse,     Larson,       Ripple,           Confetti,
    Lava,   Plasma,  Heartbeat, Stripes,
};

}  // namespace vetra::internal::Animation

namespace vetra::led {

// The table entry whose id is the animation's text in kAnimationMap; null for
// None and every value without a text, so callers fall back to their own
// defaults rather than None's 65535 ms and black.
static inline const internal::Animation::AnimationInstance* GetAnimationInstance(
    Animation animation) {
    const auto text = kAnimationMap.find(animation);
    if (text == kAnimationMap.end()) {
        return nullptr;
    }
    for (const auto& entry : internal::Animation::BuiltInAnimations) {
        if (entry.id == text->second) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace vetra::led
