/*
 * Builds one LED command record per call for a named zone or group. Each name becomes a 16-bit id
 * through IDCreator, and the record starts from zeroedLEDCommand so that body bytes no call sets
 * are 0. The typed body is then filled and the record goes through send. Zone and group variants
 * differ only in the command type and, for animations and sequences, in which body member is
 * filled.
 */
#include "device/led_commander.h"

#include <utility>

#include "device/built_in_animations.h"
#include "device/id_creator.h"
#include "device/led_command_record.h"

namespace vetra::internal {

namespace {

using Command::LED::AnimationColor;
using Command::LED::LEDCommand;
using Command::LED::LEDCommandType;

// Looks the value up in kAnimationMap and hashes its text; a value missing from the map falls back
// to the id of "None", so the caller gets a defined id rather than an error.
uint16_t animationId(led::Animation animation) {
    const auto text = led::kAnimationMap.find(animation);
    return IDCreator::createId(text == led::kAnimationMap.end() ? std::string_view("None")
                                                                : text->second);
}

}  // namespace

LEDCommander::LEDCommander(SendFunction send) : m_send(std::move(send)) {}

// The record is a local copy and m_send takes it by non-const reference, so whatever the send
// function writes into it is what the caller gets back. With no send function set, the record is
// only built and returned.
LEDCommand LEDCommander::send(LEDCommand command) const {
    if (m_send) {
        m_send(command);
    }
    return command;
}

LEDCommand LEDCommander::SetColor(std::string_view zone, AnimationColor color) const {
    LEDCommand command = detail::zeroedLEDCommand(LEDCommandType::SetColor);
    command.data.setColor.zoneId = IDCreator::createId(zone);
    command.data.setColor.color = color;
    return send(command);
}

// The group id goes into the same setColor body and zoneId field a zone would use; only the
// SetColorGroup type tells the device that it names a group.
LEDCommand LEDCommander::SetGroupColor(std::string_view group, AnimationColor color) const {
    LEDCommand command = detail::zeroedLEDCommand(LEDCommandType::SetColorGroup);
    command.data.setColor.zoneId = IDCreator::createId(group);
    command.data.setColor.color = color;
    return send(command);
}

LEDCommand LEDCommander::SetAnimation(std::string_view zone, led::Animation animation,
                                      AnimationColor color, std::chrono::milliseconds delay,
                                      bool reversed, bool oneShot) const {
    LEDCommand command = detail::zeroedLEDCommand(LEDCommandType::SetAnimation);
    auto& body = command.data.setAnimation;
    body.zoneId = IDCreator::createId(zone);
    body.animationId = animationId(animation);
    // A negative delay goes out as 0, since wireDelayMs clamps from below as well as above.
    body.delay = detail::wireDelayMs(delay);
    body.color = color;
    body.flags = Command::LED::animationFlags(reversed, oneShot);
    return send(command);
}

LEDCommand LEDCommander::SetGroupAnimation(std::string_view group, led::Animation animation,
                                           AnimationColor color, std::chrono::milliseconds delay,
                                           bool reversed, bool oneShot) const {
    LEDCommand command = detail::zeroedLEDCommand(LEDCommandType::SetAnimationGroup);
    auto& body = command.data.setAnimationGroup;
    body.groupId = IDCreator::createId(group);
    body.animationId = animationId(animation);
    body.delay = detail::wireDelayMs(delay);
    body.color = color;
    body.flags = Command::LED::animationFlags(reversed, oneShot);
    return send(command);
}

LEDCommand LEDCommander::SetAnimationSequence(std::string_view zone,
                                              std::string_view sequence) const {
    LEDCommand command = detail::zeroedLEDCommand(LEDCommandType::SetAnimationSequence);
    command.data.setAnimationSequence.zoneId = IDCreator::createId(zone);
    command.data.setAnimationSequence.sequenceId = IDCreator::createId(sequence);
    return send(command);
}

LEDCommand LEDCommander::SetGroupAnimationSequence(std::string_view group,
                                                   std::string_view sequence) const {
    LEDCommand command = detail::zeroedLEDCommand(LEDCommandType::SetAnimationSequenceGroup);
    command.data.setAnimationSequenceGroup.groupId = IDCreator::createId(group);
    command.data.setAnimationSequenceGroup.sequenceId = IDCreator::createId(sequence);
    return send(command);
}

}  // namespace vetra::internal
