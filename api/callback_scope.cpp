/*
 * Keeps a per-thread chain of open CallbackScopes: each constructor pushes itself as the innermost
 * scope, and its destructor pops back to the outer one. The static queries walk this chain for
 * scopes of a given device and kind.
 */
#include "api/callback_scope.h"

namespace vetra_c_sdk::internal {

namespace {
// The innermost scope on this thread, whatever its device.
thread_local const CallbackScope* t_innermost = nullptr;
}  // namespace

CallbackScope::CallbackScope(const DeviceInternalBase* device, Kind kind) noexcept
    : m_device(device), m_kind(kind), m_outer(t_innermost) {
    t_innermost = this;
}

CallbackScope::~CallbackScope() {
    // Restores the outer scope, which holds only if scopes close in reverse order of opening, as
    // stack objects do.
    t_innermost = m_outer;
}

bool CallbackScope::isActive(const DeviceInternalBase* device) noexcept {
    return anyOnThisThread(device, [](Kind) { return true; });
}

bool CallbackScope::isDelivering(const DeviceInternalBase* device) noexcept {
    return anyOnThisThread(device, [](Kind kind) { return kind == Kind::Delivering; });
}

bool CallbackScope::mayAwaitAnswer(const DeviceInternalBase* device) noexcept {
    // Caller scopes do not prevent waiting; only a Delivering or SerialTable scope of the same
    // device does.
    return !anyOnThisThread(device, [](Kind kind) { return kind != Kind::Caller; });
}

bool CallbackScope::anyOnThisThread(const DeviceInternalBase* device,
                                    bool (*counts)(Kind)) noexcept {
    for (const CallbackScope* scope = t_innermost; scope != nullptr; scope = scope->m_outer) {
        if (scope->m_device == device && counts(scope->m_kind)) {
            return true;
        }
    }
    return false;
}

}  // namespace vetra_c_sdk::internal
