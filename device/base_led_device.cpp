/*
 * Creates both front-ends with the same send function, so LED and matrix records reach one sender.
 */
#include "device/base_led_device.h"

#include <utility>

namespace vetra::internal {

void BaseLEDDevice::InitializeLEDCommanders(std::function<void(Command::LED::LEDCommand&)> send) {
    m_ledCommander = std::make_unique<LEDCommander>(send);
    m_matrixCommander = std::make_unique<MatrixCommander>(std::move(send));
}

}  // namespace vetra::internal
