#include <pybind11/pybind11.h>

#include "python/module_definition.h"
#include "python/submodules.h"

void init_config(pybind11::module_& m) {
    [[maybe_unused]] pybind11::module_ config =
        vetra::python::DefSubmodule(m, "config", "Configuration management");
}
