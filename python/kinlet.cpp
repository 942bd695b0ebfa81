#include <pybind11/pybind11.h>

#include "python/module_definition.h"
#include "python/submodules.h"

void init_kinlet(pybind11::module_& m) {
    [[maybe_unused]] pybind11::module_ kinlet =
        vetra::python::DefSubmodule(m, "kinlet", "Kinlet device types");
}
