// The sensor-module functions: each runs the entry of the handle's
// module-operations table, where the work is done for the handle's model.
#include "api/c_boundary.h"
#include "api/c_interface_internal.h"

namespace vetra_c_sdk::internal {
namespace {

// VETRA_ERR_INVALID_ARGUMENT without a device, VETRA_ERR_NOT_SUPPORTED
// without a table or without the entry; else the entry's result.
template <typename Entry, typename... Args>
vetra_error runModuleOperation(kl_base_t* handle, Entry kl_module_ops::*entry, Args... args) {
    return guardResult([&] {
        if (device_of(handle) == nullptr) {
            return VETRA_ERR_INVALID_ARGUMENT;
        }
        const kl_module_ops* ops = handle->ops;
        if (ops == nullptr || ops->*entry == nullptr) {
            return VETRA_ERR_NOT_SUPPORTED;
        }
        return (ops->*entry)(handle, args...);
    });
}

}  // namespace
}  // namespace vetra_c_sdk::internal

using vetra_c_sdk::internal::runModuleOperation;

extern "C" {

VETRA_API vetra_error vetra_RegisterModule(kl_base_t* handle, const char* module,
                                           vetra_module_callback callback, void* user) {
    return runModuleOperation(handle, &kl_module_ops::register_module, module, callback, user);
}

VETRA_API vetra_error vetra_UnregisterModule(kl_base_t* handle, const char* module) {
    return runModuleOperation(handle, &kl_module_ops::unregister_module, module);
}

VETRA_API vetra_error vetra_GetLatestData(kl_base_t* handle, const char* module, void* destination,
                                          size_t destinationLength) {
    return runModuleOperation(handle, &kl_module_ops::get_latest_data, module, destination,
                              destinationLength);
}

VETRA_API vetra_error vetra_SetModulePollingEnabled(kl_base_t* handle, bool enabled) {
    return runModuleOperation(handle, &kl_module_ops::set_module_polling_enabled, enabled);
}

VETRA_API vetra_error vetra_PollModules(kl_base_t* handle) {
    return runModuleOperation(handle, &kl_module_ops::poll_modules);
}

}  // extern "C"
