/*
 * Streams one zone's LED colours in one of two forms: over a C direct-LED handle created on a
 * device handle, or through a caller's send function fed by a local buffer manager. Each update
 * checks its input, then uses the handle when one exists and otherwise the local manager and
 * colour buffer. Queries likewise prefer the handle and fall back to the stored count, zone and
 * manager.
 */
#include "vetra/direct_led.hpp"

#include <utility>

#include "api/c_text_argument.h"
#include "api/direct_led_frame.h"
#include "device/direct_buffer_manager.h"

namespace vetra::device {

namespace c = vetra_c_sdk::internal;

// Leaves m_handle null when the zone holds a NUL character or the C create fails. With no manager
// or send function set here, every update then returns false and IsInitialized reports false.
DirectLED::DirectLED(kl_base_t* device, std::string_view zone, size_t ledCount,
                     int fullRefreshInterval)
    : m_ledCount(ledCount), m_zone(zone) {
    vetra_direct_led_impl* handle = nullptr;
    if (!detail::holdsNul(zone) &&
        vetra_DirectLEDCreate(device, m_zone.c_str(), ledCount, fullRefreshInterval, &handle) ==
            VETRA_OK &&
        handle != nullptr) {
        m_handle = handle;
    }
}

// Builds the buffer and manager only for a non-empty send function and a count from 1 to
// kMaxDirectLEDCount. For 10 LEDs the buffer holds kBytesPerLed * 10 zero bytes; otherwise the
// stream stays uninitialized.
DirectLED::DirectLED(SendFunction send, std::string_view zone, size_t ledCount,
                     int fullRefreshInterval)
    : m_ledCount(ledCount), m_zone(zone), m_send(std::move(send)) {
    if (m_send && c::directLEDCountFits(ledCount)) {
        m_colors.assign(c::kBytesPerLed * ledCount, 0);
        m_manager = std::make_unique<internal::DirectBufferManager>(m_zone, m_colors.size(),
                                                                    fullRefreshInterval);
    }
}

// The source ends with no handle and a zero count, so its destructor destroys nothing and its
// queries report an uninitialized stream.
DirectLED::DirectLED(DirectLED&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)),
      m_ledCount(std::exchange(other.m_ledCount, 0)),
      m_zone(std::move(other.m_zone)),
      m_manager(std::move(other.m_manager)),
      m_colors(std::move(other.m_colors)),
      m_send(std::move(other.m_send)) {
    other.clear();
}

DirectLED& DirectLED::operator=(DirectLED&& other) noexcept {
    if (this != &other) {
        // Releases this object's own handle before taking over the other's.
        vetra_DirectLEDDestroy(m_handle);
        m_handle = std::exchange(other.m_handle, nullptr);
        m_ledCount = std::exchange(other.m_ledCount, 0);
        m_zone = std::move(other.m_zone);
        m_manager = std::move(other.m_manager);
        m_colors = std::move(other.m_colors);
        m_send = std::move(other.m_send);
        other.clear();
    }
    return *this;
}

DirectLED::~DirectLED() {
    vetra_DirectLEDDestroy(m_handle);
}

// A moved-from string, vector or function is only "valid": empty them.
void DirectLED::clear() noexcept {
    m_zone.clear();
    m_colors.clear();
    m_send = nullptr;
}

bool DirectLED::Update(const vetra_color* colors, size_t count) {
    return updateColors(colors, count, false);
}

bool DirectLED::Update(const std::vector<vetra_color>& colors) {
    return Update(colors.data(), colors.size());
}

bool DirectLED::UpdateRaw(const uint8_t* data, size_t length) {
    return updateRaw(data, length, false);
}

bool DirectLED::ForceFullUpdate(const vetra_color* colors, size_t count) {
    return updateColors(colors, count, true);
}

bool DirectLED::ForceFullUpdate(const std::vector<vetra_color>& colors) {
    return ForceFullUpdate(colors.data(), colors.size());
}

bool DirectLED::ForceFullUpdateRaw(const uint8_t* data, size_t length) {
    return updateRaw(data, length, true);
}

// On the local path the bytes go straight to the manager, so a length other than the buffer's
// makes no frame and the call returns false.
bool DirectLED::updateRaw(const uint8_t* data, size_t length, bool forceFull) {
    if (data == nullptr || length == 0) {
        return false;
    }
    if (m_handle != nullptr) {
        const vetra_error result = forceFull
                                       ? vetra_DirectLEDForceFullUpdateRaw(m_handle, data, length)
                                       : vetra_DirectLEDUpdateRaw(m_handle, data, length);
        return result == VETRA_OK;
    }
    return sendFrame(data, length, forceFull);
}

bool DirectLED::updateColors(const vetra_color* colors, size_t count, bool forceFull) {
    if (colors == nullptr || count == 0) {
        return false;
    }
    if (m_handle != nullptr) {
        const vetra_error result = forceFull
                                       ? vetra_DirectLEDForceFullUpdate(m_handle, colors, count)
                                       : vetra_DirectLEDUpdate(m_handle, colors, count);
        return result == VETRA_OK;
    }
    // m_colors is empty after a move or when the constructor declined the count.
    if (!m_manager || m_colors.empty()) {
        return false;
    }
    // Fewer colours than LEDs darken the remaining ones; extra colours are ignored.
    c::colorsToRGB(m_colors, colors, count);
    return sendFrame(m_colors.data(), m_colors.size(), forceFull);
}

// Without a manager or send function this returns false before anything is built. Any non-OK
// result from the send becomes false.
bool DirectLED::sendFrame(const uint8_t* data, size_t length, bool forceFull) {
    if (!m_manager || !m_send) {
        return false;
    }
    return c::sendDirectFrame(*m_manager, data, length, forceFull, m_send) == VETRA_OK;
}

// Resets whichever form exists; the C reset is called even when m_handle is null.
void DirectLED::Reset() {
    vetra_DirectLEDReset(m_handle);
    if (m_manager) {
        m_manager->reset();
    }
}

void DirectLED::SetFullRefreshInterval(int interval) {
    vetra_DirectLEDSetRefreshInterval(m_handle, interval);
    if (m_manager) {
        m_manager->setFullRefreshInterval(interval);
    }
}

// GetExpectedBufferLength builds on this, so both follow the handle when there is one.
size_t DirectLED::GetLength() const {
    return m_handle != nullptr ? vetra_DirectLEDGetLength(m_handle) : m_ledCount;
}

size_t DirectLED::GetExpectedBufferLength() const {
    return c::kBytesPerLed * GetLength();
}

bool DirectLED::IsInitialized() const {
    return m_handle != nullptr ? vetra_DirectLEDIsInitialized(m_handle) : m_manager != nullptr;
}

// Returns null rather than an empty string when the local zone is empty, as after a move.
const char* DirectLED::GetZoneId() const {
    if (m_handle != nullptr) {
        return vetra_DirectLEDGetZoneId(m_handle);
    }
    return m_zone.empty() ? nullptr : m_zone.c_str();
}

}  // namespace vetra::device
