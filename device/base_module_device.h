#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "device/module_device.h"

namespace vetra::internal {

class BaseVetraDevice;

// Module data read through the base device that GetModuleBasePtr supplies.
// The callback map and the polling flag take no lock: registration, polling
// and invocation stay on one thread at a time. Callbacks run on that thread
// and may register modules themselves.
class BaseModuleDevice : public IModuleDevice {
  public:
    // Takes every queued record of the module and returns the oldest; the
    // rest are discarded.
    int GetLatestModuleData(std::string_view name, std::vector<uint8_t>& out) override;
    // Replaces a callback registered under the same name.
    void RegisterModule(std::string_view name, ModuleCallback callback) override;
    void SetModulePollingEnabled(bool enabled) override;
    // While enabled: for every registered module, the oldest queued record
    // (if any) goes to its callback; the rest of its queue is discarded.
    void PollModules() override;

    virtual BaseVetraDevice* GetModuleBasePtr() = 0;
    virtual const BaseVetraDevice* GetModuleBasePtr() const = 0;

    // Calls the callback registered under name, if any.
    void InvokeModuleCallback(std::string_view name, const std::vector<uint8_t>& data);

  private:
    std::unordered_map<std::string, std::unique_ptr<ModuleCallback>> m_moduleCallbacks;
    bool m_modulePollingEnabled = false;
};

}  // namespace vetra::internal
