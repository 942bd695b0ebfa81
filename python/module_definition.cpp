/*
 * Keeps a per-interpreter dict, stored in the interpreter's own state dict, that maps a ModuleSpec
 * name to the module whose body has completed. The create slot looks a name up there to hand back
 * that module. The exec helper looks it up to skip the body, and adds the name only after the body
 * returns. Both helpers turn caught errors into ImportError and return the slot's failure value.
 */
#include "python/module_definition.h"

#include <exception>
#include <stdexcept>
#include <string>

namespace py = pybind11;

namespace vetra::python {
namespace {

// Key of the completed-module record in the interpreter's own dict. Keeping it
// there (rather than in a static) makes "once" mean once per interpreter.
constexpr const char* kCompletedModulesKey = "__vetra_python_completed_modules__";

// The interpreter's record of completed modules: ModuleSpec name -> module.
py::dict CompletedModules() {
    PyObject* state = PyInterpreterState_GetDict(PyInterpreterState_Get());
    if (state == nullptr) {
        throw std::runtime_error("the interpreter keeps no per-interpreter state");
    }
    // The interpreter's dict is a borrowed reference, hence reinterpret_borrow rather than steal.
    py::dict interpreterState = py::reinterpret_borrow<py::dict>(state);
    // Created lazily, so the first import in each interpreter finds an empty record.
    if (!interpreterState.contains(kCompletedModulesKey)) {
        interpreterState[kCompletedModulesKey] = py::dict();
    }
    return interpreterState[kCompletedModulesKey].cast<py::dict>();
}

}  // namespace

PyObject* CreateOrReuseModule(PyObject* moduleSpec, PyModuleDef* /*def*/) {
    try {
        py::object name = py::handle(moduleSpec).attr("name");
        py::dict completed = CompletedModules();
        if (completed.contains(name)) {
            py::object module = completed[name];
            // release hands the caller the new strong reference the item lookup produced, which is
            // what a create slot must return.
            return module.release().ptr();
        }
        // Returns null with a Python error set on failure, which the import machinery then
        // reports.
        return PyModule_NewObject(name.ptr());
    } catch (py::error_already_set& e) {
        py::raise_from(e, PyExc_ImportError, "module creation failed");
    } catch (const std::exception& e) {
        PyErr_SetString(PyExc_ImportError, e.what());
    }
    return nullptr;
}

int ExecModuleOnce(PyObject* module, void (*body)(py::module_&)) {
    try {
        auto m = py::reinterpret_borrow<py::module_>(module);
        py::object name = m.attr("__spec__").attr("name");
        py::dict completed = CompletedModules();
        if (!completed.contains(name)) {
            body(m);
            completed[name] = m;
        }
        return 0;
    } catch (py::error_already_set& e) {
        py::raise_from(e, PyExc_ImportError, "initialization failed");
    } catch (const std::exception& e) {
        PyErr_SetString(PyExc_ImportError, e.what());
    } catch (...) {
        PyErr_SetString(PyExc_ImportError, "initialization failed");
    }
    return -1;
}

py::module_ DefSubmodule(py::module_& parent, const char* name, const char* doc) {
    const char* parentName = PyModule_GetName(parent.ptr());
    if (parentName == nullptr) {
        // PyModule_GetName has already set the Python error that error_already_set captures.
        throw py::error_already_set();
    }
    const std::string fullName = std::string(parentName) + '.' + name;
    // Borrowed reference: taken over at once, before anything else can run.
    PyObject* existing = PyImport_AddModule(fullName.c_str());
    if (existing == nullptr) {
        throw py::error_already_set();
    }
    auto submodule = py::reinterpret_borrow<py::module_>(existing);
    submodule.attr("__doc__") = py::str(doc);
    if (py::hasattr(parent, "__file__")) {
        submodule.attr("__file__") = parent.attr("__file__");
    }
    // The same object is reachable both through sys.modules under the dotted name and as the
    // parent's attribute.
    parent.attr(name) = submodule;
    return submodule;
}

}  // namespace vetra::python
