#include <pybind11/pybind11.h>

#include "python/module_definition.h"
#include "python/submodules.h"

void init_command(pybind11::module_& m) {
    [[maybe_unused]] pybind11::module_ command =
        vetra::python::DefSubmodule(m, "command", "Command related types");
}
