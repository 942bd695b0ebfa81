/*
 * Pads each frame with zeros to a multiple of 4, then builds a SetDirectBuffer command from either
 * the whole padded frame or its XOR with the kept padded frame. The padded frame, never the delta,
 * is kept afterwards, so each next delta is taken against the full frame last sent. A refused
 * frame returns early and leaves the kept frame untouched.
 */
#include "device/direct_led_buffer.h"

#include <cstring>
#include <utility>

#include "device/delta_compressor.h"
#include "device/id_creator.h"
#include "transport/command_builder.h"

namespace vetra::internal {

// 65532 is a multiple of 4 that fits in 16 bits, and the next multiple, 65536, does not fit, so no
// longer padded frame can be described by the length field.
static_assert(DirectLEDBuffer::kMaxBufferLength % 4 == 0 &&
                  DirectLEDBuffer::kMaxBufferLength <= UINT16_MAX &&
                  DirectLEDBuffer::kMaxBufferLength + 4 > UINT16_MAX,
              "the largest padded frame the 16-bit length field can carry");

DirectLEDBuffer::DirectLEDBuffer(std::string_view zone, std::size_t length)
    : DirectLEDBuffer(IDCreator::createId(zone), length) {}

DirectLEDBuffer::DirectLEDBuffer(uint16_t zoneId, std::size_t length)
    : m_zoneId(zoneId), m_bufferLength(length), m_paddedLength(calculatePaddedLength(length)) {}

std::size_t DirectLEDBuffer::calculatePaddedLength(std::size_t n) {
    // For example, 10 % 4 is 2, giving 10 - 2 + 4 = 12, while 12 stays 12.
    return n % 4 == 0 ? n : n - n % 4 + 4;
}

std::vector<uint8_t> DirectLEDBuffer::update(const uint8_t* data, std::size_t length,
                                             bool useDelta) {
    if (length != m_bufferLength || m_bufferLength > kMaxBufferLength ||
        (data == nullptr && length > 0)) {
        return {};
    }
    std::vector<uint8_t> frame(m_paddedLength, 0);
    if (length > 0) {
        std::memcpy(frame.data(), data, length);
    }

    // The cast cannot truncate: the guard above keeps the buffer length, and so its padded length,
    // at most kMaxBufferLength.
    const uint16_t wireLength = static_cast<uint16_t>(m_paddedLength);
    std::vector<uint8_t> command;
    if (useDelta && hasPreviousBuffer()) {
        std::vector<uint8_t> delta;
        DeltaCompressor::encode(frame.data(), m_previous.data(), m_paddedLength, delta);
        command =
            Command::CommandBuilder::buildSetDirectBuffer(m_zoneId, delta.data(), wireLength, true);
    } else {
        command = Command::CommandBuilder::buildSetDirectBuffer(m_zoneId, frame.data(), wireLength,
                                                                false);
    }
    m_previous = std::move(frame);
    return command;
}

std::vector<uint8_t> DirectLEDBuffer::update(const std::vector<uint8_t>& frame, bool useDelta) {
    return update(frame.data(), frame.size(), useDelta);
}

std::vector<uint8_t> DirectLEDBuffer::forceFullUpdate(const uint8_t* data, std::size_t length) {
    return update(data, length, false);
}

void DirectLEDBuffer::reset() {
    m_previous.clear();
}

}  // namespace vetra::internal
