#pragma once

#include "device/led_commander.h"
#include "device/matrix_commander.h"

namespace vetra::internal {

// The LED side of a device core: its two command front-ends.
class ILEDDevice {
  public:
    virtual ~ILEDDevice() = default;

    virtual LEDCommander& GetLEDCommander() = 0;
    virtual const LEDCommander& GetLEDCommander() const = 0;
    virtual MatrixCommander& GetMatrixCommander() = 0;
    virtual const MatrixCommander& GetMatrixCommander() const = 0;
};

}  // namespace vetra::internal
