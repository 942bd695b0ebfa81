#include "api/callback_scope.h"

namespace vetra_c_sdk::internal {

namespace {
// The innermost scope on this thread, whatever its device.
thread_local const CallbackScope* t_innermost = nullptr;
}  // namespace

CallbackScope::CallbackScope(const DeviceInternalBase* device, Thread thread) noexcept
    : m_device(device), m_thread(thread), m_outer(t_innermost) {
    t_innermost = this;
}

CallbackScope::~CallbackScope() {
    t_innermost = m_outer;
}

bool CallbackScope::isActive(const DeviceInternalBase* device) noexcept {
    return anyOnThisThread(device, false);
}

bool CallbackScope::isDelivering(const DeviceInternalBase* device) noexcept {
    return anyOnThisThread(device, true);
}

bool CallbackScope::anyOnThisThread(const DeviceInternalBase* device,
                                    bool deliveringOnly) noexcept {
    for (const CallbackScope* scope = t_innermost; scope != nullptr; scope = scope->m_outer) {
        if (scope->m_device == device &&
            (!deliveringOnly || scope->m_thread == Thread::Delivering)) {
            return true;
        }
    }
    return false;
}

}  // namespace vetra_c_sdk::internal
