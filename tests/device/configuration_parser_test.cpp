/*
 * Drives ParseConfig over lists of cases to pin how it reads a JSON configuration: which values it
 * accepts, which it drops, clamps or wraps, and which make it throw. Each Case pairs JSON text
 * with an Outcome. runCases parses the text while capturing stdout, runs the Check on a parsed
 * result, and for Throws requires nlohmann::json::type_error from both the text overload and the
 * value overload. Text that is not JSON must print exactly kInvalidLine, and every other case must
 * print nothing. The with* builders wrap a fragment in a minimal document, and the only* helpers
 * return the single entry a case expects.
 */
#include "device/configuration_parser.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "support/color_testing.h"
#include "support/stdout_capture.h"

namespace vetra::config {
namespace {

namespace Cfg = internal::Configuration;
using Cfg::VetraConfiguration;
using internal::ModuleInfo::ModuleConnectionType;
using Check = std::function<void(const VetraConfiguration&)>;

// Printed once for every text that fails JSON parsing; runCases compares stdout to it exactly, so
// any change to the wording breaks every Invalid case.
const char kInvalidLine[] =
    "[  Vetra   ] ERROR - VetraConfigurationParser: Invalid JSON text provided\n";

// Parsed means a result that passes its Check, Throws means a JSON type error, and Invalid means
// an empty result plus the log line.
enum class Outcome { Parsed, Throws, Invalid };

struct Case {
    std::string json;
    Outcome outcome;
    // Null for Throws and Invalid cases; it is called only for Parsed ones.
    Check check;
};

Case parsed(std::string json, Check check) {
    return {std::move(json), Outcome::Parsed, check};
}
Case throws(std::string json) {
    return {std::move(json), Outcome::Throws, nullptr};
}
Case invalid(std::string json) {
    return {std::move(json), Outcome::Invalid, nullptr};
}

void runCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // A fresh capture per case ties any output to the case that produced it; finish is read at
        // the end of the loop body.
        test::StdoutCapture capture;
        switch (c.outcome) {
            case Outcome::Parsed: {
                const auto config = ParseConfig(c.json);
                ASSERT_TRUE(config);
                // Runs only after ASSERT_TRUE, so a Check never dereferences an empty result.
                c.check(*config);
                break;
            }
            case Outcome::Throws:
                // Both overloads let the JSON library's type error out.
                EXPECT_THROW(ParseConfig(c.json), nlohmann::json::type_error);
                // The text is parsed with nlohmann::json::parse first, so every Throws text must
                // itself be valid JSON; the type error comes from ParseConfig reading a wrongly
                // typed value.
                EXPECT_THROW(ParseConfig(nlohmann::json::parse(c.json)),
                             nlohmann::json::type_error);
                break;
            case Outcome::Invalid:
                EXPECT_FALSE(ParseConfig(c.json));
                break;
        }
        // Parsed and Throws both expect empty output, so a type error leaves ParseConfig without
        // logging anything.
        EXPECT_EQ(capture.finish(), c.outcome == Outcome::Invalid ? kInvalidLine : "");
    }
}

// The default is USB with zero baud and every optional section unset.
void isDefault(const VetraConfiguration& c) {
    EXPECT_EQ(c.network.type, Cfg::NetworkType::USB);
    EXPECT_EQ(c.network.uart.baud, 0u);
    EXPECT_FALSE(c.teamNumber);
    EXPECT_FALSE(c.channels || c.sequences || c.bitmaps || c.sensors || c.animationGroups);
}

// The one channel of a configuration whose channels are all expected to be
// dropped but one.
const Cfg::Channel& onlyChannel(const VetraConfiguration& c) {
    // A static object keeps the returned reference valid after a failed expectation. EXPECT is
    // used rather than ASSERT because gtest's ASSERT macros only work in functions returning void.
    static const Cfg::Channel kNone;
    EXPECT_TRUE(c.channels && c.channels->size() == 1);
    return c.channels && c.channels->size() == 1 ? c.channels->front() : kNone;
}

// A configuration with one channel "1" of length 10 holding `zones`.
std::string withZones(const std::string& zones) {
    // A length of 10 keeps the channel itself from being dropped, so only zone handling varies
    // between cases.
    return R"({"channels": {"1": {"length": 10, "zones": [)" + zones + "]}}}";
}

const std::vector<Cfg::Zone>& zonesOf(const VetraConfiguration& c) {
    return onlyChannel(c).zones;
}

const Cfg::Zone& onlyZone(const VetraConfiguration& c) {
    static const Cfg::Zone kNone{};
    EXPECT_EQ(zonesOf(c).size(), 1u);
    return zonesOf(c).size() == 1 ? zonesOf(c).front() : kNone;
}

std::string withSteps(const std::string& steps) {
    // The sequence id "s" is the one the first steps case checks.
    return R"({"sequences": [{"id": "s", "steps": [)" + steps + "]}]}";
}

const Cfg::Animation& onlyStep(const VetraConfiguration& c) {
    static const Cfg::Animation kNone{};
    const bool one =
        c.sequences && c.sequences->size() == 1 && c.sequences->front().steps.size() == 1;
    EXPECT_TRUE(one);
    return one ? c.sequences->front().steps.front() : kNone;
}

std::string withBitmap(const std::string& bitmap) {
    return R"({"bitmaps": [)" + bitmap + "]}";
}

const Cfg::Bitmap& onlyBitmap(const VetraConfiguration& c) {
    static const Cfg::Bitmap kNone;
    EXPECT_TRUE(c.bitmaps && c.bitmaps->size() == 1);
    return c.bitmaps && c.bitmaps->size() == 1 ? c.bitmaps->front() : kNone;
}

std::string withSensor(const std::string& sensor) {
    return R"({"sensors": [)" + sensor + "]}";
}

const Cfg::Module& onlySensor(const VetraConfiguration& c) {
    static const Cfg::Module kNone;
    EXPECT_TRUE(c.sensors && c.sensors->size() == 1);
    return c.sensors && c.sensors->size() == 1 ? c.sensors->front() : kNone;
}

Check channelLength(uint16_t length) {
    return [length](const VetraConfiguration& c) { EXPECT_EQ(onlyChannel(c).length, length); };
}

void noChannels(const VetraConfiguration& c) {
    EXPECT_FALSE(c.channels);
}

TEST(ConfigurationParser, TextThatIsNotJsonGivesNothingAndOneLogLine) {
    // Each text fails JSON parsing: empty or blank input, trailing data, a second root, a trailing
    // comma, an unclosed object, comments, and a number too large for a double. Each gives an
    // empty result and exactly one kInvalidLine.
    runCases({
        invalid(""), invalid("   "), invalid("{} x"), invalid("{}{}"), invalid(R"({"team": "1",})"),
        invalid(R"({"team": "1")"), invalid("/* comment */ {}"), invalid("{} // comment"),
        invalid("1e400"),  // overflows a double
    });
}

TEST(ConfigurationParser, RootsThatAreNotObjectsGiveTheDefault) {
    // Any valid JSON whose root is not an object parses to the default, with nothing read.
    runCases({
        parsed("{}", isDefault),
        parsed("[1, 2]", isDefault),
        parsed("42", isDefault),
        parsed("null", isDefault),
        parsed(R"("text")", isDefault),
    });
}

TEST(ConfigurationParser, NetworkAndTeam) {
    // Builds a Check on the network type and the I2C address together.
    const auto network = [](Cfg::NetworkType type, uint8_t address) {
        return [type, address](const VetraConfiguration& c) {
            EXPECT_EQ(c.network.type, type);
            EXPECT_EQ(c.network.i2c.address, address);
        };
    };
    using Cfg::NetworkType;
    // I2C and CAN match only all-lower or all-upper spelling ("Can" stays USB). A non-text mode or
    // a non-object network also leaves USB, and in these cases address is 0 whenever the mode is
    // not I2C. The address keeps its low 8 bits: 300 - 256 = 44, -1 gives 255, and 4294967362 =
    // 2^32 + 66 gives 66. Only a text team is read.
    runCases({
        // The UART mode and its baud rate are not read.
        parsed(R"({"network": {"mode": "UART", "baudRate": 9600}})",
               [](const VetraConfiguration& c) {
                   // "UART" is not a recognised mode, so the type stays USB and no baud rate is
                   // set.
                   EXPECT_EQ(c.network.type, NetworkType::USB);
                   EXPECT_EQ(c.network.uart.baud, 0u);
               }),
        parsed(R"({"network": {"mode": "i2c"}})", network(NetworkType::I2C, 0)),
        parsed(R"({"network": {"mode": "I2C", "address": 66}})", network(NetworkType::I2C, 66)),
        // Low 8 bits without clamping.
        parsed(R"({"network": {"mode": "I2C", "address": 300}})", network(NetworkType::I2C, 44)),
        parsed(R"({"network": {"mode": "I2C", "address": -1}})", network(NetworkType::I2C, 255)),
        parsed(R"({"network": {"mode": "I2C", "address": 4294967362}})",
               network(NetworkType::I2C, 66)),
        // "address" is read only as an integer.
        parsed(R"({"network": {"mode": "I2C", "address": "5"}})", network(NetworkType::I2C, 0)),
        parsed(R"({"network": {"mode": "I2C", "address": 5.0}})", network(NetworkType::I2C, 0)),
        parsed(R"({"network": {"mode": "CAN"}})", network(NetworkType::CAN, 0)),
        parsed(R"({"network": {"mode": "can"}})", network(NetworkType::CAN, 0)),
        parsed(R"({"network": {"mode": "Can"}})", network(NetworkType::USB, 0)),
        parsed(R"({"network": {"mode": "USB"}})", network(NetworkType::USB, 0)),
        parsed(R"({"network": {"mode": 0, "address": 5}})", network(NetworkType::USB, 0)),
        parsed(R"({"network": {"address": 5}})", network(NetworkType::USB, 0)),
        parsed(R"({"network": "I2C"})", network(NetworkType::USB, 0)),
        parsed(R"({"team": "4911"})",
               [](const VetraConfiguration& c) { EXPECT_EQ(c.teamNumber, "4911"); }),
        parsed(R"({"team": 4911})",
               [](const VetraConfiguration& c) { EXPECT_FALSE(c.teamNumber); }),
    });
}

// Channels must be an object keyed by text; an array, an empty object, or an object whose entries
// are all dropped leaves channels unset rather than empty. A channel id that is missing or not
// text is taken from the key.
TEST(ConfigurationParser, Channels) {
    // Length is read as a 32-bit integer and then kept to 16 bits: 70000 - 65536 = 4464;
    // 10000000000 and 1e10 keep the low 32 bits 1410065408, whose low 16 bits are 58368;
    // -3000000000 wraps to 1294967296, giving 41472. true reads as 1 and 12.9 truncates to 12.
    // 65536, -5, 18446744073709551615 and ±1e300 are all dropped. Brightness is read only from
    // integers and clamped to 0..255.
    runCases({
        parsed(R"({"channels": [{"id": "a", "length": 5}]})", noChannels),
        parsed(R"({"channels": {}})", noChannels),
        // Key order, byte-wise, not text order.
        parsed(R"({"channels": {"b": {"length": 1}, "2": {"length": 1}, "a": {"length": 1},
                                "10": {"length": 1}, "B": {"length": 1}}})",
               [](const VetraConfiguration& c) {
                   // ASSERT guards the dereference just below.
                   ASSERT_TRUE(c.channels);
                   std::vector<std::string> keys;
                   for (const Cfg::Channel& channel : *c.channels) {
                       keys.push_back(channel.key);
                       // None of these entries has an id, so each takes its key.
                       EXPECT_EQ(channel.id, channel.key);
                   }
                   // Byte order puts digits before upper case before lower case and compares text,
                   // not numbers, so "10" comes before "2".
                   EXPECT_EQ(keys, (std::vector<std::string>{"10", "2", "B", "a", "b"}));
               }),
        parsed(R"({"channels": {"0": {"id": "strip", "length": 60, "brightness": 128,
                                      "zones": "none"}}})",
               [](const VetraConfiguration& c) {
                   const Cfg::Channel& channel = onlyChannel(c);
                   EXPECT_EQ(channel.key, "0");
                   EXPECT_EQ(channel.id, "strip");
                   EXPECT_EQ(channel.length, 60);
                   EXPECT_EQ(channel.brightness, 128);
                   // A non-array "zones" gives an empty zone list rather than a throw or a dropped
                   // channel.
                   EXPECT_TRUE(channel.zones.empty());
               }),
        // Dropped: empty id, zero or wrapped-to-zero length, not an object.
        parsed(R"({"channels": {"1": {"id": "", "length": 5}}})", noChannels),
        parsed(R"({"channels": {"1": {"id": "x"}}})", noChannels),
        parsed(R"({"channels": {"1": {"length": 65536}}})", noChannels),
        parsed(R"({"channels": {"1": {"length": -5}}})", noChannels),
        parsed(R"({"channels": {"1": 5, "2": [1], "3": "x"}})", noChannels),
        // A non-text id falls back to the key.
        parsed(R"({"channels": {"7": {"id": 9, "length": 1}}})",
               [](const VetraConfiguration& c) { EXPECT_EQ(onlyChannel(c).id, "7"); }),
        parsed(R"({"channels": {"1": {"length": true}}})", channelLength(1)),
        parsed(R"({"channels": {"1": {"length": 70000}}})", channelLength(4464)),
        parsed(R"({"channels": {"1": {"length": 12.9}}})", channelLength(12)),
        // Beyond int range an integer keeps its low 32 bits, and a floating
        // number reads as the integer it truncates to.
        parsed(R"({"channels": {"1": {"length": 10000000000}}})", channelLength(58368)),
        parsed(R"({"channels": {"1": {"length": 1e10}}})", channelLength(58368)),
        parsed(R"({"channels": {"1": {"length": 4294967297}}})", channelLength(1)),
        parsed(R"({"channels": {"1": {"length": 4294967297.5}}})", channelLength(1)),
        parsed(R"({"channels": {"1": {"length": -3000000000}}})", channelLength(41472)),
        parsed(R"({"channels": {"1": {"length": -3e9}}})", channelLength(41472)),
        parsed(R"({"channels": {"1": {"length": 18446744073709551615}}})", noChannels),
        parsed(R"({"channels": {"1": {"length": 1e300}}})", noChannels),
        parsed(R"({"channels": {"1": {"length": -1e300}}})", noChannels),
        parsed(R"({"channels": {"1": {"length": 1, "brightness": 300}}})",
               [](const VetraConfiguration& c) { EXPECT_EQ(onlyChannel(c).brightness, 255); }),
        parsed(R"({"channels": {"1": {"length": 1, "brightness": -4}}})",
               [](const VetraConfiguration& c) { EXPECT_EQ(onlyChannel(c).brightness, 0); }),
        parsed(R"({"channels": {"1": {"length": 1, "brightness": 2.5}}})",
               [](const VetraConfiguration& c) { EXPECT_FALSE(onlyChannel(c).brightness); }),
        parsed(R"({"channels": {"1": {"length": 1, "brightness": "7"}}})",
               [](const VetraConfiguration& c) { EXPECT_FALSE(onlyChannel(c).brightness); }),
    });
}

// A zone's type must be exactly "strip"/"Strip" or "matrix"/"Matrix", and its id must be text but,
// unlike a channel id, may be empty. A strip with no length gets 0 and is kept. A strip length
// wraps like a channel length (70000 gives 4464, 1e10 gives 58368). Zone brightness clamps (999
// gives 255) and is read only from integers.
TEST(ConfigurationParser, Zones) {
    const auto noZones = [](const VetraConfiguration& c) { EXPECT_TRUE(zonesOf(c).empty()); };
    const auto strip = [](uint16_t length, bool reversed) {
        return [length, reversed](const VetraConfiguration& c) {
            const Cfg::Zone& zone = onlyZone(c);
            EXPECT_EQ(zone.type, Cfg::ZoneType::STRIP);
            EXPECT_EQ(uint16_t{zone.strip.length}, length);
            EXPECT_EQ(zone.strip.reversed, reversed);
        };
    };
    // Each of the four orientation keys adds one bit when it holds its exact text; cornerLeftRight
    // "right" alone gives 0x02.
    const auto orientation = [](uint8_t bits) {
        return [bits](const VetraConfiguration& c) {
            EXPECT_EQ(onlyZone(c).matrix.orientation, bits);
        };
    };
    // A non-object orientation gives 0 without throwing, as do wrongly typed or differently cased
    // values inside it.
    runCases({
        parsed(withZones(R"({"id": "left", "type": "strip", "length": 30, "reversed": true,
                             "brightness": 10})"),
               [](const VetraConfiguration& c) {
                   const Cfg::Zone& zone = onlyZone(c);
                   EXPECT_EQ(zone.id, "left");
                   EXPECT_EQ(zone.type, Cfg::ZoneType::STRIP);
                   EXPECT_EQ(zone.strip.length, 30);
                   EXPECT_TRUE(zone.strip.reversed);
                   EXPECT_EQ(zone.brightness, 10);
               }),
        parsed(withZones(R"({"id": "", "type": "Strip"})"), strip(0, false)),
        parsed(withZones(R"({"id": "z", "type": "strip", "length": 70000})"), strip(4464, false)),
        parsed(withZones(R"({"id": "z", "type": "strip", "length": 1e10})"), strip(58368, false)),
        parsed(withZones(R"({"id": "z", "type": "Matrix", "rows": 8, "cols": 32,
                             "orientation": {"cornerTopBottom": "bottom", "cornerLeftRight": "right",
                                             "axisLayout": "cols", "sequenceLayout": "zigzag"}})"),
               [](const VetraConfiguration& c) {
                   const Cfg::Zone& zone = onlyZone(c);
                   EXPECT_EQ(zone.type, Cfg::ZoneType::MATRIX);
                   EXPECT_EQ(zone.matrix.rows, 8);
                   EXPECT_EQ(zone.matrix.cols, 32);
                   // All four keys matched, so all four bits are set.
                   EXPECT_EQ(zone.matrix.orientation, 0x0F);
               }),
        parsed(withZones(
                   R"({"id": "z", "type": "matrix", "orientation": {"cornerLeftRight": "right"}})"),
               orientation(0x02)),
        // Only the exact texts set their bits; nothing else throws.
        parsed(withZones(R"({"id": "z", "type": "matrix",
                             "orientation": {"cornerTopBottom": "Bottom", "cornerLeftRight": 1,
                                             "axisLayout": "COLS", "sequenceLayout": null}})"),
               orientation(0)),
        parsed(withZones(R"({"id": "z", "type": "matrix", "orientation": "zigzag"})"),
               orientation(0)),
        // Dropped: capitalised or unknown type, missing or non-text id or type.
        parsed(withZones(R"({"id": "z", "type": "STRIP"}, {"id": "z", "type": "MATRIX"},
                            {"id": "z", "type": "ring"}, {"id": "z", "type": 0}, {"id": "z"},
                            {"type": "strip"}, {"id": 3, "type": "strip"}, "strip", 7)"),
               noZones),
        parsed(withZones(R"({"id": "z", "type": "strip", "brightness": 999})"),
               [](const VetraConfiguration& c) { EXPECT_EQ(onlyZone(c).brightness, 255); }),
        parsed(withZones(R"({"id": "z", "type": "strip", "brightness": "9"})"),
               [](const VetraConfiguration& c) { EXPECT_FALSE(onlyZone(c).brightness); }),
    });
}

// A step needs a text animationId, which may be empty. delay defaults to 0 and wraps to 16 bits
// (70000 gives 4464). A colour needs all of r, g and b, and each is clamped to 0..255: 300 gives
// 255, -5 and -1e300 give 0, true gives 1, 2.9 gives 2, and 1e10 gives 255. -3e9 also gives 255,
// being read as the positive 1294967296 as for lengths. repeat clamps to 0..255 and is read only
// from integers.
TEST(ConfigurationParser, SequencesAndSteps) {
    const auto color = [](std::optional<internal::domain::Color> expected) {
        return [expected](const VetraConfiguration& c) { EXPECT_EQ(onlyStep(c).color, expected); };
    };
    const auto repeat = [](std::optional<uint8_t> expected) {
        return [expected](const VetraConfiguration& c) {
            EXPECT_EQ(onlyStep(c).repeatCount, expected);
        };
    };
    using internal::domain::Color;
    // A sequence needs a text id and is kept even with no usable steps; a non-array or empty
    // "sequences" leaves the section unset.
    runCases({
        parsed(withSteps(R"({"animationId": "Fill", "delay": 40, "reversed": true,
                             "color": {"r": 1, "g": 2, "b": 3}, "repeat": 4})"),
               [](const VetraConfiguration& c) {
                   const Cfg::Animation& step = onlyStep(c);
                   EXPECT_EQ(c.sequences->front().id, "s");
                   EXPECT_EQ(step.id, "Fill");
                   EXPECT_EQ(step.delay, 40);
                   EXPECT_TRUE(step.reversed);
                   EXPECT_EQ(step.color, Color(1, 2, 3));
                   EXPECT_EQ(step.repeatCount, 4);
               }),
        parsed(withSteps(R"({"animationId": ""})"),
               [](const VetraConfiguration& c) {
                   const Cfg::Animation& step = onlyStep(c);
                   EXPECT_EQ(step.id, "");
                   EXPECT_EQ(step.delay, 0);
                   // Fields not given stay unset or zero.
                   EXPECT_FALSE(step.reversed || step.color || step.repeatCount);
               }),
        parsed(withSteps(R"({"animationId": "a", "delay": 70000})"),
               [](const VetraConfiguration& c) { EXPECT_EQ(onlyStep(c).delay, 4464); }),
        parsed(withSteps(R"({"animationId": "a", "color": {"r": 300, "g": -5, "b": 10}})"),
               color(Color(255, 0, 10))),
        parsed(withSteps(R"({"animationId": "a", "color": {"r": true, "g": 2.9, "b": 1e10}})"),
               color(Color(1, 2, 255))),
        parsed(withSteps(R"({"animationId": "a", "color": {"r": -3e9, "g": -1e300, "b": 0}})"),
               color(Color(255, 0, 0))),
        // Unless all three are present nothing is read, so nothing throws.
        parsed(withSteps(R"({"animationId": "a", "color": {"r": "x", "g": 1}})"),
               color(std::nullopt)),
        parsed(withSteps(R"({"animationId": "a", "color": [1, 2, 3]})"), color(std::nullopt)),
        parsed(withSteps(R"({"animationId": "a", "repeat": 1000})"), repeat(255)),
        parsed(withSteps(R"({"animationId": "a", "repeat": -3})"), repeat(0)),
        parsed(withSteps(R"({"animationId": "a", "repeat": 2.5})"), repeat(std::nullopt)),
        parsed(withSteps(R"({"animationId": "a", "repeat": "2"})"), repeat(std::nullopt)),
        // A sequence without usable steps still counts.
        parsed(withSteps(R"({"animationId": 5}, {"delay": 5}, "Fill", null)"),
               [](const VetraConfiguration& c) {
                   ASSERT_TRUE(c.sequences);
                   ASSERT_EQ(c.sequences->size(), 1u);
                   // All four steps are dropped: a non-text id, a missing id, a bare string and
                   // null.
                   EXPECT_TRUE(c.sequences->front().steps.empty());
               }),
        parsed(R"({"sequences": [{"id": "a"}, {"steps": []}, {"id": 1}, "s"]})",
               [](const VetraConfiguration& c) {
                   ASSERT_TRUE(c.sequences);
                   ASSERT_EQ(c.sequences->size(), 1u);
                   // Only the first entry has a text id; the one without an id, the numeric id and
                   // the bare string are dropped.
                   EXPECT_EQ(c.sequences->front().id, "a");
               }),
        parsed(R"({"sequences": {"id": "a"}})",
               [](const VetraConfiguration& c) { EXPECT_FALSE(c.sequences); }),
        parsed(R"({"sequences": []})",
               [](const VetraConfiguration& c) { EXPECT_FALSE(c.sequences); }),
    });
}

// Bitmap type defaults to static, and only "animated"/"Animated" makes it animated. A static
// bitmap reads path and ignores folder and delay; an animated one reads folder and delay and
// ignores path. Text fields are read only when they are text, and delay only as an integer,
// wrapping so that 70000 gives 4464. Entries without a text id are dropped, and a list that loses
// every entry leaves bitmaps unset.
TEST(ConfigurationParser, Bitmaps) {
    runCases({
        parsed(withBitmap(R"({"id": "logo", "path": "/logo.bmp", "folder": "f", "delay": 5})"),
               [](const VetraConfiguration& c) {
                   const Cfg::Bitmap& bitmap = onlyBitmap(c);
                   EXPECT_EQ(bitmap.id, "logo");
                   EXPECT_EQ(bitmap.type, Cfg::BitmapType::STATIC);
                   EXPECT_EQ(bitmap.path, "/logo.bmp");
                   // Static: folder and delay stay unset even though both were given.
                   EXPECT_FALSE(bitmap.folder || bitmap.frameDelay);
               }),
        parsed(withBitmap(R"({"id": "b", "type": "Animated", "folder": "frames", "delay": 70000,
                              "path": "p"})"),
               [](const VetraConfiguration& c) {
                   const Cfg::Bitmap& bitmap = onlyBitmap(c);
                   EXPECT_EQ(bitmap.type, Cfg::BitmapType::ANIMATED);
                   EXPECT_EQ(bitmap.folder, "frames");
                   EXPECT_EQ(bitmap.frameDelay, 4464);
                   // Animated: path stays unset even though it was given.
                   EXPECT_FALSE(bitmap.path);
               }),
        parsed(withBitmap(R"({"id": "b", "type": "animated", "folder": 1, "delay": 2.5})"),
               [](const VetraConfiguration& c) {
                   const Cfg::Bitmap& bitmap = onlyBitmap(c);
                   EXPECT_EQ(bitmap.type, Cfg::BitmapType::ANIMATED);
                   // A numeric folder and a fractional delay are skipped without throwing.
                   EXPECT_FALSE(bitmap.folder || bitmap.frameDelay);
               }),
        // Any other type text is static, and then "folder" is not read.
        parsed(withBitmap(R"({"id": "b", "type": "ANIMATED", "folder": "f", "path": 3})"),
               [](const VetraConfiguration& c) {
                   const Cfg::Bitmap& bitmap = onlyBitmap(c);
                   EXPECT_EQ(bitmap.type, Cfg::BitmapType::STATIC);
                   EXPECT_FALSE(bitmap.folder || bitmap.path);
               }),
        parsed(R"({"bitmaps": [{"path": "p"}, {"id": 1}, 5]})",
               [](const VetraConfiguration& c) { EXPECT_FALSE(c.bitmaps); }),
    });
}

TEST(ConfigurationParser, Sensors) {
    // Builds a Check on the connection type of the only sensor.
    const auto connection = [](ModuleConnectionType type) {
        return
            [type](const VetraConfiguration& c) { EXPECT_EQ(onlySensor(c).connectionType, type); };
    };
    runCases({
        parsed(withSensor(R"({"id": "imu", "type": "accel", "pollingRateMs": 100})"),
               [](const VetraConfiguration& c) {
                   const Cfg::Module& module = onlySensor(c);
                   EXPECT_EQ(module.id, "imu");
                   EXPECT_EQ(module.type, "accel");
                   EXPECT_EQ(module.pollingRateMs, 100);
                   EXPECT_EQ(module.connectionType, ModuleConnectionType::I2C);
                   EXPECT_FALSE(module.customConfig);
               }),
        parsed(withSensor(R"({"id": "m", "type": "t", "pollingRateMs": 70000.9})"),
               [](const VetraConfiguration& c) { EXPECT_EQ(onlySensor(c).pollingRateMs, 4464); }),
        parsed(withSensor(R"({"id": "m", "type": "t", "connection": "SPI"})"),
               connection(ModuleConnectionType::SPI)),
        parsed(withSensor(R"({"id": "m", "type": "t", "connection": "UART"})"),
               connection(ModuleConnectionType::UART)),
        parsed(withSensor(R"({"id": "m", "type": "t", "connection": "DIO"})"),
               connection(ModuleConnectionType::DIO)),
        parsed(withSensor(R"({"id": "m", "type": "t", "connection": "AIO"})"),
               connection(ModuleConnectionType::AIO)),
        parsed(withSensor(R"({"id": "m", "type": "t", "connection": "spi"})"),
               connection(ModuleConnectionType::I2C)),
        parsed(withSensor(R"({"id": "m", "type": "t", "connection": 1})"),
               connection(ModuleConnectionType::I2C)),
        parsed(withSensor(R"({"id": "m", "type": "t", "config": {"none": null}})"),
               [](const VetraConfiguration& c) { EXPECT_FALSE(onlySensor(c).customConfig); }),
        parsed(withSensor(R"({"id": "m", "type": "t", "config": [1]})"),
               [](const VetraConfiguration& c) { EXPECT_FALSE(onlySensor(c).customConfig); }),
        parsed(withSensor(R"({"id": "m", "type": "t",
                              "config": {"name": "x", "on": true, "count": 7, "neg": -1,
                                         "big": 18446744073709551615, "gain": 2.5,
                                         "list": [1], "map": {}, "nothing": null}})"),
               [](const VetraConfiguration& c) {
                   ASSERT_TRUE(onlySensor(c).customConfig);
                   const Cfg::ModuleConfig& config = *onlySensor(c).customConfig;
                   // Six of the nine keys are kept; list, map and nothing are dropped.
                   EXPECT_EQ(config.size(), 6u);
                   EXPECT_EQ(config.at("name"), Cfg::ModuleConfigValue(std::string("x")));
                   EXPECT_EQ(config.at("on"), Cfg::ModuleConfigValue(true));
                   EXPECT_EQ(config.at("count"), Cfg::ModuleConfigValue(uint64_t{7}));
                   // Integers are stored as uint64_t, so -1 wraps to UINT64_MAX, the same value
                   // the largest unsigned number gives on the next line.
                   EXPECT_EQ(config.at("neg"), Cfg::ModuleConfigValue(UINT64_MAX));
                   EXPECT_EQ(config.at("big"), Cfg::ModuleConfigValue(UINT64_MAX));
                   // A non-integer number is stored as a double.
                   EXPECT_EQ(config.at("gain"), Cfg::ModuleConfigValue(2.5));
               }),
        parsed(R"({"sensors": [{"id": "m"}, {"type": "t"}, {"id": 1, "type": "t"},
                               {"id": "m", "type": 2}, "m"]})",
               [](const VetraConfiguration& c) { EXPECT_FALSE(c.sensors); }),
    });
}

TEST(ConfigurationParser, Groups) {
    // Groups must be an array. An entry needs a text id, and a missing zoneIds gives an empty
    // list. zoneIds keeps only text items, so 1, null and ["c"] are skipped. Non-object entries
    // and entries without an id are dropped.
    runCases({
        parsed(
            R"({"groups": [{"id": "all", "zoneIds": ["a", 1, "b", null, ["c"]]},
                              {"id": "empty"}, {"zoneIds": ["a"]}, 3]})",
            [](const VetraConfiguration& c) {
                ASSERT_TRUE(c.animationGroups);
                ASSERT_EQ(c.animationGroups->size(), 2u);
                EXPECT_EQ(c.animationGroups->at(0).id, "all");
                EXPECT_EQ(c.animationGroups->at(0).zoneIds, (std::vector<std::string>{"a", "b"}));
                EXPECT_EQ(c.animationGroups->at(1).id, "empty");
                EXPECT_TRUE(c.animationGroups->at(1).zoneIds.empty());
            }),
        parsed(R"({"groups": {"id": "all"}})",
               [](const VetraConfiguration& c) { EXPECT_FALSE(c.animationGroups); }),
    });
}

// Every read that converts a present value whatever its JSON type; the wrong
// type abandons the whole parse, also when other entries were already read.
TEST(ConfigurationParser, WronglyTypedValuesThrow) {
    // Colour channels throw only when all three keys are present; with one missing they are never
    // read, as in the steps cases. The last case shows a throw in a later section discards team,
    // channels and groups already read, so no partial result comes back.
    runCases({
        throws(R"({"channels": {"1": {"id": "a", "length": "12"}}})"),
        throws(R"({"channels": {"1": {"id": "a", "length": null}}})"),
        throws(withZones(R"({"id": "z", "type": "strip", "length": "3"})")),
        throws(withZones(R"({"id": "z", "type": "strip", "reversed": 1})")),
        throws(withZones(R"({"id": "z", "type": "matrix", "rows": [8]})")),
        throws(withZones(R"({"id": "z", "type": "matrix", "cols": {}})")),
        throws(withSteps(R"({"animationId": "a", "delay": "5"})")),
        throws(withSteps(R"({"animationId": "a", "reversed": "yes"})")),
        throws(withSteps(R"({"animationId": "a", "color": {"r": "1", "g": 2, "b": 3}})")),
        throws(withSteps(R"({"animationId": "a", "color": {"r": 1, "g": null, "b": 3}})")),
        throws(withSteps(R"({"animationId": "a", "color": {"r": 1, "g": 2, "b": [3]}})")),
        throws(withBitmap(R"({"id": "b", "type": 5})")),
        throws(withSensor(R"({"id": "m", "type": "t", "pollingRateMs": "10"})")),
        throws(R"({"team": "1", "channels": {"1": {"length": 1}},
                   "sensors": [{"id": "m", "type": "t", "pollingRateMs": false},
                               {"id": "n", "type": "t", "pollingRateMs": true}],
                   "groups": [{"id": "g"}], "bitmaps": [{"id": "b", "type": null}]})"),
    });
}

// Infinity and NaN have no JSON text form, so only the value overload can carry them. The zone
// length then reads as 0, and the zone is kept because a strip of length 0 is not dropped.
TEST(ConfigurationParser, ValueOverloadReadsNonFiniteNumbersAsZero) {
    for (double length :
         {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
          std::numeric_limits<double>::quiet_NaN()}) {
        // The channel length 5 keeps the channel, and the empty zones array is filled on the next
        // statement with the zone under test.
        nlohmann::json root = {
            {"channels", {{"1", {{"length", 5}, {"zones", nlohmann::json::array()}}}}}};
        root["channels"]["1"]["zones"].push_back(
            {{"id", "z"}, {"type", "strip"}, {"length", length}});
        const auto config = ParseConfig(root);
        ASSERT_TRUE(config && config->channels);
        // at(0) also checks that the zone was kept at all.
        EXPECT_EQ(config->channels->front().zones.at(0).strip.length, 0);
    }
}

}  // namespace
}  // namespace vetra::config
