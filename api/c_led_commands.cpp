/*
 * Exposes the LED and matrix commands as C functions that share one checking path. Each exported
 * function states which of its pointers must be present. It then passes a lambda that calls the
 * LED or matrix commander of whichever core the handle's model has. runLEDCommand checks the
 * handle, the arguments and the connection before dispatch_device_command runs that lambda. The
 * text functions differ only in how an overlong text is reported, while the direct-buffer updates
 * take their own path that also bounds the frame and keeps what SendDirectBuffer returns.
 */
#include <chrono>
#include <cstdint>
#include <string_view>

#include "api/c_boundary.h"
#include "api/c_interface_internal.h"
#include "device/base_kinlet_core.h"
#include "device/id_creator.h"
#include "transport/led_command.h"
#include "vetra/animation.hpp"

namespace vetra_c_sdk::internal {

namespace {

using vetra::internal::BaseKinletCore;
using vetra::internal::Command::LED::MatrixTextAlign;
using vetra::internal::Command::LED::MatrixTextFont;
using vetra::internal::Command::LED::MatrixTextScrollDirection;

// Every LED function checks in this order: a missing handle or argument (1),
// a device that does not count as connected (3); then command(core) runs on
// the core of the handle's model (7 for neither). What the front-end and the
// send make of it is not reported, except a text longer than the device
// takes, which the front-end refuses before sending: 1 for the text
// functions.
template <typename Command>
vetra_error runLEDCommand(kl_base_t* handle, bool argumentsPresent, Command&& command,
                          LengthError lengthError = LengthError::Internal) {
    // The checks return early in their order, so a null zone on a disconnected device gives
    // VETRA_ERR_INVALID_ARGUMENT, not VETRA_ERR_NOT_CONNECTED. lengthError is handed to
    // guardResult along with the body.
    return guardResult(
        [&] {
            if (device_of(handle) == nullptr || !argumentsPresent) {
                return VETRA_ERR_INVALID_ARGUMENT;
            }
            if (!is_connected(handle)) {
                return VETRA_ERR_NOT_CONNECTED;
            }
            return dispatch_device_command(handle, [&](auto& core) {
                // Whatever the commander call returns is dropped: when command returns, the lambda
                // hands VETRA_OK to dispatch_device_command.
                command(core);
                return VETRA_OK;
            });
        },
        lengthError);
}

// The text functions: a text too long for the device is an invalid argument.
template <typename Command>
vetra_error runTextCommand(kl_base_t* handle, bool argumentsPresent, Command&& command) {
    // Everything but the length error is runLEDCommand's own handling.
    return runLEDCommand(handle, argumentsPresent, command, LengthError::InvalidArgument);
}

// The enums travel as their low byte, unchecked.
MatrixTextScrollDirection toDirection(vetra_matrix_text_scroll_direction direction) {
    // Truncated before the cast: a direction of 261 (0x105) arrives as 5, and a negative value
    // keeps only its low byte.
    return static_cast<MatrixTextScrollDirection>(static_cast<uint8_t>(direction));
}
MatrixTextFont toFont(vetra_matrix_text_font font) {
    return static_cast<MatrixTextFont>(static_cast<uint8_t>(font));
}
MatrixTextAlign toAlign(vetra_matrix_text_align align) {
    return static_cast<MatrixTextAlign>(static_cast<uint8_t>(align));
}
// The low 16 bits name the animation.
vetra::led::Animation toAnimation(int animation) {
    // For example, 65537 becomes animation 1 and -1 becomes 65535.
    return static_cast<vetra::led::Animation>(static_cast<uint16_t>(animation));
}
// The front-ends clamp delays above what the device takes.
std::chrono::milliseconds toDelay(uint32_t delayMs) {
    // No range check happens here: any uint32_t fits in milliseconds, and the delay is passed on
    // as given.
    return std::chrono::milliseconds(delayMs);
}

// The checks of both direct-buffer updates: a frame the transport would
// refuse (longer than one transmission carries) is refused here, before the
// connection check.
bool directBufferArgumentsPresent(kl_base_t* handle, const uint8_t* data, size_t length) {
    // A length equal to kMaxDirectBufferLength passes, while zero or one more is refused.
    return device_of(handle) != nullptr && data != nullptr && length != 0 &&
           length <= BaseKinletCore::kMaxDirectBufferLength;
}

template <typename ZoneId>
vetra_error updateDirectBuffer(kl_base_t* handle, bool argumentsPresent, ZoneId&& zoneId,
                               const uint8_t* data, size_t length, bool delta) {
    // Unlike runLEDCommand, this keeps the core's result, so an error from SendDirectBuffer
    // reaches the caller. No length error is passed to guardResult here.
    return guardResult([&] {
        // argumentsPresent carries the caller's own pointer check, such as a non-null zone, and is
        // tested before the data and length checks.
        if (!argumentsPresent || !directBufferArgumentsPresent(handle, data, length)) {
            return VETRA_ERR_INVALID_ARGUMENT;
        }
        if (!is_connected(handle)) {
            return VETRA_ERR_NOT_CONNECTED;
        }
        return dispatch_device_command(handle, [&](auto& core) {
            // zoneId is a callable invoked only here, after the checks, so a zone name is never
            // hashed while it is null.
            return core.SendDirectBuffer(zoneId(), data, length, delta);
        });
    });
}

}  // namespace
}  // namespace vetra_c_sdk::internal

namespace c = vetra_c_sdk::internal;

extern "C" {

// The zone pointer is the only argument that can be missing, and the colour is converted to the
// commander's three channels.
VETRA_API vetra_error vetra_SetColor(kl_base_t* handle, const char* zone, vetra_color color) {
    return c::runLEDCommand(handle, zone != nullptr, [&](auto& core) {
        core.GetLEDCommander().SetColor(zone, c::to_anim_color(color));
    });
}

// Works like vetra_SetColor with a group name, which goes to SetGroupColor as given.
VETRA_API vetra_error vetra_SetGroupColor(kl_base_t* handle, const char* group, vetra_color color) {
    return c::runLEDCommand(handle, group != nullptr, [&](auto& core) {
        core.GetLEDCommander().SetGroupColor(group, c::to_anim_color(color));
    });
}

VETRA_API vetra_error vetra_SetAnimation(kl_base_t* handle, const char* zone, int animation,
                                         vetra_color color, uint32_t delayMs, bool reversed,
                                         bool oneShot) {
    // reversed and oneShot go through unchanged; only the animation, colour and delay are
    // converted.
    return c::runLEDCommand(handle, zone != nullptr, [&](auto& core) {
        core.GetLEDCommander().SetAnimation(zone, c::toAnimation(animation),
                                            c::to_anim_color(color), c::toDelay(delayMs), reversed,
                                            oneShot);
    });
}

VETRA_API vetra_error vetra_SetGroupAnimation(kl_base_t* handle, const char* group, int animation,
                                              vetra_color color, uint32_t delayMs, bool reversed,
                                              bool oneShot) {
    return c::runLEDCommand(handle, group != nullptr, [&](auto& core) {
        core.GetLEDCommander().SetGroupAnimation(group, c::toAnimation(animation),
                                                 c::to_anim_color(color), c::toDelay(delayMs),
                                                 reversed, oneShot);
    });
}

VETRA_API vetra_error vetra_SetAnimationSequence(kl_base_t* handle, const char* zone,
                                                 const char* sequence) {
    // The zone and the sequence string must both be present, and the sequence is passed on without
    // being read here.
    return c::runLEDCommand(handle, zone != nullptr && sequence != nullptr, [&](auto& core) {
        core.GetLEDCommander().SetAnimationSequence(zone, sequence);
    });
}

VETRA_API vetra_error vetra_SetGroupAnimationSequence(kl_base_t* handle, const char* group,
                                                      const char* sequence) {
    return c::runLEDCommand(handle, group != nullptr && sequence != nullptr, [&](auto& core) {
        core.GetLEDCommander().SetGroupAnimationSequence(group, sequence);
    });
}

VETRA_API vetra_error vetra_SetImageSequence(kl_base_t* handle, const char* zone,
                                             const char* sequence, vetra_color color, bool setColor,
                                             bool oneShot) {
    // Image sequences go through the matrix commander's SetBitmap, with setColor and oneShot
    // passed unchanged alongside the converted colour.
    return c::runLEDCommand(handle, zone != nullptr && sequence != nullptr, [&](auto& core) {
        core.GetMatrixCommander().SetBitmap(zone, sequence, c::to_anim_color(color), setColor,
                                            oneShot);
    });
}

VETRA_API vetra_error vetra_SetGroupImageSequence(kl_base_t* handle, const char* group,
                                                  const char* sequence, vetra_color color,
                                                  bool setColor, bool oneShot) {
    return c::runLEDCommand(handle, group != nullptr && sequence != nullptr, [&](auto& core) {
        core.GetMatrixCommander().SetGroupBitmap(group, sequence, c::to_anim_color(color), setColor,
                                                 oneShot);
    });
}

VETRA_API vetra_error vetra_SetText(kl_base_t* handle, const char* zone, const char* text,
                                    vetra_color color, vetra_matrix_text_scroll_direction direction,
                                    uint32_t delayMs, bool oneShot) {
    // The zone and the text are both required, and the direction and delay are converted as in the
    // animation functions.
    return c::runTextCommand(handle, zone != nullptr && text != nullptr, [&](auto& core) {
        core.GetMatrixCommander().SetText(zone, text, c::to_anim_color(color),
                                          c::toDirection(direction), c::toDelay(delayMs), oneShot);
    });
}

VETRA_API vetra_error vetra_SetGroupText(kl_base_t* handle, const char* group, const char* text,
                                         vetra_color color,
                                         vetra_matrix_text_scroll_direction direction,
                                         uint32_t delayMs, bool oneShot) {
    // Mirrors vetra_SetText with a group name in place of the zone, routed to SetGroupText.
    return c::runTextCommand(handle, group != nullptr && text != nullptr, [&](auto& core) {
        core.GetMatrixCommander().SetGroupText(group, text, c::to_anim_color(color),
                                               c::toDirection(direction), c::toDelay(delayMs),
                                               oneShot);
    });
}

VETRA_API vetra_error vetra_SetTextAdvanced(kl_base_t* handle, const char* zone, const char* text,
                                            vetra_color color,
                                            vetra_matrix_text_scroll_direction direction,
                                            uint32_t delayMs, bool oneShot, vetra_color background,
                                            vetra_matrix_text_font font,
                                            vetra_matrix_text_align align,
                                            vetra_matrix_text_flags flags, int8_t yOffset) {
    // Adds the background colour, font, alignment, flags and yOffset. The flags lose any bits
    // beyond the four named fields, and yOffset passes as a signed byte.
    return c::runTextCommand(handle, zone != nullptr && text != nullptr, [&](auto& core) {
        core.GetMatrixCommander().SetText(zone, text, c::to_anim_color(color),
                                          c::toDirection(direction), c::toDelay(delayMs), oneShot,
                                          c::to_anim_color(background), c::toFont(font),
                                          c::toAlign(align), c::to_matrix_flags(flags), yOffset);
    });
}

VETRA_API vetra_error vetra_SetGroupTextAdvanced(
    kl_base_t* handle, const char* group, const char* text, vetra_color color,
    vetra_matrix_text_scroll_direction direction, uint32_t delayMs, bool oneShot,
    vetra_color background, vetra_matrix_text_font font, vetra_matrix_text_align align,
    vetra_matrix_text_flags flags, int8_t yOffset) {
    return c::runTextCommand(handle, group != nullptr && text != nullptr, [&](auto& core) {
        core.GetMatrixCommander().SetGroupText(
            group, text, c::to_anim_color(color), c::toDirection(direction), c::toDelay(delayMs),
            oneShot, c::to_anim_color(background), c::toFont(font), c::toAlign(align),
            c::to_matrix_flags(flags), yOffset);
    });
}

VETRA_API vetra_error vetra_CreateDirectBuffer(kl_base_t* handle, const char* zone, size_t length,
                                               int /*fullRefreshInterval*/) {
    const bool valid = c::device_of(handle) != nullptr && zone != nullptr && length != 0;
    return valid ? VETRA_OK : VETRA_ERR_INVALID_ARGUMENT;
}

VETRA_API vetra_error vetra_UpdateDirectBuffer(kl_base_t* handle, const char* zone,
                                               const uint8_t* data, size_t length, bool delta) {
    // The zone name is turned into its numeric id by IDCreator::createId, deferred inside the
    // lambda until the checks pass.
    return c::updateDirectBuffer(
        handle, zone != nullptr,
        [&] { return vetra::internal::IDCreator::createId(std::string_view(zone)); }, data, length,
        delta);
}

VETRA_API vetra_error vetra_UpdateDirectBufferByHash(kl_base_t* handle, uint16_t zoneId,
                                                     const uint8_t* data, size_t length,
                                                     bool delta) {
    // The id is taken as given, so there is no name to check and argumentsPresent is true.
    return c::updateDirectBuffer(
        handle, true, [&] { return zoneId; }, data, length, delta);
}

}  // extern "C"
