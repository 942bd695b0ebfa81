// The config submodule's enums and configuration records, with the
// snake_case aliases and the friendlier setters of a few fields.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "python/binding_helpers.h"
#include "python/config_bindings.h"
#include "python/config_conversions.h"
#include "vetra/color.hpp"
#include "vetra/configuration.hpp"
#include "vetra/module_connection_type.hpp"

namespace py = pybind11;
namespace vp = vetra::python;

namespace {

namespace Cfg = vetra::internal::Configuration;
using vetra::internal::domain::Color;
using vetra::internal::ModuleInfo::ModuleConnectionType;

// A list (or optional list) field read as a new list whose record items are
// views into the field's elements, and assigned by copying the whole list.
// The same getter and setter serve a field and its alias.
template <typename Record, typename Member>
void DefListField(py::class_<Record>& cls, const char* name, Member Record::*field,
                  const char* doc) {
    // The getter hands out a const reference under reference_internal, so each read builds a fresh
    // list whose items point into the record's vector and keep the record alive; the setter
    // replaces the whole field, freeing the elements those items point to.
    cls.def_property(
        name, [field](const Record& self) -> const Member& { return self.*field; },
        [field](Record& self, const Member& value) { self.*field = value; },
        py::return_value_policy::reference_internal, doc);
}

// A bool field that refuses None (see NotNoneBool).
template <typename Record>
void DefBoolField(py::class_<Record>& cls, const char* name, bool Record::*field) {
    // The setter's NotNoneBool parameter makes assigning None fail argument conversion, so
    // pybind11 raises TypeError and the field keeps its value; the getter returns a plain bool.
    cls.def_property(
        name, [field](const Record& self) { return self.*field; },
        [field](Record& self, vp::NotNoneBool value) { self.*field = value.value; });
}

// Appended to the docstring of every list field this file binds through DefListField.
constexpr const char* kListItemsAreViews =
    " Record items of the returned list are views into this field's elements: "
    "changes to them reach the record, and they must not be used after this field, "
    "or a record that holds it, is assigned anew.";

// Pairs a connection type with its Python-visible name; the table below serves both reading and
// setting connection_type.
struct ConnectionName {
    const char* name;
    ModuleConnectionType type;
};

// Five named types; a stored number outside them is still returned, but as an enum object instead
// of a name.
constexpr ConnectionName kConnectionNames[] = {
    {"I2C", ModuleConnectionType::I2C},   {"SPI", ModuleConnectionType::SPI},
    {"UART", ModuleConnectionType::UART}, {"DIO", ModuleConnectionType::DIO},
    {"AIO", ModuleConnectionType::AIO},
};

// The name of a known connection type, else the enum object of the stored
// number.
py::object ConnectionTypeToObject(ModuleConnectionType type) {
    // Linear scan; the first entry whose type matches supplies the name.
    for (const ConnectionName& known : kConnectionNames) {
        if (known.type == type) {
            return py::str(known.name);
        }
    }
    // An unnamed value, such as a number stored from an int through connection_type, comes back as
    // a ModuleConnectionType object.
    return py::cast(type);
}

// A str names a type exactly (case-sensitive); an int is stored as the type's
// number. Unknown names and every other kind of value change nothing.
void SetConnectionTypeFromObject(Cfg::Module& module, py::handle value) {
    // Checked before int. For example, "SPI" sets SPI, while "spi" or "Ethernet" returns and
    // leaves the field unchanged.
    if (py::isinstance<py::str>(value)) {
        for (const ConnectionName& known : kConnectionNames) {
            if (PyUnicode_CompareWithASCIIString(value.ptr(), known.name) == 0) {
                module.connectionType = known.type;
                return;
            }
        }
        return;
    }
    if (py::isinstance<py::int_>(value)) {
        py::detail::make_caster<uint32_t> number;
        // Without conversion the caster refuses negative ints and ints above 2**32-1, which raise
        // cast_error; True and False pass as 1 and 0.
        if (!number.load(value, false)) {
            throw py::cast_error("a connection type int must lie in 0..4294967295");
        }
        // Any 32-bit number is stored as it is, named or not.
        module.connectionType =
            static_cast<ModuleConnectionType>(py::detail::cast_op<uint32_t>(number));
    }
}

// export_values also places every member on the submodule itself, so config.USB and
// config.NetworkType.USB name the same value.
void BindEnums(py::module_& config) {
    py::enum_<Cfg::NetworkType>(config, "NetworkType")
        .value("USB", Cfg::NetworkType::USB)
        .value("CAN", Cfg::NetworkType::CAN)
        .value("I2C", Cfg::NetworkType::I2C)
        .value("UART", Cfg::NetworkType::UART)
        .export_values();

    py::enum_<Cfg::ZoneType>(config, "ZoneType")
        .value("STRIP", Cfg::ZoneType::STRIP)
        .value("MATRIX", Cfg::ZoneType::MATRIX)
        .export_values();

    py::enum_<Cfg::BitmapType>(config, "BitmapType")
        .value("STATIC", Cfg::BitmapType::STATIC)
        .value("ANIMATED", Cfg::BitmapType::ANIMATED)
        .export_values();
}

void BindZones(py::module_& config) {
    auto color = vp::DefRecordClass<Color>(config, "Color");
    // Color is the only record in this file given an explicit constructor; pybind11 refuses ints
    // outside 0..255 for its three byte arguments.
    color.def(py::init<uint8_t, uint8_t, uint8_t>());
    vp::DefValueField<&Color::r>(color, "r");
    vp::DefValueField<&Color::g>(color, "g");
    vp::DefValueField<&Color::b>(color, "b");

    auto strip = vp::DefRecordClass<Cfg::ZoneStrip>(config, "ZoneStrip");
    vp::DefValueField<&Cfg::ZoneStrip::length>(strip, "length");
    DefBoolField(strip, "reversed", &Cfg::ZoneStrip::reversed);

    auto matrix = vp::DefRecordClass<Cfg::ZoneMatrix>(config, "ZoneMatrix");
    vp::DefValueField<&Cfg::ZoneMatrix::rows>(matrix, "rows");
    vp::DefValueField<&Cfg::ZoneMatrix::cols>(matrix, "cols");
    // orientation and matrix_orientation read and write the same byte: the first as raw bits, the
    // second as the word dict.
    vp::DefValueField<&Cfg::ZoneMatrix::orientation>(matrix, "orientation");
    matrix.def_property(
        "matrix_orientation",
        [](const Cfg::ZoneMatrix& self) { return vp::OrientationToDict(self.orientation); },
        [](Cfg::ZoneMatrix& self, const py::object& value) {
            // nullopt for a value that is neither int nor dict leaves the byte as it was; an
            // out-of-range int or a non-str dict word raises from OrientationFromObject instead.
            if (const std::optional<uint8_t> bits = vp::OrientationFromObject(value)) {
                self.orientation = *bits;
            }
        },
        "The orientation as a dict of four words. Assign an int 0-255 or a dict in the "
        "same form (missing keys and other words clear their bit); values of any other "
        "type change nothing.");

    auto zone = vp::DefRecordClass<Cfg::Zone>(config, "Zone");
    zone.def_readwrite("id", &Cfg::Zone::id);
    vp::DefValueField<&Cfg::Zone::type>(zone, "type");
    zone.def_readwrite("brightness", &Cfg::Zone::brightness);
    // Changes to these copies never reach the zone; the typed read-only properties below answer
    // None when the type does not match.
    vp::DefCopyingReadonlyProperty<&Cfg::Zone::strip>(
        zone, "strip", "A copy of the zone as a strip, whatever its type.");
    vp::DefCopyingReadonlyProperty<&Cfg::Zone::matrix>(
        zone, "matrix", "A copy of the zone as a matrix, whatever its type.");
    // Shared predicates: each property below returns None when the zone's type does not match, so
    // length is None for a MATRIX zone.
    auto ifStrip = [](const Cfg::Zone& self) { return self.type == Cfg::ZoneType::STRIP; };
    auto ifMatrix = [](const Cfg::Zone& self) { return self.type == Cfg::ZoneType::MATRIX; };
    zone.def_property_readonly("length", [ifStrip](const Cfg::Zone& self) {
        return ifStrip(self) ? std::optional<uint16_t>(self.strip.length) : std::nullopt;
    });
    zone.def_property_readonly("reversed", [ifStrip](const Cfg::Zone& self) {
        return ifStrip(self) ? std::optional<bool>(self.strip.reversed) : std::nullopt;
    });
    zone.def_property_readonly("matrix_rows", [ifMatrix](const Cfg::Zone& self) {
        return ifMatrix(self) ? std::optional<uint16_t>(self.matrix.rows) : std::nullopt;
    });
    zone.def_property_readonly("matrix_cols", [ifMatrix](const Cfg::Zone& self) {
        return ifMatrix(self) ? std::optional<uint16_t>(self.matrix.cols) : std::nullopt;
    });
    // Returns py::object because the two branches differ in type: a fresh dict from
    // OrientationToDict, or None.
    zone.def_property_readonly("matrix_orientation", [ifMatrix](const Cfg::Zone& self) {
        return ifMatrix(self) ? py::object(vp::OrientationToDict(self.matrix.orientation))
                              : py::object(py::none());
    });
}

void BindNetwork(py::module_& config) {
    auto uart = vp::DefRecordClass<Cfg::UARTNetwork>(config, "UARTNetwork");
    vp::DefValueField<&Cfg::UARTNetwork::baud>(uart, "baud");

    auto i2c = vp::DefRecordClass<Cfg::I2CNetwork>(config, "I2CNetwork");
    vp::DefValueField<&Cfg::I2CNetwork::address>(i2c, "address");

    auto network = vp::DefRecordClass<Cfg::Network>(config, "Network");
    vp::DefValueField<&Cfg::Network::type>(network, "type");
    vp::DefCopyingReadonlyProperty<&Cfg::Network::uart>(
        network, "uart", "A copy of the link settings read as UART, whatever the type.");
    vp::DefCopyingReadonlyProperty<&Cfg::Network::i2c>(
        network, "i2c", "A copy of the link settings read as I2C, whatever the type.");
    // Getter and setter both check the type, so on a UART network address reads None and
    // assignments are dropped; the uint8_t parameter makes pybind11 reject ints outside 0..255
    // with TypeError first.
    network.def_property(
        "address",
        [](const Cfg::Network& self) {
            return self.type == Cfg::NetworkType::I2C ? std::optional<uint8_t>(self.i2c.address)
                                                      : std::nullopt;
        },
        [](Cfg::Network& self, uint8_t address) {
            if (self.type == Cfg::NetworkType::I2C) {
                self.i2c.address = address;
            }
        },
        "The I2C address of an I2C network, else None. Assigning it on a network of "
        "another type changes nothing.");
}

void BindChannel(py::module_& config) {
    auto channel = vp::DefRecordClass<Cfg::Channel>(config, "Channel");
    channel.def_readwrite("key", &Cfg::Channel::key);
    channel.def_readwrite("id", &Cfg::Channel::id);
    vp::DefValueField<&Cfg::Channel::length>(channel, "length");
    channel.def_readwrite("brightness", &Cfg::Channel::brightness);
    // zones is exposed only as a whole list: appending to the returned list does not change the
    // channel, but assigning a list does.
    DefListField(channel, "zones", &Cfg::Channel::zones,
                 (std::string("The channel's zones.") + kListItemsAreViews).c_str());
}

void BindSequences(py::module_& config) {
    // Animation is exposed under the name ConfigAnimation.
    auto step = vp::DefRecordClass<Cfg::Animation>(config, "ConfigAnimation");
    step.def_readwrite("id", &Cfg::Animation::id);
    DefBoolField(step, "reversed", &Cfg::Animation::reversed);
    vp::DefValueField<&Cfg::Animation::delay>(step, "delay");
    // A copy, not a view: a view into the optional would outlive the colour
    // once the field is set to None.
    step.def_property(
        "color", [](const Cfg::Animation& self) { return self.color; },
        [](Cfg::Animation& self, const std::optional<Color>& color) { self.color = color; },
        "The step's colour as a new Color, or None; assign a Color or None.");
    // repeatCount writes the field directly, while repeat below clamps first; animation_id is a
    // second name for id.
    step.def_readwrite("repeatCount", &Cfg::Animation::repeatCount);
    step.def_readwrite("animation_id", &Cfg::Animation::id);
    // Clamped like the parser and the builder clamp a repeat count.
    step.def_property(
        "repeat", [](const Cfg::Animation& self) { return self.repeatCount; },
        [](Cfg::Animation& self, uint16_t repeat) {
            // The min is taken in uint16 before narrowing, so 300 stores 255 and 200 stores 200;
            // pybind11 refuses ints outside 0..65535 for uint16_t, so they never reach here.
            self.repeatCount = static_cast<uint8_t>(std::min<uint16_t>(repeat, 255));
        },
        "The repeat count, or None. Assign an int 0-65535; values above 255 are stored "
        "as 255.");

    auto sequence = vp::DefRecordClass<Cfg::AnimationSequence>(config, "AnimationSequence");
    sequence.def_readwrite("id", &Cfg::AnimationSequence::id);
    // steps follows the same list rules as a channel's zones.
    DefListField(sequence, "steps", &Cfg::AnimationSequence::steps,
                 (std::string("The sequence's steps.") + kListItemsAreViews).c_str());
}

void BindBitmap(py::module_& config) {
    auto bitmap = vp::DefRecordClass<Cfg::Bitmap>(config, "Bitmap");
    bitmap.def_readwrite("id", &Cfg::Bitmap::id);
    vp::DefValueField<&Cfg::Bitmap::type>(bitmap, "type");
    bitmap.def_readwrite("path", &Cfg::Bitmap::path);
    bitmap.def_readwrite("folder", &Cfg::Bitmap::folder);
    bitmap.def_readwrite("frameDelay", &Cfg::Bitmap::frameDelay);
    // frame_delay is a second name for frameDelay; its setter takes uint16_t, so pybind11
    // range-checks assignments made through it.
    bitmap.def_property(
        "frame_delay", [](const Cfg::Bitmap& self) { return self.frameDelay; },
        [](Cfg::Bitmap& self, uint16_t delay) { self.frameDelay = delay; });
}

void BindModule(py::module_& config) {
    auto module = vp::DefRecordClass<Cfg::Module>(config, "Module");
    module.def_readwrite("id", &Cfg::Module::id);
    module.def_readwrite("type", &Cfg::Module::type);
    vp::DefValueField<&Cfg::Module::pollingRateMs>(module, "pollingRateMs");
    vp::DefValueField<&Cfg::Module::connectionType>(module, "connectionType");

    // Returns a copy of the optional map, so pybind11 gives a fresh dict or None on each read, and
    // edits to that dict never reach the module.
    auto getConfig = [](const Cfg::Module& self) { return self.customConfig; };
    // ModuleConfigFromObject raises before the assignment for a bad dict, so the old config stays;
    // None clears it.
    auto setConfig = [](Cfg::Module& self, const py::object& value) {
        self.customConfig = vp::ModuleConfigFromObject(value);
    };
    constexpr const char* kConfigDoc =
        "The module's settings as a new dict, or None. Values are str, int 0 to 2**64-1, "
        "float or bool; an int that does not fit is stored as a float, and True and False "
        "as 1 and 0.";
    module.def_property("customConfig", getConfig, setConfig, kConfigDoc);

    // The snake_case aliases here and below share the field and the accessors of pollingRateMs and
    // customConfig.
    vp::DefValueField<&Cfg::Module::pollingRateMs>(module, "polling_rate_ms");
    module.def_property(
        "connection_type",
        [](const Cfg::Module& self) { return ConnectionTypeToObject(self.connectionType); },
        [](Cfg::Module& self, const py::object& value) {
            // A ModuleConnectionType member is neither str nor int to the checks inside, so it is
            // ignored here.
            SetConnectionTypeFromObject(self, value);
        },
        "The connection type's name (\"I2C\", \"SPI\", \"UART\", \"DIO\" or \"AIO\"), or the "
        "ModuleConnectionType of another stored number. Assign one of the five names exactly "
        "or an int; other names and values of other types (ModuleConnectionType members "
        "included: assign those to connectionType) change nothing.");
    module.def_property("config", getConfig, setConfig, kConfigDoc);
}

void BindGroupsAndConfiguration(py::module_& config) {
    auto group = vp::DefRecordClass<Cfg::AnimationGroup>(config, "AnimationGroup");
    group.def_readwrite("id", &Cfg::AnimationGroup::id);
    group.def_readwrite("zoneIds", &Cfg::AnimationGroup::zoneIds);
    group.def_readwrite("zone_ids", &Cfg::AnimationGroup::zoneIds);

    using Configuration = Cfg::VetraConfiguration;
    auto configuration = vp::DefRecordClass<Configuration>(config, "VetraConfiguration");
    configuration.def_readwrite("teamNumber", &Configuration::teamNumber);
    vp::DefRecordField<&Configuration::network>(configuration, "network");
    // Builds each list docstring from the given phrase, ", or None." and the view warning.
    auto list = [&configuration](const char* name, auto field, const char* what) {
        DefListField(configuration, name, field,
                     (std::string(what) + ", or None." + kListItemsAreViews).c_str());
    };
    list("channels", &Configuration::channels, "The LED channels");
    list("sequences", &Configuration::sequences, "The animation sequences");
    list("bitmaps", &Configuration::bitmaps, "The bitmaps");
    list("sensors", &Configuration::sensors, "The sensor modules");
    list("animationGroups", &Configuration::animationGroups, "The animation groups");
    // modules and groups bind the same vectors as sensors and animationGroups, so items read
    // through either name point into one field, and assigning either name replaces it.
    list("modules", &Configuration::sensors, "The sensor modules (sensors)");
    list("groups", &Configuration::animationGroups, "The animation groups (animationGroups)");
}

}  // namespace

namespace vetra::python {

// Runs the groups in a fixed order, so the enums and Color are registered before the records whose
// properties use them.
void BindConfigRecords(py::module_& config) {
    BindEnums(config);
    BindZones(config);
    BindNetwork(config);
    BindChannel(config);
    BindSequences(config);
    BindBitmap(config);
    BindModule(config);
    BindGroupsAndConfiguration(config);
}

}  // namespace vetra::python
