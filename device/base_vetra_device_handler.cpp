/*
 * Forwards each event it receives to the device's HandleEvent on the calling thread.
 */
#include "device/base_vetra_device_handler.h"

#include "device/base_vetra_device.h"

void BaseVetraDeviceHandler::HandleEvent(const vetra::internal::Eventing::Event& event) {
    m_device->HandleEvent(event);
}
