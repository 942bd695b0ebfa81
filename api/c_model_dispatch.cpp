/*
 * Small helpers behind the C functions. The callback checks go to CallbackScope with the handle's
 * device, and the conversions copy C values field by field into the front-end's types.
 */
#include "api/c_interface_internal.h"
#include "api/callback_scope.h"

namespace vetra_c_sdk::internal {

bool runs_inside_own_callback(const kl_base_t* handle) {
    return CallbackScope::isActive(device_of(handle));
}

bool may_await_answer(const kl_base_t* handle) {
    return CallbackScope::mayAwaitAnswer(device_of(handle));
}

bool is_connected(kl_base_t* handle) {
    const DeviceInternalBase* device = device_of(handle);
    return device != nullptr && device->IsConnected();
}

vetra::internal::Command::LED::AnimationColor to_anim_color(vetra_color color) {
    return {color.r, color.g, color.b};
}

vetra_matrix_text_flags to_matrix_flags(vetra_matrix_text_flags flags) {
    // Value-initialised so that anything in the struct beyond the four copied fields starts at
    // zero.
    vetra_matrix_text_flags out{};
    out.smoothScroll = flags.smoothScroll;
    out.showBackground = flags.showBackground;
    out.pingPong = flags.pingPong;
    out.noScroll = flags.noScroll;
    return out;
}

}  // namespace vetra_c_sdk::internal
