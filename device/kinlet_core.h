#pragma once

#include "device/base_kinlet_core.h"
#include "device/base_module_device.h"
#include "vetra/vetra.h"

namespace vetra::internal {

// The core of the Kinlet model: LED, connection and module sides.
class KinletCore : public BaseKinletCore, public BaseModuleDevice {
  public:
    KinletCore() = default;
    ~KinletCore() override;

    BaseVetraDevice* GetModuleBasePtr() override { return this; }
    const BaseVetraDevice* GetModuleBasePtr() const override { return this; }
    void OnEvent(const Eventing::Event& /*event*/) override {}
    void OnDisconnect() override {}
    // The core's own address; no C device handle.
    kl_base_t* GetBasePtr() override { return reinterpret_cast<kl_base_t*>(this); }
    const kl_base_t* GetBasePtr() const override {
        return reinterpret_cast<const kl_base_t*>(this);
    }

    KinletCore& SetAutoPollEvents(bool on) {
        BaseKinletCore::SetAutoPollEvents(on);
        return *this;
    }
    void RestartDevice(unsigned delayMs) { Restart(delayMs); }
};

}  // namespace vetra::internal
