/*
 * Every setter calls ensureNotExecuted first, so once the builder is marked executed each change
 * throws std::runtime_error and the stored values stay as they were. ForZone and ForGroup pass to
 * BuilderBase, which keeps one target and refuses names holding a NUL. SmoothScroll,
 * ShowBackground, PingPong and NoScroll each set one field of m_flags to 1 or 0 and leave the
 * others alone, so they may be called in any order. RunOnce stores its flag and then calls
 * execute, so it comes last in a chain.
 */
#pragma once

// The inline setters and getters of MatrixTextBuilder; compiled into every
// program that uses the builder.

#include "vetra/matrix_text_builder.hpp"

namespace vetra::device {

inline MatrixTextBuilder& MatrixTextBuilder::ForZone(std::string_view zone) {
    return setZone(zone);
}

inline MatrixTextBuilder& MatrixTextBuilder::ForGroup(std::string_view group) {
    return setGroup(group);
}

inline MatrixTextBuilder& MatrixTextBuilder::WithColor(vetra_color color) {
    ensureNotExecuted();
    m_color = color;
    return *this;
}

inline MatrixTextBuilder& MatrixTextBuilder::WithDelay(std::chrono::milliseconds delay) {
    ensureNotExecuted();
    m_delay = delay;
    return *this;
}

// Convenience overload: WithDelay(250) stores 250 ms, which GetDelayMs reads back as 250.
inline MatrixTextBuilder& MatrixTextBuilder::WithDelay(uint32_t delayMs) {
    return WithDelay(std::chrono::milliseconds(delayMs));
}

inline MatrixTextBuilder& MatrixTextBuilder::WithDirection(
    vetra_matrix_text_scroll_direction direction) {
    ensureNotExecuted();
    m_direction = direction;
    return *this;
}

inline MatrixTextBuilder& MatrixTextBuilder::WithBackgroundColor(vetra_color color) {
    ensureNotExecuted();
    m_background = color;
    return *this;
}

inline MatrixTextBuilder& MatrixTextBuilder::WithFont(vetra_matrix_text_font font) {
    ensureNotExecuted();
    m_font = font;
    return *this;
}

inline MatrixTextBuilder& MatrixTextBuilder::WithAlign(vetra_matrix_text_align align) {
    ensureNotExecuted();
    m_align = align;
    return *this;
}

// The bool is turned into 1 or 0 for the single flag field; the other three flags keep their
// values.
inline MatrixTextBuilder& MatrixTextBuilder::SmoothScroll(bool on) {
    ensureNotExecuted();
    m_flags.smoothScroll = on ? 1 : 0;
    return *this;
}

inline MatrixTextBuilder& MatrixTextBuilder::ShowBackground(bool on) {
    ensureNotExecuted();
    m_flags.showBackground = on ? 1 : 0;
    return *this;
}

inline MatrixTextBuilder& MatrixTextBuilder::PingPong(bool on) {
    ensureNotExecuted();
    m_flags.pingPong = on ? 1 : 0;
    return *this;
}

inline MatrixTextBuilder& MatrixTextBuilder::NoScroll(bool on) {
    ensureNotExecuted();
    m_flags.noScroll = on ? 1 : 0;
    return *this;
}

inline MatrixTextBuilder& MatrixTextBuilder::WithYOffset(int offset) {
    ensureNotExecuted();
    // Two's complement of the low byte, spelled out: the conversion of an
    // out-of-range value to int8_t is the compiler's choice before C++20.
    const int low = offset & 0xFF;
    // Worked values: offset 200 has low byte 200 and is stored as -56; offset -3 has low byte 253
    // and is stored as -3; offset 300 keeps only its low byte 44. The stored value is therefore
    // always within -128 to 127.
    m_yOffset = static_cast<int8_t>(low < 128 ? low : low - 256);
    return *this;
}

inline MatrixTextBuilder& MatrixTextBuilder::RunOnce(bool oneShot) {
    ensureNotExecuted();
    m_oneShot = oneShot;
    execute();
    return *this;
}

inline const std::optional<std::string>& MatrixTextBuilder::GetZoneId() const {
    return getZoneId();
}

inline const std::optional<std::string>& MatrixTextBuilder::GetGroupId() const {
    return getGroupId();
}

inline std::string_view MatrixTextBuilder::GetText() const {
    return m_text;
}

inline vetra_color MatrixTextBuilder::GetColor() const {
    return m_color;
}

inline int64_t MatrixTextBuilder::GetDelayMs() const {
    return m_delay.count();
}

inline vetra_matrix_text_scroll_direction MatrixTextBuilder::GetDirection() const {
    return m_direction;
}

inline vetra_color MatrixTextBuilder::GetBackgroundColor() const {
    return m_background;
}

inline vetra_matrix_text_font MatrixTextBuilder::GetFont() const {
    return m_font;
}

inline vetra_matrix_text_align MatrixTextBuilder::GetAlign() const {
    return m_align;
}

// Widens the stored int8_t to int, so a value set with WithYOffset(200) reads back as -56, not
// 200.
inline int MatrixTextBuilder::GetYOffset() const {
    return m_yOffset;
}

inline bool MatrixTextBuilder::IsOneShot() const {
    return m_oneShot;
}

}  // namespace vetra::device
