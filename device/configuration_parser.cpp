/*
 * Turns configuration JSON into a VetraConfiguration and is lenient about content. Missing or
 * wrongly typed optional values keep their defaults, and malformed list entries are dropped. The
 * text overload validates the text and then parses it. The JSON overload reads network and team,
 * then the channels object, then four arrays through parseList, with one element parser per list
 * that returns nullopt to reject an entry. Numbers pass through readInt, which wraps to 32 bits,
 * and then through count16 or ClampByte. A present value of the wrong type for readInt, readBool
 * or value() throws the library's type_error out of ParseConfig.
 */
#include "device/configuration_parser.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "transport/console_logger.h"
#include "transport/constants.h"

namespace vetra::config {

namespace {

using nlohmann::json;
namespace Cfg = internal::Configuration;

// The public record spells the default out, having no access to the constants.
static_assert(Cfg::UARTNetwork{}.baud == internal::Constants::Serial::kDefaultBaudRate);

using internal::ModuleInfo::ModuleConnectionType;

constexpr const char* kTag = "VetraConfigurationParser";

// Keeps the low 32 bits, as a conversion of a wider integer to int does.
int narrowToInt(uint64_t value) {
    // Example: 2^32 + 5 gives 5, and 0xFFFFFFFF gives -1.
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// A floating number read as int: truncated toward zero. Outside int range a
// plain conversion is undefined, so such a value narrows like the integer it
// truncates to (modulo 2^32); fmod is exact, so this matches the integer read
// bit for bit. Infinities and NaN (only a caller-built value can hold them)
// read as 0.
int floatToInt(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    const double whole = std::trunc(value);
    // In range, truncation alone decides: -2.7 gives -2 and 7.9 gives 7.
    if (whole >= std::numeric_limits<int>::min() && whole <= std::numeric_limits<int>::max()) {
        return static_cast<int>(whole);
    }
    // fmod keeps the dividend's sign. 3e9 stays 3e9 and narrows to -1294967296; -3e9 narrows to
    // 1294967296.
    const double low = std::fmod(whole, 4294967296.0);
    return narrowToInt(static_cast<uint64_t>(static_cast<int64_t>(low)));
}

// A present value read as int: numbers and booleans convert, everything else
// throws the JSON library's type_error.
int readInt(const json& value) {
    switch (value.type()) {
        case json::value_t::boolean:
            // Example: true reads as 1.
            return value.get<bool>() ? 1 : 0;
        case json::value_t::number_integer:
            // Reinterpreted as unsigned before narrowing, so -1 stays -1 and 5000000000 gives
            // 705032704.
            return narrowToInt(static_cast<uint64_t>(value.get<int64_t>()));
        case json::value_t::number_unsigned:
            // Values above the int64 range wrap the same way: 2^64 - 1 gives -1.
            return narrowToInt(value.get<uint64_t>());
        case json::value_t::number_float:
            return floatToInt(value.get<double>());
        default:
            return value.get<int>();
    }
}

int readInt(const json& object, const char* key, int fallback) {
    const auto it = object.find(key);
    // Only an absent key takes the fallback; a present null or string reaches readInt's default
    // branch and throws.
    return it == object.end() ? fallback : readInt(*it);
}

bool readBool(const json& object, const char* key) {
    // An absent key gives false, while a present non-boolean such as 1 makes value() throw
    // type_error.
    return object.value(key, false);
}

// Count16: negative values count as 0, the rest keep their low 16 bits.
uint16_t count16(int value) {
    // Example: -5 gives 0, and 70000 keeps its low 16 bits, giving 4464.
    return static_cast<uint16_t>(std::max(value, 0));
}

uint8_t ClampByte(int value) {
    // Example: 300 gives 255 and -7 gives 0.
    return static_cast<uint8_t>(std::min(std::max(value, 0), 255));
}

const json* member(const json& object, const char* key) {
    const auto it = object.find(key);
    // The pointer refers into object and lives as long as it does; find on a non-object finds
    // nothing, so null comes back.
    return it == object.end() ? nullptr : &*it;
}

const std::string* textMember(const json& object, const char* key) {
    const json* value = member(object, key);
    // Points at the stored string without copying it.
    return value != nullptr && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

const json* integerMember(const json& object, const char* key) {
    const json* value = member(object, key);
    // Only integers pass, so 12.5 or "12" gives null; fields read this way ignore floats, which
    // readInt with a key would truncate.
    return value != nullptr && value->is_number_integer() ? value : nullptr;
}

bool isArray(const json* value) {
    return value != nullptr && value->is_array();
}

bool isObject(const json* value) {
    return value != nullptr && value->is_object();
}

bool textIs(const json& object, const char* key, const char* expected) {
    const std::string* text = textMember(object, key);
    // The comparison is exact and case-sensitive.
    return text != nullptr && *text == expected;
}

std::optional<uint8_t> clampedByteIfInteger(const json& object, const char* key) {
    const json* value = integerMember(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    // An absent or non-integer value leaves the field unset rather than zero; 300 is stored as
    // 255.
    return ClampByte(readInt(*value));
}

// Appends the kept results of `parse` over a JSON array; the list is set only
// when something was kept.
template <typename T, typename Parse>
void parseList(const json& root, const char* key, std::optional<std::vector<T>>& out, Parse parse) {
    const json* array = member(root, key);
    if (!isArray(array)) {
        return;
    }
    std::vector<T> kept;
    for (const json& element : *array) {
        if (auto parsed = parse(element)) {
            kept.push_back(std::move(*parsed));
        }
    }
    // An empty array, or one whose entries are all rejected, leaves out as it was, not as an empty
    // list.
    if (!kept.empty()) {
        out = std::move(kept);
    }
}

Cfg::Network ParseNetwork(const json& root) {
    Cfg::Network network;
    const json* settings = member(root, "network");
    if (!isObject(settings)) {
        // A missing or non-object "network" gives the default-constructed network.
        return network;
    }
    const std::string* mode = textMember(*settings, "mode");
    if (mode == nullptr) {
        // A non-string mode keeps the defaults, whereas an unknown string selects USB below.
        return network;
    }
    // Only these two spellings match; "I2c" falls through to USB.
    if (*mode == "I2C" || *mode == "i2c") {
        network.type = Cfg::NetworkType::I2C;
        // Low 8 bits, no clamp: 300 gives 44.
        if (const json* address = integerMember(*settings, "address")) {
            network.i2c.address = static_cast<uint8_t>(readInt(*address));
        }
    } else if (*mode == "CAN" || *mode == "can") {
        network.type = Cfg::NetworkType::CAN;
    } else {
        network.type = Cfg::NetworkType::USB;
    }
    return network;
}

uint8_t ParseOrientation(const json* orientation) {
    if (!isObject(orientation)) {
        return 0;
    }
    namespace Bits = Cfg::MatrixOrientation;
    uint8_t bits = 0;
    // Each key sets its bit only on this exact lowercase text: cornerTopBottom "bottom" with
    // sequenceLayout "zigzag" gives kBottom | kZigzag, and any other value adds nothing.
    if (textIs(*orientation, "cornerTopBottom", "bottom")) {
        bits |= Bits::kBottom;
    }
    if (textIs(*orientation, "cornerLeftRight", "right")) {
        bits |= Bits::kRight;
    }
    if (textIs(*orientation, "axisLayout", "cols")) {
        bits |= Bits::kColumns;
    }
    if (textIs(*orientation, "sequenceLayout", "zigzag")) {
        bits |= Bits::kZigzag;
    }
    return bits;
}

std::optional<Cfg::Zone> ParseZone(const json& element) {
    if (!element.is_object()) {
        return std::nullopt;
    }
    const std::string* id = textMember(element, "id");
    if (id == nullptr) {
        return std::nullopt;
    }
    // Value-initialised: the whole union starts zero.
    Cfg::Zone zone = Cfg::Zone();
    zone.id = *id;
    // Read before the type check, so a zone that is rejected below discards it; a float brightness
    // leaves it unset.
    zone.brightness = clampedByteIfInteger(element, "brightness");
    const std::string* type = textMember(element, "type");
    if (type == nullptr) {
        // A zone without a type is dropped whole, like one with an unknown type.
        return std::nullopt;
    }
    if (*type == "strip" || *type == "Strip") {
        zone.type = Cfg::ZoneType::STRIP;
        // A missing length gives 0, 7.9 gives 7, -4 gives 0, and a string length throws.
        zone.strip.length = count16(readInt(element, "length", 0));
        zone.strip.reversed = readBool(element, "reversed");
    } else if (*type == "matrix" || *type == "Matrix") {
        zone.type = Cfg::ZoneType::MATRIX;
        zone.matrix.rows = count16(readInt(element, "rows", 0));
        zone.matrix.cols = count16(readInt(element, "cols", 0));
        zone.matrix.orientation = ParseOrientation(member(element, "orientation"));
    } else {
        return std::nullopt;
    }
    return zone;
}

std::optional<Cfg::Channel> ParseChannel(const std::string& key, const json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    Cfg::Channel channel;
    channel.key = key;
    const std::string* id = textMember(value, "id");
    // Without a text id the member key serves as the id: "A": {"length": 30} gives id "A".
    channel.id = id != nullptr ? *id : key;
    channel.length = count16(readInt(value, "length", 0));
    // Length passes through count16, so -3 and 65536 both become 0 and reject the channel.
    if (channel.id.empty() || channel.length == 0) {
        return std::nullopt;
    }
    channel.brightness = clampedByteIfInteger(value, "brightness");
    const json* zones = member(value, "zones");
    if (isArray(zones)) {
        for (const json& element : *zones) {
            // Bad zones are skipped; a channel can still end with no zones.
            if (auto zone = ParseZone(element)) {
                channel.zones.push_back(std::move(*zone));
            }
        }
    }
    return channel;
}

std::optional<Cfg::Animation> ParseAnimation(const json& element) {
    if (!element.is_object()) {
        return std::nullopt;
    }
    const std::string* id = textMember(element, "animationId");
    if (id == nullptr) {
        return std::nullopt;
    }
    Cfg::Animation step = Cfg::Animation();
    step.id = *id;
    step.delay = count16(readInt(element, "delay", 0));
    step.reversed = readBool(element, "reversed");
    const json* color = member(element, "color");
    // contains checks presence only: a present null "r" reaches readInt and throws, while a
    // missing "b" leaves the colour unset.
    if (isObject(color) && color->contains("r") && color->contains("g") && color->contains("b")) {
        const uint8_t r = ClampByte(readInt(*color, "r", 0));
        const uint8_t g = ClampByte(readInt(*color, "g", 0));
        const uint8_t b = ClampByte(readInt(*color, "b", 0));
        step.color = internal::domain::Color(r, g, b);
    }
    // The repeat count is set only for an integer, clamped to 0..255.
    step.repeatCount = clampedByteIfInteger(element, "repeat");
    return step;
}

std::optional<Cfg::AnimationSequence> ParseSequence(const json& element) {
    if (!element.is_object()) {
        return std::nullopt;
    }
    const std::string* id = textMember(element, "id");
    if (id == nullptr) {
        return std::nullopt;
    }
    Cfg::AnimationSequence sequence;
    sequence.id = *id;
    const json* steps = member(element, "steps");
    if (isArray(steps)) {
        for (const json& step : *steps) {
            if (auto parsed = ParseAnimation(step)) {
                sequence.steps.push_back(std::move(*parsed));
            }
        }
    }
    // A sequence whose steps are missing or all rejected is still kept, with an empty list.
    return sequence;
}

std::optional<Cfg::Bitmap> ParseBitmap(const json& element) {
    if (!element.is_object()) {
        return std::nullopt;
    }
    const std::string* id = textMember(element, "id");
    if (id == nullptr) {
        return std::nullopt;
    }
    Cfg::Bitmap bitmap;
    bitmap.id = *id;
    // An absent type counts as "static"; a present non-string type makes value() throw.
    const std::string type = element.value("type", std::string("static"));
    if (type == "animated" || type == "Animated") {
        bitmap.type = Cfg::BitmapType::ANIMATED;
        if (const std::string* folder = textMember(element, "folder")) {
            bitmap.folder = *folder;
        }
        if (const json* delay = integerMember(element, "delay")) {
            // Only an integer delay is used, and it goes through count16.
            bitmap.frameDelay = count16(readInt(*delay));
        }
    } else {
        // Any other text, including "STATIC" or a misspelling, is treated as static.
        bitmap.type = Cfg::BitmapType::STATIC;
        if (const std::string* path = textMember(element, "path")) {
            bitmap.path = *path;
        }
    }
    return bitmap;
}

ModuleConnectionType ParseConnection(const json& element) {
    const std::string* text = textMember(element, "connection");
    if (text == nullptr) {
        // A missing or non-string connection counts as I2C.
        return ModuleConnectionType::I2C;
    }
    // Matching is case-sensitive, so "spi" also ends as I2C.
    if (*text == "SPI") {
        return ModuleConnectionType::SPI;
    }
    if (*text == "UART") {
        return ModuleConnectionType::UART;
    }
    if (*text == "DIO") {
        return ModuleConnectionType::DIO;
    }
    if (*text == "AIO") {
        return ModuleConnectionType::AIO;
    }
    return ModuleConnectionType::I2C;
}

std::optional<Cfg::Module> ParseModule(const json& element) {
    if (!element.is_object()) {
        return std::nullopt;
    }
    const std::string* id = textMember(element, "id");
    const std::string* type = textMember(element, "type");
    // Both id and type must be text, or the module is dropped.
    if (id == nullptr || type == nullptr) {
        return std::nullopt;
    }
    Cfg::Module module;
    module.id = *id;
    module.type = *type;
    module.pollingRateMs = count16(readInt(element, "pollingRateMs", 0));
    module.connectionType = ParseConnection(element);
    const json* config = member(element, "config");
    if (isObject(config)) {
        Cfg::ModuleConfig entries;
        for (const auto& [key, value] : config->items()) {
            // Nulls, arrays and nested objects are skipped without notice.
            if (value.is_string()) {
                entries.emplace(key, value.get<std::string>());
            } else if (value.is_boolean()) {
                entries.emplace(key, value.get<bool>());
            } else if (value.is_number_integer()) {
                // Signed values convert modulo 2^64: -1 is 2^64 - 1.
                entries.emplace(key, value.get<uint64_t>());
            } else if (value.is_number_float()) {
                entries.emplace(key, value.get<double>());
            }
        }
        // customConfig stays unset when no entry had a usable type.
        if (!entries.empty()) {
            module.customConfig = std::move(entries);
        }
    }
    return module;
}

std::optional<Cfg::AnimationGroup> ParseGroup(const json& element) {
    if (!element.is_object()) {
        return std::nullopt;
    }
    const std::string* id = textMember(element, "id");
    if (id == nullptr) {
        return std::nullopt;
    }
    Cfg::AnimationGroup group;
    group.id = *id;
    const json* zoneIds = member(element, "zoneIds");
    if (isArray(zoneIds)) {
        for (const json& zoneId : *zoneIds) {
            // Non-string ids are dropped; the group is kept even when none remain.
            if (zoneId.is_string()) {
                group.zoneIds.push_back(zoneId.get<std::string>());
            }
        }
    }
    return group;
}

}  // namespace

std::optional<internal::Configuration::VetraConfiguration> ParseConfig(const std::string& text) {
    // Comments are not allowed, so text containing them is rejected here; after this check the
    // parse below cannot fail on syntax.
    if (!json::accept(text, /*ignore_comments=*/false)) {
        internal::ConsoleLogger::getInstance()->logError(kTag, "Invalid JSON text provided");
        // An invalid text is the only case that returns nullopt.
        return std::nullopt;
    }
    return ParseConfig(json::parse(text, nullptr, /*allow_exceptions=*/true,
                                   /*ignore_comments=*/false));
}

std::optional<internal::Configuration::VetraConfiguration> ParseConfig(const nlohmann::json& root) {
    Cfg::VetraConfiguration config;
    if (!root.is_object()) {
        // A non-object root returns a default configuration, not nullopt.
        return config;
    }
    // Always assigned, even when "network" is absent.
    config.network = ParseNetwork(root);
    if (const std::string* team = textMember(root, "team")) {
        config.teamNumber = *team;
    }

    // Members come in the object's key order (byte-wise), not text order.
    const json* channels = member(root, "channels");
    if (isObject(channels)) {
        std::vector<Cfg::Channel> kept;
        for (const auto& [key, value] : channels->items()) {
            // A channel is dropped on a non-object value, an empty id or a zero length.
            if (auto channel = ParseChannel(key, value)) {
                kept.push_back(std::move(*channel));
            }
        }
        if (!kept.empty()) {
            config.channels = std::move(kept);
        }
    }

    // Each list stays unset when its key is absent or every entry is rejected.
    parseList(root, "sequences", config.sequences, ParseSequence);
    parseList(root, "bitmaps", config.bitmaps, ParseBitmap);
    parseList(root, "sensors", config.sensors, ParseModule);
    parseList(root, "groups", config.animationGroups, ParseGroup);
    return config;
}

}  // namespace vetra::config
