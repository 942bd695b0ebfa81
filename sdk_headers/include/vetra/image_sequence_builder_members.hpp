/*
 * Every setter calls ensureNotExecuted first, so after the builder is marked executed each change
 * throws std::runtime_error. The target goes through BuilderBase, where ForZone drops a group and
 * ForGroup drops a zone. RunOnce stores its flag and then calls execute, so it belongs last in the
 * chain.
 */
#pragma once

// The inline setters and getters of ImageSequenceBuilder; compiled into every
// program that uses the builder.

#include "vetra/image_sequence_builder.hpp"

namespace vetra::device {

inline ImageSequenceBuilder& ImageSequenceBuilder::ForZone(std::string_view zone) {
    return setZone(zone);
}

inline ImageSequenceBuilder& ImageSequenceBuilder::ForGroup(std::string_view group) {
    return setGroup(group);
}

inline ImageSequenceBuilder& ImageSequenceBuilder::WithColor(vetra_color color) {
    ensureNotExecuted();
    m_color = color;
    return *this;
}

// Stored apart from m_color: calling it leaves what WithColor set unchanged, and GetSetColor reads
// it back.
inline ImageSequenceBuilder& ImageSequenceBuilder::SetColor(bool setColor) {
    ensureNotExecuted();
    m_setColor = setColor;
    return *this;
}

// The flag is stored before execute runs, so the command is sent with it; the builder is still
// returned, so getters can follow in the same expression.
inline ImageSequenceBuilder& ImageSequenceBuilder::RunOnce(bool oneShot) {
    ensureNotExecuted();
    m_oneShot = oneShot;
    execute();
    return *this;
}

inline const std::optional<std::string>& ImageSequenceBuilder::GetZoneId() const {
    return getZoneId();
}

inline const std::optional<std::string>& ImageSequenceBuilder::GetGroupId() const {
    return getGroupId();
}

inline std::string_view ImageSequenceBuilder::GetSequenceId() const {
    return m_sequenceId;
}

inline vetra_color ImageSequenceBuilder::GetColor() const {
    return m_color;
}

inline bool ImageSequenceBuilder::GetSetColor() const {
    return m_setColor;
}

inline bool ImageSequenceBuilder::IsOneShot() const {
    return m_oneShot;
}

}  // namespace vetra::device
