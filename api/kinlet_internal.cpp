/*
 * Implements the per-model wrapper that serves C module callbacks. PollModules takes a snapshot
 * poll of the registered names and fetches the queued records for each name's id from the core. It
 * hands each non-empty record to its callback through the poll, so RemoveModuleCallbacks can stop
 * pending calls and wait for running ones. Registration goes straight to the ModuleState, and both
 * device models are instantiated here.
 */
#include "api/kinlet_internal.h"

#include <cstdint>
#include <vector>

#include "api/c_boundary.h"
#include "api/callback_scope.h"
#include "device/id_creator.h"

namespace vetra_c_sdk::internal {

template <typename Core>
KinletModelInternal<Core>::KinletModelInternal(kl_base_t* handle)
    : KinletInternalBase<Core>(handle) {}

template <typename Core>
KinletModelInternal<Core>::~KinletModelInternal() {
    // Before the module state goes; PollModules itself runs only on callers'
    // threads, which must have left it.
    this->ShutDown();
}

template <typename Core>
void KinletModelInternal<Core>::SetModulePollingEnabled(bool enabled) {
    m_pollingEnabled.store(enabled);
}

template <typename Core>
void KinletModelInternal<Core>::PollModules() {
    if (!this->IsConnected() || !m_pollingEnabled.load()) {
        return;
    }
    // A copy: callbacks may register and unregister names; that applies from
    // the next poll, except a withdrawal, which applies at once.
    ModuleState::Poll poll(m_modules);
    const CallbackScope scope(static_cast<const DeviceInternalBase*>(this));
    for (const ModuleCallbackEntry& entry : poll.entries()) {
        // A null callback in the snapshot is skipped before any records are fetched for it.
        if (entry.callback == nullptr) {
            continue;
        }
        std::vector<std::vector<uint8_t>> records;
        // Records are looked up by an id derived from the name; a false return skips that name for
        // this poll.
        if (!this->GetModuleDataByHash(vetra::internal::IDCreator::createId(entry.module),
                                       records)) {
            continue;
        }
        for (const std::vector<uint8_t>& record : records) {
            if (record.empty()) {
                continue;
            }
            // deliver skips the call if this callback and user pair was withdrawn after the poll
            // began. It also marks the call as running, so a Withdraw on another thread waits for
            // it.
            poll.deliver(entry, [&] {
                callUserCallback("A module callback", [&] {
                    entry.callback(entry.module.c_str(), record.data(), record.size(), entry.user);
                });
            });
        }
    }
}

template <typename Core>
bool KinletModelInternal<Core>::RegisterModuleCallback(const char* module,
                                                       vetra_module_callback callback, void* user) {
    // A poll already under way keeps its copy, so the change shows from the next poll.
    m_modules.Register(module, callback, user);
    return true;
}

template <typename Core>
bool KinletModelInternal<Core>::UnregisterModuleCallback(const char* module) {
    return m_modules.Unregister(module);
}

template <typename Core>
void KinletModelInternal<Core>::RemoveModuleCallbacks(vetra_module_callback callback, void* user) {
    // May block until a call of this pair, running in another thread's poll, returns.
    m_modules.Withdraw(callback, user);
}

// Explicit instantiations for the two device models, matching the extern declarations in the
// header.
template class KinletModelInternal<vetra::internal::KinletCore>;
template class KinletModelInternal<vetra::internal::KinletAnimateCore>;

}  // namespace vetra_c_sdk::internal
