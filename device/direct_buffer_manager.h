#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "device/direct_led_buffer.h"

namespace vetra::internal {

// Decides frame by frame between a full frame and a delta: full when the
// buffer has no previous frame and after every `fullRefreshInterval` deltas,
// so that the device resynchronises; an interval of 0 or less never forces
// one. Not locked: one thread at a time.
class DirectBufferManager {
  public:
    DirectBufferManager(std::string_view zone, std::size_t length, int fullRefreshInterval);
    DirectBufferManager(uint16_t zoneId, std::size_t length, int fullRefreshInterval);

    // The command bytes of the buffer's update; empty for a frame of the
    // wrong length, which still counts towards the next full frame.
    std::vector<uint8_t> update(const uint8_t* data, std::size_t length);
    std::vector<uint8_t> update(const std::vector<uint8_t>& frame);
    // A full frame now; the count of deltas starts again.
    std::vector<uint8_t> forceFullUpdate(const uint8_t* data, std::size_t length);
    void reset();
    // The deltas already counted still count against the new interval.
    void setFullRefreshInterval(int interval) { m_fullRefreshInterval = interval; }

    std::size_t getBufferLength() const { return m_buffer.getBufferLength(); }
    int getFullRefreshInterval() const { return m_fullRefreshInterval; }
    int getFrameCount() const { return m_frameCount; }

  private:
    DirectLEDBuffer m_buffer;
    int m_fullRefreshInterval;
    // Deltas since the last full frame; not counted while the interval is 0
    // or less, so it cannot overflow.
    int m_frameCount = 0;
};

}  // namespace vetra::internal
