#include "api/module_state.h"

#include <algorithm>

namespace vetra_c_sdk::internal {

void ModuleState::Register(const char* module, vetra_module_callback callback, void* user) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (ModuleCallbackEntry& entry : m_entries) {
        if (entry.module == module) {
            entry.callback = callback;
            entry.user = user;
            return;
        }
    }
    m_entries.push_back(ModuleCallbackEntry{module, callback, user});
}

bool ModuleState::Unregister(const char* module) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto removed = std::remove_if(
        m_entries.begin(), m_entries.end(),
        [module](const ModuleCallbackEntry& entry) { return entry.module == module; });
    const bool found = removed != m_entries.end();
    m_entries.erase(removed, m_entries.end());
    return found;
}

std::vector<ModuleCallbackEntry> ModuleState::Snapshot() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries;
}

}  // namespace vetra_c_sdk::internal
