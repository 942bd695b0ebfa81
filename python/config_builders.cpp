// The config submodule's ConfigBuilder and its nested builders.
//
// Lifetimes: an Add method returns a new object that owns the nested builder
// and keeps the object it was called on alive, because the nested builder
// points back to that builder. Setters and End methods return an object that
// already exists (the builder itself, or the parent that the keep-alive
// holds) and add no keep-alive of their own: a builder keeping itself or its
// parent keeping a finished child would never be freed.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "python/config_bindings.h"
#include "python/config_conversions.h"
#include "sdk_headers/config_builder.h"
#include "vetra/configuration.hpp"

namespace py = pybind11;
namespace vp = vetra::python;

namespace {

using vetra::config::ConfigBuilder;
using ChannelBuilder = ConfigBuilder::ChannelBuilder;
using SequenceBuilder = ConfigBuilder::SequenceBuilder;
using StepBuilder = ConfigBuilder::SequenceBuilder::StepBuilder;
using BitmapBuilder = ConfigBuilder::BitmapBuilder;
using ModuleBuilder = ConfigBuilder::ModuleBuilder;
using GroupBuilder = ConfigBuilder::GroupBuilder;
namespace Cfg = vetra::internal::Configuration;

constexpr auto kSameObject = py::return_value_policy::reference;
constexpr uint32_t kDefaultBaudRate = 115200;
constexpr std::array<uint32_t, 8> kSerialRates = {9600,   19200,  38400,  57600,
                                                  115200, 230400, 460800, 921600};

// Any rate but the eight serial rates becomes 115200.
uint32_t SerialRateOrDefault(int baud) {
    if (baud < 0) {
        return kDefaultBaudRate;
    }
    const auto found =
        std::find(kSerialRates.begin(), kSerialRates.end(), static_cast<uint32_t>(baud));
    return found != kSerialRates.end() ? *found : kDefaultBaudRate;
}

// None leaves the zone brightness unset; anything else must convert to a
// 32-bit int, which is clamped to 0..255.
std::optional<uint8_t> StripBrightness(const py::object& brightness) {
    if (brightness.is_none()) {
        return std::nullopt;
    }
    py::detail::make_caster<int> value;
    if (!value.load(brightness, true)) {
        throw py::cast_error("a zone brightness must be None or an int of 32 bits");
    }
    return vp::ClampToByte(py::detail::cast_op<int>(value));
}

void BindConfigBuilder(py::class_<ConfigBuilder>& builder) {
    builder.def(py::init<>());
    builder.def("ForTeam", &ConfigBuilder::ForTeam, py::arg("team"), kSameObject);
    builder.def("SetNetworkType", &ConfigBuilder::SetNetworkType, py::arg("type"), kSameObject);
    builder.def(
        "SetBaudRate",
        [](ConfigBuilder& self, int baud) -> ConfigBuilder& {
            return self.SetBaudRate(SerialRateOrDefault(baud));
        },
        py::arg("baud"), kSameObject);
    builder.def(
        "SetI2cAddress",
        [](ConfigBuilder& self, int address) -> ConfigBuilder& {
            return self.SetI2cAddress(vp::ClampToByte(address));
        },
        py::arg("address"), kSameObject);
    builder.def("AddChannel", &ConfigBuilder::AddChannel, py::arg("channel_num"), py::arg("id"),
                py::arg("length"), py::keep_alive<0, 1>());
    builder.def("AddSequence", &ConfigBuilder::AddSequence, py::arg("id"), py::keep_alive<0, 1>());
    builder.def("AddBitmap", &ConfigBuilder::AddBitmap, py::arg("id"), py::keep_alive<0, 1>());
    builder.def("AddModule", &ConfigBuilder::AddModule, py::arg("id"), py::arg("type"),
                py::arg("polling_rate_ms"), py::arg("connection_type"), py::keep_alive<0, 1>());
    builder.def("AddGroup", &ConfigBuilder::AddGroup, py::arg("id"), py::keep_alive<0, 1>());
    builder.def("Build", &ConfigBuilder::Build);
}

void BindChannelBuilder(py::class_<ChannelBuilder>& channel) {
    channel.def(
        "Brightness",
        [](ChannelBuilder& self, int brightness) -> ChannelBuilder& {
            return self.Brightness(vp::ClampToByte(brightness));
        },
        py::arg("brightness"), kSameObject);
    channel.def(
        "AddStripZone",
        [](ChannelBuilder& self, const std::string& id, uint16_t length, vp::NotNoneBool reversed,
           const py::object& brightness) -> ChannelBuilder& {
            return self.AddStripZone(id, length, reversed.value, StripBrightness(brightness));
        },
        py::arg("id"), py::arg("length"), py::arg("reversed") = vp::NotNoneBool{false},
        py::arg("brightness") = py::none(), kSameObject);
    channel.def(
        "AddMatrixZone",
        [](ChannelBuilder& self, const std::string& id, uint16_t rows, uint16_t cols,
           std::optional<uint8_t> brightness, const py::object& orientation) -> ChannelBuilder& {
            const uint8_t bits = vp::OrientationFromObject(orientation).value_or(0);
            return self.AddMatrixZone(id, rows, cols, brightness, bits);
        },
        py::arg("id"), py::arg("rows"), py::arg("cols"), py::arg("brightness") = py::none(),
        py::arg("orientation") = 0, kSameObject);
    channel.def("EndChannel", &ChannelBuilder::EndChannel, kSameObject);
}

void BindSequenceBuilders(py::class_<SequenceBuilder>& sequence, py::class_<StepBuilder>& step) {
    sequence.def("AddStep", &SequenceBuilder::AddStep, py::arg("animation_id"),
                 py::keep_alive<0, 1>());
    sequence.def("EndSequence", &SequenceBuilder::EndSequence, kSameObject);

    step.def(
        "WithColor",
        [](StepBuilder& self, int r, int g, int b) -> StepBuilder& {
            return self.WithColor(vp::ClampToByte(r), vp::ClampToByte(g), vp::ClampToByte(b));
        },
        py::arg("r"), py::arg("g"), py::arg("b"), kSameObject);
    step.def("WithDelay", &StepBuilder::WithDelay, py::arg("delay"), kSameObject);
    step.def("WithRepeat", &StepBuilder::WithRepeat, py::arg("repeat"), kSameObject);
    step.def(
        "Reverse",
        [](StepBuilder& self, vp::NotNoneBool reverse) -> StepBuilder& {
            return self.Reverse(reverse.value);
        },
        py::arg("reverse"), kSameObject);
    step.def("EndStep", &StepBuilder::EndStep, kSameObject);
}

void BindBitmapBuilder(py::class_<BitmapBuilder>& bitmap) {
    bitmap.def("Static", &BitmapBuilder::Static, py::arg("path"), kSameObject);
    bitmap.def("Animated", &BitmapBuilder::Animated, py::arg("folder"), py::arg("frame_delay"),
               kSameObject);
    bitmap.def("EndBitmap", &BitmapBuilder::EndBitmap, kSameObject);
}

// Tried in this order: a value that one of them takes without conversion picks
// the first such; otherwise the first that takes it with conversion. The bool
// form converts nothing, so None matches no form instead of storing False
// (True and False themselves already go to the uint64 form).
void BindModuleBuilder(py::class_<ModuleBuilder>& module) {
    using Key = const std::string&;
    module.def("WithConfig", py::overload_cast<Key, const std::string&>(&ModuleBuilder::WithConfig),
               py::arg("key"), py::arg("value"), kSameObject);
    module.def("WithConfig", py::overload_cast<Key, uint64_t>(&ModuleBuilder::WithConfig),
               py::arg("key"), py::arg("value"), kSameObject);
    module.def("WithConfig", py::overload_cast<Key, double>(&ModuleBuilder::WithConfig),
               py::arg("key"), py::arg("value"), kSameObject);
    module.def("WithConfig", py::overload_cast<Key, bool>(&ModuleBuilder::WithConfig),
               py::arg("key"), py::arg("value").noconvert(), kSameObject);
    module.def("EndModule", &ModuleBuilder::EndModule, kSameObject);
}

void BindGroupBuilder(py::class_<GroupBuilder>& group) {
    group.def("AddZone", &GroupBuilder::AddZone, py::arg("zone_id"), kSameObject);
    group.def("EndGroup", &GroupBuilder::EndGroup, kSameObject);
}

}  // namespace

namespace vetra::python {

void BindConfigBuilders(py::module_& config) {
    // Every class first, so that each method's signature names the Python
    // classes it returns.
    py::class_<ConfigBuilder> builder(config, "ConfigBuilder");
    py::class_<ChannelBuilder> channel(config, "ChannelBuilder");
    py::class_<SequenceBuilder> sequence(config, "SequenceBuilder");
    py::class_<StepBuilder> step(config, "StepBuilder");
    py::class_<BitmapBuilder> bitmap(config, "BitmapBuilder");
    py::class_<ModuleBuilder> module(config, "ModuleBuilder");
    py::class_<GroupBuilder> group(config, "GroupBuilder");

    BindConfigBuilder(builder);
    BindChannelBuilder(channel);
    BindSequenceBuilders(sequence, step);
    BindBitmapBuilder(bitmap);
    BindModuleBuilder(module);
    BindGroupBuilder(group);
}

}  // namespace vetra::python
