/*
 * Builds and sends one LED animation command. The constructor seeds the color and delay from the
 * animation's built-in defaults, and execute sends the command once, to a zone or a group, through
 * the device's C handle.
 */
#include "vetra/animation_builder.hpp"

#include "api/builder_execution.h"
#include "device/built_in_animations.h"

namespace vetra::device {

AnimationBuilder::AnimationBuilder(const BaseKinletVariant& device, vetra::led::Animation animation)
    : m_device(&device),
      m_animation(animation),
      m_color(defaultColor(animation)),
      m_delay(defaultDelay(animation)) {}

std::chrono::milliseconds AnimationBuilder::defaultDelay(vetra::led::Animation animation) {
    // A known animation supplies its own delay; one with no instance falls back to the
    // library-wide default.
    if (const auto* instance = vetra::led::GetAnimationInstance(animation)) {
        return std::chrono::milliseconds(instance->defaultDelayMs);
    }
    return std::chrono::milliseconds(internal::Constants::LED::kDefaultAnimationDelayMs);
}

vetra_color AnimationBuilder::defaultColor(vetra::led::Animation animation) {
    if (const auto* instance = vetra::led::GetAnimationInstance(animation)) {
        return vetra_color{instance->defaultColor.r, instance->defaultColor.g,
                           instance->defaultColor.b};
    }
    return vetra_color{internal::Constants::LED::kDefaultAnimationRed,
                       internal::Constants::LED::kDefaultAnimationGreen,
                       internal::Constants::LED::kDefaultAnimationBlue};
}

void AnimationBuilder::execute() {
    if (isExecuted()) {
        return;
    }
    validateTarget();
    // Without a device or handle nothing is sent, yet the builder is still marked executed below.
    if (kl_base_t* handle = detail::handleOf(m_device)) {
        // What the device answers is not reported: the builder is done.
        const auto send = hasZone() ? &vetra_SetAnimation : &vetra_SetGroupAnimation;
        // Chosen by the same test as send, so a zone id always goes with vetra_SetAnimation and a
        // group id with vetra_SetGroupAnimation.
        const std::string& target = hasZone() ? *getZoneId() : *getGroupId();
        send(handle, target.c_str(), vetra::led::to_c_animation(m_animation), m_color,
             detail::toCDelayMs(m_delay), m_reversed, m_oneShot);
    }
    markExecuted();
}

}  // namespace vetra::device
