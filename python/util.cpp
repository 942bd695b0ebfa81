#include <pybind11/pybind11.h>

#include "python/module_definition.h"
#include "python/submodules.h"

void init_util(pybind11::module_& m) {
    pybind11::module_ util = vetra::python::DefSubmodule(m, "util", "Utility classes");
    // hashing hangs off util, not off the top-level module.
    [[maybe_unused]] pybind11::module_ hashing =
        vetra::python::DefSubmodule(util, "hashing", "Hashing utilities");
}
