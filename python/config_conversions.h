#pragma once

// Conversions the config submodule's records and builders share: the matrix
// orientation byte as a dict, the module config values, the 0..255 clamp and
// a bool argument that refuses None.

#include <pybind11/pybind11.h>

#include <cstdint>
#include <optional>

#include "vetra/configuration.hpp"

namespace vetra::python {

// A bool argument or field converted the way pybind11 converts bool, except
// that None is refused: pybind11 would read None as False and store it
// without a word.
struct NotNoneBool {
    bool value = false;
};

// min(max(value, 0), 255).
uint8_t ClampToByte(int value);

// The four-entry dict of an orientation byte ("cornerTopBottom",
// "cornerLeftRight", "axisLayout", "sequenceLayout"); bits 4-7 do not show.
pybind11::dict OrientationToDict(uint8_t orientation);

// The orientation byte for an int (a bool counts) or a dict in the form above.
// An int outside 0..255, or a dict whose entry for one of the four keys is not
// a str, raises RuntimeError. Any other object gives no byte.
std::optional<uint8_t> OrientationFromObject(pybind11::handle value);

// One module config value, chosen the way pybind11 chooses among the
// overloads of ModuleBuilder.WithConfig: the first of text, uint64, double and
// bool that takes the value without conversion, else the first of text,
// uint64 and double that takes it with conversion. bool converts nothing, so
// None (which pybind11 would read as False) and other objects that only have
// a truth value match nothing. True and False go to uint64.
std::optional<internal::Configuration::ModuleConfigValue> ModuleConfigValueFromObject(
    pybind11::handle value);

// A module's config dict with each value as above; None gives no config.
// Anything else raises TypeError.
std::optional<internal::Configuration::ModuleConfig> ModuleConfigFromObject(pybind11::handle value);

}  // namespace vetra::python

namespace pybind11::detail {

template <>
struct type_caster<vetra::python::NotNoneBool> {
    PYBIND11_TYPE_CASTER(vetra::python::NotNoneBool, const_name("bool"));

    bool load(handle src, bool convert) {
        if (!src || src.is_none()) {
            return false;
        }
        make_caster<bool> inner;
        if (!inner.load(src, convert)) {
            return false;
        }
        value.value = cast_op<bool>(inner);
        return true;
    }

    static handle cast(vetra::python::NotNoneBool src, return_value_policy policy, handle parent) {
        return make_caster<bool>::cast(src.value, policy, parent);
    }
};

}  // namespace pybind11::detail
