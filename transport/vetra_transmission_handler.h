#pragma once

#include "device/event.h"
#include "transport/transmission.h"

namespace vetra::internal {

// Receives what the port listener takes out of the stream, on the thread that
// delivers the serial bytes. Implemented by the base device.
class IVetraTransmissionHandler {
  public:
    virtual ~IVetraTransmissionHandler() = default;
    // Each Event transmission with at least a full event header.
    virtual void HandleEvent(const Eventing::Event& event) = 0;
    // Every received transmission of the supported version, whatever its type,
    // before the listener dispatches it.
    virtual void HandleTransmission(const Transmission::Transmission& transmission) = 0;
};

}  // namespace vetra::internal
