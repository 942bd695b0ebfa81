#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vetra/builder_base.hpp"
#include "vetra/vetra.h"
#include "vetra/vetra_export.h"

namespace vetra::device {

class BaseKinletVariant;

// Scrolls a text of at most 24 characters over one matrix zone or group, sent
// once by execute() (or RunOnce). Starts white on black, 50 ms per step,
// scrolling left, built-in font, left aligned, smooth scrolling on. Keeps a
// pointer to its device, which must outlive it. One thread at a time.
class VETRA_API MatrixTextBuilder : public BuilderBase<MatrixTextBuilder> {
  public:
    MatrixTextBuilder(const BaseKinletVariant& device, std::string_view text);

    // As AnimationBuilder::execute. A text longer than 24 characters is
    // refused by the device's front-end: nothing is sent, and the builder is
    // still executed.
    void execute() override;

    // Setters; each throws std::runtime_error "Builder has already been
    // executed" once the builder is executed. Values are not checked.
    // ForZone and ForGroup throw std::invalid_argument for a name with a NUL
    // character in it.
    MatrixTextBuilder& ForZone(std::string_view zone);
    MatrixTextBuilder& ForGroup(std::string_view group);
    MatrixTextBuilder& WithColor(vetra_color color);
    // Up to 65535 ms reach the device; longer delays are sent as 65535 ms.
    MatrixTextBuilder& WithDelay(std::chrono::milliseconds delay);
    MatrixTextBuilder& WithDelay(uint32_t delayMs);
    MatrixTextBuilder& WithDirection(vetra_matrix_text_scroll_direction direction);
    MatrixTextBuilder& WithBackgroundColor(vetra_color color);
    MatrixTextBuilder& WithFont(vetra_matrix_text_font font);
    MatrixTextBuilder& WithAlign(vetra_matrix_text_align align);
    // Each flag setter changes only its own bit of the flags.
    MatrixTextBuilder& SmoothScroll(bool on);
    MatrixTextBuilder& ShowBackground(bool on);
    MatrixTextBuilder& PingPong(bool on);
    MatrixTextBuilder& NoScroll(bool on);
    // Keeps the low 8 bits as a signed byte: 200 becomes -56.
    MatrixTextBuilder& WithYOffset(int offset);
    // Stores whether the device scrolls the text once, then executes: the
    // command is sent also for false.
    MatrixTextBuilder& RunOnce(bool oneShot);

    const std::optional<std::string>& GetZoneId() const;
    const std::optional<std::string>& GetGroupId() const;
    std::string_view GetText() const;
    vetra_color GetColor() const;
    int64_t GetDelayMs() const;
    vetra_matrix_text_scroll_direction GetDirection() const;
    vetra_color GetBackgroundColor() const;
    vetra_matrix_text_font GetFont() const;
    vetra_matrix_text_align GetAlign() const;
    int GetYOffset() const;
    bool IsOneShot() const;

  private:
    const BaseKinletVariant* m_device;
    std::string m_text;
    vetra_color m_color{255, 255, 255};
    std::chrono::milliseconds m_delay{50};
    vetra_matrix_text_scroll_direction m_direction = VETRA_MATRIX_TEXT_SCROLL_LEFT;
    vetra_color m_background{0, 0, 0};
    vetra_matrix_text_font m_font = VETRA_MATRIX_TEXT_FONT_BUILTIN;
    vetra_matrix_text_align m_align = VETRA_MATRIX_TEXT_ALIGN_LEFT;
    vetra_matrix_text_flags m_flags{1, 0, 0, 0, 0};  // smooth scrolling only
    int8_t m_yOffset = 0;
    bool m_oneShot = false;
};

}  // namespace vetra::device

#include "vetra/matrix_text_builder_members.hpp"
