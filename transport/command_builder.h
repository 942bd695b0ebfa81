#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "transport/command_header.h"
#include "transport/led_command.h"
#include "transport/system_command.h"
#include "vetra/matrix_text_flags.h"

namespace vetra::internal::Command {

// Turns arguments into command payloads: the 2 header bytes, then the body.
// Every body starts zeroed, so unused bits and bytes go out as 0. Texts longer
// than their field allows are cut to 23 characters plus a terminator.
class CommandBuilder {
  public:
    CommandBuilder() = delete;

    // The header, then len body bytes (none when body is null or len is 0).
    static std::vector<uint8_t> build(const CommandHeader& header, const void* body,
                                      std::size_t len);

    static std::vector<uint8_t> buildSetAnimation(uint16_t zoneId, uint16_t animationId,
                                                  LED::AnimationColor color, uint16_t delay,
                                                  bool reversed, bool oneShot);
    static std::vector<uint8_t> buildSetAnimationGroup(uint16_t groupId, uint16_t animationId,
                                                       LED::AnimationColor color, uint16_t delay,
                                                       bool reversed, bool oneShot);
    static std::vector<uint8_t> buildSetColor(uint16_t zoneId, LED::AnimationColor color);
    static std::vector<uint8_t> buildSetColorGroup(uint16_t groupId, LED::AnimationColor color);
    static std::vector<uint8_t> buildSetAnimationSequence(uint16_t zoneId, uint16_t sequenceId);
    static std::vector<uint8_t> buildSetAnimationSequenceGroup(uint16_t groupId,
                                                               uint16_t sequenceId);
    static std::vector<uint8_t> buildSetBitmap(uint16_t zoneId, uint16_t bitmapId,
                                               LED::AnimationColor color, bool setColor,
                                               bool oneShot);
    static std::vector<uint8_t> buildSetBitmapGroup(uint16_t groupId, uint16_t bitmapId,
                                                    LED::AnimationColor color, bool setColor,
                                                    bool oneShot);
    static std::vector<uint8_t> buildSetMatrixText(
        uint16_t zoneId, const std::string& text, LED::AnimationColor color,
        LED::MatrixTextScrollDirection direction, uint16_t delay, bool oneShot,
        LED::AnimationColor bgColor, LED::MatrixTextFont font, LED::MatrixTextAlign align,
        vetra_matrix_text_flags flags, int8_t yOffset);
    static std::vector<uint8_t> buildSetMatrixTextGroup(
        uint16_t groupId, const std::string& text, LED::AnimationColor color,
        LED::MatrixTextScrollDirection direction, uint16_t delay, bool oneShot,
        LED::AnimationColor bgColor, LED::MatrixTextFont font, LED::MatrixTextAlign align,
        vetra_matrix_text_flags flags, int8_t yOffset);
    // The body says `length` frame bytes follow; they are appended only when
    // data is non-null and length > 0.
    static std::vector<uint8_t> buildSetDirectBuffer(uint16_t zoneId, const uint8_t* data,
                                                     uint16_t length, bool delta);

    static std::vector<uint8_t> buildClearStatusFlag(uint32_t mask);
    static std::vector<uint8_t> buildSetAssignedId(const std::string& id);
    // Restarts at once (delay 0).
    static std::vector<uint8_t> buildRestartDevice();
};

}  // namespace vetra::internal::Command
