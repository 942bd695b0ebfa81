/*
 * Exposes a direct-LED stream to C callers as an opaque object. vetra_DirectLEDCreate binds the
 * object to a device handle and a zone name, and the caller owns it until vetra_DirectLEDDestroy.
 * The four update functions share update(): they differ only in how the input reaches the colour
 * buffer (vetra_color conversion or raw RGB copy) and in whether SendUpdate is told to force a
 * full frame. Reset and the refresh interval go to the object's manager when it has one, and
 * otherwise do nothing.
 */
#include <memory>
#include <new>

#include "api/c_boundary.h"
#include "api/c_interface_internal.h"
#include "api/direct_led_frame.h"
#include "api/direct_led_impl.h"

namespace c = vetra_c_sdk::internal;

namespace {

// The checks and the send of the four update functions: fill(led) puts the
// input into the colour buffer, which then goes out as the next frame.
template <typename Fill>
vetra_error update(vetra_direct_led_impl* led, bool inputPresent, bool forceFull, Fill&& fill) {
    return c::guardResult([&] {
        // A null object and missing or empty input both give VETRA_ERR_INVALID_ARGUMENT before the
        // buffer is touched.
        if (led == nullptr || !inputPresent) {
            return VETRA_ERR_INVALID_ARGUMENT;
        }
        fill(*led);
        return led->SendUpdate(forceFull);
    });
}

}  // namespace

extern "C" {

// Rejects a null device handle or zone, a null out pointer, or an LED count that
// directLEDCountFits refuses. An object that was built but reports initialized false is freed by
// the unique_ptr and gives VETRA_ERR_INTERNAL. *out is written only on success.
VETRA_API vetra_error vetra_DirectLEDCreate(kl_base_t* device, const char* zone, size_t ledCount,
                                            int fullRefreshInterval, vetra_direct_led_impl** out) {
    return c::guardResult([&] {
        if (c::device_of(device) == nullptr || zone == nullptr || out == nullptr ||
            !c::directLEDCountFits(ledCount)) {
            return VETRA_ERR_INVALID_ARGUMENT;
        }
        std::unique_ptr<vetra_direct_led_impl> led(
            new (std::nothrow) vetra_direct_led_impl(device, zone, ledCount, fullRefreshInterval));
        if (!led || !led->initialized) {
            return VETRA_ERR_INTERNAL;
        }
        *out = led.release();
        return VETRA_OK;
    });
}

VETRA_API void vetra_DirectLEDDestroy(vetra_direct_led_impl* led) {
    // Deleting null does nothing, so a failed create may be followed by destroy.
    delete led;
}

VETRA_API vetra_error vetra_DirectLEDUpdate(vetra_direct_led_impl* led, const vetra_color* colors,
                                            size_t count) {
    return update(led, colors != nullptr && count != 0, false,
                  [&](vetra_direct_led_impl& l) { l.ColorsToRGB(colors, count); });
}

VETRA_API vetra_error vetra_DirectLEDUpdateRaw(vetra_direct_led_impl* led, const uint8_t* data,
                                               size_t length) {
    return update(led, data != nullptr && length != 0, false,
                  [&](vetra_direct_led_impl& l) { l.CopyRGB(data, length); });
}

VETRA_API vetra_error vetra_DirectLEDForceFullUpdate(vetra_direct_led_impl* led,
                                                     const vetra_color* colors, size_t count) {
    // Same input path as vetra_DirectLEDUpdate, but forceFull is true, so SendUpdate is asked for
    // a full frame.
    return update(led, colors != nullptr && count != 0, true,
                  [&](vetra_direct_led_impl& l) { l.ColorsToRGB(colors, count); });
}

VETRA_API vetra_error vetra_DirectLEDForceFullUpdateRaw(vetra_direct_led_impl* led,
                                                        const uint8_t* data, size_t length) {
    return update(led, data != nullptr && length != 0, true,
                  [&](vetra_direct_led_impl& l) { l.CopyRGB(data, length); });
}

VETRA_API void vetra_DirectLEDReset(vetra_direct_led_impl* led) {
    // Without a manager, reset and the interval setter are silent no-ops.
    if (led != nullptr && led->manager) {
        led->manager->reset();
    }
}

VETRA_API void vetra_DirectLEDSetRefreshInterval(vetra_direct_led_impl* led, int interval) {
    if (led != nullptr && led->manager) {
        led->manager->setFullRefreshInterval(interval);
    }
}

// Gives the LED count as stored at creation, or 0 for null.
VETRA_API size_t vetra_DirectLEDGetLength(const vetra_direct_led_impl* led) {
    return led != nullptr ? led->ledCount : 0;
}

VETRA_API const char* vetra_DirectLEDGetZoneId(const vetra_direct_led_impl* led) {
    return led != nullptr ? led->zone.c_str() : nullptr;
}

VETRA_API bool vetra_DirectLEDIsInitialized(const vetra_direct_led_impl* led) {
    return led != nullptr && led->initialized;
}

}  // extern "C"
