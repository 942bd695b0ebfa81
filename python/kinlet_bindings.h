#pragma once

#include <pybind11/pybind11.h>

#include <vector>

#include "vetra/event.hpp"

// The parts of the kinlet submodule, registered by init_kinlet in this order.
namespace vetra::python {

// Animation, then the three matrix-text enums.
void BindKinletEnums(pybind11::module_& kinlet);

// Color, with its conversion from a tuple.
void BindColor(pybind11::module_& kinlet);

// AnimationBuilder, ImageSequenceBuilder and MatrixTextBuilder.
void BindDeviceBuilders(pybind11::module_& kinlet);

// KinletInternal.
void BindKinletInternal(pybind11::module_& kinlet);

// Events as KinletInternal.GetEvents gives them: one dict each, in order.
pybind11::list EventDicts(const std::vector<vetra::Event>& events);

}  // namespace vetra::python
