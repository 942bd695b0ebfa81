#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "vetra/vetra.h"

namespace vetra_c_sdk::internal {

// One C module callback: the name the caller registered, the callback and
// its user pointer.
struct ModuleCallbackEntry {
    std::string module;
    vetra_module_callback callback = nullptr;
    void* user = nullptr;
};

// The C module callbacks of a device, in registration order, one entry per
// name. Any thread may change the list while another polls a copy of it.
class ModuleState {
  public:
    // Replaces the callback and user of the entry with this name, or appends
    // a new entry.
    void Register(const char* module, vetra_module_callback callback, void* user);
    // Removes every entry with this name; false when there was none.
    bool Unregister(const char* module);
    std::vector<ModuleCallbackEntry> Snapshot() const;

  private:
    // Guards m_entries; held only to search, change or copy the list, never
    // while a callback runs.
    mutable std::mutex m_mutex;
    std::vector<ModuleCallbackEntry> m_entries;
};

}  // namespace vetra_c_sdk::internal
