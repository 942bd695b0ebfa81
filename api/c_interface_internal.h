#pragma once

// What the C functions of every family share: reaching the device behind a
// handle, the model dispatch, the conversions, the event dispatch that every
// wrapper gets, and the module-operations tables. Nothing here is exported.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "api/device_internal_base.h"
#include "api/kinlet_internal.h"
#include "device/event.h"
#include "transport/led_command.h"
#include "transport/send_report.h"
#include "vetra/vetra.h"

namespace vetra_c_sdk::internal {

// The module-operations tables of the two models.
extern const kl_module_ops kKinletVtable;
extern const kl_module_ops kKinletAnimateVtable;

// Fills handle with device and ops: the device's dispatch function becomes
// dispatch_event, and the handle owns the device from here on. The handle's
// earlier contents are not looked at. handle is not null.
vetra_error attach_device(kl_base_t* handle, std::unique_ptr<DeviceInternalBase> device,
                          const kl_module_ops* ops);

// The device behind a handle; null for a null or empty handle.
inline DeviceInternalBase* device_of(const kl_base_t* handle) {
    return handle != nullptr ? handle->internal : nullptr;
}

// The lifetime of the device behind a handle; null for a null or empty
// handle.
inline std::shared_ptr<DeviceLifetime> lifetime_of(const kl_base_t* handle) {
    const DeviceInternalBase* device = device_of(handle);
    return device != nullptr ? device->Lifetime() : nullptr;
}

// Whether the calling thread runs one of the handle's own callbacks (event
// handler, connection-state callback, module callback) or a function of the
// serial table that serves it. Connecting, disconnecting and destroying the
// handle from there is refused.
bool runs_inside_own_callback(const kl_base_t* handle);

// Whether the calling thread may wait for an answer of the handle's device:
// not where it delivers the device's bytes and runs one of its callbacks
// (event handler, connection-state callback on an event), nor inside a
// function of the serial table that serves it, where the answer could only
// come through the table that this very call keeps busy. The C functions
// that wait refuse there.
bool may_await_answer(const kl_base_t* handle);

// Calls visitor with the wrapper of the device's model, Kinlet first, and
// returns its result; neither for a device of neither model.
template <typename Result, typename Visitor>
Result visit_model(DeviceInternalBase* device, Result neither, Visitor&& visitor) {
    if (auto* kinlet = dynamic_cast<KinletInternal*>(device)) {
        return visitor(*kinlet);
    }
    if (auto* animate = dynamic_cast<KinletAnimateInternal*>(device)) {
        return visitor(*animate);
    }
    return neither;
}

// Runs send, which returns a vetra_error (or an int holding one) and sends on
// the calling thread. VETRA_ERR_INTERNAL in place of VETRA_OK when one of its
// transmissions failed on the way to the port (see SendReport).
template <typename Send>
vetra_error report_unsent(Send&& send) {
    return vetra::internal::unlessSendFailed(VETRA_ERR_INTERNAL, std::forward<Send>(send));
}

// Runs command on the device core behind the handle: command(core) is called
// with the KinletCore or the KinletAnimateCore and returns a vetra_error (or
// an int holding one), which report_unsent turns into VETRA_ERR_INTERNAL when
// what it sent failed. VETRA_ERR_INVALID_ARGUMENT for a null or empty handle,
// VETRA_ERR_NOT_SUPPORTED for a device of neither model. Exceptions pass
// through to the caller's guard.
template <typename Command>
vetra_error dispatch_device_command(kl_base_t* handle, Command&& command) {
    DeviceInternalBase* device = device_of(handle);
    if (device == nullptr) {
        return VETRA_ERR_INVALID_ARGUMENT;
    }
    return visit_model(device, VETRA_ERR_NOT_SUPPORTED, [&](auto& wrapper) {
        return report_unsent([&] { return command(wrapper.device()); });
    });
}

// Downloads the device's configuration into text, waiting at most timeoutMs
// (up to INT_MAX). VETRA_ERR_INVALID_ARGUMENT without a device or for one that
// is not a base device; VETRA_ERR_NOT_SUPPORTED on the thread that would have
// to deliver the answer; VETRA_ERR_TIMEOUT when the download fails.
vetra_error download_configuration(kl_base_t* handle, uint32_t timeoutMs, std::string& text);

// False for a null or empty handle; else whether the device counts as
// connected.
bool is_connected(kl_base_t* handle);

vetra::internal::Command::LED::AnimationColor to_anim_color(vetra_color color);

// Bits 0 to 3 of flags; bits 4 to 7 are zero.
vetra_matrix_text_flags to_matrix_flags(vetra_matrix_text_flags flags);

// Fills *out from the event; out->extra is a malloc copy of the event's text
// (null without text or memory), to be released with free.
void fill_event_alloc(const vetra::internal::Eventing::Event& event, vetra_event* out);

// Fills *out from the event; with text given and a message in the event,
// text takes the message bytes and out->extra points at them.
void fill_event_view(const vetra::internal::Eventing::Event& event, vetra_event* out,
                     std::string* text);

// Fills *out from the C++ event: type and details as they are; with text
// given and an extra message in the event, text takes it and out->extra
// points at it.
void fill_event_from_cpp(const vetra::Event& event, vetra_event* out, std::string* text);

// Hands each handler of the list, in order, a record of its own filled by
// fill_event_alloc; the text is freed when the handler returns. A handler
// that throws is logged and the next one still runs.
void dispatch_event(const vetra::internal::Eventing::Event& event,
                    const CEventHandlerList& handlers);

}  // namespace vetra_c_sdk::internal
