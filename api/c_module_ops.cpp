#include <cstdint>
#include <cstring>
#include <vector>

#include "api/c_boundary.h"
#include "api/c_interface_internal.h"

namespace vetra_c_sdk::internal {

namespace {

// The operations of one model's table. Each takes only a handle of its own
// model and, being reachable through the public table, guards its own body.

// VETRA_ERR_INVALID_ARGUMENT for an empty handle or a missing argument,
// VETRA_ERR_NOT_SUPPORTED for a device of another model; else body(wrapper).
template <typename Wrapper, typename Body>
vetra_error onModel(kl_base_t* handle, bool argumentsPresent, Body&& body) {
    return guardResult([&] {
        if (device_of(handle) == nullptr || !argumentsPresent) {
            return VETRA_ERR_INVALID_ARGUMENT;
        }
        auto* wrapper = dynamic_cast<Wrapper*>(handle->internal);
        if (wrapper == nullptr) {
            return VETRA_ERR_NOT_SUPPORTED;
        }
        return body(*wrapper);
    });
}

template <typename Wrapper>
vetra_error register_module_impl(kl_base_t* handle, const char* module,
                                 vetra_module_callback callback, void* user) {
    return onModel<Wrapper>(handle, module != nullptr && callback != nullptr, [&](Wrapper& w) {
        return w.RegisterModuleCallback(module, callback, user) ? VETRA_OK : VETRA_ERR_INTERNAL;
    });
}

template <typename Wrapper>
vetra_error unregister_module_impl(kl_base_t* handle, const char* module) {
    return onModel<Wrapper>(handle, module != nullptr, [&](Wrapper& w) {
        return w.UnregisterModuleCallback(module) ? VETRA_OK : VETRA_ERR_INVALID_ARGUMENT;
    });
}

// The oldest record queued for the module; the others queued with it are
// dropped. A record longer than the destination is dropped too.
template <typename Wrapper>
vetra_error get_latest_data_impl(kl_base_t* handle, const char* module, void* destination,
                                 size_t destinationLength) {
    const bool present = module != nullptr && destination != nullptr && destinationLength != 0;
    return onModel<Wrapper>(handle, present, [&](Wrapper& w) {
        if (!w.IsConnected()) {
            return VETRA_ERR_NOT_CONNECTED;
        }
        std::vector<uint8_t> record;
        const int result = w.device().GetLatestModuleData(module, record);
        if (result != VETRA_OK) {
            return static_cast<vetra_error>(result);
        }
        if (record.empty()) {
            return VETRA_ERR_TIMEOUT;
        }
        if (record.size() > destinationLength) {
            return VETRA_ERR_INVALID_ARGUMENT;
        }
        std::memcpy(destination, record.data(), record.size());
        return VETRA_OK;
    });
}

template <typename Wrapper>
vetra_error set_module_polling_enabled_impl(kl_base_t* handle, bool enabled) {
    return onModel<Wrapper>(handle, true, [&](Wrapper& w) {
        w.SetModulePollingEnabled(enabled);
        return VETRA_OK;
    });
}

template <typename Wrapper>
vetra_error poll_modules_impl(kl_base_t* handle) {
    return onModel<Wrapper>(handle, true, [](Wrapper& w) {
        w.PollModules();
        return VETRA_OK;
    });
}

template <typename Wrapper>
constexpr kl_module_ops moduleOpsOf() {
    return kl_module_ops{
        &register_module_impl<Wrapper>, &unregister_module_impl<Wrapper>,
        &get_latest_data_impl<Wrapper>, &set_module_polling_enabled_impl<Wrapper>,
        &poll_modules_impl<Wrapper>,
    };
}

}  // namespace

const kl_module_ops kKinletVtable = moduleOpsOf<KinletInternal>();
const kl_module_ops kKinletAnimateVtable = moduleOpsOf<KinletAnimateInternal>();

}  // namespace vetra_c_sdk::internal
