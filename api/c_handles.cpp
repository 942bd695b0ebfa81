/*
 * Creates the two device models behind C handles and tears them down again, either in a kl_base_t
 * the caller owns or in one allocated here with malloc. create builds the model's wrapper, and
 * attach_device moves it into handle->internal together with the model's module-operations table.
 * destroy disconnects the device, ends its life, deletes it and clears both fields. The Alloc
 * variants wrap allocation and free around these, and every destroy entry point runs the same code
 * whatever the handle's model.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "api/c_boundary.h"
#include "api/c_interface_internal.h"

namespace vetra_c_sdk::internal {

vetra_error attach_device(kl_base_t* handle, std::unique_ptr<DeviceInternalBase> device,
                          const kl_module_ops* ops) {
    // Set while the unique_ptr still owns the device: should this throw, the device is freed and
    // the handle stays untouched.
    device->SetDispatchFunction(dispatch_event);
    // From here the handle owns the raw device, and only destroy deletes it.
    handle->internal = device.release();
    handle->ops = ops;
    return VETRA_OK;
}

namespace {

template <typename Wrapper>
vetra_error create(kl_base_t* handle, const kl_module_ops* ops) noexcept {
    return guardResult([&] {
        if (handle == nullptr) {
            return VETRA_ERR_INVALID_ARGUMENT;
        }
        return attach_device(handle, std::make_unique<Wrapper>(handle), ops);
    });
}

template <typename Wrapper>
vetra_error createAlloc(kl_base_t** out, const kl_module_ops* ops) noexcept {
    if (out == nullptr) {
        return VETRA_ERR_INVALID_ARGUMENT;
    }
    auto* handle = static_cast<kl_base_t*>(std::malloc(sizeof(kl_base_t)));
    if (handle == nullptr) {
        return VETRA_ERR_INTERNAL;
    }
    // Zeroed so that internal and ops stay null until attach_device fills them.
    std::memset(handle, 0, sizeof(kl_base_t));
    const vetra_error result = create<Wrapper>(handle, ops);
    if (result != VETRA_OK) {
        // On failure nothing of the allocation survives, and *out is left unwritten.
        std::free(handle);
        return result;
    }
    *out = handle;
    return VETRA_OK;
}

// Disconnects and deletes the device of either model and empties the handle.
// False when it must not, being called from one of the handle's own
// callbacks: the handle is left as it is, its storage too.
bool destroy(kl_base_t* handle) noexcept {
    DeviceInternalBase* device = device_of(handle);
    if (device == nullptr) {
        return true;
    }
    if (runs_inside_own_callback(handle)) {
        std::fputs(
            "[SDK] A device cannot be destroyed from inside one of its own callbacks; "
            "the handle is left as it is.\n",
            stderr);
        std::fflush(stderr);
        return false;
    }
    // Guarded on its own, so a Disconnect that throws still lets the device be ended and deleted.
    guardVoid([device] { device->Disconnect(); });
    // Those that borrow the handle learn that the device is gone while all
    // of it still stands.
    device->EndLife();
    delete device;
    // Emptied so that a second destroy of a caller-owned handle finds no device and returns true.
    handle->internal = nullptr;
    handle->ops = nullptr;
    return true;
}

void destroyAlloc(kl_base_t* handle) noexcept {
    // A null or empty handle still counts as destroyed, so its storage is freed too.
    if (destroy(handle)) {
        std::free(handle);
    }
}

}  // namespace
}  // namespace vetra_c_sdk::internal

using vetra_c_sdk::internal::KinletAnimateInternal;
using vetra_c_sdk::internal::KinletInternal;
using vetra_c_sdk::internal::kKinletAnimateVtable;
using vetra_c_sdk::internal::kKinletVtable;
namespace handles = vetra_c_sdk::internal;

extern "C" {

VETRA_API vetra_error vetra_CreateKinlet(kl_base_t* handle) {
    return handles::create<KinletInternal>(handle, &kKinletVtable);
}

VETRA_API vetra_error vetra_CreateKinletAnimate(kl_base_t* handle) {
    return handles::create<KinletAnimateInternal>(handle, &kKinletAnimateVtable);
}

VETRA_API vetra_error vetra_CreateKinletAlloc(kl_base_t** out) {
    return handles::createAlloc<KinletInternal>(out, &kKinletVtable);
}

VETRA_API vetra_error vetra_CreateKinletAnimateAlloc(kl_base_t** out) {
    return handles::createAlloc<KinletAnimateInternal>(out, &kKinletAnimateVtable);
}

VETRA_API void vetra_DestroyKinlet(kl_base_t* handle) {
    handles::destroy(handle);
}

VETRA_API void vetra_DestroyKinletAnimate(kl_base_t* handle) {
    handles::destroy(handle);
}

VETRA_API void vetra_DestroyKinletAlloc(kl_base_t* handle) {
    handles::destroyAlloc(handle);
}

VETRA_API void vetra_DestroyKinletAnimateAlloc(kl_base_t* handle) {
    handles::destroyAlloc(handle);
}

}  // extern "C"
