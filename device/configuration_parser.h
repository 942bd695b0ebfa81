#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>

#include "vetra/config_parser.hpp"
#include "vetra/configuration.hpp"
#include "vetra/vetra_export.h"

namespace vetra::config {

// As ParseConfig of a text, from a parsed value. Always yields a
// configuration: a root that is not an object gives the default one. Kept
// out of the public header, which would otherwise need the JSON library's
// headers.
VETRA_API std::optional<internal::Configuration::VetraConfiguration> ParseConfig(
    const nlohmann::json& root);

}  // namespace vetra::config
