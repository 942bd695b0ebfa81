// The command submodule: command enums, the packed command records and the
// command builder, whose static methods return finished command bytes.

#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "python/binding_helpers.h"
#include "python/matrix_text_enums.h"
#include "python/module_definition.h"
#include "python/submodules.h"
#include "transport/command_builder.h"
#include "transport/command_header.h"
#include "transport/constants.h"
#include "transport/led_command.h"
#include "transport/system_command.h"
#include "vetra/matrix_text_flags.h"

namespace py = pybind11;
namespace vp = vetra::python;

namespace {

namespace cmd = vetra::internal::Command;
namespace led = vetra::internal::Command::LED;
namespace sys = vetra::internal::Command::System;

constexpr uint16_t kDefaultMatrixTextDelayMs = 500;

// A builder function as a Python function that returns bytes.
template <auto Build>
struct BytesResult;
// This partial specialization takes Args from the builder's own function-pointer type, so call has
// exactly the builder's parameter list, and pybind11 converts Python arguments against those
// types. Only a function returning std::vector<uint8_t> matches; any other builder meets the
// undefined primary template and fails to compile.
template <typename... Args, std::vector<uint8_t> (*Build)(Args...)>
struct BytesResult<Build> {
    // Each Args is a by-value parameter type here, so std::forward hands every argument on as an
    // rvalue. vp::ToBytes then turns the returned vector into a Python bytes object.
    static py::bytes call(Args... args) { return vp::ToBytes(Build(std::forward<Args>(args)...)); }
};

// export_values also puts each enumerator on the submodule itself, so command.System works as well
// as command.CommandType.System. No enumerator name is shared among the three enums bound here.
void BindEnums(py::module_& command) {
    py::enum_<cmd::CommandType>(command, "CommandType")
        .value("System", cmd::CommandType::System)
        .value("LED", cmd::CommandType::LED)
        .value("Device", cmd::CommandType::Device)
        .export_values();

    py::enum_<led::LEDCommandType>(command, "LEDCommandType")
        .value("SetAnimation", led::LEDCommandType::SetAnimation)
        .value("SetAnimationGroup", led::LEDCommandType::SetAnimationGroup)
        .value("SetColor", led::LEDCommandType::SetColor)
        .value("SetColorGroup", led::LEDCommandType::SetColorGroup)
        .value("SetAnimationSequence", led::LEDCommandType::SetAnimationSequence)
        .value("SetAnimationSequenceGroup", led::LEDCommandType::SetAnimationSequenceGroup)
        .value("SetBitmap", led::LEDCommandType::SetBitmap)
        .value("SetBitmapGroup", led::LEDCommandType::SetBitmapGroup)
        .value("SetMatrixText", led::LEDCommandType::SetMatrixText)
        .value("SetMatrixTextGroup", led::LEDCommandType::SetMatrixTextGroup)
        .value("SetDirectBuffer", led::LEDCommandType::SetDirectBuffer)
        .export_values();

    py::enum_<sys::SystemCommandType>(command, "SystemCommandType")
        .value("ClearStatusFlag", sys::SystemCommandType::ClearStatusFlag)
        .value("SetAssignedId", sys::SystemCommandType::SetAssignedId)
        .value("RestartDevice", sys::SystemCommandType::RestartDevice)
        .export_values();

    // The matrix-text enums are bound here, before BindCommandBuilder. The matrix-text builders
    // use their values LEFT and BUILTIN as argument defaults.
    vp::DefMatrixTextEnums<led::MatrixTextScrollDirection, led::MatrixTextFont,
                           led::MatrixTextAlign>(command);
}

// Each flag is a one-bit field; writing one leaves the others alone.
void BindMatrixTextFlags(py::module_& command) {
    using Flags = vetra_matrix_text_flags;
    auto flags = vp::DefRecordClass<Flags>(command, "MatrixTextFlags");
    // Lambdas are needed because a pointer to a bit-field cannot be formed, so these fields cannot
    // be bound by member pointer. The setter's bool stores True as 1 and False as 0 in the one-bit
    // field.
    flags.def_property(
        "smoothScroll", [](const Flags& self) -> bool { return self.smoothScroll; },
        [](Flags& self, bool on) { self.smoothScroll = on; });
    flags.def_property(
        "showBackground", [](const Flags& self) -> bool { return self.showBackground; },
        [](Flags& self, bool on) { self.showBackground = on; });
    flags.def_property(
        "pingPong", [](const Flags& self) -> bool { return self.pingPong; },
        [](Flags& self, bool on) { self.pingPong = on; });
    flags.def_property(
        "noScroll", [](const Flags& self) -> bool { return self.noScroll; },
        [](Flags& self, bool on) { self.noScroll = on; });
    // The getter widens the field to a Python int. There is no setter, so Python code cannot
    // change reserved through this class.
    flags.def_property_readonly("reserved", [](const Flags& self) -> int { return self.reserved; });
}

// SetAnimationData and SetAnimationGroupData differ only in the first field.
template <typename Body, auto IdField>
void BindAnimationBody(py::module_& command, const char* name, const char* idName) {
    // IdField is a member pointer given as a template argument. The same binder therefore exposes
    // zoneId for the zone body and groupId for the group body.
    auto body = vp::DefRecordClass<Body>(command, name);
    vp::DefValueField<IdField>(body, idName);
    vp::DefValueField<&Body::animationId>(body, "animationId");
    vp::DefValueField<&Body::delay>(body, "delay");
    vp::DefRecordField<&Body::color>(body, "color");
    // Both reversed and oneShot read and write the one flags field, each through its own constant.
    vp::DefFlagProperty<&Body::flags, led::kAnimationFlagReversed>(body, "reversed");
    vp::DefFlagProperty<&Body::flags, led::kAnimationFlagOneShot>(body, "oneShot");
}

// This follows BindAnimationBody's pattern: the id member comes from IdField, and setColor and
// oneShot both live in the single flags field.
template <typename Body, auto IdField>
void BindBitmapBody(py::module_& command, const char* name, const char* idName) {
    auto body = vp::DefRecordClass<Body>(command, name);
    vp::DefValueField<IdField>(body, idName);
    vp::DefValueField<&Body::bitmapId>(body, "bitmapId");
    vp::DefRecordField<&Body::color>(body, "color");
    vp::DefFlagProperty<&Body::flags, led::kBitmapFlagSetColor>(body, "setColor");
    vp::DefFlagProperty<&Body::flags, led::kBitmapFlagOneShot>(body, "oneShot");
}

// A sequence body carries only the target id and sequenceId; it has no color, delay or flags.
template <typename Body, auto IdField>
void BindAnimationSequenceBody(py::module_& command, const char* name, const char* idName) {
    auto body = vp::DefRecordClass<Body>(command, name);
    vp::DefValueField<IdField>(body, idName);
    vp::DefValueField<&Body::sequenceId>(body, "sequenceId");
}

// This binder serves both the zone and the group matrix-text records, which share every field but
// the first.
template <typename Body, auto IdField>
void BindMatrixTextBody(py::module_& command, const char* name, const char* idName) {
    auto body = vp::DefRecordClass<Body>(command, name);
    vp::DefValueField<IdField>(body, idName);
    // Here oneShot is a plain value field, unlike the animation and bitmap bodies, where it is a
    // flag property over flags.
    vp::DefValueField<&Body::oneShot>(body, "oneShot");
    vp::DefRecordField<&Body::color>(body, "color");
    vp::DefValueField<&Body::dir>(body, "dir");
    // Up to the whole field; the builders keep a terminator, the record
    // itself does not need one.
    vp::DefCharArrayProperty<&Body::text>(body, "text", vp::CharField::kZeroPadded);
    vp::DefValueField<&Body::length>(body, "length");
    vp::DefValueField<&Body::delay>(body, "delay");
    vp::DefRecordField<&Body::bgColor>(body, "bgColor");
    vp::DefValueField<&Body::font>(body, "font");
    vp::DefValueField<&Body::align>(body, "align");
    // flags holds the MatrixTextFlags record bound earlier by BindMatrixTextFlags, whose bool
    // properties edit its one-bit fields.
    vp::DefRecordField<&Body::flags>(body, "flags");
    vp::DefValueField<&Body::yOffset>(body, "yOffset");
}

// Each body class is bound before LEDCommandData below, so the properties defined there can show
// the Python class names in their signatures.
void BindLedRecords(py::module_& command) {
    // AnimationColor is the color type of every LED body here, and of the black default in
    // BindCommandBuilder.
    auto color = vp::DefRecordClass<led::AnimationColor>(command, "AnimationColor");
    vp::DefValueField<&led::AnimationColor::r>(color, "r");
    vp::DefValueField<&led::AnimationColor::g>(color, "g");
    vp::DefValueField<&led::AnimationColor::b>(color, "b");

    BindAnimationBody<led::SetAnimationData, &led::SetAnimationData::zoneId>(
        command, "SetAnimationData", "zoneId");

    auto setColor = vp::DefRecordClass<led::SetColorData>(command, "SetColorData");
    vp::DefValueField<&led::SetColorData::zoneId>(setColor, "zoneId");
    vp::DefRecordField<&led::SetColorData::color>(setColor, "color");

    BindMatrixTextBody<led::SetMatrixTextData, &led::SetMatrixTextData::zoneId>(
        command, "SetMatrixTextData", "zoneId");
    BindMatrixTextBody<led::SetMatrixTextGroupData, &led::SetMatrixTextGroupData::groupId>(
        command, "SetMatrixTextGroupData", "groupId");

    // The remaining bodies of the union, so that every member of
    // LEDCommandData reads and writes as a record.
    BindAnimationBody<led::SetAnimationGroupData, &led::SetAnimationGroupData::groupId>(
        command, "SetAnimationGroupData", "groupId");
    BindAnimationSequenceBody<led::SetAnimationSequenceData,
                              &led::SetAnimationSequenceData::zoneId>(
        command, "SetAnimationSequenceData", "zoneId");
    BindAnimationSequenceBody<led::SetAnimationSequenceGroupData,
                              &led::SetAnimationSequenceGroupData::groupId>(
        command, "SetAnimationSequenceGroupData", "groupId");
    BindBitmapBody<led::SetBitmapData, &led::SetBitmapData::zoneId>(command, "SetBitmapData",
                                                                    "zoneId");
    BindBitmapBody<led::SetBitmapGroupData, &led::SetBitmapGroupData::groupId>(
        command, "SetBitmapGroupData", "groupId");

    // The direct-buffer record holds zoneId, length and the delta flag.
    auto direct = vp::DefRecordClass<led::SetDirectBufferData>(command, "SetDirectBufferData");
    vp::DefValueField<&led::SetDirectBufferData::zoneId>(direct, "zoneId");
    vp::DefValueField<&led::SetDirectBufferData::length>(direct, "length");
    vp::DefFlagProperty<&led::SetDirectBufferData::flags, led::kDirectBufferFlagDelta>(direct,
                                                                                       "delta");

    using Data = led::LEDCommandData;
    // This is one property per body class bound above. Each name matches the member of
    // LEDCommandData it reaches.
    auto data = vp::DefRecordClass<Data>(command, "LEDCommandData");
    vp::DefCopyingProperty<&Data::setAnimation>(data, "setAnimation");
    vp::DefCopyingProperty<&Data::setColor>(data, "setColor");
    vp::DefCopyingProperty<&Data::setMatrixText>(data, "setMatrixText");
    vp::DefCopyingProperty<&Data::setMatrixTextGroup>(data, "setMatrixTextGroup");
    vp::DefCopyingProperty<&Data::setBitmap>(data, "setBitmap");
    vp::DefCopyingProperty<&Data::setBitmapGroup>(data, "setBitmapGroup");
    vp::DefCopyingProperty<&Data::setAnimationGroup>(data, "setAnimationGroup");
    vp::DefCopyingProperty<&Data::setAnimationSequence>(data, "setAnimationSequence");
    vp::DefCopyingProperty<&Data::setAnimationSequenceGroup>(data, "setAnimationSequenceGroup");
    vp::DefCopyingProperty<&Data::setDirectBuffer>(data, "setDirectBuffer");

    // LEDCommand pairs an LEDCommandType with the LEDCommandData bound just above.
    auto ledCommand = vp::DefRecordClass<led::LEDCommand>(command, "LEDCommand");
    vp::DefValueField<&led::LEDCommand::type>(ledCommand, "type");
    vp::DefRecordField<&led::LEDCommand::data>(ledCommand, "data");
}

// These mirror BindLedRecords: first the three system bodies, then SystemCommandData over them,
// then SystemCommand pairing type with data.
void BindSystemRecords(py::module_& command) {
    auto clear = vp::DefRecordClass<sys::ClearStatusFlagData>(command, "ClearStatusFlagData");
    vp::DefValueField<&sys::ClearStatusFlagData::mask>(clear, "mask");

    auto assignedId = vp::DefRecordClass<sys::SetAssignedIdData>(command, "SetAssignedIdData");
    // The id text uses the same zero-padded char-array property as the matrix-text text field.
    vp::DefCharArrayProperty<&sys::SetAssignedIdData::id>(assignedId, "id",
                                                          vp::CharField::kZeroPadded);

    auto restart = vp::DefRecordClass<sys::RestartDeviceData>(command, "RestartDeviceData");
    vp::DefValueField<&sys::RestartDeviceData::delayMs>(restart, "delayMs");

    using Data = sys::SystemCommandData;
    // Each property is named for the body class bound above it in this function.
    auto data = vp::DefRecordClass<Data>(command, "SystemCommandData");
    vp::DefCopyingProperty<&Data::clearStatusFlag>(data, "clearStatusFlag");
    vp::DefCopyingProperty<&Data::assignedId>(data, "assignedId");
    vp::DefCopyingProperty<&Data::restartDevice>(data, "restartDevice");

    auto systemCommand = vp::DefRecordClass<sys::SystemCommand>(command, "SystemCommand");
    vp::DefValueField<&sys::SystemCommand::type>(systemCommand, "type");
    vp::DefRecordField<&sys::SystemCommand::data>(systemCommand, "data");
}

// The header's second byte is read by the type in the first, so it has one
// property per reading.
void BindCommandHeader(py::module_& command) {
    using Header = cmd::CommandHeader;
    // Which of ledType or systemType is meaningful depends on type being LED or System.
    auto header = vp::DefRecordClass<Header>(command, "CommandHeader");
    vp::DefValueField<&Header::type>(header, "type");
    vp::DefValueField<&Header::ledType>(header, "ledType");
    vp::DefValueField<&Header::systemType>(header, "systemType");
}

void BindCommandBuilder(py::module_& command) {
    using Builder = cmd::CommandBuilder;
    namespace defaults = vetra::internal::Constants::LED;
    // Evaluated once, when the submodule is set up.
    const led::AnimationColor black{};
    // black and noFlags are value-initialized, so every color channel and every flag bit is zero.
    // pybind11 converts them to Python objects once, when the defaults are set below.
    const vetra_matrix_text_flags noFlags{};

    // No constructor: calling the class raises TypeError.
    py::class_<Builder> builder(command, "CommandBuilder");

    // build pairs a header with raw body bytes. When body is omitted, the empty default passes a
    // length of 0.
    builder.def_static(
        "build",
        [](const cmd::CommandHeader& header, const py::bytes& body) {
            // The view supplies the data pointer and the size. The builder receives the body as
            // exactly these two values.
            const std::string_view bytes = vp::BytesView(body);
            return vp::ToBytes(Builder::build(header, bytes.data(), bytes.size()));
        },
        py::arg("header"), py::arg("body") = py::bytes());

    // Through BytesResult, the argument types come from Builder::buildSetAnimation itself. The
    // py::arg list must name its parameters in order, and the last three have defaults.
    builder.def_static("buildSetAnimation", &BytesResult<&Builder::buildSetAnimation>::call,
                       py::arg("zone_id"), py::arg("animation_id"), py::arg("color"),
                       py::arg("delay") = defaults::kDefaultAnimationDelayMs,
                       py::arg("reversed") = false, py::arg("one_shot") = false);
    builder.def_static("buildSetAnimationGroup",
                       &BytesResult<&Builder::buildSetAnimationGroup>::call, py::arg("group_id"),
                       py::arg("animation_id"), py::arg("color"),
                       py::arg("delay") = defaults::kDefaultAnimationDelayMs,
                       py::arg("reversed") = false, py::arg("one_shot") = false);
    // Setting a color has no defaults: both the target id and the AnimationColor must be given.
    builder.def_static("buildSetColor", &BytesResult<&Builder::buildSetColor>::call,
                       py::arg("zone_id"), py::arg("color"));
    builder.def_static("buildSetColorGroup", &BytesResult<&Builder::buildSetColorGroup>::call,
                       py::arg("group_id"), py::arg("color"));
    builder.def_static("buildSetAnimationSequence",
                       &BytesResult<&Builder::buildSetAnimationSequence>::call, py::arg("zone_id"),
                       py::arg("sequence_id"));
    builder.def_static("buildSetAnimationSequenceGroup",
                       &BytesResult<&Builder::buildSetAnimationSequenceGroup>::call,
                       py::arg("group_id"), py::arg("sequence_id"));
    builder.def_static("buildSetBitmap", &BytesResult<&Builder::buildSetBitmap>::call,
                       py::arg("zone_id"), py::arg("bitmap_id"), py::arg("color"),
                       py::arg("set_color") = false, py::arg("one_shot") = false);
    builder.def_static("buildSetBitmapGroup", &BytesResult<&Builder::buildSetBitmapGroup>::call,
                       py::arg("group_id"), py::arg("bitmap_id"), py::arg("color"),
                       py::arg("set_color") = false, py::arg("one_shot") = false);
    // Only zone_id, text and color are required. The rest default to a left scroll,
    // kDefaultMatrixTextDelayMs, no one-shot, a black background, the built-in font, left
    // alignment, no flags and a y offset of 0.
    builder.def_static("buildSetMatrixText", &BytesResult<&Builder::buildSetMatrixText>::call,
                       py::arg("zone_id"), py::arg("text"), py::arg("color"),
                       py::arg("direction") = led::MatrixTextScrollDirection::LEFT,
                       py::arg("delay") = kDefaultMatrixTextDelayMs, py::arg("one_shot") = false,
                       py::arg("bg_color") = black, py::arg("font") = led::MatrixTextFont::BUILTIN,
                       py::arg("align") = led::MatrixTextAlign::LEFT, py::arg("flags") = noFlags,
                       py::arg("y_offset") = int8_t{0});
    // The defaults are the same as buildSetMatrixText's; only the first argument names a group
    // instead of a zone.
    builder.def_static("buildSetMatrixTextGroup",
                       &BytesResult<&Builder::buildSetMatrixTextGroup>::call, py::arg("group_id"),
                       py::arg("text"), py::arg("color"),
                       py::arg("direction") = led::MatrixTextScrollDirection::LEFT,
                       py::arg("delay") = kDefaultMatrixTextDelayMs, py::arg("one_shot") = false,
                       py::arg("bg_color") = black, py::arg("font") = led::MatrixTextFont::BUILTIN,
                       py::arg("align") = led::MatrixTextAlign::LEFT, py::arg("flags") = noFlags,
                       py::arg("y_offset") = int8_t{0});

    // The body's length and the bytes appended are one number, never more
    // than data holds.
    builder.def_static(
        "buildSetDirectBuffer",
        [](uint16_t zoneId, const py::bytes& data, uint16_t length, bool isDelta) {
            const std::string_view bytes = vp::BytesView(data);
            // used is the smaller of length and the data's size. With length 10 and 4 data bytes,
            // used is 4. With length 2 and 4 data bytes, only the first 2 bytes go in. The minimum
            // never exceeds length, so the cast to uint16_t cannot overflow.
            const auto used = static_cast<uint16_t>(std::min<std::size_t>(length, bytes.size()));
            return vp::ToBytes(Builder::buildSetDirectBuffer(
                zoneId, reinterpret_cast<const uint8_t*>(bytes.data()), used, isDelta));
        },
        py::arg("zone_id"), py::arg("data"), py::arg("length"), py::arg("is_delta"));

    // Python's flags argument is passed through to the builder unchanged.
    builder.def_static("buildClearStatusFlag", &BytesResult<&Builder::buildClearStatusFlag>::call,
                       py::arg("flags"));
    builder.def_static("buildSetAssignedId", &BytesResult<&Builder::buildSetAssignedId>::call,
                       py::arg("assigned_id"));
    // Restart takes no arguments, so the Python method is called with none.
    builder.def_static("buildRestartDevice", &BytesResult<&Builder::buildRestartDevice>::call);
}

}  // namespace

// Order matters: py::arg defaults such as black, noFlags and the matrix-text enum values become
// Python objects when BindCommandBuilder defines its methods. pybind11 can only do that once their
// types are registered, so the enums and records are bound first.
void init_command(py::module_& m) {
    // All classes and enums below are created inside this submodule, not on m.
    py::module_ command = vp::DefSubmodule(m, "command", "Command related types");
    BindEnums(command);
    BindMatrixTextFlags(command);
    BindLedRecords(command);
    BindSystemRecords(command);
    BindCommandHeader(command);
    BindCommandBuilder(command);
}
