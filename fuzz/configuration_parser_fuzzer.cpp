// Arbitrary text through the configuration parser. The only exception that
// may leave it is the JSON library's type error for a present value of the
// wrong type ("type must be ..."); anything else escaping is a finding.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "device/configuration_parser.h"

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
        }
    } catch (const nlohmann::json::type_error& e) {
        if (e.id != 302) {
            std::abort();
        }
    }
    return 0;
}
