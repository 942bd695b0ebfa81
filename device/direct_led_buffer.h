#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vetra::internal {

// One zone's raw frame stream (3 bytes per LED). Turns each frame into the
// bytes of a SetDirectBuffer command: the frame padded with zeros to a
// multiple of 4, sent whole or as the XOR delta against the previous padded
// frame, which is kept for the next one. Not locked: one thread at a time.
class DirectLEDBuffer {
  public:
    // The command's length field is 16 bits: this is the largest frame whose
    // padded length it can carry. Longer frames are refused, never cut.
    static constexpr std::size_t kMaxBufferLength = 65532;

    // The zone id is the name id of zone.
    DirectLEDBuffer(std::string_view zone, std::size_t length);
    DirectLEDBuffer(uint16_t zoneId, std::size_t length);

    // n rounded up to a multiple of 4.
    static std::size_t calculatePaddedLength(std::size_t n);

    // The command bytes for one frame, 7 + padded length in all; a delta only
    // when useDelta is set and a previous frame is kept. Empty, with nothing
    // changed, when length differs from the buffer length, data is null or
    // the buffer length exceeds kMaxBufferLength.
    std::vector<uint8_t> update(const uint8_t* data, std::size_t length, bool useDelta);
    std::vector<uint8_t> update(const std::vector<uint8_t>& frame, bool useDelta);
    std::vector<uint8_t> forceFullUpdate(const uint8_t* data, std::size_t length);
    // Forgets the previous frame, so the next one goes out whole.
    void reset();
    bool hasPreviousBuffer() const { return !m_previous.empty(); }

    uint16_t getZoneId() const { return m_zoneId; }
    std::size_t getBufferLength() const { return m_bufferLength; }
    std::size_t getPaddedLength() const { return m_paddedLength; }
    std::size_t getPreviousBufferSize() const { return m_previous.size(); }

  private:
    uint16_t m_zoneId;
    std::size_t m_bufferLength;
    std::size_t m_paddedLength;
    // Empty, or the last frame sent, padded (never a delta).
    std::vector<uint8_t> m_previous;
};

}  // namespace vetra::internal
