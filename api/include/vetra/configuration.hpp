#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "vetra/color.hpp"
#include "vetra/module_connection_type.hpp"

// The device configuration as plain data. The records enforce nothing: the
// parser and the builder decide what goes in. Optional lists are engaged
// only when they hold at least one element.
namespace vetra::internal::Configuration {

enum class NetworkType : uint32_t { I2C = 0, USB = 1, CAN = 2, UART = 3 };

enum class ZoneType : uint32_t { STRIP = 0, MATRIX = 1 };

enum class BitmapType : uint32_t { STATIC = 0, ANIMATED = 1 };

struct UARTNetwork {
    uint32_t baud = 115200;  // the serial port's default rate
};

struct I2CNetwork {
    uint8_t address = 0;
};

struct Network {
    NetworkType type = NetworkType::USB;
    // `type` says which member is meant; USB and CAN use neither. A new
    // network has all four bytes zero, so both members read 0.
    union {
        UARTNetwork uart;
        I2CNetwork i2c;
    };

    Network() : uart{0} {}
};

struct ZoneStrip {
    uint16_t length;
    bool reversed;
};

// Bits of ZoneMatrix::orientation; bits 4-7 have no meaning.
namespace MatrixOrientation {
inline constexpr uint8_t kBottom = 1 << 0;   // first LED in the bottom corner
inline constexpr uint8_t kRight = 1 << 1;    // first LED in the right corner
inline constexpr uint8_t kColumns = 1 << 2;  // wired along columns
inline constexpr uint8_t kZigzag = 1 << 3;   // every other line runs backwards
}  // namespace MatrixOrientation

struct ZoneMatrix {
    uint16_t rows;
    uint16_t cols;
    uint8_t orientation;
};

// No default constructor of its own: every creator value-initialises it
// (`Zone{}`), which zeroes the union.
struct Zone {
    ZoneType type;
    std::string id;
    std::optional<uint8_t> brightness;
    // `type` says which member is meant.
    union {
        ZoneStrip strip;
        ZoneMatrix matrix;
    };
};

struct Channel {
    std::string key;  // the member name in the JSON "channels" object
    std::string id;
    uint16_t length = 0;
    std::optional<uint8_t> brightness;
    std::vector<Zone> zones;
};

// One step of an animation sequence; value-initialised like Zone.
struct Animation {
    std::string id;  // a built-in animation's id text; not checked
    bool reversed;
    uint16_t delay;  // ms per frame
    std::optional<domain::Color> color;
    std::optional<uint8_t> repeatCount;
};

struct AnimationSequence {
    std::string id;
    std::vector<Animation> steps;
};

struct Bitmap {
    std::string id;
    BitmapType type = BitmapType::STATIC;
    std::optional<std::string> path;     // a static bitmap's image
    std::optional<std::string> folder;   // an animated bitmap's frames
    std::optional<uint16_t> frameDelay;  // ms per frame of an animated bitmap
};

using ModuleConfigValue = std::variant<std::string, uint64_t, double, bool>;
using ModuleConfig = std::unordered_map<std::string, ModuleConfigValue>;

struct Module {
    std::string id;
    std::string type;
    uint16_t pollingRateMs = 0;
    ModuleInfo::ModuleConnectionType connectionType = ModuleInfo::ModuleConnectionType::I2C;
    std::optional<ModuleConfig> customConfig;
};

struct AnimationGroup {
    std::string id;
    std::vector<std::string> zoneIds;
};

struct VetraConfiguration {
    // Carried along by copies and moves and read by nothing; it keeps the
    // record's layout.
    uint8_t reserved[16] = {};
    std::optional<std::string> teamNumber;
    Network network;
    std::optional<std::vector<Channel>> channels;
    std::optional<std::vector<AnimationSequence>> sequences;
    std::optional<std::vector<Bitmap>> bitmaps;
    std::optional<std::vector<AnimationGroup>> animationGroups;
    std::optional<std::vector<Module>> sensors;
};

}  // namespace vetra::internal::Configuration
