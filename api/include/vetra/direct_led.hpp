#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vetra/vetra.h"
#include "vetra/vetra_export.h"

namespace vetra::internal {
class DirectBufferManager;
}  // namespace vetra::internal

namespace vetra::device {

// Streams whole per-LED frames (r, g, b per LED) to one zone: most frames
// travel as XOR deltas against the previous one, with a full frame first,
// after every fullRefreshInterval deltas (never forced for 0 or less), after
// Reset and after a failed send.
//
// Two forms. On a C device handle it runs a direct LED handle of the C
// interface (vetra_DirectLEDCreate), whose input is padded with dark LEDs or
// cut to the zone's length and which needs a connected device. With a send
// function it keeps the frame buffer itself and hands each frame to that
// function, with no connection check; its raw input must then be exactly
// GetExpectedBufferLength() bytes.
//
// Not locked: one thread at a time. Movable, not copyable; a moved-from
// object is empty (not initialised, length 0) and sends nothing.
class VETRA_API DirectLED {
  public:
    // Gets one frame: the zone id, the payload (valid only during the call),
    // and whether it is a delta. VETRA_OK when it was sent.
    using SendFunction =
        std::function<vetra_error(uint16_t zoneId, const uint8_t* data, size_t length, bool delta)>;

    // On a device handle, which must outlive this object. An empty handle, a
    // zone name with a NUL character in it, an LED count of 0 or above 21844,
    // or no memory for the C handle leaves the object without a C handle and
    // not initialised; only the copy of the zone's name can throw
    // (std::bad_alloc).
    DirectLED(kl_base_t* device, std::string_view zone, size_t ledCount, int fullRefreshInterval);
    // With a send function. Without one, or with an LED count of 0 or above
    // 21844, the object is not initialised. Throws std::bad_alloc.
    DirectLED(SendFunction send, std::string_view zone, size_t ledCount, int fullRefreshInterval);
    DirectLED(DirectLED&& other) noexcept;
    DirectLED& operator=(DirectLED&& other) noexcept;
    DirectLED(const DirectLED&) = delete;
    DirectLED& operator=(const DirectLED&) = delete;
    ~DirectLED();

    // Send the colours (or raw r, g, b bytes) as the next frame; the Force
    // forms always send a full frame. False for a null or empty input, when
    // not initialised, when the device is not connected (C-handle form), for
    // raw input of the wrong length (send-function form) and when the send
    // fails.
    bool Update(const vetra_color* colors, size_t count);
    bool Update(const std::vector<vetra_color>& colors);
    bool UpdateRaw(const uint8_t* data, size_t length);
    bool ForceFullUpdate(const vetra_color* colors, size_t count);
    bool ForceFullUpdate(const std::vector<vetra_color>& colors);
    bool ForceFullUpdateRaw(const uint8_t* data, size_t length);

    // The next frame goes out whole.
    void Reset();
    void SetFullRefreshInterval(int interval);

    // The LED count.
    size_t GetLength() const;
    // 3 bytes per LED.
    size_t GetExpectedBufferLength() const;
    bool IsInitialized() const;
    // The zone's name; null when there is none.
    const char* GetZoneId() const;

  private:
    bool sendFrame(const uint8_t* data, size_t length, bool forceFull);
    bool updateColors(const vetra_color* colors, size_t count, bool forceFull);
    bool updateRaw(const uint8_t* data, size_t length, bool forceFull);
    void clear() noexcept;

    vetra_direct_led_impl* m_handle = nullptr;  // C-handle form only
    size_t m_ledCount = 0;
    std::string m_zone;
    // Send-function form only.
    std::unique_ptr<internal::DirectBufferManager> m_manager;
    std::vector<uint8_t> m_colors;
    SendFunction m_send;
};

}  // namespace vetra::device
