// Entry point and body of the _extbridge module.

#include <pybind11/pybind11.h>

#include "python/module_definition.h"
#include "python/submodules.h"

namespace py = pybind11;

// The module body; the exec slot runs it once per interpreter. The version
// numbers are the module's own: nothing compares them with the library's
// version or the device's firmware.
static void pybind11_init__extbridge(py::module_& m) {
    m.doc() = "Vetra SDK Python bindings";
    m.attr("__version__") = "1.0.0";
    m.attr("DRIVER_VERSION_MAJOR") = 4;
    m.attr("DRIVER_VERSION_MINOR") = 5;
    m.attr("DRIVER_VERSION_PATCH") = 3;

    init_kinlet(m);
    init_config(m);
    init_command(m);
    init_event(m);
    init_module(m);
    init_util(m);
    init_led(m);
}

static int ExecExtbridge(PyObject* module) {
    return vetra::python::ExecModuleOnce(module, &pybind11_init__extbridge);
}

// Exactly a create and an exec slot. None declares support for
// sub-interpreters or free threading: pybind11 2.10 keeps its type registry
// per process.
static PyModuleDef_Slot kExtbridgeSlots[] = {
    {Py_mod_create, reinterpret_cast<void*>(&vetra::python::CreateOrReuseModule)},
    {Py_mod_exec, reinterpret_cast<void*>(&ExecExtbridge)},
    {0, nullptr},
};

static PyModuleDef kExtbridgeDefinition = {
    PyModuleDef_HEAD_INIT,
    "_extbridge",
    nullptr,  // the body sets the docstring
    0,        // no per-module state
    nullptr,  // no module-level functions
    kExtbridgeSlots,
    nullptr,
    nullptr,
    nullptr,
};

// The module's one exported symbol. The version check comes first: a module
// built for 3.11 must not run a single line of pybind11 in another interpreter.
PYBIND11_PLUGIN_IMPL(_extbridge) {
    PYBIND11_CHECK_PYTHON_VERSION
    return PyModuleDef_Init(&kExtbridgeDefinition);
}
