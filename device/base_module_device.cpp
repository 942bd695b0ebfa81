#include "device/base_module_device.h"

#include <utility>

#include "device/base_vetra_device.h"
#include "device/id_creator.h"
#include "vetra/vetra.h"

namespace vetra::internal {

int BaseModuleDevice::GetLatestModuleData(std::string_view name, std::vector<uint8_t>& out) {
    if (name.empty()) {
        return VETRA_ERR_INVALID_ARGUMENT;
    }
    const uint16_t id = IDCreator::createId(name);
    BaseVetraDevice* device = GetModuleBasePtr();
    if (device == nullptr) {
        return VETRA_ERR_INVALID_HANDLE;
    }
    std::vector<std::vector<uint8_t>> records;
    if (!device->GetModuleDataByHash(id, records) || records.empty()) {
        return VETRA_ERR_TIMEOUT;
    }
    out = std::move(records.front());
    return VETRA_OK;
}

void BaseModuleDevice::RegisterModule(std::string_view name, ModuleCallback callback) {
    m_moduleCallbacks[std::string(name)] = std::make_unique<ModuleCallback>(std::move(callback));
}

void BaseModuleDevice::SetModulePollingEnabled(bool enabled) {
    m_modulePollingEnabled = enabled;
}

void BaseModuleDevice::PollModules() {
    if (!m_modulePollingEnabled) {
        return;
    }
    // A callback may register modules, which can rehash the map or replace
    // the very callback that runs; so the calls run on copies.
    std::vector<std::pair<std::string, ModuleCallback>> modules;
    modules.reserve(m_moduleCallbacks.size());
    for (const auto& [name, callback] : m_moduleCallbacks) {
        if (callback && *callback) {
            modules.emplace_back(name, *callback);
        }
    }
    for (const auto& [name, callback] : modules) {
        std::vector<uint8_t> data;
        if (GetLatestModuleData(name, data) == VETRA_OK) {
            callback(data);
        }
    }
}

void BaseModuleDevice::InvokeModuleCallback(std::string_view name,
                                            const std::vector<uint8_t>& data) {
    const auto found = m_moduleCallbacks.find(std::string(name));
    if (found == m_moduleCallbacks.end() || !found->second || !*found->second) {
        return;
    }
    // A copy, so a callback that re-registers its own name does not destroy
    // itself while it runs.
    const ModuleCallback callback = *found->second;
    callback(data);
}

}  // namespace vetra::internal
