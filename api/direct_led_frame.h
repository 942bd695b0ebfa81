#pragma once

// What both forms of a direct LED stream share: the bound on its LED count,
// filling its colour buffer from a caller's input, and sending one frame of
// its buffer manager.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "device/direct_buffer_manager.h"
#include "device/direct_led_buffer.h"
#include "transport/command_header.h"
#include "transport/constants.h"
#include "transport/led_command.h"
#include "vetra/vetra.h"

namespace vetra_c_sdk::internal {

constexpr std::size_t kBytesPerLed = vetra::internal::Constants::LED::kBytesPerLed;
// The largest zone whose padded frame the command's 16-bit length carries;
// the product below cannot overflow for any count up to it.
constexpr std::size_t kMaxDirectLEDCount =
    vetra::internal::DirectLEDBuffer::kMaxBufferLength / kBytesPerLed;

inline bool directLEDCountFits(std::size_t ledCount) {
    return ledCount != 0 && ledCount <= kMaxDirectLEDCount;
}

// r, g, b of the first colours, as many as both hold; the rest of the buffer
// goes dark.
inline void colorsToRGB(std::vector<uint8_t>& buffer, const vetra_color* colors,
                        std::size_t count) {
    const std::size_t leds = buffer.size() / kBytesPerLed;
    const std::size_t used = count < leds ? count : leds;
    for (std::size_t i = 0; i < used; ++i) {
        buffer[kBytesPerLed * i] = colors[i].r;
        buffer[kBytesPerLed * i + 1] = colors[i].g;
        buffer[kBytesPerLed * i + 2] = colors[i].b;
    }
    std::memset(buffer.data() + kBytesPerLed * used, 0, buffer.size() - kBytesPerLed * used);
}

// The first bytes, as many as both hold; the rest of the buffer goes dark.
inline void copyRGB(std::vector<uint8_t>& buffer, const uint8_t* data, std::size_t length) {
    const std::size_t used = length < buffer.size() ? length : buffer.size();
    if (used != 0) {
        std::memcpy(buffer.data(), data, used);
    }
    std::memset(buffer.data() + used, 0, buffer.size() - used);
}

// Turns data into the manager's next frame (a full one when forceFull) and
// hands its zone id, payload and delta flag to
// send(zoneId, payload, length, delta), returning what send returns.
// VETRA_ERR_INTERNAL, sending nothing, when the manager makes no frame (data
// of the wrong length). When the send fails, the device may not hold the
// frame the next delta would build on, so the manager forgets it and the
// next frame goes out whole; so it does when building the frame fails, which
// may leave the manager's frame changed.
template <typename Send>
vetra_error sendDirectFrame(vetra::internal::DirectBufferManager& manager, const uint8_t* data,
                            std::size_t length, bool forceFull, Send&& send) {
    using vetra::internal::Command::CommandHeader;
    using vetra::internal::Command::LED::SetDirectBufferData;
    std::vector<uint8_t> frame;
    try {
        frame = forceFull ? manager.forceFullUpdate(data, length) : manager.update(data, length);
    } catch (...) {
        manager.reset();
        throw;
    }
    constexpr std::size_t kPayloadOffset = sizeof(CommandHeader) + sizeof(SetDirectBufferData);
    if (frame.size() <= kPayloadOffset) {
        return VETRA_ERR_INTERNAL;
    }
    SetDirectBufferData body;
    std::memcpy(&body, frame.data() + sizeof(CommandHeader), sizeof(body));
    const bool delta = (body.flags & vetra::internal::Command::LED::kDirectBufferFlagDelta) != 0;
    vetra_error result = VETRA_ERR_INTERNAL;
    try {
        result = static_cast<vetra_error>(send(uint16_t{body.zoneId}, frame.data() + kPayloadOffset,
                                               frame.size() - kPayloadOffset, delta));
    } catch (...) {
        manager.reset();
        throw;
    }
    if (result != VETRA_OK) {
        manager.reset();
    }
    return result;
}

}  // namespace vetra_c_sdk::internal
