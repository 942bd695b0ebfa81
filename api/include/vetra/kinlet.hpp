#pragma once

#include "vetra/base_kinlet_variant.hpp"
#include "vetra/vetra.h"
#include "vetra/vetra_export.h"

namespace vetra::device {

// A Kinlet device with a handle of its own, from construction to
// destruction. Destroying it disconnects the device (without notifying the
// connection-state callback) and frees the handle; it must not happen inside
// one of the device's own callbacks.
class VETRA_API Kinlet : public BaseKinletVariant {
  public:
    // Throws std::runtime_error with the error text ("Internal error") when
    // the handle cannot be made.
    Kinlet();
    ~Kinlet() override;

    // BaseKinletVariant::SetAutoPollEvents, returning the device.
    Kinlet& SetAutoPollEvents(bool enable);
    // Restarts the device after delayMs (at most 65535 ms); see
    // vetra_RestartDevice. Reports nothing.
    void RestartDevice(unsigned delayMs);

  private:
    kl_base_t* m_ownHandle = nullptr;
    bool m_ownsHandle = false;
};

}  // namespace vetra::device
