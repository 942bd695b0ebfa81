// The config submodule's ConfigManager: a class with its two methods and no
// constructor. Nothing in the module returns one; Python reads and applies a
// device's configuration through kinlet.KinletInternal.

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>

#include "python/config_bindings.h"
#include "python/config_request.h"
#include "vetra/config_manager.hpp"

namespace py = pybind11;
namespace vp = vetra::python;

void vp::BindConfigManager(py::module_& config) {
    using vetra::managers::ConfigManager;
    py::class_<ConfigManager> manager(config, "ConfigManager");
    manager.def(
        "RequestConfig",
        [](ConfigManager& self, uint32_t timeoutMs) { return RequestConfigText(self, timeoutMs); },
        py::arg("timeout_ms") = 1000,
        "Request configuration from device\n\n"
        "Other Python threads wait while this one waits for the device.");
    // The vetra_error code as an int: the module binds no type for it.
    manager.def(
        "SetConfig",
        [](ConfigManager& self, const std::string& json) {
            return static_cast<int>(self.SetConfig(json));
        },
        py::arg("config_json"), "Set device configuration (not yet implemented server-side)");
}
