#pragma once

#include <functional>
#include <memory>

#include "device/led_commander.h"
#include "device/led_device.h"
#include "device/matrix_commander.h"
#include "transport/led_command.h"

namespace vetra::internal {

// Owns the two front-ends; the device core creates them in its constructor
// (InitializeLEDCommanders) with a send function that ends in SendLEDCommand,
// so both exist before any getter runs.
class BaseLEDDevice : public ILEDDevice {
  public:
    LEDCommander& GetLEDCommander() override { return *m_ledCommander; }
    const LEDCommander& GetLEDCommander() const override { return *m_ledCommander; }
    MatrixCommander& GetMatrixCommander() override { return *m_matrixCommander; }
    const MatrixCommander& GetMatrixCommander() const override { return *m_matrixCommander; }

    // Sends a record the front-ends filled; size is the record's size.
    virtual void SendLEDCommand(const void* record, unsigned size) = 0;

  protected:
    // Creates both front-ends, each with its own copy of send, replacing any
    // earlier ones.
    void InitializeLEDCommanders(std::function<void(Command::LED::LEDCommand&)> send);

  private:
    std::unique_ptr<LEDCommander> m_ledCommander;
    std::unique_ptr<MatrixCommander> m_matrixCommander;
};

}  // namespace vetra::internal
