#pragma once

#include <pybind11/pybind11.h>

// What a pybind11 3 module gets from PYBIND11_MODULE and def_submodule, done
// by hand over pybind11 2.10: a multi-phase definition whose body runs once per
// interpreter, and submodules that carry their parent's __file__.
namespace vetra::python {

// Create slot. Hands out again the module this interpreter already completed
// under the ModuleSpec's name, so a repeated import (also after the module left
// sys.modules) yields the very same module and submodule objects; otherwise a
// new, empty module.
PyObject* CreateOrReuseModule(PyObject* moduleSpec, PyModuleDef* def);

// Body of an exec slot. Runs body on module unless this interpreter already
// completed a module of the same ModuleSpec name, and records the module as completed
// only once body has returned, so a failed import leaves nothing half-made
// behind for the next attempt to reuse. Any error raised by body becomes
// ImportError. Returns 0 or -1, as an exec slot must.
int ExecModuleOnce(PyObject* module, void (*body)(pybind11::module_&));

// Gets or creates the module "<parent>.<name>" in sys.modules, sets its
// docstring, copies the parent's __file__ when it has one and makes it the
// parent's attribute name.
pybind11::module_ DefSubmodule(pybind11::module_& parent, const char* name, const char* doc);

}  // namespace vetra::python
