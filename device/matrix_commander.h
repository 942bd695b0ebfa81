#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>

#include "transport/led_command.h"
#include "vetra/matrix_text_flags.h"

namespace vetra::internal {

// Turns bitmap and scrolling-text calls on named matrix zones and groups into
// LED command records, hands each to the send function and returns it.
class MatrixCommander {
  public:
    using SendFunction = std::function<void(Command::LED::LEDCommand&)>;

    explicit MatrixCommander(SendFunction send);

    Command::LED::LEDCommand SetBitmap(std::string_view zone, std::string_view bitmap,
                                       Command::LED::AnimationColor color, bool setColor,
                                       bool oneShot) const;
    Command::LED::LEDCommand SetGroupBitmap(std::string_view group, std::string_view bitmap,
                                            Command::LED::AnimationColor color, bool setColor,
                                            bool oneShot) const;

    // A text of up to 24 bytes fills the text field; a 24-byte text has no
    // terminator. A longer text throws std::length_error and sends nothing.
    Command::LED::LEDCommand SetText(
        std::string_view zone, std::string_view text, Command::LED::AnimationColor color,
        Command::LED::MatrixTextScrollDirection direction, std::chrono::milliseconds delay,
        bool oneShot, Command::LED::AnimationColor bgColor, Command::LED::MatrixTextFont font,
        Command::LED::MatrixTextAlign align, vetra_matrix_text_flags flags, int8_t yOffset) const;
    // Black background, built-in font, left aligned, no flags, no offset.
    Command::LED::LEDCommand SetText(std::string_view zone, std::string_view text,
                                     Command::LED::AnimationColor color,
                                     Command::LED::MatrixTextScrollDirection direction,
                                     std::chrono::milliseconds delay, bool oneShot) const;
    Command::LED::LEDCommand SetGroupText(
        std::string_view group, std::string_view text, Command::LED::AnimationColor color,
        Command::LED::MatrixTextScrollDirection direction, std::chrono::milliseconds delay,
        bool oneShot, Command::LED::AnimationColor bgColor, Command::LED::MatrixTextFont font,
        Command::LED::MatrixTextAlign align, vetra_matrix_text_flags flags, int8_t yOffset) const;
    Command::LED::LEDCommand SetGroupText(std::string_view group, std::string_view text,
                                          Command::LED::AnimationColor color,
                                          Command::LED::MatrixTextScrollDirection direction,
                                          std::chrono::milliseconds delay, bool oneShot) const;

  private:
    Command::LED::LEDCommand send(Command::LED::LEDCommand command) const;

    SendFunction m_send;
};

}  // namespace vetra::internal
