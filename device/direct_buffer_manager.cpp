/*
 * Wraps a DirectLEDBuffer and counts the deltas since the last full frame. It sends a full frame
 * when no previous frame is kept or the count reaches a positive interval, and a full frame resets
 * the count.
 */
#include "device/direct_buffer_manager.h"

namespace vetra::internal {

DirectBufferManager::DirectBufferManager(std::string_view zone, std::size_t length,
                                         int fullRefreshInterval)
    : m_buffer(zone, length), m_fullRefreshInterval(fullRefreshInterval) {}

DirectBufferManager::DirectBufferManager(uint16_t zoneId, std::size_t length,
                                         int fullRefreshInterval)
    : m_buffer(zoneId, length), m_fullRefreshInterval(fullRefreshInterval) {}

std::vector<uint8_t> DirectBufferManager::update(const uint8_t* data, std::size_t length) {
    // With an interval of 3, the frames after a full frame raise the count to 1, 2 and 3 as
    // deltas, so the fifth frame goes out whole.
    const bool refreshDue = m_fullRefreshInterval > 0 && m_frameCount >= m_fullRefreshInterval;
    if (!m_buffer.hasPreviousBuffer() || refreshDue) {
        return forceFullUpdate(data, length);
    }
    // Only a positive interval needs the count, and the interval bounds it;
    // without one, counting would run on until it overflowed.
    if (m_fullRefreshInterval > 0) {
        ++m_frameCount;
    }
    return m_buffer.update(data, length, true);
}

std::vector<uint8_t> DirectBufferManager::update(const std::vector<uint8_t>& frame) {
    return update(frame.data(), frame.size());
}

std::vector<uint8_t> DirectBufferManager::forceFullUpdate(const uint8_t* data, std::size_t length) {
    // The count is cleared before the buffer checks the frame, so it is cleared even when the
    // buffer refuses a frame of the wrong length.
    m_frameCount = 0;
    return m_buffer.forceFullUpdate(data, length);
}

void DirectBufferManager::reset() {
    m_buffer.reset();
    m_frameCount = 0;
}

}  // namespace vetra::internal
