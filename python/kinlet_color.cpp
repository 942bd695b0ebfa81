// The kinlet submodule's Color over the C colour record. Wherever a Color is
// expected, a tuple is taken too (python/kinlet_color_caster.h).

#include <pybind11/pybind11.h>

#include <cstdint>
#include <stdexcept>

#include "python/binding_helpers.h"
#include "python/kinlet_bindings.h"
#include "python/kinlet_color_caster.h"
#include "vetra/vetra.h"

namespace py = pybind11;
namespace vp = vetra::python;

// Each item goes through pybind11's conversion to a byte, which raises
// RuntimeError for anything but an int from 0 to 255.
vetra_color vp::ColorFromTuple(const py::tuple& rgb) {
    if (rgb.size() != 3) {
        throw std::runtime_error("Color requires 3 values (r, g, b)");
    }
    return vetra_color{rgb[0].cast<uint8_t>(), rgb[1].cast<uint8_t>(), rgb[2].cast<uint8_t>()};
}

void vp::BindColor(py::module_& kinlet) {
    py::class_<vetra_color> color(kinlet, "Color");
    color.def(py::init([](uint8_t r, uint8_t g, uint8_t b) {
                  return vetra_color{r, g, b};
              }),
              py::arg("r"), py::arg("g"), py::arg("b"), "Create color from RGB values");
    color.def(py::init(&ColorFromTuple), py::arg("rgb"), "Create color from tuple (r, g, b)");
    DefValueField<&vetra_color::r>(color, "r");
    DefValueField<&vetra_color::g>(color, "g");
    DefValueField<&vetra_color::b>(color, "b");
}
