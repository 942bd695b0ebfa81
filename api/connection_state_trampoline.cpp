#include "api/connection_state_trampoline.h"

#include <utility>

#include "api/c_boundary.h"

namespace vetra::device::detail {

namespace {

// One call of a function through the trampoline on this thread; calls nest
// when a function disconnects from inside itself.
struct RunningCall {
    const ConnectionStateFunction* function;
    // The function itself, when it was replaced while running.
    std::unique_ptr<ConnectionStateFunction> retired;
    RunningCall* outer;
};

thread_local RunningCall* tls_innermostCall = nullptr;

}  // namespace

void connectionStateTrampoline(bool connected, void* user) noexcept {
    auto* function = static_cast<const ConnectionStateFunction*>(user);
    if (function == nullptr || !*function) {
        return;
    }
    RunningCall call{function, nullptr, tls_innermostCall};
    tls_innermostCall = &call;
    vetra_c_sdk::internal::callUserCallback("The connection-state callback",
                                            [&] { (*function)(connected); });
    tls_innermostCall = call.outer;
    // call.retired, if set, goes now that the function has returned.
}

void retireConnectionStateFunction(std::unique_ptr<ConnectionStateFunction> function) noexcept {
    // The outermost call of the function: inner ones return before it.
    RunningCall* outermost = nullptr;
    for (RunningCall* call = tls_innermostCall; call != nullptr; call = call->outer) {
        if (call->function == function.get()) {
            outermost = call;
        }
    }
    if (outermost != nullptr) {
        outermost->retired = std::move(function);
    }
}

}  // namespace vetra::device::detail
