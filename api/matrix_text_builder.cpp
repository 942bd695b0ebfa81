/*
 * Sends a matrix text with all its settings once, to a zone when one is set or else to a group,
 * through the device's C handle.
 */
#include "vetra/matrix_text_builder.hpp"

#include "api/builder_execution.h"

namespace vetra::device {

MatrixTextBuilder::MatrixTextBuilder(const BaseKinletVariant& device, std::string_view text)
    : m_device(&device), m_text(text) {}

void MatrixTextBuilder::execute() {
    // A second execute sends nothing.
    if (isExecuted()) {
        return;
    }
    validateTarget();
    // Without a handle nothing is sent, yet the builder still counts as executed afterwards.
    if (kl_base_t* handle = detail::handleOf(m_device)) {
        // Always the advanced form: every setting goes out, defaults included.
        const auto send = hasZone() ? &vetra_SetTextAdvanced : &vetra_SetGroupTextAdvanced;
        const std::string& target = hasZone() ? *getZoneId() : *getGroupId();
        send(handle, target.c_str(), m_text.c_str(), m_color, m_direction,
             detail::toCDelayMs(m_delay), m_oneShot, m_background, m_font, m_align, m_flags,
             m_yOffset);
    }
    markExecuted();
}

}  // namespace vetra::device
