#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vetra/animation.hpp"
#include "vetra/builder_base.hpp"
#include "vetra/vetra.h"
#include "vetra/vetra_export.h"

namespace vetra::device {

class BaseKinletVariant;

// Runs a built-in animation on one zone or group, sent once by execute() (or
// RunOnce). Starts with the animation's own colour and step delay. Keeps a
// pointer to its device, which must outlive it. One thread at a time.
class VETRA_API AnimationBuilder : public BuilderBase<AnimationBuilder> {
  public:
    AnimationBuilder(const BaseKinletVariant& device, vetra::led::Animation animation);

    // The table's step delay of the animation; 250 ms for one it does not hold.
    static std::chrono::milliseconds defaultDelay(vetra::led::Animation animation);
    // The table's colour of the animation; (0, 0, 240) for one it does not hold.
    static vetra_color defaultColor(vetra::led::Animation animation);

    // Sends the command once, on the calling thread; later calls do nothing.
    // Throws std::runtime_error "Must call ForZone() or ForGroup() before
    // executing" without a target, and the builder stays open. Without a
    // device handle it sends nothing; what the device answers is not
    // reported. Either way the builder is executed afterwards.
    void execute() override;

    // Setters; each throws std::runtime_error "Builder has already been
    // executed" once the builder is executed.
    // ForZone and ForGroup throw std::invalid_argument for a name with a NUL
    // character in it.
    AnimationBuilder& ForZone(std::string_view zone);
    AnimationBuilder& ForGroup(std::string_view group);
    AnimationBuilder& WithColor(vetra_color color);
    // Up to 65535 ms reach the device; longer delays are sent as 65535 ms.
    AnimationBuilder& WithDelay(std::chrono::milliseconds delay);
    AnimationBuilder& WithDelay(uint32_t delayMs);
    AnimationBuilder& Reverse(bool reversed);
    // Stores whether the device runs the animation once, then executes:
    // the command is sent also for false.
    AnimationBuilder& RunOnce(bool oneShot);

    const std::optional<std::string>& GetZoneId() const;
    const std::optional<std::string>& GetGroupId() const;
    vetra_color GetColor() const;
    int64_t GetDelayMs() const;
    bool IsReversed() const;
    bool IsOneShot() const;

  private:
    const BaseKinletVariant* m_device;
    vetra::led::Animation m_animation;
    vetra_color m_color;
    std::chrono::milliseconds m_delay;
    bool m_reversed = false;
    bool m_oneShot = false;
};

}  // namespace vetra::device

#include "vetra/animation_builder_members.hpp"
