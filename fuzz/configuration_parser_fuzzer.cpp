// Arbitrary text through the configuration parser. The only exception that
// may leave it is the JSON library's type error for a present value of the
// wrong type ("type must be ..."); anything else escaping is a finding.
// Whatever it parses goes on through the configuration writer, whose text the
// parser must read back without complaint to the same JSON value.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "device/configuration_parser.h"
#include "sdk_headers/config_json_writer.h"

namespace {

// Reads what the parser produced, so a bad string or vector shows up under
// AddressSanitizer.
volatile std::size_t g_sink;

void consume(const vetra::internal::Configuration::VetraConfiguration& config) {
    std::size_t sum = config.teamNumber ? config.teamNumber->size() : 0;
    if (config.channels) {
        for (const auto& channel : *config.channels) {
            sum += channel.key.size() + channel.id.size() + channel.length;
            for (const auto& zone : channel.zones) {
                sum += zone.id.size() + zone.matrix.rows + zone.matrix.cols;
            }
        }
    }
    if (config.sequences) {
        for (const auto& sequence : *config.sequences) {
            for (const auto& step : sequence.steps) {
                sum += step.id.size() + step.delay + (step.color ? step.color->r : 0);
            }
        }
    }
    if (config.sensors) {
        for (const auto& module : *config.sensors) {
            sum += module.id.size() + (module.customConfig ? module.customConfig->size() : 0);
        }
    }
    g_sink = sum;
}

// write(parse(text)) is a fixed point: writing what was parsed, parsing that
// and writing again gives the same JSON value (compared as values: module
// config entries come out in hash-map order).
void checkWriteIsAFixedPoint(const vetra::internal::Configuration::VetraConfiguration& config) {
    try {
        const std::string once = vetra::config::SerializeConfigToJson(config);
        const auto again = vetra::config::ParseConfig(once);
        if (!again) {
            std::abort();
        }
        const std::string twice = vetra::config::SerializeConfigToJson(*again);
        if (nlohmann::json::parse(once) != nlohmann::json::parse(twice)) {
            std::abort();
        }
    } catch (...) {
        // The parser accepted only valid UTF-8 and the writer emits only
        // well-typed values: nothing may throw here.
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every invalid input logs a line to standard output; libFuzzer reports
    // on standard error.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        if (const auto config = vetra::config::ParseConfig(text)) {
            consume(*config);
            checkWriteIsAFixedPoint(*config);
        }
    } catch (const nlohmann::json::type_error& e) {
        if (e.id != 302) {
            std::abort();
        }
    }
    return 0;
}
