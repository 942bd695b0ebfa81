#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vetra/builder_base.hpp"
#include "vetra/vetra.h"
#include "vetra/vetra_export.h"

namespace vetra::device {

class BaseKinletVariant;

// Shows an image sequence of the device's configuration on one matrix zone or
// group, sent once by execute() (or RunOnce). Starts drawing in white. Keeps a
// pointer to its device, which must outlive it. One thread at a time.
class VETRA_API ImageSequenceBuilder : public BuilderBase<ImageSequenceBuilder> {
  public:
    ImageSequenceBuilder(const BaseKinletVariant& device, std::string_view sequenceId);

    // As AnimationBuilder::execute.
    void execute() override;

    // Setters; each throws std::runtime_error "Builder has already been
    // executed" once the builder is executed.
    // ForZone and ForGroup throw std::invalid_argument for a name with a NUL
    // character in it.
    ImageSequenceBuilder& ForZone(std::string_view zone);
    ImageSequenceBuilder& ForGroup(std::string_view group);
    ImageSequenceBuilder& WithColor(vetra_color color);
    // Whether the images are drawn in the colour.
    ImageSequenceBuilder& SetColor(bool setColor);
    // Stores whether the device shows the sequence once, then executes: the
    // command is sent also for false.
    ImageSequenceBuilder& RunOnce(bool oneShot);

    const std::optional<std::string>& GetZoneId() const;
    const std::optional<std::string>& GetGroupId() const;
    std::string_view GetSequenceId() const;
    vetra_color GetColor() const;
    bool GetSetColor() const;
    bool IsOneShot() const;

  private:
    const BaseKinletVariant* m_device;
    std::string m_sequenceId;
    vetra_color m_color{255, 255, 255};
    bool m_setColor = true;
    bool m_oneShot = false;
};

}  // namespace vetra::device

#include "vetra/image_sequence_builder_members.hpp"
