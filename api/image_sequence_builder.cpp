/*
 * Sends one image-sequence command, for either a zone or a group of a device, at most once per
 * builder.
 */
#include "vetra/image_sequence_builder.hpp"

#include "api/builder_execution.h"

namespace vetra::device {

ImageSequenceBuilder::ImageSequenceBuilder(const BaseKinletVariant& device,
                                           std::string_view sequenceId)
    : m_device(&device), m_sequenceId(sequenceId) {}

void ImageSequenceBuilder::execute() {
    if (isExecuted()) {
        return;
    }
    validateTarget();
    // Without a handle nothing is sent, yet the builder still ends up executed; the send's result
    // is ignored.
    if (kl_base_t* handle = detail::handleOf(m_device)) {
        // A set zone is used in preference to a group.
        const auto send = hasZone() ? &vetra_SetImageSequence : &vetra_SetGroupImageSequence;
        const std::string& target = hasZone() ? *getZoneId() : *getGroupId();
        send(handle, target.c_str(), m_sequenceId.c_str(), m_color, m_setColor, m_oneShot);
    }
    markExecuted();
}

}  // namespace vetra::device
