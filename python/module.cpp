#include <pybind11/pybind11.h>

#include "python/module_definition.h"
#include "python/submodules.h"

void init_module(pybind11::module_& m) {
    [[maybe_unused]] pybind11::module_ module =
        vetra::python::DefSubmodule(m, "module", "Module related types");
}
