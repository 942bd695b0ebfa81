#include <pybind11/pybind11.h>

#include "python/module_definition.h"
#include "python/submodules.h"

void init_event(pybind11::module_& m) {
    [[maybe_unused]] pybind11::module_ event =
        vetra::python::DefSubmodule(m, "event", "Event related types");
}
