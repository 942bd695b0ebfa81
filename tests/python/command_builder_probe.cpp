// Test-only module: the library's own command builder (from the static
// library, not the copy compiled into _extbridge) with plain arguments, so
// the Python command builder can be compared with it call for call. Colours
// are (r, g, b) sequences, enums and the matrix-text flags plain integers.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "python/binding_helpers.h"
#include "transport/command_builder.h"

namespace py = pybind11;

namespace {

namespace cmd = vetra::internal::Command;
namespace led = vetra::internal::Command::LED;
using Builder = cmd::CommandBuilder;
using Rgb = std::array<uint8_t, 3>;

// Takes elements 0, 1 and 2 of the Python sequence as red, green and blue, in that order.
led::AnimationColor color(const Rgb& rgb) {
    return {rgb[0], rgb[1], rgb[2]};
}

// Copies the integer's bits into the flags struct unchanged, so which Python bit sets which flag
// follows the struct's layout; no bit is checked or masked here.
vetra_matrix_text_flags flags(uint8_t bits) {
    vetra_matrix_text_flags out;
    std::memcpy(&out, &bits, sizeof(out));
    return out;
}

// Every wrapper returns its builder's vector through this, so Python always receives a bytes
// object.
py::bytes bytes(const std::vector<uint8_t>& data) {
    return vetra::python::ToBytes(data);
}

using MatrixTextBuild = std::vector<uint8_t> (*)(uint16_t, const std::string&, led::AnimationColor,
                                                 led::MatrixTextScrollDirection, uint16_t, bool,
                                                 led::AnimationColor, led::MatrixTextFont,
                                                 led::MatrixTextAlign, vetra_matrix_text_flags,
                                                 int8_t);

// Shared by the zone and group forms, whose signatures match; the caller passes the builder to
// call. Direction, font and align are put into their enum types by brace initialisation, so an
// integer with no named enumerator is passed on as it is.
py::bytes matrixText(MatrixTextBuild build, uint16_t id, const std::string& text, const Rgb& rgb,
                     uint8_t direction, uint16_t delay, bool oneShot, const Rgb& bg, uint8_t font,
                     uint8_t align, uint8_t flagBits, int8_t yOffset) {
    return bytes(build(id, text, color(rgb), led::MatrixTextScrollDirection{direction}, delay,
                       oneShot, color(bg), led::MatrixTextFont{font}, led::MatrixTextAlign{align},
                       flags(flagBits), yOffset));
}

}  // namespace

PYBIND11_MODULE(_command_builder_probe, m) {
    // pybind11 refuses a Python integer that does not fit the parameter's type, so type and
    // subtype arrive as 0 to 255.
    m.def("build", [](uint8_t type, uint8_t subtype, const py::bytes& body) {
        // Zero-initialised, so every header field except the two set below is 0; the body bytes
        // come from Python unchanged.
        cmd::CommandHeader header{};
        header.type = cmd::CommandType{type};
        header.ledType = led::LEDCommandType{subtype};
        // The view points into body's buffer, which stays alive for the whole call, so build reads
        // it without a copy.
        const std::string_view data = vetra::python::BytesView(body);
        return bytes(Builder::build(header, data.data(), data.size()));
    });
    // Each wrapper below only converts Python values and forwards them in the builder's own
    // parameter order, so a Python call and a library call with the same arguments can be compared
    // byte for byte.
    m.def("buildSetAnimation", [](uint16_t zone, uint16_t animation, const Rgb& rgb, uint16_t delay,
                                  bool reversed, bool oneShot) {
        return bytes(
            Builder::buildSetAnimation(zone, animation, color(rgb), delay, reversed, oneShot));
    });
    m.def("buildSetAnimationGroup", [](uint16_t group, uint16_t animation, const Rgb& rgb,
                                       uint16_t delay, bool reversed, bool oneShot) {
        return bytes(Builder::buildSetAnimationGroup(group, animation, color(rgb), delay, reversed,
                                                     oneShot));
    });
    m.def("buildSetColor", [](uint16_t zone, const Rgb& rgb) {
        return bytes(Builder::buildSetColor(zone, color(rgb)));
    });
    m.def("buildSetColorGroup", [](uint16_t group, const Rgb& rgb) {
        return bytes(Builder::buildSetColorGroup(group, color(rgb)));
    });
    m.def("buildSetAnimationSequence", [](uint16_t zone, uint16_t sequence) {
        return bytes(Builder::buildSetAnimationSequence(zone, sequence));
    });
    m.def("buildSetAnimationSequenceGroup", [](uint16_t group, uint16_t sequence) {
        return bytes(Builder::buildSetAnimationSequenceGroup(group, sequence));
    });
    m.def("buildSetBitmap",
          [](uint16_t zone, uint16_t bitmap, const Rgb& rgb, bool setColor, bool oneShot) {
              return bytes(Builder::buildSetBitmap(zone, bitmap, color(rgb), setColor, oneShot));
          });
    m.def("buildSetBitmapGroup", [](uint16_t group, uint16_t bitmap, const Rgb& rgb, bool setColor,
                                    bool oneShot) {
        return bytes(Builder::buildSetBitmapGroup(group, bitmap, color(rgb), setColor, oneShot));
    });
    m.def("buildSetMatrixText", [](uint16_t zone, const std::string& text, const Rgb& rgb,
                                   uint8_t direction, uint16_t delay, bool oneShot, const Rgb& bg,
                                   uint8_t font, uint8_t align, uint8_t flagBits, int8_t yOffset) {
        // Passing &Builder::buildSetMatrixText selects the zone form; the group form below differs
        // only in this pointer.
        return matrixText(&Builder::buildSetMatrixText, zone, text, rgb, direction, delay, oneShot,
                          bg, font, align, flagBits, yOffset);
    });
    m.def("buildSetMatrixTextGroup",
          [](uint16_t group, const std::string& text, const Rgb& rgb, uint8_t direction,
             uint16_t delay, bool oneShot, const Rgb& bg, uint8_t font, uint8_t align,
             uint8_t flagBits, int8_t yOffset) {
              return matrixText(&Builder::buildSetMatrixTextGroup, group, text, rgb, direction,
                                delay, oneShot, bg, font, align, flagBits, yOffset);
          });
    // length bytes are read from data, so data must hold them.
    m.def("buildSetDirectBuffer",
          [](uint16_t zone, const py::bytes& data, uint16_t length, bool delta) {
              const std::string_view frame = vetra::python::BytesView(data);
              // Checked before building so the builder never reads past the Python buffer. Extra
              // bytes are allowed and left out: ten bytes with length 4 send only the first four.
              // The invalid_argument reaches Python as ValueError through pybind11's exception
              // translation.
              if (frame.size() < length) {
                  throw std::invalid_argument("data holds fewer bytes than length");
              }
              return bytes(Builder::buildSetDirectBuffer(
                  zone, reinterpret_cast<const uint8_t*>(frame.data()), length, delta));
          });
    // The mask is forwarded whole as one 32-bit value.
    m.def("buildClearStatusFlag",
          [](uint32_t mask) { return bytes(Builder::buildClearStatusFlag(mask)); });
    m.def("buildSetAssignedId",
          [](const std::string& id) { return bytes(Builder::buildSetAssignedId(id)); });
    m.def("buildRestartDevice", []() { return bytes(Builder::buildRestartDevice()); });
}
