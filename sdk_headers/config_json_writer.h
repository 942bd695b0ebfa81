#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "vetra/configuration.hpp"
#include "vetra/module_connection_type.hpp"

// Writes a configuration as the compact JSON text that the device and
// ParseConfig read. Values are written unchanged; what is decided here is
// which keys appear, their order, and the words for enumerations.
//
// Reading the text back with ParseConfig gives the same configuration except:
// - a UART network comes back as USB with its baud rate lost, and a network
//   type outside the enumeration is written (and read) as USB; an I2C network
//   keeps only its address byte, USB and CAN networks none of the word;
// - channels come back ordered by their keys (byte-wise, so "10" before "2")
//   and keyed by the JSON member name: a channel with an empty key is written
//   under its id and comes back with the id as key; of two channels with the
//   same member name only the later one is written, where the first stood;
//   channels with an empty id or length 0 are dropped;
// - an engaged but empty list, and an engaged but empty module config, come
//   back unset; a non-finite double in a module config is written as null and
//   is not read back;
// - zone, bitmap and connection types outside their enumerations come back as
//   matrix, static and I2C; matrix orientation bits 4-7 are not written;
// - a static bitmap loses its folder and frame delay, an animated one its path.
//
// Throws nlohmann::json::type_error (id 316) when a text is not valid UTF-8;
// no text is returned then.
namespace vetra::config {

namespace json_writer_detail {

namespace Cfg = internal::Configuration;
using internal::ModuleInfo::ModuleConnectionType;
// Members come out in the order they are first set; setting an existing key
// replaces its value in place.
using OrderedJson = nlohmann::ordered_json;

inline std::string NetworkTypeToString(Cfg::NetworkType type) {
    switch (type) {
        case Cfg::NetworkType::I2C:
            return "I2C";
        case Cfg::NetworkType::CAN:
            return "CAN";
        case Cfg::NetworkType::UART:
            return "UART";
        case Cfg::NetworkType::USB:
            break;
    }
    return "USB";
}

inline const char* ConnectionTypeToString(ModuleConnectionType type) {
    switch (type) {
        case ModuleConnectionType::SPI:
            return "SPI";
        case ModuleConnectionType::UART:
            return "UART";
        case ModuleConnectionType::DIO:
            return "DIO";
        case ModuleConnectionType::AIO:
            return "AIO";
        case ModuleConnectionType::I2C:
            break;
    }
    return "I2C";
}

inline OrderedJson SerializeNetwork(const Cfg::Network& network) {
    OrderedJson out = OrderedJson::object();
    out["mode"] = NetworkTypeToString(network.type);
    if (network.type == Cfg::NetworkType::I2C) {
        out["address"] = network.i2c.address;
    } else if (network.type == Cfg::NetworkType::UART) {
        out["baudRate"] = network.uart.baud;
    }
    return out;
}

inline OrderedJson SerializeOrientation(uint8_t bits) {
    namespace Bits = Cfg::MatrixOrientation;
    OrderedJson out = OrderedJson::object();
    out["cornerTopBottom"] = (bits & Bits::kBottom) != 0 ? "bottom" : "top";
    out["cornerLeftRight"] = (bits & Bits::kRight) != 0 ? "right" : "left";
    out["axisLayout"] = (bits & Bits::kColumns) != 0 ? "cols" : "rows";
    out["sequenceLayout"] = (bits & Bits::kZigzag) != 0 ? "zigzag" : "progressive";
    return out;
}

inline OrderedJson SerializeZone(const Cfg::Zone& zone) {
    OrderedJson out = OrderedJson::object();
    out["id"] = zone.id;
    if (zone.brightness) {
        out["brightness"] = *zone.brightness;
    }
    if (zone.type == Cfg::ZoneType::STRIP) {
        out["type"] = "strip";
        out["length"] = zone.strip.length;
        out["reversed"] = zone.strip.reversed;
    } else {
        out["type"] = "matrix";
        out["rows"] = zone.matrix.rows;
        out["cols"] = zone.matrix.cols;
        out["orientation"] = SerializeOrientation(zone.matrix.orientation);
    }
    return out;
}

inline OrderedJson SerializeChannel(const Cfg::Channel& channel) {
    OrderedJson out = OrderedJson::object();
    out["id"] = channel.id;
    out["length"] = channel.length;
    if (channel.brightness) {
        out["brightness"] = *channel.brightness;
    }
    OrderedJson zones = OrderedJson::array();
    for (const Cfg::Zone& zone : channel.zones) {
        zones.push_back(SerializeZone(zone));
    }
    out["zones"] = std::move(zones);
    return out;
}

// One step of a sequence.
inline OrderedJson SerializeAnimation(const Cfg::Animation& step) {
    OrderedJson out = OrderedJson::object();
    out["animationId"] = step.id;
    if (step.color) {
        OrderedJson color = OrderedJson::object();
        color["r"] = step.color->r;
        color["g"] = step.color->g;
        color["b"] = step.color->b;
        out["color"] = std::move(color);
    }
    out["delay"] = step.delay;
    out["reversed"] = step.reversed;
    if (step.repeatCount) {
        out["repeat"] = *step.repeatCount;
    }
    return out;
}

inline OrderedJson SerializeSequence(const Cfg::AnimationSequence& sequence) {
    OrderedJson out = OrderedJson::object();
    out["id"] = sequence.id;
    OrderedJson steps = OrderedJson::array();
    for (const Cfg::Animation& step : sequence.steps) {
        steps.push_back(SerializeAnimation(step));
    }
    out["steps"] = std::move(steps);
    return out;
}

inline OrderedJson SerializeBitmap(const Cfg::Bitmap& bitmap) {
    OrderedJson out = OrderedJson::object();
    out["id"] = bitmap.id;
    if (bitmap.type == Cfg::BitmapType::ANIMATED) {
        out["type"] = "animated";
        if (bitmap.folder) {
            out["folder"] = *bitmap.folder;
        }
        if (bitmap.frameDelay) {
            out["delay"] = *bitmap.frameDelay;
        }
    } else {
        out["type"] = "static";
        if (bitmap.path) {
            out["path"] = *bitmap.path;
        }
    }
    return out;
}

// Text as a string, uint64 as an unsigned integer, double as a floating
// number (null when not finite), bool as true or false.
template <typename T>
OrderedJson writeConfigValue(const T& value) {
    return OrderedJson(value);
}

inline OrderedJson SerializeModule(const Cfg::Module& module) {
    OrderedJson out = OrderedJson::object();
    out["id"] = module.id;
    out["type"] = module.type;
    out["pollingRateMs"] = module.pollingRateMs;
    out["connection"] = ConnectionTypeToString(module.connectionType);
    if (module.customConfig) {
        // Hash-map order: each entry once, in no fixed order.
        OrderedJson config = OrderedJson::object();
        for (const auto& [key, value] : *module.customConfig) {
            config[key] = std::visit([](const auto& v) { return writeConfigValue(v); }, value);
        }
        out["config"] = std::move(config);
    }
    return out;
}

inline OrderedJson SerializeGroup(const Cfg::AnimationGroup& group) {
    OrderedJson out = OrderedJson::object();
    out["id"] = group.id;
    out["zoneIds"] = group.zoneIds;
    return out;
}

// Appends `serialize` of each element; nothing for an unset or empty list.
template <typename T, typename Serialize>
void writeList(OrderedJson& root, const char* key, const std::optional<std::vector<T>>& list,
               Serialize serialize) {
    if (!list || list->empty()) {
        return;
    }
    OrderedJson array = OrderedJson::array();
    for (const T& element : *list) {
        array.push_back(serialize(element));
    }
    root[key] = std::move(array);
}

}  // namespace json_writer_detail

inline std::string SerializeConfigToJson(
    const internal::Configuration::VetraConfiguration& config) {
    namespace detail = json_writer_detail;
    detail::OrderedJson root = detail::OrderedJson::object();
    if (config.teamNumber) {
        root["team"] = *config.teamNumber;
    }
    root["network"] = detail::SerializeNetwork(config.network);
    if (config.channels && !config.channels->empty()) {
        detail::OrderedJson channels = detail::OrderedJson::object();
        for (const auto& channel : *config.channels) {
            channels[channel.key.empty() ? channel.id : channel.key] =
                detail::SerializeChannel(channel);
        }
        root["channels"] = std::move(channels);
    }
    detail::writeList(root, "sequences", config.sequences, detail::SerializeSequence);
    detail::writeList(root, "bitmaps", config.bitmaps, detail::SerializeBitmap);
    detail::writeList(root, "sensors", config.sensors, detail::SerializeModule);
    detail::writeList(root, "groups", config.animationGroups, detail::SerializeGroup);
    return root.dump(-1, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::strict);
}

}  // namespace vetra::config
