/*
 * Builds command messages as byte vectors: a CommandHeader naming the command family, LED or
 * system, and its subtype, followed by the raw bytes of a fixed-size body struct and, for
 * direct-buffer frames, the frame bytes. Each public builder value-initializes its body, fills it
 * from its arguments and passes header and body through withBody to build. Several group builders
 * reuse a zone body, writing the group id into its zone id field, and text fields are cut short so
 * a terminator always fits.
 */
#include "transport/command_builder.h"

#include <algorithm>
#include <cstring>

namespace vetra::internal::Command {
namespace {

using LED::LEDCommandType;
using System::SystemCommandType;

// Starts from a zeroed header and sets only the family and the subtype.
CommandHeader ledHeader(LEDCommandType type) {
    CommandHeader header{};
    header.type = CommandType::LED;
    header.ledType = type;
    return header;
}

CommandHeader systemHeader(SystemCommandType type) {
    CommandHeader header{};
    header.type = CommandType::System;
    header.systemType = type;
    return header;
}

// Copies all sizeof(Body) bytes of the struct, so its in-memory layout is exactly what the command
// carries.
template <typename Body>
std::vector<uint8_t> withBody(const CommandHeader& header, const Body& body) {
    return CommandBuilder::build(header, &body, sizeof(body));
}

// Copies at most size - 1 characters so a terminator always follows; the
// field must already be zeroed. Returns the number of characters copied.
std::size_t copyText(char* field, std::size_t size, const std::string& text) {
    // Example: an 8-byte field and the text "abcdefghij" copy 7 characters, leaving the last byte
    // zero for the terminator. size must be at least 1, since size - 1 is computed unsigned.
    const std::size_t count = std::min(text.size(), size - 1);
    std::memcpy(field, text.data(), count);
    return count;
}

// The group body has the same layout as the zone body; only the name of the
// first field differs.
static_assert(sizeof(LED::SetMatrixTextGroupData) == sizeof(LED::SetMatrixTextData));

// Serves both matrix-text builders: the id lands in zoneId whether it names a zone or a group,
// which the size check above allows.
LED::SetMatrixTextData matrixTextBody(uint16_t id, const std::string& text,
                                      LED::AnimationColor color,
                                      LED::MatrixTextScrollDirection direction, uint16_t delay,
                                      bool oneShot, LED::AnimationColor bgColor,
                                      LED::MatrixTextFont font, LED::MatrixTextAlign align,
                                      vetra_matrix_text_flags flags, int8_t yOffset) {
    LED::SetMatrixTextData body{};
    body.zoneId = id;
    body.oneShot = oneShot ? 1 : 0;
    body.color = color;
    body.dir = direction;
    // length records the characters actually copied after truncation, not the size of the input
    // string.
    body.length = static_cast<uint8_t>(copyText(body.text, sizeof(body.text), text));
    body.delay = delay;
    body.bgColor = bgColor;
    body.font = font;
    body.align = align;
    body.flags = flags;
    body.yOffset = yOffset;
    return body;
}

}  // namespace

// A null body counts as empty whatever len says, so only the header is returned; otherwise the
// result is the header followed by len body bytes, e.g. sizeof(CommandHeader) + 4 bytes for a
// 4-byte body.
std::vector<uint8_t> CommandBuilder::build(const CommandHeader& header, const void* body,
                                           std::size_t len) {
    if (body == nullptr) {
        len = 0;
    }
    std::vector<uint8_t> out(sizeof(CommandHeader) + len);
    std::memcpy(out.data(), &header, sizeof(CommandHeader));
    if (len > 0) {
        std::memcpy(out.data() + sizeof(CommandHeader), body, len);
    }
    return out;
}

std::vector<uint8_t> CommandBuilder::buildSetAnimation(uint16_t zoneId, uint16_t animationId,
                                                       LED::AnimationColor color, uint16_t delay,
                                                       bool reversed, bool oneShot) {
    LED::SetAnimationData body{};
    body.zoneId = zoneId;
    body.animationId = animationId;
    body.delay = delay;
    body.color = color;
    // animationFlags packs reversed and oneShot into the single flags field.
    body.flags = LED::animationFlags(reversed, oneShot);
    return withBody(ledHeader(LEDCommandType::SetAnimation), body);
}

std::vector<uint8_t> CommandBuilder::buildSetAnimationGroup(uint16_t groupId, uint16_t animationId,
                                                            LED::AnimationColor color,
                                                            uint16_t delay, bool reversed,
                                                            bool oneShot) {
    LED::SetAnimationGroupData body{};
    body.groupId = groupId;
    body.animationId = animationId;
    body.delay = delay;
    body.color = color;
    body.flags = LED::animationFlags(reversed, oneShot);
    return withBody(ledHeader(LEDCommandType::SetAnimationGroup), body);
}

std::vector<uint8_t> CommandBuilder::buildSetColor(uint16_t zoneId, LED::AnimationColor color) {
    LED::SetColorData body{};
    body.zoneId = zoneId;
    body.color = color;
    return withBody(ledHeader(LEDCommandType::SetColor), body);
}

std::vector<uint8_t> CommandBuilder::buildSetColorGroup(uint16_t groupId,
                                                        LED::AnimationColor color) {
    LED::SetColorData body{};
    // The group variant reuses the zone body; the group id goes into zoneId, and only the header
    // subtype marks the command as a group one.
    body.zoneId = groupId;
    body.color = color;
    return withBody(ledHeader(LEDCommandType::SetColorGroup), body);
}

std::vector<uint8_t> CommandBuilder::buildSetAnimationSequence(uint16_t zoneId,
                                                               uint16_t sequenceId) {
    LED::SetAnimationSequenceData body{};
    body.zoneId = zoneId;
    body.sequenceId = sequenceId;
    return withBody(ledHeader(LEDCommandType::SetAnimationSequence), body);
}

std::vector<uint8_t> CommandBuilder::buildSetAnimationSequenceGroup(uint16_t groupId,
                                                                    uint16_t sequenceId) {
    LED::SetAnimationSequenceGroupData body{};
    body.groupId = groupId;
    body.sequenceId = sequenceId;
    return withBody(ledHeader(LEDCommandType::SetAnimationSequenceGroup), body);
}

std::vector<uint8_t> CommandBuilder::buildSetBitmap(uint16_t zoneId, uint16_t bitmapId,
                                                    LED::AnimationColor color, bool setColor,
                                                    bool oneShot) {
    LED::SetBitmapData body{};
    body.zoneId = zoneId;
    body.bitmapId = bitmapId;
    body.color = color;
    // bitmapFlags packs setColor and oneShot into the flags field the same way.
    body.flags = LED::bitmapFlags(setColor, oneShot);
    return withBody(ledHeader(LEDCommandType::SetBitmap), body);
}

std::vector<uint8_t> CommandBuilder::buildSetBitmapGroup(uint16_t groupId, uint16_t bitmapId,
                                                         LED::AnimationColor color, bool setColor,
                                                         bool oneShot) {
    LED::SetBitmapGroupData body{};
    body.groupId = groupId;
    body.bitmapId = bitmapId;
    body.color = color;
    body.flags = LED::bitmapFlags(setColor, oneShot);
    return withBody(ledHeader(LEDCommandType::SetBitmapGroup), body);
}

std::vector<uint8_t> CommandBuilder::buildSetMatrixText(
    uint16_t zoneId, const std::string& text, LED::AnimationColor color,
    LED::MatrixTextScrollDirection direction, uint16_t delay, bool oneShot,
    LED::AnimationColor bgColor, LED::MatrixTextFont font, LED::MatrixTextAlign align,
    vetra_matrix_text_flags flags, int8_t yOffset) {
    const LED::SetMatrixTextData body = matrixTextBody(
        zoneId, text, color, direction, delay, oneShot, bgColor, font, align, flags, yOffset);
    return withBody(ledHeader(LEDCommandType::SetMatrixText), body);
}

std::vector<uint8_t> CommandBuilder::buildSetMatrixTextGroup(
    uint16_t groupId, const std::string& text, LED::AnimationColor color,
    LED::MatrixTextScrollDirection direction, uint16_t delay, bool oneShot,
    LED::AnimationColor bgColor, LED::MatrixTextFont font, LED::MatrixTextAlign align,
    vetra_matrix_text_flags flags, int8_t yOffset) {
    // Group text reuses the zone text body as well, relying on the layouts' matching size.
    const LED::SetMatrixTextData body = matrixTextBody(
        groupId, text, color, direction, delay, oneShot, bgColor, font, align, flags, yOffset);
    return withBody(ledHeader(LEDCommandType::SetMatrixTextGroup), body);
}

std::vector<uint8_t> CommandBuilder::buildSetDirectBuffer(uint16_t zoneId, const uint8_t* data,
                                                          uint16_t length, bool delta) {
    LED::SetDirectBufferData body{};
    body.zoneId = zoneId;
    body.length = length;
    // delta is the only flag set here; without it flags stay zero.
    body.flags = delta ? LED::kDirectBufferFlagDelta : 0;
    // Made at once at its full size: frames go out many times a second, and
    // growing a buffer built for the body alone would allocate twice.
    const CommandHeader header = ledHeader(LEDCommandType::SetDirectBuffer);
    // With null data no frame bytes are copied and the message ends after the body.
    const std::size_t frameLength = data != nullptr ? length : 0;
    // Laid out as header, body, then frameLength frame bytes, e.g. a 300-byte frame gives
    // sizeof(header) + sizeof(body) + 300 bytes in one allocation.
    std::vector<uint8_t> out(sizeof(header) + sizeof(body) + frameLength);
    std::memcpy(out.data(), &header, sizeof(header));
    std::memcpy(out.data() + sizeof(header), &body, sizeof(body));
    if (frameLength > 0) {
        std::memcpy(out.data() + sizeof(header) + sizeof(body), data, frameLength);
    }
    return out;
}

std::vector<uint8_t> CommandBuilder::buildClearStatusFlag(uint32_t mask) {
    System::ClearStatusFlagData body{};
    body.mask = mask;
    return withBody(systemHeader(SystemCommandType::ClearStatusFlag), body);
}

std::vector<uint8_t> CommandBuilder::buildSetAssignedId(const std::string& id) {
    System::SetAssignedIdData body{};
    // The id is truncated to fit the field with its terminator; the body was zeroed above, which
    // copyText relies on.
    copyText(body.id, sizeof(body.id), id);
    return withBody(systemHeader(SystemCommandType::SetAssignedId), body);
}

std::vector<uint8_t> CommandBuilder::buildRestartDevice() {
    System::RestartDeviceData body{};
    body.delayMs = 0;
    return withBody(systemHeader(SystemCommandType::RestartDevice), body);
}

}  // namespace vetra::internal::Command
