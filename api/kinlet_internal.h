#pragma once

#include <atomic>

#include "api/kinlet_internal_base.h"
#include "api/module_state.h"
#include "device/kinlet_animate_core.h"
#include "device/kinlet_core.h"
#include "vetra/vetra.h"

namespace vetra_c_sdk::internal {

// A wrapper of one device model: the base plus the C module callbacks, which
// PollModules serves on the polling thread (the core's own module callbacks
// and polling switch are not used behind a handle).
template <typename Core>
class KinletModelInternal : public KinletInternalBase<Core> {
  public:
    explicit KinletModelInternal(kl_base_t* handle);
    ~KinletModelInternal() override;

    // Whether PollModules delivers anything; any thread may switch it.
    void SetModulePollingEnabled(bool enabled) override;
    // While connected and enabled: for each registered name, in registration
    // order, every record queued for the name's id goes to its callback,
    // oldest first; empty records are dropped. Callbacks run on the calling
    // thread in a CallbackScope of this device, with no lock held; a callback
    // that throws is logged and the others still run.
    void PollModules() override;

    // Replaces the callback of an entry with the same name or appends one;
    // always true. Arguments are checked by the caller.
    bool RegisterModuleCallback(const char* module, vetra_module_callback callback, void* user);
    // False when no entry had the name.
    bool UnregisterModuleCallback(const char* module);
    void RemoveModuleCallbacks(vetra_module_callback callback, void* user) override;

  private:
    ModuleState m_modules;
    std::atomic<bool> m_pollingEnabled{true};
};

extern template class KinletModelInternal<vetra::internal::KinletCore>;
extern template class KinletModelInternal<vetra::internal::KinletAnimateCore>;

// The wrapper behind a Kinlet handle.
class KinletInternal : public KinletModelInternal<vetra::internal::KinletCore> {
  public:
    // The name in the connection-failure line.
    static constexpr const char* kModelName = "Kinlet";

    explicit KinletInternal(kl_base_t* handle) : KinletModelInternal(handle) {}
    ~KinletInternal() override { ShutDown(); }
};

// The wrapper behind a KinletAnimate handle.
class KinletAnimateInternal : public KinletModelInternal<vetra::internal::KinletAnimateCore> {
  public:
    static constexpr const char* kModelName = "KinletAnimate";

    explicit KinletAnimateInternal(kl_base_t* handle) : KinletModelInternal(handle) {}
    ~KinletAnimateInternal() override { ShutDown(); }
};

}  // namespace vetra_c_sdk::internal
