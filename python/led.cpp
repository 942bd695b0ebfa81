// The led submodule: defaults of the built-in animations and the direct LED
// frame classes, which turn raw frames into SetDirectBuffer command bytes.

#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "device/built_in_animations.h"
#include "device/direct_buffer_manager.h"
#include "device/direct_led_buffer.h"
#include "python/binding_helpers.h"
#include "python/module_definition.h"
#include "python/submodules.h"

namespace py = pybind11;
namespace vp = vetra::python;

namespace {

using vetra::internal::DirectBufferManager;
using vetra::internal::DirectLEDBuffer;
using vetra::internal::Animation::AnimationInstance;
using vetra::internal::Animation::BuiltInAnimations;

// Used by both DirectBufferManager constructors when full_refresh_interval is omitted.
constexpr int kDefaultFullRefreshInterval = 100;

// The table entry at the position given by any integer-like value (an int,
// or an enum member such as kinlet.Animation.Fire). The position is used as
// it is: 27 reaches the last entry, which has no enum member.
const AnimationInstance& BuiltInEntry(const py::object& animationValue) {
    // PyNumber_Index accepts an int or any object with __index__, such as a pybind11 enum member.
    // A float or a str fails with TypeError, which is raised back to Python unchanged.
    PyObject* index = PyNumber_Index(animationValue.ptr());
    if (index == nullptr) {
        throw py::error_already_set();
    }
    const py::object position = py::reinterpret_steal<py::object>(index);
    int overflow = 0;
    // A value outside long long sets overflow rather than an error, so 10**30 reaches the range
    // check below. -1 signals failure only when an error is also set, since -1 is a valid input
    // too.
    const long long value = PyLong_AsLongLongAndOverflow(position.ptr(), &overflow);
    if (value == -1 && PyErr_Occurred() != nullptr) {
        throw py::error_already_set();
    }
    // Both ends are checked: -1 and any position at or past the table's size raise IndexError
    // instead of reading outside BuiltInAnimations.
    if (overflow != 0 || value < 0 ||
        static_cast<unsigned long long>(value) >= BuiltInAnimations.size()) {
        throw py::index_error("animation_value out of range");
    }
    return BuiltInAnimations[static_cast<std::size_t>(value)];
}

void BindAnimationDefaults(py::module_& led) {
    led.def(
        "builtin_animation_default_delay_ms",
        [](const py::object& animationValue) -> int {
            return BuiltInEntry(animationValue).defaultDelayMs;
        },
        py::arg("animation_value"),
        "Get the built-in animation default delay in milliseconds for an Animation enum value.");
    led.def(
        "builtin_animation_default_color_rgb",
        [](const py::object& animationValue) {
            // Returns a list, unlike the tuples the kinlet builders give back. A default colour
            // with r=255, g=128 and b=0 reads as [255, 128, 0].
            const auto& color = BuiltInEntry(animationValue).defaultColor;
            py::list rgb;
            rgb.append(int{color.r});
            rgb.append(int{color.g});
            rgb.append(int{color.b});
            return rgb;
        },
        py::arg("animation_value"),
        "Get the built-in animation default color as [r,g,b] for an Animation enum value.");
}

// The pointer aliases the bytes object's own buffer. It is valid only while that object is held
// and the lock stays held, as it does in every caller here.
const uint8_t* FrameBytes(std::string_view frame) {
    return reinterpret_cast<const uint8_t*>(frame.data());
}

void BindDirectLEDBuffer(py::module_& led) {
    py::class_<DirectLEDBuffer> buffer(led, "DirectLEDBuffer");
    // pybind11 tries constructors in the order they are bound. A str zone id matches this one,
    // while an int fails here and matches the uint16_t one below, which rejects values outside 0
    // to 65535 with TypeError.
    buffer.def(py::init<std::string_view, std::size_t>(), py::arg("zone_id"), py::arg("length"),
               "Construct a DirectLEDBuffer for a specific zone with expected buffer length");
    buffer.def(
        py::init<uint16_t, std::size_t>(), py::arg("zone_id"), py::arg("length"),
        "Construct a DirectLEDBuffer with a pre-computed zone ID and expected buffer length");
    buffer.def(
        "update",
        [](DirectLEDBuffer& self, const py::bytes& data, bool useDelta) {
            const std::string_view frame = vp::BytesView(data);
            // The frame's full size is passed, and update's result vector is copied into a new
            // bytes object.
            return vp::ToBytes(self.update(FrameBytes(frame), frame.size(), useDelta));
        },
        py::arg("data"), py::arg("use_delta") = true,
        "Update the LED buffer and generate command bytes (empty if length mismatch)");
    buffer.def(
        "force_full_update",
        [](DirectLEDBuffer& self, const py::bytes& data) {
            const std::string_view frame = vp::BytesView(data);
            return vp::ToBytes(self.forceFullUpdate(FrameBytes(frame), frame.size()));
        },
        py::arg("data"), "Force a full buffer update (no delta compression)");
    buffer.def("reset", &DirectLEDBuffer::reset,
               "Reset the buffer state, forcing next update to be full");
    buffer.def_property_readonly("zone_id", &DirectLEDBuffer::getZoneId,
                                 "Get the zone ID (hashed)");
    buffer.def_property_readonly("buffer_length", &DirectLEDBuffer::getBufferLength,
                                 "Get the expected buffer length");
    buffer.def_property_readonly("padded_length", &DirectLEDBuffer::getPaddedLength,
                                 "Get the padded buffer length (4-byte aligned)");
    buffer.def_property_readonly("has_previous_buffer", &DirectLEDBuffer::hasPreviousBuffer,
                                 "Check if we have a previous buffer stored");
    buffer.def_property_readonly("previous_buffer_size", &DirectLEDBuffer::getPreviousBufferSize,
                                 "Get the size of the previous buffer (0 if none)");
}

void BindDirectBufferManager(py::module_& led) {
    py::class_<DirectBufferManager> manager(led, "DirectBufferManager");
    // Same str-then-int constructor order as DirectLEDBuffer. Both constructors accept an omitted
    // full_refresh_interval.
    manager.def(py::init<std::string_view, std::size_t, int>(), py::arg("zone_id"),
                py::arg("length"), py::arg("full_refresh_interval") = kDefaultFullRefreshInterval,
                "Construct a manager for a zone with expected buffer length and optional refresh "
                "interval");
    manager.def(py::init<uint16_t, std::size_t, int>(), py::arg("zone_id"), py::arg("length"),
                py::arg("full_refresh_interval") = kDefaultFullRefreshInterval,
                "Construct with pre-computed zone ID, buffer length, and refresh interval");
    manager.def(
        "update",
        [](DirectBufferManager& self, const py::bytes& data) {
            const std::string_view frame = vp::BytesView(data);
            return vp::ToBytes(self.update(FrameBytes(frame), frame.size()));
        },
        py::arg("data"),
        "Update LED buffer, automatically using delta or full based on frame count");
    manager.def(
        "force_full_update",
        [](DirectBufferManager& self, const py::bytes& data) {
            const std::string_view frame = vp::BytesView(data);
            return vp::ToBytes(self.forceFullUpdate(FrameBytes(frame), frame.size()));
        },
        py::arg("data"), "Force a full buffer update and reset frame counter");
    manager.def("reset", &DirectBufferManager::reset,
                "Reset state, forcing next update to be full");
    manager.def_property_readonly("buffer_length", &DirectBufferManager::getBufferLength,
                                  "Get the expected buffer length");
    // The only writable property in this submodule. The assigned value passes through pybind11's
    // int conversion before it reaches setFullRefreshInterval.
    manager.def_property("full_refresh_interval", &DirectBufferManager::getFullRefreshInterval,
                         &DirectBufferManager::setFullRefreshInterval,
                         "Get/set the full refresh interval");
    manager.def_property_readonly("frame_count", &DirectBufferManager::getFrameCount,
                                  "Get current frame count since last full refresh");
}

}  // namespace

// Fills the submodule in order: animation defaults first, then DirectLEDBuffer, then
// DirectBufferManager.
void init_led(py::module_& m) {
    py::module_ led = vp::DefSubmodule(m, "led", "LED related types");
    BindAnimationDefaults(led);
    BindDirectLEDBuffer(led);
    BindDirectBufferManager(led);
}
