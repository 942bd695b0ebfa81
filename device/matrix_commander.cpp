/*
 * Builds LED command records for bitmaps and scrolling text on named matrix zones and groups, in
 * the same way as the LED commander: names are hashed to 16-bit ids, a zeroed record of the
 * command type is filled, then send hands it on. Text calls check the length before any record
 * exists. Zone and group text share fillText, and the six-argument overloads only forward to the
 * full ones, so the check and the layout live on one path.
 */
#include "device/matrix_commander.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "device/id_creator.h"
#include "device/led_command_record.h"
#include "transport/constants.h"

namespace vetra::internal {

namespace {

using Command::LED::AnimationColor;
using Command::LED::LEDCommand;
using Command::LED::LEDCommandType;
using Command::LED::MatrixTextAlign;
using Command::LED::MatrixTextFont;
using Command::LED::MatrixTextScrollDirection;

constexpr std::size_t kMaxText = Constants::LED::kMaxMatrixTextLength;
// Checked at compile time so that copying up to kMaxText bytes in fillText stays inside the text
// field.
static_assert(kMaxText <= Command::LED::kMatrixTextFieldSize,
              "the longest text must fit the text field");

// The limit counts bytes of the view, not decoded characters, so a text in a multi-byte encoding
// reaches it sooner; a text of exactly kMaxText bytes passes.
void checkTextLength(std::string_view text) {
    if (text.size() > kMaxText) {
        throw std::length_error("Matrix text exceeds maximum length of " +
                                std::to_string(kMaxText) + " characters");
    }
}

// The zone and group bodies share one layout; only the first field's name
// differs, and the caller has set it.
template <typename Body>
void fillText(Body& body, std::string_view text, AnimationColor color,
              MatrixTextScrollDirection direction, std::chrono::milliseconds delay, bool oneShot,
              AnimationColor bgColor, MatrixTextFont font, MatrixTextAlign align,
              vetra_matrix_text_flags flags, int8_t yOffset) {
    // The wire byte is exactly 1 or 0.
    body.oneShot = oneShot ? 1 : 0;
    body.color = color;
    body.dir = direction;
    // An empty view may point nowhere, which memcpy must not be given.
    if (!text.empty()) {
        std::memcpy(body.text, text.data(), text.size());
    }
    // The callers have already run checkTextLength, so the size is at most kMaxText and fits the
    // u8 field. Field bytes after the text keep the 0 from zeroedLEDCommand, so a 5-byte text is
    // followed by zeros up to the end of the field.
    body.length = static_cast<uint8_t>(text.size());
    body.delay = detail::wireDelayMs(delay);
    body.bgColor = bgColor;
    body.font = font;
    body.align = align;
    body.flags = flags;
    body.yOffset = yOffset;
}

}  // namespace

MatrixCommander::MatrixCommander(SendFunction send) : m_send(std::move(send)) {}

LEDCommand MatrixCommander::send(LEDCommand command) const {
    if (m_send) {
        m_send(command);
    }
    return command;
}

LEDCommand MatrixCommander::SetBitmap(std::string_view zone, std::string_view bitmap,
                                      AnimationColor color, bool setColor, bool oneShot) const {
    // The bitmap travels only as the id of its name; bitmapFlags combines setColor and oneShot
    // into the one flags field.
    LEDCommand command = detail::zeroedLEDCommand(LEDCommandType::SetBitmap);
    auto& body = command.data.setBitmap;
    body.zoneId = IDCreator::createId(zone);
    body.bitmapId = IDCreator::createId(bitmap);
    body.color = color;
    body.flags = Command::LED::bitmapFlags(setColor, oneShot);
    return send(command);
}

LEDCommand MatrixCommander::SetGroupBitmap(std::string_view group, std::string_view bitmap,
                                           AnimationColor color, bool setColor,
                                           bool oneShot) const {
    // Same as SetBitmap except for the command type and the groupId member of the setBitmapGroup
    // body.
    LEDCommand command = detail::zeroedLEDCommand(LEDCommandType::SetBitmapGroup);
    auto& body = command.data.setBitmapGroup;
    body.groupId = IDCreator::createId(group);
    body.bitmapId = IDCreator::createId(bitmap);
    body.color = color;
    body.flags = Command::LED::bitmapFlags(setColor, oneShot);
    return send(command);
}

LEDCommand MatrixCommander::SetText(std::string_view zone, std::string_view text,
                                    AnimationColor color, MatrixTextScrollDirection direction,
                                    std::chrono::milliseconds delay, bool oneShot,
                                    AnimationColor bgColor, MatrixTextFont font,
                                    MatrixTextAlign align, vetra_matrix_text_flags flags,
                                    int8_t yOffset) const {
    // Kept ahead of zeroedLEDCommand and createId, so the exception leaves no partly built record
    // and costs no hashing.
    checkTextLength(text);
    LEDCommand command = detail::zeroedLEDCommand(LEDCommandType::SetMatrixText);
    auto& body = command.data.setMatrixText;
    body.zoneId = IDCreator::createId(zone);
    fillText(body, text, color, direction, delay, oneShot, bgColor, font, align, flags, yOffset);
    return send(command);
}

LEDCommand MatrixCommander::SetText(std::string_view zone, std::string_view text,
                                    AnimationColor color, MatrixTextScrollDirection direction,
                                    std::chrono::milliseconds delay, bool oneShot) const {
    // {0, 0, 0} is the black background. The call still goes through the full overload, so an
    // over-long text throws here too.
    return SetText(zone, text, color, direction, delay, oneShot, {0, 0, 0}, MatrixTextFont::BUILTIN,
                   MatrixTextAlign::LEFT, vetra_matrix_text_flags{}, 0);
}

LEDCommand MatrixCommander::SetGroupText(std::string_view group, std::string_view text,
                                         AnimationColor color, MatrixTextScrollDirection direction,
                                         std::chrono::milliseconds delay, bool oneShot,
                                         AnimationColor bgColor, MatrixTextFont font,
                                         MatrixTextAlign align, vetra_matrix_text_flags flags,
                                         int8_t yOffset) const {
    checkTextLength(text);
    LEDCommand command = detail::zeroedLEDCommand(LEDCommandType::SetMatrixTextGroup);
    auto& body = command.data.setMatrixTextGroup;
    // Only the first body field is set here; fillText writes the rest of setMatrixTextGroup, which
    // has the same layout as the zone body.
    body.groupId = IDCreator::createId(group);
    fillText(body, text, color, direction, delay, oneShot, bgColor, font, align, flags, yOffset);
    return send(command);
}

LEDCommand MatrixCommander::SetGroupText(std::string_view group, std::string_view text,
                                         AnimationColor color, MatrixTextScrollDirection direction,
                                         std::chrono::milliseconds delay, bool oneShot) const {
    // As with SetText, forwarding means the group text also passes checkTextLength.
    return SetGroupText(group, text, color, direction, delay, oneShot, {0, 0, 0},
                        MatrixTextFont::BUILTIN, MatrixTextAlign::LEFT, vetra_matrix_text_flags{},
                        0);
}

}  // namespace vetra::internal
