#pragma once

#include <cstddef>
#include <cstdint>

namespace vetra::internal::Constants {

namespace Logging {
enum Level : int { VERBOSE = 0, INFO = 1, WARNING = 2, ERROR = 3, FATAL = 4 };

// Lowest level that is printed.
inline constexpr int kMinLogLevel = WARNING;
inline constexpr const char kLogPrefix[] = "[  Vetra   ] ";
}  // namespace Logging

namespace LED {
inline constexpr std::size_t kMaxMatrixTextLength = 24;
inline constexpr std::size_t kBytesPerLed = 3;
inline constexpr uint16_t kDefaultAnimationDelayMs = 250;
inline constexpr uint8_t kDefaultAnimationRed = 0;
inline constexpr uint8_t kDefaultAnimationGreen = 0;
inline constexpr uint8_t kDefaultAnimationBlue = 240;
}  // namespace LED

namespace Serial {
inline constexpr int kDefaultBaudRate = 115200;
}  // namespace Serial

namespace Firmware {
// Closes the warning about a transmission of another protocol version.
inline constexpr const char kUpdateNotice[] =
    "See the device documentation for how to update the device firmware.";
}  // namespace Firmware

}  // namespace vetra::internal::Constants
