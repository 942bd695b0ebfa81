#pragma once

#include <optional>
#include <string>

#include "vetra/configuration.hpp"
#include "vetra/vetra_export.h"

namespace vetra::config {

// Parses the device's configuration JSON. Text that is not one valid JSON
// value (comments are not allowed) gives no configuration and one ERROR log
// line. Entries the model cannot use are dropped silently; a present value of
// a JSON type that cannot be read as the target type throws the JSON
// library's type_error (a std::exception), and no configuration is produced.
VETRA_API std::optional<internal::Configuration::VetraConfiguration> ParseConfig(
    const std::string& json);

}  // namespace vetra::config
