#pragma once

#include <chrono>
#include <functional>
#include <string_view>

#include "transport/led_command.h"
#include "vetra/animation.hpp"

namespace vetra::internal {

// Turns colour, animation and animation-sequence calls on named zones and
// groups into LED command records. It does no I/O: every call fills one
// record, hands it to the send function and returns it.
class LEDCommander {
  public:
    using SendFunction = std::function<void(Command::LED::LEDCommand&)>;

    explicit LEDCommander(SendFunction send);

    Command::LED::LEDCommand SetColor(std::string_view zone,
                                      Command::LED::AnimationColor color) const;
    Command::LED::LEDCommand SetGroupColor(std::string_view group,
                                           Command::LED::AnimationColor color) const;
    // The animation goes out as the name id of its text; a value without a
    // text goes out as the id of "None".
    Command::LED::LEDCommand SetAnimation(std::string_view zone, led::Animation animation,
                                          Command::LED::AnimationColor color,
                                          std::chrono::milliseconds delay, bool reversed,
                                          bool oneShot) const;
    Command::LED::LEDCommand SetGroupAnimation(std::string_view group, led::Animation animation,
                                               Command::LED::AnimationColor color,
                                               std::chrono::milliseconds delay, bool reversed,
                                               bool oneShot) const;
    Command::LED::LEDCommand SetAnimationSequence(std::string_view zone,
                                                  std::string_view sequence) const;
    Command::LED::LEDCommand SetGroupAnimationSequence(std::string_view group,
                                                       std::string_view sequence) const;

  private:
    Command::LED::LEDCommand send(Command::LED::LEDCommand command) const;

    SendFunction m_send;
};

}  // namespace vetra::internal
