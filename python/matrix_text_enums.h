#pragma once

// The three enums of scrolling matrix text, which two submodules bind over
// different C++ types with the same numbers: the command submodule over the
// wire enums, the kinlet submodule over the C interface's enums.

#include <pybind11/pybind11.h>

#include <cstdint>

namespace vetra::python {

namespace detail {

struct EnumMember {
    const char* name;
    uint8_t value;
};

// Built-in fonts, then six faces in four sizes: the tens digit gives the size,
// the units digit the face.
inline constexpr EnumMember kMatrixTextFonts[] = {
    {"BUILTIN", 0},
    {"TINY_3X3", 1},
    {"PICOPIXEL", 2},
    {"TOM_THUMB", 3},
    {"ORG_01", 4},
    {"FREE_MONO_9", 10},
    {"FREE_MONO_BOLD_9", 11},
    {"FREE_SANS_9", 12},
    {"FREE_SANS_BOLD_9", 13},
    {"FREE_SERIF_9", 14},
    {"FREE_SERIF_BOLD_9", 15},
    {"FREE_MONO_12", 20},
    {"FREE_MONO_BOLD_12", 21},
    {"FREE_SANS_12", 22},
    {"FREE_SANS_BOLD_12", 23},
    {"FREE_SERIF_12", 24},
    {"FREE_SERIF_BOLD_12", 25},
    {"FREE_MONO_18", 30},
    {"FREE_MONO_BOLD_18", 31},
    {"FREE_SANS_18", 32},
    {"FREE_SANS_BOLD_18", 33},
    {"FREE_SERIF_18", 34},
    {"FREE_SERIF_BOLD_18", 35},
    {"FREE_MONO_24", 40},
    {"FREE_MONO_BOLD_24", 41},
    {"FREE_SANS_24", 42},
    {"FREE_SANS_BOLD_24", 43},
    {"FREE_SERIF_24", 44},
    {"FREE_SERIF_BOLD_24", 45},
};

inline constexpr EnumMember kMatrixTextScrollDirections[] = {{"LEFT", 0}, {"RIGHT", 1}};
inline constexpr EnumMember kMatrixTextAligns[] = {{"LEFT", 0}, {"CENTER", 1}, {"RIGHT", 2}};

template <typename Enum, std::size_t N>
void DefEnum(pybind11::module_& scope, const char* name, const EnumMember (&members)[N]) {
    pybind11::enum_<Enum> type(scope, name);
    for (const EnumMember& member : members) {
        type.value(member.name, static_cast<Enum>(member.value));
    }
    type.export_values();
}

}  // namespace detail

// MatrixTextScrollDirection, MatrixTextFont and MatrixTextAlign, in this
// order, each followed by exporting its values into scope: LEFT and RIGHT of
// the submodule are then MatrixTextAlign's.
template <typename Direction, typename Font, typename Align>
void DefMatrixTextEnums(pybind11::module_& scope) {
    detail::DefEnum<Direction>(scope, "MatrixTextScrollDirection",
                               detail::kMatrixTextScrollDirections);
    detail::DefEnum<Font>(scope, "MatrixTextFont", detail::kMatrixTextFonts);
    detail::DefEnum<Align>(scope, "MatrixTextAlign", detail::kMatrixTextAligns);
}

}  // namespace vetra::python
