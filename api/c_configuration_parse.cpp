// Parsing configuration text into the records that C callers walk with the
// accessors.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "api/c_boundary.h"
#include "api/c_config_records.h"
#include "device/configuration_parser.h"
#include "vetra/configuration.hpp"

namespace vetra_c_sdk::internal {
namespace {

namespace Cfg = vetra::internal::Configuration;

// The record lives in a malloc block, so that any allocator's free releases
// it; malloc's alignment must suit it.
static_assert(alignof(vetra_config_impl) <= alignof(std::max_align_t),
              "malloc does not align the configuration record");

// Destroys a configuration record and releases its block.
struct ConfigDeleter {
    void operator()(vetra_config_impl* config) const noexcept {
        config->~vetra_config_impl();
        std::free(config);
    }
};
using ConfigPtr = std::unique_ptr<vetra_config_impl, ConfigDeleter>;

// An empty record in a block of its own size; null without memory.
ConfigPtr allocateConfig() {
    void* block = std::malloc(sizeof(vetra_config_impl));
    if (block == nullptr) {
        return nullptr;
    }
    return ConfigPtr(new (block) vetra_config_impl());
}

uint32_t ledCountOf(const Cfg::Zone& zone) {
    if (zone.type == Cfg::ZoneType::STRIP) {
        return zone.strip.length;
    }
    // Unsigned 32 bits: two 16-bit counts promote to int, whose product
    // overflows from 46341 x 46341 on.
    return uint32_t{zone.matrix.rows} * uint32_t{zone.matrix.cols};
}

void fill(vetra_config_impl& out, const Cfg::VetraConfiguration& config) {
    if (config.channels) {
        out.channels.reserve(config.channels->size());
        for (const Cfg::Channel& channel : *config.channels) {
            vetra_channel_impl& copy = out.channels.emplace_back();
            copy.id = channel.id;
            copy.zones.reserve(channel.zones.size());
            for (const Cfg::Zone& zone : channel.zones) {
                copy.zones.push_back(vetra_zone_impl{zone.id, ledCountOf(zone)});
            }
        }
    }
    if (config.sensors) {
        out.modules.reserve(config.sensors->size());
        for (const Cfg::Module& module : *config.sensors) {
            out.modules.push_back(
                vetra_module_impl{module.id, module.type, module.pollingRateMs,
                                  vetra::internal::ModuleInfo::ConvertToC(module.connectionType)});
        }
    }
}

// A count as the accessors give it.
int countOf(std::size_t size) {
    return size > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(size);
}

// The element at index; null when index is out of range.
template <typename T>
const T* elementAt(const std::vector<T>& list, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) {
        return nullptr;
    }
    return &list[static_cast<std::size_t>(index)];
}

}  // namespace
}  // namespace vetra_c_sdk::internal

namespace c = vetra_c_sdk::internal;

extern "C" {

VETRA_API vetra_error vetra_ParseConfig(const char* json, size_t length, vetra_config_impl** out) {
    return c::guardResult([&] {
        if (json == nullptr || out == nullptr || length == 0) {
            return VETRA_ERR_INVALID_ARGUMENT;
        }
        const std::string text(json, length);
        std::optional<vetra::internal::Configuration::VetraConfiguration> parsed;
        try {
            parsed = vetra::config::ParseConfig(text);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (...) {
            // The JSON library's errors: a value of a type that cannot be
            // read where it stands.
            return VETRA_ERR_PARSE;
        }
        if (!parsed) {
            return VETRA_ERR_PARSE;
        }
        c::ConfigPtr config = c::allocateConfig();
        if (!config) {
            return VETRA_ERR_INTERNAL;
        }
        // A failure while filling destroys what was filled, then the block.
        c::fill(*config, *parsed);
        *out = config.release();
        return VETRA_OK;
    });
}

VETRA_API void vetra_FreeConfig(vetra_config_impl* config) {
    if (config != nullptr) {
        c::ConfigDeleter()(config);
    }
}

VETRA_API int vetra_ConfigGetChannelCount(const vetra_config_impl* config) {
    return config != nullptr ? c::countOf(config->channels.size()) : 0;
}

VETRA_API const vetra_channel_impl* vetra_ConfigGetChannel(const vetra_config_impl* config,
                                                           int index) {
    return config != nullptr ? c::elementAt(config->channels, index) : nullptr;
}

VETRA_API const char* vetra_ChannelGetId(const vetra_channel_impl* channel) {
    return channel != nullptr ? channel->id.c_str() : nullptr;
}

VETRA_API int vetra_ChannelGetZoneCount(const vetra_channel_impl* channel) {
    return channel != nullptr ? c::countOf(channel->zones.size()) : 0;
}

VETRA_API const vetra_zone_impl* vetra_ChannelGetZone(const vetra_channel_impl* channel,
                                                      int index) {
    return channel != nullptr ? c::elementAt(channel->zones, index) : nullptr;
}

VETRA_API const char* vetra_ZoneGetId(const vetra_zone_impl* zone) {
    return zone != nullptr ? zone->id.c_str() : nullptr;
}

VETRA_API uint32_t vetra_ZoneGetLedCount(const vetra_zone_impl* zone) {
    return zone != nullptr ? zone->ledCount : 0;
}

VETRA_API int vetra_ConfigGetModuleCount(const vetra_config_impl* config) {
    return config != nullptr ? c::countOf(config->modules.size()) : 0;
}

VETRA_API const vetra_module_impl* vetra_ConfigGetModule(const vetra_config_impl* config,
                                                         int index) {
    return config != nullptr ? c::elementAt(config->modules, index) : nullptr;
}

VETRA_API const char* vetra_ModuleGetId(const vetra_module_impl* module) {
    return module != nullptr ? module->id.c_str() : nullptr;
}

VETRA_API const char* vetra_ModuleGetType(const vetra_module_impl* module) {
    return module != nullptr ? module->type.c_str() : nullptr;
}

VETRA_API uint16_t vetra_ModuleGetPollingRateMs(const vetra_module_impl* module) {
    return module != nullptr ? module->pollingRateMs : 0;
}

VETRA_API int vetra_ModuleGetConnectionType(const vetra_module_impl* module) {
    return module != nullptr ? module->connectionType : 0;
}

}  // extern "C"
