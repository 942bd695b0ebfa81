// Parsing configuration text into the records C callers walk with the
// accessors.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "device/configuration_parser.h"
#include "tests/api/failing_allocator.h"
#include "vetra/vetra.h"

namespace vetra::test {
namespace {

// Everything the accessors give, as one line:
// "<channel>[<zone>=<leds> ...] ... | <module>(<type>,<ms>,<connection>) ...".
std::string describe(const vetra_config_impl* config) {
    // Walks the records only through the public C accessors, in index order, so the string shows
    // what a C caller sees, including order and dropped entries.
    std::string text;
    for (int c = 0; c < vetra_ConfigGetChannelCount(config); ++c) {
        const vetra_channel_impl* channel = vetra_ConfigGetChannel(config, c);
        text += std::string(vetra_ChannelGetId(channel)) + "[";
        for (int z = 0; z < vetra_ChannelGetZoneCount(channel); ++z) {
            const vetra_zone_impl* zone = vetra_ChannelGetZone(channel, z);
            // Zones are separated by single spaces with none before the first; each channel ends
            // with "] ".
            text += std::string(z > 0 ? " " : "") + vetra_ZoneGetId(zone) + "=" +
                    std::to_string(vetra_ZoneGetLedCount(zone));
        }
        text += "] ";
    }
    text += "|";
    for (int m = 0; m < vetra_ConfigGetModuleCount(config); ++m) {
        const vetra_module_impl* module = vetra_ConfigGetModule(config, m);
        // Every module is preceded by a space, which is why "no channels" renders as "| m(...)".
        text += std::string(" ") + vetra_ModuleGetId(module) + "(" + vetra_ModuleGetType(module) +
                "," + std::to_string(vetra_ModuleGetPollingRateMs(module)) + "," +
                std::to_string(vetra_ModuleGetConnectionType(module)) + ")";
    }
    return text;
}

// Channel "a" has no id, and the one sensor without an id is dropped. Team, network, sequences,
// bitmaps and groups are present only to show that they leave no trace.
const std::string kFullDocument = R"({
  "team": "4911",
  "network": {"mode": "I2C", "address": 66},
  "channels": {
    "b": {"id": "right", "length": 300, "zones": [
      {"id": "west-stand-wall-matrix", "type": "matrix", "rows": 8, "cols": 32},
      {"id": "edge", "type": "strip", "length": 44, "reversed": true}]},
    "a": {"length": 60, "brightness": 80, "zones": [
      {"id": "ring", "type": "Strip", "length": 60},
      {"id": "bad", "type": "circle", "length": 5}]}
  },
  "sequences": [{"id": "s", "steps": [{"animationId": "Fill"}]}],
  "bitmaps": [{"id": "logo", "path": "logo.bmp"}],
  "groups": [{"id": "all", "zoneIds": ["west-stand-wall-matrix", "ring"]}],
  "sensors": [
    {"id": "thermo", "type": "BME280", "pollingRateMs": 500, "connection": "UART",
     "config": {"oversampling": 4}},
    {"id": "door", "type": "reed", "connection": "DIO"},
    {"id": "light", "type": "TSL2561", "pollingRateMs": 70000, "connection": "bus"},
    {"type": "no id"}]
})";

TEST(CParseConfig, AccessorsShowChannelsZonesAndModules) {
    struct Case {
        const char* name;
        std::string json;
        std::string described;
    };
    const Case cases[] = {
        // Channels in key order with their id (the key without one); zones
        // the parser drops are not there; nothing else of the text is kept.
        {"full document", kFullDocument,
         "a[ring=60] right[west-stand-wall-matrix=256 edge=44] | thermo(BME280,500,2) "
         "door(reed,0,3) "
         "light(TSL2561,4464,0)"},
        {"no channels", R"({"sensors": [{"id": "m", "type": "t", "connection": "AIO"}]})",
         "| m(t,0,4)"},
        {"no modules", R"({"channels": {"1": {"length": 1, "zones": []}}})", "1[] |"},
        {"empty object", "{}", "|"},
        {"not an object", "[1, 2]", "|"},
        {"largest matrix",
         R"({"channels": {"m": {"length": 1, "zones": [
              {"id": "huge", "type": "matrix", "rows": 65535, "cols": 65535},
              {"id": "flat", "type": "matrix", "rows": 0, "cols": 9}]}}})",
         "m[huge=4294836225 flat=0] |"},
        {"SPI module", R"({"sensors": [{"id": "s", "type": "t", "connection": "SPI"}]})",
         "| s(t,0,1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vetra_config_impl* config = nullptr;
        ASSERT_EQ(vetra_ParseConfig(c.json.data(), c.json.size(), &config), VETRA_OK);
        ASSERT_NE(config, nullptr);
        // describe reads the parsed records only before vetra_FreeConfig releases them.
        EXPECT_EQ(describe(config), c.described);
        vetra_FreeConfig(config);
    }
}

TEST(CParseConfig, OnlyTheGivenLengthIsRead) {
    const std::string text = R"({"channels": {"x": {"length": 3}}}trailing bytes)";
    vetra_config_impl* config = nullptr;
    // text.find("trailing") is the length of the JSON part alone, so only the valid object is
    // parsed.
    ASSERT_EQ(vetra_ParseConfig(text.data(), text.find("trailing"), &config), VETRA_OK);
    EXPECT_EQ(describe(config), "x[] |");
    vetra_FreeConfig(config);
    // The same buffer at full length includes the trailing bytes and fails the parse.
    EXPECT_EQ(vetra_ParseConfig(text.data(), text.size(), &config), VETRA_ERR_PARSE);
}

TEST(CParseConfig, TextThatIsNotAConfigurationIsAParseError) {
    const char* const texts[] = {
        "{",
        "not json",
        "{} // a comment",
        R"({"channels": {"1": {"length": "10"}}})",  // a text where a number belongs
        R"({"channels": {"1": {"length": 5, "zones": [{"id": "z", "type": "strip",
            "length": [1]}]}}})",
        R"({"sensors": [{"id": "m", "type": "t", "pollingRateMs": {}}]})",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // A sentinel that is never dereferenced; it stays in place only if a failed parse leaves
        // the out parameter unwritten.
        vetra_config_impl* const untouched = reinterpret_cast<vetra_config_impl*>(0x1);
        vetra_config_impl* config = untouched;
        EXPECT_EQ(vetra_ParseConfig(text, std::string(text).size(), &config), VETRA_ERR_PARSE);
        EXPECT_EQ(config, untouched);
    }
}

TEST(CParseConfig, MissingArgumentsAreInvalid) {
    vetra_config_impl* config = nullptr;
    EXPECT_EQ(vetra_ParseConfig(nullptr, 2, &config), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vetra_ParseConfig("{}", 2, nullptr), VETRA_ERR_INVALID_ARGUMENT);
    // A zero length is refused even though the pointer is valid, and none of the three calls
    // writes config.
    EXPECT_EQ(vetra_ParseConfig("{}", 0, &config), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(config, nullptr);
}

TEST(CParseConfig, AccessorsGiveNothingForNullOrAnIndexOutOfRange) {
    EXPECT_EQ(vetra_ConfigGetChannelCount(nullptr), 0);
    EXPECT_EQ(vetra_ConfigGetChannel(nullptr, 0), nullptr);
    EXPECT_EQ(vetra_ChannelGetId(nullptr), nullptr);
    EXPECT_EQ(vetra_ChannelGetZoneCount(nullptr), 0);
    EXPECT_EQ(vetra_ChannelGetZone(nullptr, 0), nullptr);
    EXPECT_EQ(vetra_ZoneGetId(nullptr), nullptr);
    EXPECT_EQ(vetra_ZoneGetLedCount(nullptr), 0u);
    EXPECT_EQ(vetra_ConfigGetModuleCount(nullptr), 0);
    EXPECT_EQ(vetra_ConfigGetModule(nullptr, 0), nullptr);
    EXPECT_EQ(vetra_ModuleGetId(nullptr), nullptr);
    EXPECT_EQ(vetra_ModuleGetType(nullptr), nullptr);
    EXPECT_EQ(vetra_ModuleGetPollingRateMs(nullptr), 0);
    EXPECT_EQ(vetra_ModuleGetConnectionType(nullptr), 0);
    // Freeing a null config must be accepted without effect.
    vetra_FreeConfig(nullptr);

    vetra_config_impl* config = nullptr;
    ASSERT_EQ(vetra_ParseConfig(kFullDocument.data(), kFullDocument.size(), &config), VETRA_OK);
    const vetra_channel_impl* channel = vetra_ConfigGetChannel(config, 0);
    ASSERT_NE(channel, nullptr);
    // The full document has two channels, and channel 0 ("a") has one zone, so 2 is the first
    // index past both ends. 1 << 30 checks a large index, and -1 checks a negative one.
    for (const int index : {-1, 2, 1 << 30}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(vetra_ConfigGetChannel(config, index), nullptr);
        EXPECT_EQ(vetra_ChannelGetZone(channel, index), nullptr);
    }
    // Three sensors have ids, so module indices 0..2 are valid and 3 is the first one out of
    // range.
    EXPECT_EQ(vetra_ConfigGetModule(config, -1), nullptr);
    EXPECT_EQ(vetra_ConfigGetModule(config, 3), nullptr);
    EXPECT_NE(vetra_ConfigGetModule(config, 2), nullptr);
    vetra_FreeConfig(config);
}

// An allocation failure while the text is copied or while the records are
// filled gives VETRA_ERR_INTERNAL, with what was filled destroyed, nothing
// left allocated and nothing handed out; once none fails, the parse succeeds.
// (Failures inside the JSON library are left out: its destructors allocate,
// and a failure there ends the program whoever calls it.)
TEST(CParseConfig, AllocationFailureIsAnInternalErrorAndLeavesNothingAllocated) {
    const std::string& text = kFullDocument;
    // Once, so that what lives on (the logger) exists before counting.
    vetra_config_impl* config = nullptr;
    ASSERT_EQ(vetra_ParseConfig(text.data(), text.size(), &config), VETRA_OK);
    vetra_FreeConfig(config);

    // The allocations of the copy of the text, then those of the parser.
    long before = allocations::made();
    const std::string copy(text.data(), text.size());
    const long textCopy = allocations::made() - before;
    before = allocations::made();
    ASSERT_TRUE(vetra::config::ParseConfig(copy).has_value());
    const long parser = allocations::made() - before;
    // The copy must take exactly one allocation for index 0 in failing to mean that copy.
    ASSERT_EQ(textCopy, 1);

    std::vector<long> failing{0};  // the copy of the text
    // Each round arms one further allocation index to fail. A round in which nothing failed means
    // n lies past the last allocation of the parse; that round's index is removed, and its
    // successful result must free everything.
    for (long n = textCopy + parser;; ++n) {
        failing.push_back(n);  // the records, until one is past the last
        config = nullptr;
        const long liveBefore = allocations::live();
        allocations::failAfter(n);
        const vetra_error result = vetra_ParseConfig(text.data(), text.size(), &config);
        const bool failed = allocations::failed();
        allocations::disarm();
        if (!failed) {
            ASSERT_EQ(result, VETRA_OK);
            vetra_FreeConfig(config);
            // A full parse followed by vetra_FreeConfig must leave the live allocation count where
            // it was.
            EXPECT_EQ(allocations::live(), liveBefore);
            failing.pop_back();
            break;
        }
    }
    // The copy, the three lists of records and the long zone id at least.
    EXPECT_GE(failing.size(), 6u);
    // Reruns every index that did fail. Each must give VETRA_ERR_INTERNAL, leave config null and
    // free whatever was filled before the failure.
    for (const long n : failing) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        config = nullptr;
        const long liveBefore = allocations::live();
        allocations::failAfter(n);
        EXPECT_EQ(vetra_ParseConfig(text.data(), text.size(), &config), VETRA_ERR_INTERNAL);
        allocations::disarm();
        EXPECT_EQ(config, nullptr);
        EXPECT_EQ(allocations::live(), liveBefore);
    }
}

}  // namespace
}  // namespace vetra::test
