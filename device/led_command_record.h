#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "transport/led_command.h"

namespace vetra::internal::detail {

// A record of the type with every body byte 0, so fields a command does not
// set go out as 0.
inline Command::LED::LEDCommand zeroedLEDCommand(Command::LED::LEDCommandType type) {
    Command::LED::LEDCommand command;
    std::memset(&command, 0, sizeof(command));
    command.type = type;
    return command;
}

// Delays travel as u16 milliseconds. A longer delay is clamped rather than
// wrapped, so 70000 ms becomes the longest delay instead of 4464 ms.
inline uint16_t wireDelayMs(std::chrono::milliseconds delay) {
    return static_cast<uint16_t>(
        std::clamp<std::chrono::milliseconds::rep>(delay.count(), 0, UINT16_MAX));
}

}  // namespace vetra::internal::detail
