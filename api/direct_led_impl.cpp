/*
 * Implements the C direct-LED handle. The constructor sizes the colour buffer and its frame
 * manager from the LED count, and the fill helpers write that buffer. SendUpdate checks the
 * device, then sends the whole buffer as one frame through the device's core.
 */
#include "api/direct_led_impl.h"

#include "api/c_interface_internal.h"
#include "api/direct_led_frame.h"

namespace c = vetra_c_sdk::internal;

vetra_direct_led_impl::vetra_direct_led_impl(kl_base_t* device_, std::string_view zone_,
                                             std::size_t ledCount_, int fullRefreshInterval)
    : device(device_), zone(zone_), ledCount(ledCount_), colors(c::kBytesPerLed * ledCount_, 0) {
    manager = std::make_unique<vetra::internal::DirectBufferManager>(zone, colors.size(),
                                                                     fullRefreshInterval);
    initialized = true;
}

vetra_direct_led_impl::~vetra_direct_led_impl() = default;

void vetra_direct_led_impl::ColorsToRGB(const vetra_color* input, std::size_t count) {
    c::colorsToRGB(colors, input, count);
}

void vetra_direct_led_impl::CopyRGB(const uint8_t* data, std::size_t length) {
    c::copyRGB(colors, data, length);
}

vetra_error vetra_direct_led_impl::SendUpdate(bool forceFull) {
    // An unknown device handle gives an invalid-argument error before the connection is checked.
    if (!initialized || c::device_of(device) == nullptr) {
        return VETRA_ERR_INVALID_ARGUMENT;
    }
    if (!c::is_connected(device)) {
        return VETRA_ERR_NOT_CONNECTED;
    }
    return c::dispatch_device_command(device, [&](auto& core) {
        // The device of a new connection may have lost the frame a delta
        // would build on.
        const uint64_t current = core.GetConnectionCount();
        // With 2 stored and the core now at 3, the manager is reset and 3 stored, so this frame
        // goes out full. Since connection starts at 0, the first send also resets whenever the
        // core's count is non-zero.
        if (current != connection) {
            manager->reset();
            connection = current;
        }
        return c::sendDirectFrame(
            *manager, colors.data(), colors.size(), forceFull,
            [&](uint16_t zoneId, const uint8_t* payload, std::size_t length, bool delta) {
                // Reported here, so that a frame that failed is not the base
                // of the next delta.
                return c::report_unsent(
                    [&] { return core.SendDirectBuffer(zoneId, payload, length, delta); });
            });
    });
}
