// The kinlet submodule: the Kinlet device class and the value types and
// builders it takes and returns.

#include <pybind11/pybind11.h>

#include "python/kinlet_bindings.h"
#include "python/module_definition.h"
#include "python/submodules.h"

namespace py = pybind11;
namespace vp = vetra::python;

void init_kinlet(py::module_& m) {
    py::module_ kinlet = vp::DefSubmodule(m, "kinlet", "Kinlet device types");
    vp::BindKinletEnums(kinlet);
    vp::BindColor(kinlet);
    vp::BindDeviceBuilders(kinlet);
    vp::BindKinletInternal(kinlet);
}
