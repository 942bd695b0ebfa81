// The sensor-module data members of BaseKinletVariant: a C module callback of
// its own per module name, a bounded queue of payloads per name, and the
// callers' callbacks.
#include <utility>

#include "api/c_boundary.h"
#include "api/c_text_argument.h"
#include "api/device_internal_base.h"
#include "vetra/base_kinlet_variant.hpp"

namespace vetra::device {

void BaseKinletVariant::RegisterModule(std::string_view module, ModuleCallback callback) {
    if (detail::holdsNul(module)) {
        return;
    }
    // Stored before the name is registered, so no payload of the first poll
    // misses it.
    if (callback) {
        std::lock_guard<std::mutex> lock(m_cacheMutex);
        m_moduleCallbacks[std::string(module)] = std::move(callback);
    }
    EnsureModuleRegistered(module);
}

vetra_error BaseKinletVariant::GetLatestModuleData(std::string_view module,
                                                   std::vector<uint8_t>& out) {
    if (module.empty() || detail::holdsNul(module)) {
        return VETRA_ERR_INVALID_ARGUMENT;
    }
    if (m_handle == nullptr) {
        return VETRA_ERR_INVALID_HANDLE;
    }
    EnsureModuleRegistered(module);
    return PopModuleData(module, out) ? VETRA_OK : VETRA_ERR_TIMEOUT;
}

void BaseKinletVariant::SetModulePollingEnabled(bool enabled) {
    if (m_handle != nullptr) {
        vetra_SetModulePollingEnabled(m_handle, enabled);
    }
}

void BaseKinletVariant::PollModules() {
    if (m_handle != nullptr) {
        vetra_PollModules(m_handle);
    }
}

vetra::modules::ModuleDataDispatcher& BaseKinletVariant::GetModuleDispatcher() {
    if (!m_moduleDispatcher) {
        m_moduleDispatcher =
            std::make_unique<vetra::modules::ModuleDataDispatcher>(*this, m_handle);
    }
    return *m_moduleDispatcher;
}

void BaseKinletVariant::EnsureModuleRegistered(std::string_view module) {
    if (m_handle == nullptr || module.empty()) {
        return;
    }
    std::string key(module);
    std::lock_guard<std::mutex> lock(m_registrationMutex);
    if (!m_registrationsOpen || m_registeredModules.count(key) != 0) {
        return;
    }
    // A failure is not remembered: the next call tries again.
    if (vetra_RegisterModule(m_handle, key.c_str(), &BaseKinletVariant::HandleModuleData, this) ==
        VETRA_OK) {
        m_registeredModules.insert(std::move(key));
    }
}

void BaseKinletVariant::HandleModuleData(const char* module, const uint8_t* data, size_t length,
                                         void* user) {
    if (user == nullptr || module == nullptr || data == nullptr || length == 0) {
        return;
    }
    auto* self = static_cast<BaseKinletVariant*>(user);
    // A C callback: nothing may leave it, and a payload that cannot be kept
    // must not keep the rest of the poll from being delivered.
    vetra_c_sdk::internal::callUserCallback("The module-data cache", [&] {
        std::vector<uint8_t> payload(data, data + length);
        ModuleCallback callback;
        {
            std::lock_guard<std::mutex> lock(self->m_cacheMutex);
            auto& queue = self->m_moduleCache[module];
            queue.push_back(payload);
            if (queue.size() > kMaxCachedModuleRecords) {
                queue.pop_front();
            }
            const auto found = self->m_moduleCallbacks.find(module);
            if (found != self->m_moduleCallbacks.end()) {
                callback = found->second;
            }
        }
        if (callback) {
            vetra_c_sdk::internal::callUserCallback("A module-data callback",
                                                    [&] { callback(payload); });
        }
    });
}

bool BaseKinletVariant::PopModuleData(std::string_view module, std::vector<uint8_t>& out) {
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    const auto found = m_moduleCache.find(std::string(module));
    if (found == m_moduleCache.end() || found->second.empty()) {
        return false;
    }
    out = std::move(found->second.front());
    found->second.pop_front();
    if (found->second.empty()) {
        m_moduleCache.erase(found);
    }
    return true;
}

void BaseKinletVariant::ClearModuleCache() {
    // Withdrawn first: a callback that is still running would fill the cache
    // again.
    WithdrawModuleCallbacks();
    {
        std::lock_guard<std::mutex> lock(m_cacheMutex);
        m_moduleCache.clear();
    }
    // The callbacks stay: a name registered again gets its callback back.
    ReopenModuleRegistrations();
}

void BaseKinletVariant::WithdrawModuleCallbacks() {
    {
        std::lock_guard<std::mutex> lock(m_registrationMutex);
        // A callback running on another thread must not register a name
        // again behind the withdrawal.
        m_registrationsOpen = false;
        m_registeredModules.clear();
    }
    // Not under the registration lock: the callbacks it waits for may take it.
    if (m_lifetime) {
        m_lifetime->use([this](vetra_c_sdk::internal::DeviceInternalBase& device) {
            device.RemoveModuleCallbacks(&BaseKinletVariant::HandleModuleData, this);
        });
    }
}

void BaseKinletVariant::ReopenModuleRegistrations() {
    std::lock_guard<std::mutex> lock(m_registrationMutex);
    m_registrationsOpen = true;
}

}  // namespace vetra::device
