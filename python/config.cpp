// The config submodule: configuration records and builders, the functions
// between them and JSON text, and the device configuration manager.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>

#include "device/configuration_parser.h"
#include "python/config_bindings.h"
#include "python/module_definition.h"
#include "python/submodules.h"
#include "sdk_headers/config_json_writer.h"

namespace py = pybind11;
namespace vp = vetra::python;

void init_config(py::module_& m) {
    py::module_ config = vp::DefSubmodule(m, "config", "Configuration management");
    vp::BindConfigRecords(config);
    vp::BindConfigBuilders(config);

    // Text that is not JSON gives None (after the parser's log line); a value
    // of the wrong JSON type raises RuntimeError with the JSON library's text.
    config.def(
        "ParseConfig", [](const std::string& json) { return vetra::config::ParseConfig(json); },
        py::arg("json_str"), "Parse configuration from JSON string");
    // A text field that is not UTF-8 raises RuntimeError.
    config.def("SerializeConfigToJson", &vetra::config::SerializeConfigToJson, py::arg("config"),
               "Serialize configuration to JSON string");

    vp::BindConfigManager(config);
}
