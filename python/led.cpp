#include <pybind11/pybind11.h>

#include "python/module_definition.h"
#include "python/submodules.h"

void init_led(pybind11::module_& m) {
    [[maybe_unused]] pybind11::module_ led =
        vetra::python::DefSubmodule(m, "led", "LED related types");
}
