#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "device/direct_buffer_manager.h"
#include "vetra/vetra.h"

// A direct LED handle of the C interface: one zone's frame stream on a device
// handle, which it does not own and which must outlive it. Not locked: one
// thread at a time; updates send on the calling thread.
struct vetra_direct_led_impl {
    // The caller has checked the arguments (a device handle, a zone and an
    // LED count within the frame's bounds). Throws std::bad_alloc.
    vetra_direct_led_impl(kl_base_t* device, std::string_view zone, std::size_t ledCount,
                          int fullRefreshInterval);
    ~vetra_direct_led_impl();
    vetra_direct_led_impl(const vetra_direct_led_impl&) = delete;
    vetra_direct_led_impl& operator=(const vetra_direct_led_impl&) = delete;

    // Fill the colour buffer from the caller's input: a short input darkens
    // the remaining LEDs, a long one is cut.
    void ColorsToRGB(const vetra_color* colors, std::size_t count);
    void CopyRGB(const uint8_t* data, std::size_t length);
    // Sends the colour buffer as the next frame: 1 without manager or device,
    // 3 when the device does not count as connected (the previous frame stays
    // the base), 6 without a frame, 7 for a device of neither model, else
    // what the core's send gives. The first frame of each new connection is
    // a full one.
    vetra_error SendUpdate(bool forceFull);

    kl_base_t* device;
    std::string zone;
    std::size_t ledCount;
    std::unique_ptr<vetra::internal::DirectBufferManager> manager;
    std::vector<uint8_t> colors;  // r, g, b per LED
    bool initialized = false;
    // The device's connection count when the previous frame went out.
    uint64_t connection = 0;
};
