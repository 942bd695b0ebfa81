// The kinlet submodule's device builders. Python gets one only from
// KinletInternal.SetAnimation, SetImageSequence or SetText.
//
// Every fluent method is registered under its CamelCase name and, after
// execute, under a snake_case alias. Both return the very object they were
// called on and keep nothing else alive: a builder keeping itself alive
// would never be freed.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <optional>
#include <string>

#include "python/kinlet_bindings.h"
#include "python/kinlet_color_caster.h"
#include "vetra/animation_builder.hpp"
#include "vetra/image_sequence_builder.hpp"
#include "vetra/matrix_text_builder.hpp"
#include "vetra/vetra.h"

namespace py = pybind11;
namespace vp = vetra::python;

namespace {

using vetra::device::AnimationBuilder;
using vetra::device::ImageSequenceBuilder;
using vetra::device::MatrixTextBuilder;

// The fluent methods give back the builder they were called on. Under this policy pybind11 takes
// no ownership of that returned object, so the Python wrapper that already owns the builder stays
// its only owner.
constexpr auto kSameObject = py::return_value_policy::reference;

// Which of the two names of a fluent method a pass registers.
enum class Naming { kCamelCase, kSnakeCase };

// Each Def*Methods function runs twice, once per Naming value, and passes both names to every
// registration. Pick keeps the name for the current pass: Pick(Naming::kSnakeCase, "ForZone",
// "for_zone") gives "for_zone".
const char* Pick(Naming naming, const char* camelCase, const char* snakeCase) {
    return naming == Naming::kCamelCase ? camelCase : snakeCase;
}

// The colour properties read back as plain (r, g, b) tuples of ints, not Color objects. A colour
// {255, 0, 16} reads as (255, 0, 16).
py::tuple ColorTuple(vetra_color color) {
    return py::make_tuple(color.r, color.g, color.b);
}

// The fluent methods of every builder start with these two.
template <typename Builder>
void DefTargets(py::class_<Builder>& cls, Naming naming, const char* zoneDoc,
                const char* groupDoc) {
    // zoneDoc and groupDoc let each builder word these docstrings for its own kind. Both setters
    // return the builder under kSameObject, so calls can be chained.
    cls.def(Pick(naming, "ForZone", "for_zone"), &Builder::ForZone, py::arg("zone_id"), zoneDoc,
            kSameObject);
    cls.def(Pick(naming, "ForGroup", "for_group"), &Builder::ForGroup, py::arg("group_id"),
            groupDoc, kSameObject);
}

template <typename Builder>
void DefRunOnce(py::class_<Builder>& cls, Naming naming, const char* doc) {
    // one_shot defaults to True, so run_once() with no argument is the same as run_once(True).
    cls.def(Pick(naming, "RunOnce", "run_once"), &Builder::RunOnce, py::arg("one_shot") = true, doc,
            kSameObject);
}

// The properties of the target and the state, read when accessed.
template <typename Builder>
void DefTargetProperties(py::class_<Builder>& cls) {
    // No setter is bound, so assigning to any of these properties raises AttributeError.
    cls.def_property_readonly("_zone_id", [](const Builder& self) { return self.GetZoneId(); });
    cls.def_property_readonly("_group_id", [](const Builder& self) { return self.GetGroupId(); });
}

template <typename Builder>
void DefExecuted(py::class_<Builder>& cls) {
    cls.def_property_readonly("_executed", [](const Builder& self) { return self.isExecuted(); });
}

void DefAnimationMethods(py::class_<AnimationBuilder>& cls, Naming naming) {
    DefTargets(cls, naming, "Set the zone for this animation", "Set the group for this animation");
    cls.def(Pick(naming, "WithColor", "with_color"), &AnimationBuilder::WithColor, py::arg("color"),
            "Set the animation color", kSameObject);
    // WithDelay has more than one overload, so the uint32_t one is picked by hand. A delay given
    // from Python must then fit in 0 to 4294967295; a negative number or a float matches nothing
    // and raises TypeError.
    cls.def(Pick(naming, "WithDelay", "with_delay"),
            py::overload_cast<uint32_t>(&AnimationBuilder::WithDelay), py::arg("delay_ms"),
            "Set the animation delay in milliseconds", kSameObject);
    cls.def(Pick(naming, "Reverse", "reverse"), &AnimationBuilder::Reverse, py::arg("reversed"),
            "Set whether to reverse the animation", kSameObject);
    DefRunOnce(cls, naming, "Execute the animation once");
}

void BindAnimationBuilder(py::module_& kinlet) {
    // No constructor is bound, so Python cannot create an AnimationBuilder directly and only
    // receives one returned from KinletInternal.
    py::class_<AnimationBuilder> cls(kinlet, "AnimationBuilder");
    DefAnimationMethods(cls, Naming::kCamelCase);
    // execute gets a single lowercase name and no kSameObject, so whatever it returns is converted
    // under pybind11's default policy.
    cls.def("execute", &AnimationBuilder::execute, "Execute the animation (continuous loop)");
    DefAnimationMethods(cls, Naming::kSnakeCase);

    // Reads back through ColorTuple rather than as a Color, unlike the argument WithColor takes.
    cls.def_property_readonly(
        "_color", [](const AnimationBuilder& self) { return ColorTuple(self.GetColor()); });
    cls.def_property_readonly("_delay_ms", &AnimationBuilder::GetDelayMs);
    DefTargetProperties(cls);
    cls.def_property_readonly("_reversed", &AnimationBuilder::IsReversed);
    cls.def_property_readonly("_one_shot", &AnimationBuilder::IsOneShot);
    DefExecuted(cls);
}

void DefImageSequenceMethods(py::class_<ImageSequenceBuilder>& cls, Naming naming) {
    DefTargets(cls, naming, "Set the zone for this sequence", "Set the group for this sequence");
    cls.def(Pick(naming, "WithColor", "with_color"), &ImageSequenceBuilder::WithColor,
            py::arg("color"), "Set the sequence color", kSameObject);
    // Despite the name, this does not take a colour: its argument is the flag that _set_color
    // reads back. WithColor is what sets the colour itself.
    cls.def(Pick(naming, "SetColor", "set_color"), &ImageSequenceBuilder::SetColor,
            py::arg("set_color"), "Set whether to apply color to the sequence", kSameObject);
    DefRunOnce(cls, naming, "Execute the sequence once");
}

void BindImageSequenceBuilder(py::module_& kinlet) {
    py::class_<ImageSequenceBuilder> cls(kinlet, "ImageSequenceBuilder");
    DefImageSequenceMethods(cls, Naming::kCamelCase);
    cls.def("execute", &ImageSequenceBuilder::execute, "Execute the sequence (continuous loop)");
    DefImageSequenceMethods(cls, Naming::kSnakeCase);

    // No method bound here changes the sequence id.
    cls.def_property_readonly("_sequence_id", &ImageSequenceBuilder::GetSequenceId);
    cls.def_property_readonly(
        "_color", [](const ImageSequenceBuilder& self) { return ColorTuple(self.GetColor()); });
    cls.def_property_readonly("_set_color", &ImageSequenceBuilder::GetSetColor);
    DefTargetProperties(cls);
    cls.def_property_readonly("_one_shot", &ImageSequenceBuilder::IsOneShot);
    DefExecuted(cls);
}

void DefMatrixTextMethods(py::class_<MatrixTextBuilder>& cls, Naming naming) {
    DefTargets(cls, naming, "Set the zone for this text", "Set the group for this text");
    cls.def(Pick(naming, "WithColor", "with_color"), &MatrixTextBuilder::WithColor,
            py::arg("color"), "Set the text color", kSameObject);
    // Uses the same hand-picked uint32_t overload as AnimationBuilder.WithDelay, with the same
    // range of 0 to 4294967295.
    cls.def(Pick(naming, "WithDelay", "with_delay"),
            py::overload_cast<uint32_t>(&MatrixTextBuilder::WithDelay), py::arg("delay_ms"),
            "Set the scroll delay in milliseconds", kSameObject);
    cls.def(Pick(naming, "WithDirection", "with_direction"), &MatrixTextBuilder::WithDirection,
            py::arg("direction"), "Set the scroll direction", kSameObject);
    cls.def(Pick(naming, "WithBackgroundColor", "with_background_color"),
            &MatrixTextBuilder::WithBackgroundColor, py::arg("color"), "Set the background color",
            kSameObject);
    cls.def(Pick(naming, "WithFont", "with_font"), &MatrixTextBuilder::WithFont, py::arg("font"),
            "Set the font", kSameObject);
    cls.def(Pick(naming, "WithAlign", "with_align"), &MatrixTextBuilder::WithAlign,
            py::arg("align"), "Set the text alignment", kSameObject);
    cls.def(Pick(naming, "SmoothScroll", "smooth_scroll"), &MatrixTextBuilder::SmoothScroll,
            py::arg("enabled"), "Enable smooth scrolling", kSameObject);
    cls.def(Pick(naming, "ShowBackground", "show_background"), &MatrixTextBuilder::ShowBackground,
            py::arg("enabled"), "Show background color", kSameObject);
    cls.def(Pick(naming, "PingPong", "ping_pong"), &MatrixTextBuilder::PingPong, py::arg("enabled"),
            "Enable ping-pong scrolling", kSameObject);
    cls.def(Pick(naming, "NoScroll", "no_scroll"), &MatrixTextBuilder::NoScroll, py::arg("enabled"),
            "Disable scrolling (static text)", kSameObject);
    cls.def(Pick(naming, "WithYOffset", "with_y_offset"), &MatrixTextBuilder::WithYOffset,
            py::arg("y_offset"), "Set Y offset for text", kSameObject);
    DefRunOnce(cls, naming, "Execute the text once");
}

void BindMatrixTextBuilder(py::module_& kinlet) {
    py::class_<MatrixTextBuilder> cls(kinlet, "MatrixTextBuilder");
    DefMatrixTextMethods(cls, Naming::kCamelCase);
    cls.def("execute", &MatrixTextBuilder::execute, "Execute the text (continuous display)");
    DefMatrixTextMethods(cls, Naming::kSnakeCase);

    cls.def_property_readonly("_text", &MatrixTextBuilder::GetText);
    cls.def_property_readonly(
        "_color", [](const MatrixTextBuilder& self) { return ColorTuple(self.GetColor()); });
    cls.def_property_readonly("_delay_ms", &MatrixTextBuilder::GetDelayMs);
    cls.def_property_readonly("_direction", &MatrixTextBuilder::GetDirection);
    // The background colour reads back as a tuple under the shorter name _bg_color. Its setter is
    // WithBackgroundColor / with_background_color.
    cls.def_property_readonly("_bg_color", [](const MatrixTextBuilder& self) {
        return ColorTuple(self.GetBackgroundColor());
    });
    cls.def_property_readonly("_font", &MatrixTextBuilder::GetFont);
    cls.def_property_readonly("_align", &MatrixTextBuilder::GetAlign);
    cls.def_property_readonly("_y_offset", &MatrixTextBuilder::GetYOffset);
    DefTargetProperties(cls);
    cls.def_property_readonly("_one_shot", &MatrixTextBuilder::IsOneShot);
    DefExecuted(cls);
}

}  // namespace

// pybind11 refuses to register the same C++ type twice, so these three calls must run only once
// per process. Their order among themselves does not matter, because no builder binding refers to
// another.
void vp::BindDeviceBuilders(py::module_& kinlet) {
    BindAnimationBuilder(kinlet);
    BindImageSequenceBuilder(kinlet);
    BindMatrixTextBuilder(kinlet);
}
