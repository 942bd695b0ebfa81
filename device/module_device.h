#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace vetra::internal {

// The sensor-module side of a device core: the records a module sent,
// collected by module name.
class IModuleDevice {
  public:
    using ModuleCallback = std::function<void(const std::vector<uint8_t>&)>;

    virtual ~IModuleDevice() = default;

    // A vetra_error: 0 with the oldest queued record in out, 1 for an empty
    // name, 2 without a base device, 4 when nothing is queued.
    virtual int GetLatestModuleData(std::string_view name, std::vector<uint8_t>& out) = 0;
    virtual void RegisterModule(std::string_view name, ModuleCallback callback) = 0;
    virtual void SetModulePollingEnabled(bool enabled) = 0;
    virtual void PollModules() = 0;
};

}  // namespace vetra::internal
