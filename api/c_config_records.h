#pragma once

// The records behind the opaque configuration types of the public header: a
// parsed configuration as C callers walk it. Every text and record that an
// accessor returns points into one of these, which stay unchanged from
// vetra_ParseConfig until vetra_FreeConfig.

#include <cstdint>
#include <string>
#include <vector>

#include "vetra/module_connection_type.hpp"
#include "vetra/vetra.h"

struct vetra_zone_impl {
    std::string id;
    uint32_t ledCount = 0;
};

struct vetra_channel_impl {
    std::string id;
    std::vector<vetra_zone_impl> zones;
};

struct vetra_module_impl {
    std::string id;
    std::string type;
    uint16_t pollingRateMs = 0;
    int32_t connectionType = 0;  // a ModuleConnectionType value
};

struct vetra_config_impl {
    std::vector<vetra_channel_impl> channels;
    std::vector<vetra_module_impl> modules;
};

namespace vetra::internal::ModuleInfo {

// The connection type as the C accessors give it; both number the kinds the
// same way.
constexpr int32_t ConvertToC(ModuleConnectionType type) {
    return static_cast<int32_t>(type);
}

}  // namespace vetra::internal::ModuleInfo
