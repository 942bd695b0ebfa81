/*
 * Checks the exact text SerializeConfigToJson writes for each kind of configuration record. The
 * first test fills every optional member so that each key order can be seen. A table of cases then
 * pins the fallbacks for enum values outside their range, the members left out when unset, how
 * duplicate channel keys resolve, null for non-finite numbers and string escaping. Module config
 * is compared as parsed JSON rather than as text. The last test checks that any string that is not
 * valid UTF-8, in any record, raises nlohmann's type_error 316. The small helpers build a
 * configuration that sets a single list, so each expected text holds only the default network plus
 * that list.
 */
#include "sdk_headers/config_json_writer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "sdk_headers/config_builder.h"
#include "support/configuration_testing.h"

namespace vetra::config {
namespace {

namespace Cfg = internal::Configuration;
using internal::ModuleInfo::ModuleConnectionType;
using Make = std::function<Cfg::VetraConfiguration()>;

// Only channels is set, so the expected text is the USB network from a default-constructed record
// followed by the channels object.
Cfg::VetraConfiguration withChannels(std::vector<Cfg::Channel> channels) {
    Cfg::VetraConfiguration config;
    config.channels = std::move(channels);
    return config;
}

Cfg::VetraConfiguration withBitmap(const Cfg::Bitmap& bitmap) {
    Cfg::VetraConfiguration config;
    config.bitmaps = {bitmap};
    return config;
}

// Wraps the entries in one module record from the test support, so the sensors list holds exactly
// one element.
Cfg::VetraConfiguration withModuleConfig(const Cfg::ModuleConfig& entries) {
    Cfg::VetraConfiguration config;
    config.sensors = {test::ModuleRecord(entries)};
    return config;
}

// Builds the text the withModuleConfig record should produce, with the config object spliced in.
// The id "m", type "t", polling 0 and I2C connection are what test::ModuleRecord fills, as this
// text fixes them.
std::string moduleText(const std::string& config) {
    return R"({"network":{"mode":"USB"},"sensors":[{"id":"m","type":"t","pollingRateMs":0,)"
           R"("connection":"I2C","config":)" +
           config + "}]}";
}

// One record of every kind with every optional member set, so each key order
// shows.
TEST(SerializeConfigToJson, EveryRecordKindWritesItsKeysInOrder) {
    // The matrix zone passes std::nullopt for its orientation, and the expected text shows that
    // this writes bottom, left, cols, progressive. The Rainbow step sets neither color nor repeat.
    const Cfg::VetraConfiguration config = ConfigBuilder()
                                               .ForTeam("42")
                                               .SetNetworkType(Cfg::NetworkType::I2C)
                                               .SetI2cAddress(8)
                                               .AddChannel(1, "front", 60)
                                               .Brightness(128)
                                               .AddStripZone("left", 30, true, 10)
                                               .AddMatrixZone("panel", 8, 16, std::nullopt, 5)
                                               .EndChannel()
                                               .AddSequence("intro")
                                               .AddStep("Fill")
                                               .WithColor(255, 0, 10)
                                               .WithDelay(100)
                                               .WithRepeat(3)
                                               .EndStep()
                                               .AddStep("Rainbow")
                                               .EndStep()
                                               .EndSequence()
                                               .AddBitmap("logo")
                                               .Static("logo.bmp")
                                               .EndBitmap()
                                               .AddBitmap("fire")
                                               .Animated("fire", 40)
                                               .EndBitmap()
                                               .AddModule("imu", "BNO055", 100, "SPI")
                                               .WithConfig("rate", uint64_t{50})
                                               .EndModule()
                                               .AddGroup("all")
                                               .AddZone("left")
                                               .AddZone("panel")
                                               .EndGroup()
                                               .Build();
    // The channel goes under its number as the string "1". A zone's brightness is written straight
    // after its id and before its type. A step always carries delay and reversed, even unset
    // (Rainbow writes 0 and false), while color and repeat appear only when set.
    EXPECT_EQ(
        SerializeConfigToJson(config),
        R"({"team":"42","network":{"mode":"I2C","address":8},)"
        R"("channels":{"1":{"id":"front","length":60,"brightness":128,"zones":[)"
        R"({"id":"left","brightness":10,"type":"strip","length":30,"reversed":true},)"
        R"({"id":"panel","type":"matrix","rows":8,"cols":16,"orientation":{)"
        R"("cornerTopBottom":"bottom","cornerLeftRight":"left","axisLayout":"cols",)"
        R"("sequenceLayout":"progressive"}}]}},)"
        R"("sequences":[{"id":"intro","steps":[)"
        R"({"animationId":"Fill","color":{"r":255,"g":0,"b":10},"delay":100,"reversed":false,)"
        R"("repeat":3},{"animationId":"Rainbow","delay":0,"reversed":false}]}],)"
        R"("bitmaps":[{"id":"logo","type":"static","path":"logo.bmp"},)"
        R"({"id":"fire","type":"animated","folder":"fire","delay":40}],)"
        R"("sensors":[{"id":"imu","type":"BNO055","pollingRateMs":100,"connection":"SPI",)"
        R"("config":{"rate":50}}],)"
        R"("groups":[{"id":"all","zoneIds":["left","panel"]}]})");
}

// Each case gives the whole expected text, so an extra key fails as surely as a missing one;
// SCOPED_TRACE puts the case name on any failure.
TEST(SerializeConfigToJson, WritesWhatTheRecordHoldsAndNothingMore) {
    struct Case {
        const char* name;
        Make make;
        std::string text;
    };
    // Only the "not a number" lambda captures, by copy through [=]; the others capture nothing.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Engaged but empty lists write no key at all, and an empty team is still written as "team":""
    // because it is set.
    const std::vector<Case> cases = {
        {"default", [] { return ConfigBuilder().Build(); }, R"({"network":{"mode":"USB"}})"},
        {"empty team", [] { return ConfigBuilder().ForTeam("").Build(); },
         R"({"team":"","network":{"mode":"USB"}})"},
        {"uart",
         [] {
             // baudRate is written only for UART, right after the mode.
             return ConfigBuilder()
                 .SetNetworkType(Cfg::NetworkType::UART)
                 .SetBaudRate(115200)
                 .Build();
         },
         R"({"network":{"mode":"UART","baudRate":115200}})"},
        {"can keeps its word to itself",
         [] {
             // A CAN network given a baud rate writes only its mode.
             return ConfigBuilder().SetNetworkType(Cfg::NetworkType::CAN).SetBaudRate(9600).Build();
         },
         R"({"network":{"mode":"CAN"}})"},
        {"network type outside the enumeration",
         [] {
             // Type 9 lies outside the enumeration and is written as USB, the same text a default
             // configuration gives.
             Cfg::VetraConfiguration c;
             c.network.type = static_cast<Cfg::NetworkType>(9);
             return c;
         },
         R"({"network":{"mode":"USB"}})"},
        {"engaged empty lists", test::ConfigurationWithEmptyLists, R"({"network":{"mode":"USB"}})"},
        {"channel with an empty key goes under its id",
         [] { return withChannels({test::ChannelRecord("", "z")}); },
         R"({"network":{"mode":"USB"},"channels":{"z":{"id":"z","length":1,"zones":[]}}})"},
        {"duplicate key keeps the later channel at the first position",
         [] {
             // The object keeps the position where key "1" first appeared but the content of the
             // later record (id b, length 2). "0" follows it, so the order is first insertion, not
             // sorted keys.
             return withChannels({test::ChannelRecord("1", "a"), test::ChannelRecord("0", "c"),
                                  test::ChannelRecord("1", "b", 2)});
         },
         R"({"network":{"mode":"USB"},"channels":{"1":{"id":"b","length":2,"zones":[]},)"
         R"("0":{"id":"c","length":1,"zones":[]}}})"},
        {"zone type outside the enumeration is a matrix; orientation bits 4-7 ignored",
         [] {
             // Type 7 is written as a matrix. Orientation 0xFA writes the same as 0x0A, because
             // only the low four bits are read.
             Cfg::Channel c = test::ChannelRecord("1", "c");
             Cfg::Zone zone = Cfg::Zone();
             zone.type = static_cast<Cfg::ZoneType>(7);
             zone.id = "z";
             zone.matrix.rows = 2;
             zone.matrix.cols = 3;
             zone.matrix.orientation = 0xFA;
             c.zones.push_back(zone);
             return withChannels({c});
         },
         R"({"network":{"mode":"USB"},"channels":{"1":{"id":"c","length":1,"zones":[)"
         R"({"id":"z","type":"matrix","rows":2,"cols":3,"orientation":{"cornerTopBottom":"top",)"
         R"("cornerLeftRight":"right","axisLayout":"rows","sequenceLayout":"zigzag"}}]}}})"},
        {"static bitmap writes only its path",
         [] {
             // A static bitmap writes only its path; the folder and frameDelay set here are never
             // written.
             Cfg::Bitmap b;
             b.id = "b";
             b.path = "p";
             b.folder = "f";
             b.frameDelay = 5;
             return withBitmap(b);
         },
         R"({"network":{"mode":"USB"},"bitmaps":[{"id":"b","type":"static","path":"p"}]})"},
        {"bitmap type outside the enumeration is static; no path, no key",
         [] {
             // Type 9 falls back to static. With no path set, no path key is written, and folder
             // stays unwritten as for any static bitmap.
             Cfg::Bitmap b;
             b.id = "b";
             b.type = static_cast<Cfg::BitmapType>(9);
             b.folder = "f";
             return withBitmap(b);
         },
         R"({"network":{"mode":"USB"},"bitmaps":[{"id":"b","type":"static"}]})"},
        {"animated bitmap writes no path",
         [] {
             // An animated bitmap writes delay even when it is 0 and drops the path it holds. With
             // folder unset, no folder key appears.
             Cfg::Bitmap b;
             b.id = "b";
             b.type = Cfg::BitmapType::ANIMATED;
             b.path = "p";
             b.frameDelay = 0;
             return withBitmap(b);
         },
         R"({"network":{"mode":"USB"},"bitmaps":[{"id":"b","type":"animated","delay":0}]})"},
        {"connection type outside the enumeration, engaged empty config",
         [] {
             // Connection 7 is written as I2C, as moduleText spells it, and the engaged but empty
             // map writes {}.
             Cfg::VetraConfiguration c = withModuleConfig({});
             c.sensors->front().connectionType = static_cast<ModuleConnectionType>(7);
             return c;
         },
         moduleText("{}")},
        {"double",
         [] {
             // The variant alternative decides the spelling: double 2.0 writes "2.0", while
             // uint64_t 2 in the next case writes "2".
             return withModuleConfig({{"v", 2.0}});
         },
         moduleText(R"({"v":2.0})")},
        {"unsigned",
         [] {
             return withModuleConfig({{"v", uint64_t{2}}});
         },
         moduleText(R"({"v":2})")},
        {"largest unsigned",
         [] {
             // The largest uint64_t is written digit for digit, with no rounding through a double.
             return withModuleConfig({{"v", std::numeric_limits<uint64_t>::max()}});
         },
         moduleText(R"({"v":18446744073709551615})")},
        {"true",
         [] {
             return withModuleConfig({{"v", true}});
         },
         moduleText(R"({"v":true})")},
        {"false",
         [] {
             return withModuleConfig({{"v", false}});
         },
         moduleText(R"({"v":false})")},
        {"text",
         [] {
             // An empty key is allowed, and the string "2" stays quoted rather than becoming a
             // number.
             return withModuleConfig({{"", std::string("2")}});
         },
         moduleText(R"({"":"2"})")},
        {"not a number",
         [=] {
             // NaN and, in the next case, negative infinity both write null.
             return withModuleConfig({{"v", nan}});
         },
         moduleText(R"({"v":null})")},
        {"infinity",
         [] {
             return withModuleConfig({{"v", -std::numeric_limits<double>::infinity()}});
         },
         moduleText(R"({"v":null})")},
        {"escapes control characters, keeps UTF-8 as it is",
         [] { return ConfigBuilder().ForTeam("a\"b\\c\n\x01\xC3\xA9\xE2\x82\xAC").Build(); },
         "{\"team\":\"a\\\"b\\\\c\\n\\u0001\xC3\xA9\xE2\x82\xAC\",\"network\":{\"mode\":\"USB\"}}"},
    };
    // Each case calls make() afresh, so no record is shared between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SerializeConfigToJson(c.make()), c.text);
    }
}

// 1e300 shows that a large finite double is written as a number and not as null.
TEST(SerializeConfigToJson, ModuleConfigWritesEachEntryOnce) {
    const Cfg::ModuleConfig entries = {{"a", std::string("x")},
                                       {"b", uint64_t{7}},
                                       {"c", 0.5},
                                       {"d", false},
                                       {"e", true},
                                       {"f", 1e300}};
    // The text is parsed first so that the comparison ignores the order in which the entries come
    // out.
    const nlohmann::json written =
        nlohmann::json::parse(SerializeConfigToJson(withModuleConfig(entries)));
    EXPECT_EQ(written["sensors"][0]["config"],
              nlohmann::json::parse(R"({"a":"x","b":7,"c":0.5,"d":false,"e":true,"f":1e300})"));
}

// The expected prefix tells the two failures apart: some inputs fail on an invalid byte, others as
// an incomplete string whose last byte is reported.
TEST(SerializeConfigToJson, TextThatIsNotUtf8ThrowsTheTypeError) {
    struct Case {
        const char* name;
        Make make;
        std::string message;  // how the library's message begins
    };
    // Only the fixed prefix is compared, because each message goes on with an index or a byte
    // value that differs from case to case.
    const std::string invalid = "[json.exception.type_error.316] invalid UTF-8 byte at index ";
    const std::string incomplete =
        "[json.exception.type_error.316] incomplete UTF-8 string; last byte: 0x";
    const std::vector<Case> cases = {
        {"team", [] { return ConfigBuilder().ForTeam("ok\xFF").Build(); }, invalid},
        {"channel key", [] { return withChannels({test::ChannelRecord("k\xC3", "id")}); },
         incomplete},
        {"zone id",
         [] {
             return ConfigBuilder()
                 .AddChannel(1, "c", 1)
                 .AddStripZone("\x80", 1)
                 .EndChannel()
                 .Build();
         },
         invalid},
        {"step",
         [] {
             return ConfigBuilder()
                 .AddSequence("s")
                 .AddStep("\xE2\x82")
                 .EndStep()
                 .EndSequence()
                 .Build();
         },
         incomplete},
        {"bitmap path",
         [] { return ConfigBuilder().AddBitmap("b").Static("\xC0\xAF").EndBitmap().Build(); },
         invalid},
        {"config key",
         [] {
             return withModuleConfig({{"\xFE", true}});
         },
         invalid},
        {"config text",
         [] {
             return withModuleConfig({{"k", std::string("\xED\xA0\x80")}});
         },
         invalid},
        {"group zone",
         [] { return ConfigBuilder().AddGroup("g").AddZone("z\xF8").EndGroup().Build(); }, invalid},
    };
    // Any exception other than type_error escapes the loop and fails the test as a whole.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            SerializeConfigToJson(c.make());
            // Reached only when serialisation returned normally, which counts as a failure for
            // this case.
            ADD_FAILURE() << "no exception";
        } catch (const nlohmann::json::type_error& e) {
            // id 316 is the library's code for both UTF-8 messages, so the prefix check below is
            // what separates them.
            EXPECT_EQ(e.id, 316);
            EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message);
        }
    }
}

}  // namespace
}  // namespace vetra::config
