#pragma once

#include "device/event.h"
#include "transport/transmission.h"
#include "transport/vetra_transmission_handler.h"

namespace vetra::internal {
class BaseVetraDevice;
}  // namespace vetra::internal

// Feeds the events that the port listener takes out of the stream to the
// device it serves.
class BaseVetraDeviceHandler final : public vetra::internal::IVetraTransmissionHandler {
  public:
    // The device outlives the handler.
    explicit BaseVetraDeviceHandler(vetra::internal::BaseVetraDevice* device) : m_device(device) {}

    void HandleEvent(const vetra::internal::Eventing::Event& event) override;
    void HandleTransmission(const vetra::internal::Transmission::Transmission&) override {}

  private:
    vetra::internal::BaseVetraDevice* m_device;
};
