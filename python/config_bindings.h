#pragma once

#include <pybind11/pybind11.h>

// The parts of the config submodule, registered by init_config in this order.
namespace vetra::python {

// The enums and the configuration records.
void BindConfigRecords(pybind11::module_& config);

// ConfigBuilder and its nested builders.
void BindConfigBuilders(pybind11::module_& config);

// ConfigManager, registered last.
void BindConfigManager(pybind11::module_& config);

}  // namespace vetra::python
