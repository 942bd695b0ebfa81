// The kinlet submodule's enums: the built-in animations and the options of
// scrolling matrix text.

#include <pybind11/pybind11.h>

#include "python/kinlet_bindings.h"
#include "python/matrix_text_enums.h"
#include "vetra/animation.hpp"
#include "vetra/vetra.h"

namespace py = pybind11;
namespace vp = vetra::python;

// export_values also places every member straight into the kinlet submodule. kinlet.Fire is
// therefore the same as kinlet.Animation.Fire, and the first member also appears as kinlet.None_.
// The led submodule's builtin_animation_default functions treat a member's integer value as a
// position in the built-in table.
void vp::BindKinletEnums(py::module_& kinlet) {
    using vetra::led::Animation;
    // None is a Python keyword.
    py::enum_<Animation>(kinlet, "Animation")
        .value("None_", Animation::None)
        .value("Fill", Animation::Fill)
        .value("Blink", Animation::Blink)
        .value("Breathe", Animation::Breathe)
        .value("RainbowRoll", Animation::RainbowRoll)
        .value("SineRoll", Animation::SineRoll)
        .value("Chase", Animation::Chase)
        .value("FadeIn", Animation::FadeIn)
        .value("FadeOut", Animation::FadeOut)
        .value("RainbowCycle", Animation::RainbowCycle)
        .value("AlternateBreathe", Animation::AlternateBreathe)
        .value("GrowingBreathe", Animation::GrowingBreathe)
        .value("Comet", Animation::Comet)
        .value("Sparkle", Animation::Sparkle)
        .value("Fire", Animation::Fire)
        .value("Scanner", Animation::Scanner)
        .value("TheaterChase", Animation::TheaterChase)
        .value("Twinkle", Animation::Twinkle)
        .value("Meteor", Animation::Meteor)
        .value("Wave", Animation::Wave)
        .value("Pulse", Animation::Pulse)
        .value("Larson", Animation::Larson)
        .value("Ripple", Animation::Ripple)
        .value("Confetti", Animation::Confetti)
        .value("Lava", Animation::Lava)
        .value("Plasma", Animation::Plasma)
        .value("Heartbeat", Animation::Heartbeat)
        .export_values();

    // The three matrix-text enum types go through the shared template in one call, after
    // Animation, matching the order kinlet_bindings.h gives for this function.
    DefMatrixTextEnums<vetra_matrix_text_scroll_direction, vetra_matrix_text_font,
                       vetra_matrix_text_align>(kinlet);
}
