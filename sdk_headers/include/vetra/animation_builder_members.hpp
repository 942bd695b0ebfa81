/*
 * Each setter first calls ensureNotExecuted, so once the builder is marked executed any further
 * change throws std::runtime_error and the stored values stay as they were. ForZone and ForGroup
 * pass to BuilderBase, which keeps only the latest of the two targets. RunOnce stores its flag and
 * then calls execute, so it ends a chain and belongs after every other setter.
 */
#pragma once

// The inline setters and getters of AnimationBuilder; compiled into every
// program that uses the builder.

#include "vetra/animation_builder.hpp"

namespace vetra::device {

inline AnimationBuilder& AnimationBuilder::ForZone(std::string_view zone) {
    return setZone(zone);
}

inline AnimationBuilder& AnimationBuilder::ForGroup(std::string_view group) {
    return setGroup(group);
}

inline AnimationBuilder& AnimationBuilder::WithColor(vetra_color color) {
    ensureNotExecuted();
    m_color = color;
    return *this;
}

inline AnimationBuilder& AnimationBuilder::WithDelay(std::chrono::milliseconds delay) {
    ensureNotExecuted();
    m_delay = delay;
    return *this;
}

// Plain milliseconds overload: WithDelay(1500) stores 1.5 seconds, and GetDelayMs gives back 1500.
inline AnimationBuilder& AnimationBuilder::WithDelay(uint32_t delayMs) {
    return WithDelay(std::chrono::milliseconds(delayMs));
}

inline AnimationBuilder& AnimationBuilder::Reverse(bool reversed) {
    ensureNotExecuted();
    m_reversed = reversed;
    return *this;
}

inline AnimationBuilder& AnimationBuilder::RunOnce(bool oneShot) {
    ensureNotExecuted();
    m_oneShot = oneShot;
    execute();
    return *this;
}

inline const std::optional<std::string>& AnimationBuilder::GetZoneId() const {
    return getZoneId();
}

inline const std::optional<std::string>& AnimationBuilder::GetGroupId() const {
    return getGroupId();
}

inline vetra_color AnimationBuilder::GetColor() const {
    return m_color;
}

inline int64_t AnimationBuilder::GetDelayMs() const {
    return m_delay.count();
}

inline bool AnimationBuilder::IsReversed() const {
    return m_reversed;
}

inline bool AnimationBuilder::IsOneShot() const {
    return m_oneShot;
}

}  // namespace vetra::device
