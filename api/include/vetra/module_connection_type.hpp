#pragma once

#include <cstdint>

namespace vetra::internal::ModuleInfo {

// How a sensor module is wired to the device. The C interface uses the same
// numbers.
enum class ModuleConnectionType : uint32_t { I2C = 0, SPI = 1, UART = 2, DIO = 3, AIO = 4 };

}  // namespace vetra::internal::ModuleInfo
