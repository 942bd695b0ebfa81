#pragma once

#include <pybind11/pybind11.h>

// One registration function per submodule, each in its own source file
// (python/<submodule>.cpp). The module body calls them in this order with the
// top-level module; each creates its submodule with vetra::python::DefSubmodule
// and registers everything into it.
void init_kinlet(pybind11::module_& m);
void init_config(pybind11::module_& m);
void init_command(pybind11::module_& m);
void init_event(pybind11::module_& m);
void init_module(pybind11::module_& m);
void init_util(pybind11::module_& m);
void init_led(pybind11::module_& m);
