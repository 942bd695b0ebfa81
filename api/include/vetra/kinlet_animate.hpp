#pragma once

#include "vetra/base_kinlet_variant.hpp"
#include "vetra/vetra.h"
#include "vetra/vetra_export.h"

namespace vetra::device {

// A KinletAnimate device with a handle of its own, from construction to
// destruction. Destroying it disconnects the device (without notifying the
// connection-state callback) and frees the handle; it must not happen inside
// one of the device's own callbacks.
class VETRA_API KinletAnimate : public BaseKinletVariant {
  public:
    // Throws std::runtime_error with the error text ("Internal error") when
    // the handle cannot be made.
    KinletAnimate();
    ~KinletAnimate() override;

    // BaseKinletVariant::SetAutoPollEvents, returning the device.
    KinletAnimate& SetAutoPollEvents(bool enable);

  private:
    kl_base_t* m_ownHandle = nullptr;
    bool m_ownsHandle = false;
};

}  // namespace vetra::device
