/*
 * Converts between Python objects and the configuration's C++ values for the config bindings. One
 * table of the four orientation bits drives both directions: OrientationToDict writes a word for
 * every entry, while OrientationFromDict starts from zero and only sets the bits whose word
 * matches. Module config values are chosen through LoadAs by trying pybind11 casters in a fixed
 * order, first without and then with conversion. ModuleConfigFromObject applies that choice to
 * each item of a dict.
 */
#include "python/config_conversions.h"

#include <algorithm>
#include <string>
#include <utility>

namespace py = pybind11;

namespace vetra::python {

namespace {

namespace Cfg = internal::Configuration;

// The JSON words of the orientation bits, in the dict's order.
struct OrientationEntry {
    const char* key;
    uint8_t bit;
    const char* set;    // the word for the bit set
    const char* clear;  // the word for the bit clear
};

// Key, bit and both words meet only here, so a new entry extends both the dict produced and the
// dict accepted.
constexpr OrientationEntry kOrientationEntries[] = {
    {"cornerTopBottom", Cfg::MatrixOrientation::kBottom, "bottom", "top"},
    {"cornerLeftRight", Cfg::MatrixOrientation::kRight, "right", "left"},
    {"axisLayout", Cfg::MatrixOrientation::kColumns, "cols", "rows"},
    {"sequenceLayout", Cfg::MatrixOrientation::kZigzag, "zigzag", "progressive"},
};

// Keys other than the four are ignored and a missing key leaves its bit clear, so {"axisLayout":
// "cols"} gives only the kColumns bit.
uint8_t OrientationFromDict(const py::dict& dict) {
    uint8_t bits = 0;
    for (const OrientationEntry& entry : kOrientationEntries) {
        if (!dict.contains(entry.key)) {
            continue;
        }
        const py::object word = dict[entry.key];
        if (!py::isinstance<py::str>(word)) {
            throw py::cast_error(std::string("orientation entry \"") + entry.key +
                                 "\" must be a str");
        }
        // Exact and case-sensitive; any other text leaves the bit clear.
        if (PyUnicode_CompareWithASCIIString(word.ptr(), entry.set) == 0) {
            bits |= entry.bit;
        }
    }
    return bits;
}

// Runs pybind11's own caster for T, so a refused value gives nullopt instead of raising; convert
// false skips pybind11's implicit conversions.
template <typename T>
std::optional<T> LoadAs(py::handle value, bool convert) {
    py::detail::make_caster<T> caster;
    if (!caster.load(value, convert)) {
        return std::nullopt;
    }
    return py::detail::cast_op<T&&>(std::move(caster));
}

}  // namespace

// Example: 7 loads as uint64 in the first pass; -1 and 2**70 fail every caster there and become
// the doubles -1.0 and 2**70 in the second; None and a list fall through both passes.
std::optional<Cfg::ModuleConfigValue> ModuleConfigValueFromObject(py::handle value) {
    for (const bool convert : {false, true}) {
        if (auto text = LoadAs<std::string>(value, convert)) {
            return Cfg::ModuleConfigValue(std::move(*text));
        }
        if (auto number = LoadAs<uint64_t>(value, convert)) {
            return Cfg::ModuleConfigValue(*number);
        }
        if (auto real = LoadAs<double>(value, convert)) {
            return Cfg::ModuleConfigValue(*real);
        }
        // Unconverted even in the second pass, so having only a truth value never yields a bool.
        if (auto flag = LoadAs<bool>(value, false)) {
            return Cfg::ModuleConfigValue(*flag);
        }
    }
    return std::nullopt;
}

// For example, 300 gives 255 and -4 gives 0.
uint8_t ClampToByte(int value) {
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

py::dict OrientationToDict(uint8_t orientation) {
    py::dict dict;
    for (const OrientationEntry& entry : kOrientationEntries) {
        dict[entry.key] = (orientation & entry.bit) != 0 ? entry.set : entry.clear;
    }
    return dict;
}

// bool passes the int check, so True gives 1; without conversion the caster refuses negative ints
// and ints above 255, and that raises here.
std::optional<uint8_t> OrientationFromObject(py::handle value) {
    if (py::isinstance<py::int_>(value)) {
        py::detail::make_caster<uint8_t> byte;
        if (!byte.load(value, false)) {
            throw py::cast_error("an orientation int must lie in 0..255");
        }
        return py::detail::cast_op<uint8_t>(byte);
    }
    if (py::isinstance<py::dict>(value)) {
        return OrientationFromDict(py::reinterpret_borrow<py::dict>(value));
    }
    return std::nullopt;
}

// Items convert into a local map that is returned only at the end, so a bad key or value raises
// before any partial config reaches the caller.
std::optional<Cfg::ModuleConfig> ModuleConfigFromObject(py::handle value) {
    if (value.is_none()) {
        return std::nullopt;
    }
    constexpr const char* kExpected =
        "a module config is None or a dict from str to str, int 0..2**64-1, float or bool";
    if (!py::isinstance<py::dict>(value)) {
        throw py::type_error(kExpected);
    }
    Cfg::ModuleConfig config;
    for (const auto& [key, item] : py::reinterpret_borrow<py::dict>(value)) {
        py::detail::make_caster<std::string> name;
        std::optional<Cfg::ModuleConfigValue> converted = ModuleConfigValueFromObject(item);
        if (!name.load(key, true) || !converted) {
            throw py::type_error(kExpected);
        }
        config[py::detail::cast_op<std::string&&>(std::move(name))] = std::move(*converted);
    }
    return config;
}

}  // namespace vetra::python
