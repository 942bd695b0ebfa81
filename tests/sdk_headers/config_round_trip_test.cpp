// The writer and the parser together: parse(write(C)) gives C back after the
// normalisations the writer documents, and write(parse(text)) is a fixed
// point of write-then-parse.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "device/configuration_parser.h"
#include "sdk_headers/config_builder.h"
#include "sdk_headers/config_json_writer.h"
#include "support/configuration_testing.h"

namespace vetra::config {
namespace {

namespace Cfg = internal::Configuration;
using internal::ModuleInfo::ModuleConnectionType;

// What a configuration becomes on its way through the text, as the writer's
// header lists it.
Cfg::VetraConfiguration normalised(Cfg::VetraConfiguration c) {
    // Only I2C keeps a network field, its address. CAN keeps only its type, and every other type,
    // UART and out-of-range values included, becomes a default-constructed Network, type and all.
    switch (c.network.type) {
        case Cfg::NetworkType::I2C: {
            const uint8_t address = c.network.i2c.address;
            c.network = Cfg::Network();
            c.network.type = Cfg::NetworkType::I2C;
            c.network.i2c.address = address;
            break;
        }
        case Cfg::NetworkType::CAN:
            c.network = Cfg::Network();
            c.network.type = Cfg::NetworkType::CAN;
            break;
        default:
            c.network = Cfg::Network();
            break;
    }

    if (c.channels) {
        // One channel per member name, the later one winning; the JSON object
        // then hands them out in key order.
        std::map<std::string, Cfg::Channel> byKey;
        for (Cfg::Channel channel : *c.channels) {
            // An empty key takes the id, the member name the writer uses. For example,
            // ChannelRecord("", "1") lands on "1" and replaces both builder channels keyed 1.
            channel.key = channel.key.empty() ? channel.id : channel.key;
            byKey[channel.key] = channel;
        }
        std::vector<Cfg::Channel> kept;
        for (auto& [key, channel] : byKey) {
            // Channels with an empty id or a zero length are not expected back: ChannelRecord("2",
            // "x", 0) and ("3", "") are both dropped.
            if (channel.id.empty() || channel.length == 0) {
                continue;
            }
            // Any zone that is not a strip comes back as a matrix with only the low nibble of its
            // orientation, so 0xFF becomes 0x0F and 0x3C becomes 0x0C.
            for (Cfg::Zone& zone : channel.zones) {
                if (zone.type != Cfg::ZoneType::STRIP) {
                    zone.type = Cfg::ZoneType::MATRIX;
                    zone.matrix.orientation &= 0x0F;
                }
            }
            kept.push_back(channel);
        }
        // The list is reassigned only when something was kept, so a list that loses every channel
        // compares as unset rather than engaged and empty.
        c.channels.reset();
        if (!kept.empty()) {
            c.channels = kept;
        }
    }

    // Animated bitmaps lose their path. Every other type, including the out-of-range 3, becomes
    // static and loses folder and frameDelay.
    if (c.bitmaps) {
        for (Cfg::Bitmap& bitmap : *c.bitmaps) {
            if (bitmap.type == Cfg::BitmapType::ANIMATED) {
                bitmap.path.reset();
            } else {
                bitmap.type = Cfg::BitmapType::STATIC;
                bitmap.folder.reset();
                bitmap.frameDelay.reset();
            }
        }
    }

    if (c.sensors) {
        for (Cfg::Module& module : *c.sensors) {
            // Connection values above 4, such as 7, are expected back as I2C.
            if (static_cast<uint32_t>(module.connectionType) > 4) {
                module.connectionType = ModuleConnectionType::I2C;
            }
            if (!module.customConfig) {
                continue;
            }
            // Non-finite doubles are erased to match the null the writer puts in their place.
            // erase returns the next iterator, which is why the loop header has no increment.
            for (auto it = module.customConfig->begin(); it != module.customConfig->end();) {
                const double* number = std::get_if<double>(&it->second);
                it = number != nullptr && !std::isfinite(*number) ? module.customConfig->erase(it)
                                                                  : std::next(it);
            }
            // A config that ends up empty, like the "only nan" module or ModuleRecord({}), is
            // expected back as unset.
            if (module.customConfig->empty()) {
                module.customConfig.reset();
            }
        }
    }

    // Runs after the loops above so that lists left empty are unset too; engaged empty lists are
    // expected back as absent.
    auto unsetIfEmpty = [](auto& list) {
        if (list && list->empty()) {
            list.reset();
        }
    };
    unsetIfEmpty(c.sequences);
    unsetIfEmpty(c.bitmaps);
    unsetIfEmpty(c.sensors);
    unsetIfEmpty(c.animationGroups);
    return c;
}

// On refusal, the failure is recorded and a default configuration is returned, so the caller's
// comparison still runs and reports.
Cfg::VetraConfiguration parsed(const std::string& text) {
    const auto config = ParseConfig(text);
    if (!config) {
        ADD_FAILURE() << "the parser refused " << text;
        return {};
    }
    return *config;
}

// The id is built from the orientation (for example "m15"), so every zone in a channel has a
// distinct id; cols 65535 checks that a large value survives the trip.
Cfg::Zone matrixZone(uint8_t orientation) {
    Cfg::Zone zone = Cfg::Zone();
    zone.type = Cfg::ZoneType::MATRIX;
    zone.id = "m" + std::to_string(orientation);
    zone.matrix.rows = 4;
    zone.matrix.cols = 65535;
    zone.matrix.orientation = orientation;
    return zone;
}

struct Case {
    const char* name;
    std::function<Cfg::VetraConfiguration()> make;
};

// The static local builds the table once, and both tests walk the same cases.
const std::vector<Case>& roundTripCases() {
    static const std::vector<Case> cases = {
        {"default", [] { return ConfigBuilder().Build(); }},
        {"channels 1, 2 and 10 come back in key order",
         [] {
             // The member names are strings held in a std::map, so the expected order is "1",
             // "10", "2".
             return ConfigBuilder()
                 .ForTeam("")
                 .AddChannel(1, "one", 10)
                 .AddStripZone("a", 5, true, 255)
                 .EndChannel()
                 .AddChannel(2, "two", 20)
                 .Brightness(0)
                 .EndChannel()
                 .AddChannel(10, "ten", 65535)
                 .AddMatrixZone("b", 1, 2, 7, 9)
                 .EndChannel()
                 .Build();
         }},
        {"I2C after a baud rate keeps the low byte",
         [] {
             return ConfigBuilder()
                 .SetBaudRate(9600)
                 .SetNetworkType(Cfg::NetworkType::I2C)
                 .ForTeam("9999")
                 .Build();
         }},
        {"UART loses its baud rate",
         [] {
             return ConfigBuilder()
                 .SetNetworkType(Cfg::NetworkType::UART)
                 .SetBaudRate(921600)
                 .Build();
         }},
        {"CAN and an unknown network type drop the word",
         [] {
             // The I2C address set here is dropped, because normalised keeps only the CAN type.
             Cfg::VetraConfiguration c =
                 ConfigBuilder().SetNetworkType(Cfg::NetworkType::CAN).SetI2cAddress(3).Build();
             c.channels = {test::ChannelRecord("1", "c")};
             return c;
         }},
        {"unknown network type",
         [] {
             // Type 200 with a baud rate set is expected back as a default network.
             Cfg::VetraConfiguration c;
             c.network.type = static_cast<Cfg::NetworkType>(200);
             c.network.uart.baud = 57600;
             return c;
         }},
        {"orientation bits",
         [] {
             // 0xF0 and 0xFF are expected back as 0x00 and 0x0F. The zone of type 5 comes back as
             // a matrix with 0x3C masked to 0x0C.
             Cfg::Channel c = test::ChannelRecord("0", "matrices");
             for (uint8_t bits : {0x00, 0x01, 0x02, 0x04, 0x05, 0x08, 0x0F, 0xF0, 0xFF}) {
                 c.zones.push_back(matrixZone(bits));
             }
             Cfg::Zone odd = matrixZone(0x3C);
             odd.type = static_cast<Cfg::ZoneType>(5);
             c.zones.push_back(odd);
             Cfg::VetraConfiguration config;
             config.channels = {c};
             return config;
         }},
        {"config values",
         [] {
             // NaN and infinity are erased, the "only nan" module ends with no config, and the
             // third module's connection 7 becomes I2C while its engaged empty config becomes
             // unset.
             Cfg::VetraConfiguration c;
             c.sensors = {
                 test::ModuleRecord({{"double", 2.0},
                                     {"nan", std::numeric_limits<double>::quiet_NaN()},
                                     {"inf", std::numeric_limits<double>::infinity()},
                                     {"large", std::numeric_limits<uint64_t>::max()},
                                     {"zero", uint64_t{0}},
                                     {"tiny", 5e-324},
                                     {"negative", -0.1},
                                     {"yes", true},
                                     {"no", false},
                                     {"text", std::string("t\xC3\xA9xt")},
                                     {"", std::string()}}),
                 test::ModuleRecord({{"only nan", std::numeric_limits<double>::quiet_NaN()}}),
                 test::ModuleRecord({})};
             c.sensors->at(1).connectionType = ModuleConnectionType::AIO;
             c.sensors->at(2).connectionType = static_cast<ModuleConnectionType>(7);
             c.sensors->at(2).pollingRateMs = 65535;
             return c;
         }},
        {"duplicate and empty keys",
         [] {
             // Traced through normalised: "1" ends as ChannelRecord("", "1"), the length-0 channel
             // under "2" and the empty-id channel under "3" are dropped, and "byId" is kept. The
             // result is "1" then "byId".
             Cfg::VetraConfiguration c = ConfigBuilder()
                                             .AddChannel(1, "first", 3)
                                             .EndChannel()
                                             .AddChannel(1, "second", 4)
                                             .EndChannel()
                                             .Build();
             c.channels->push_back(test::ChannelRecord("", "byId"));
             c.channels->push_back(
                 test::ChannelRecord("", "1"));  // same member name as the two above
             c.channels->push_back(test::ChannelRecord("", "2", 0));
             c.channels->push_back(test::ChannelRecord("3", ""));
             return c;
         }},
        {"only dropped channels",
         [] {
             // Both channels are dropped, one for its empty id and one for length 0, so channels
             // is expected back unset.
             Cfg::VetraConfiguration c;
             c.channels = {test::ChannelRecord("1", "", 5), test::ChannelRecord("2", "x", 0)};
             return c;
         }},
        {"sequences, bitmaps and groups",
         [] {
             Cfg::VetraConfiguration c = ConfigBuilder()
                                             .AddSequence("s")
                                             .AddStep("Fill")
                                             .WithColor(0, 128, 255)
                                             .WithDelay(65535)
                                             .WithRepeat(0)
                                             .Reverse(true)
                                             .EndStep()
                                             .AddStep("")
                                             .EndStep()
                                             .EndSequence()
                                             .AddSequence("")
                                             .EndSequence()
                                             .AddBitmap("static")
                                             .Static("a.bmp")
                                             .EndBitmap()
                                             .AddBitmap("bare")
                                             .EndBitmap()
                                             .AddBitmap("animated")
                                             .Animated("", 0)
                                             .EndBitmap()
                                             .AddGroup("g")
                                             .AddZone("z")
                                             .AddZone("z")
                                             .AddZone("")
                                             .EndGroup()
                                             .AddGroup("empty")
                                             .EndGroup()
                                             .Build();
             // The extra folder and path are expected to vanish, and the copy given type 3 is
             // expected back as static, keeping the "ignored" path and losing its folder and
             // delay.
             c.bitmaps->at(0).folder = "ignored";
             c.bitmaps->at(2).path = "ignored";
             c.bitmaps->push_back(c.bitmaps->at(2));
             c.bitmaps->back().type = static_cast<Cfg::BitmapType>(3);
             return c;
         }},
        {"engaged empty lists", test::ConfigurationWithEmptyLists},
    };
    return cases;
}

// Tracing the written text as well means a failure shows both the case and what the parser was
// given.
TEST(ConfigRoundTrip, ParsingWhatWasWrittenGivesTheNormalisedConfiguration) {
    for (const Case& c : roundTripCases()) {
        SCOPED_TRACE(c.name);
        const Cfg::VetraConfiguration config = c.make();
        const std::string text = SerializeConfigToJson(config);
        SCOPED_TRACE(text);
        test::ExpectSameConfiguration(normalised(config), parsed(text));
    }
}

// Parses, writes, then repeats, and requires the second pass to add no change.
void expectFixedPoint(const std::string& text) {
    SCOPED_TRACE(text);
    const std::string once = SerializeConfigToJson(parsed(text));
    const std::string twice = SerializeConfigToJson(parsed(once));
    // Values, not text: a module's config entries come in hash-map order.
    EXPECT_EQ(nlohmann::json::parse(once), nlohmann::json::parse(twice));
}

// parsed records a failure on refusal, so every text here, including "[1, 2]", must be accepted by
// the parser.
TEST(ConfigRoundTrip, WritingWhatWasParsedIsAFixedPoint) {
    for (const Case& c : roundTripCases()) {
        SCOPED_TRACE(c.name);
        expectFixedPoint(SerializeConfigToJson(c.make()));
    }
    // Texts in the parser's other spellings and with entries it drops.
    const std::vector<std::string> texts = {
        "{}",
        "[1, 2]",
        R"({"team":5,"network":{"mode":"i2c","address":300}})",
        R"({"network":{"mode":"can"},"channels":{"b":{"length":3},"":{"id":"x","length":1},)"
        R"("a":{"id":"b","length":70000,"brightness":-4,"zones":[{"id":"z","type":"Strip"},)"
        R"({"id":"y","type":"Matrix","orientation":{"axisLayout":"cols"}},{"id":"w","type":"x"}]}}})",
        R"({"sequences":[{"id":"s","steps":[{"animationId":"a","color":{"r":300,"g":-5,"b":10},)"
        R"("repeat":2.5,"delay":1e3}]}],"bitmaps":[{"id":"b","type":"Animated","delay":-1}]})",
        R"({"sensors":[{"id":"m","type":"t","connection":"spi","config":{"n":-1,"f":1.5,"z":null,)"
        R"("s":"x","b":true}}],"groups":[{"id":"g","zoneIds":["a",1,"b"]}]})",
    };
    // Each text also runs through a second parse-and-write, so anything the first pass drops or
    // respells must stay stable after that.
    for (const std::string& text : texts) {
        expectFixedPoint(text);
    }
}

}  // namespace
}  // namespace vetra::config
