#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vetra/color.hpp"
#include "vetra/configuration.hpp"
#include "vetra/module_connection_type.hpp"

namespace vetra::config {

// Assembles a device configuration in code:
//
//   auto config = ConfigBuilder()
//                     .ForTeam("1234")
//                     .AddChannel(1, "front", 60)
//                     .AddStripZone("left", 30)
//                     .EndChannel()
//                     .Build();
//
// An Add call returns a nested builder by value that points back to the
// builder that made it; its End call appends what it built to that builder
// and returns it, so a nested builder may only be used while its parent is
// alive and has not moved. Nothing is validated: values are stored as given,
// apart from the few clamps stated below, which mirror how the configuration
// parser reads the same fields (16-bit counts wrap the way the parser's do).
class ConfigBuilder {
  public:
    class ChannelBuilder {
      public:
        ChannelBuilder(ConfigBuilder* parent, std::string key, std::string id, uint16_t length)
            : m_parent(parent) {
            m_channel.key = std::move(key);
            m_channel.id = std::move(id);
            m_channel.length = length;
        }

        ChannelBuilder& Brightness(uint8_t brightness) {
            m_channel.brightness = brightness;
            return *this;
        }

        ChannelBuilder& AddStripZone(const std::string& id, uint16_t length, bool reversed = false,
                                     std::optional<uint8_t> brightness = std::nullopt) {
            // Value-initialised: union bytes a strip does not use stay zero.
            internal::Configuration::Zone zone = internal::Configuration::Zone();
            zone.type = internal::Configuration::ZoneType::STRIP;
            zone.id = id;
            zone.brightness = brightness;
            zone.strip.length = length;
            zone.strip.reversed = reversed;
            m_channel.zones.push_back(std::move(zone));
            return *this;
        }

        // All eight orientation bits are kept; only bits 0-3 have a meaning.
        ChannelBuilder& AddMatrixZone(const std::string& id, uint16_t rows, uint16_t cols,
                                      std::optional<uint8_t> brightness = std::nullopt,
                                      uint8_t orientation = 0) {
            internal::Configuration::Zone zone = internal::Configuration::Zone();
            zone.type = internal::Configuration::ZoneType::MATRIX;
            zone.id = id;
            zone.brightness = brightness;
            zone.matrix.rows = rows;
            zone.matrix.cols = cols;
            zone.matrix.orientation = orientation;
            m_channel.zones.push_back(std::move(zone));
            return *this;
        }

        // Appends the channel; the builder's key, id and zones are left empty,
        // its length and brightness keep their values.
        ConfigBuilder& EndChannel() {
            m_parent->m_channels.push_back(std::move(m_channel));
            m_channel.key.clear();
            m_channel.id.clear();
            m_channel.zones.clear();
            return *m_parent;
        }

      private:
        ConfigBuilder* m_parent;  // not owned
        internal::Configuration::Channel m_channel;
    };

    class SequenceBuilder {
      public:
        class StepBuilder {
          public:
            StepBuilder(SequenceBuilder* parent, std::string animationId)
                : m_parent(parent), m_animationId(std::move(animationId)) {}

            StepBuilder& WithColor(uint8_t r, uint8_t g, uint8_t b) {
                m_color = internal::domain::Color(r, g, b);
                return *this;
            }

            // Floored at 0 and kept in 16 bits (70000 gives 4464), as the
            // parser reads a step's delay.
            StepBuilder& WithDelay(int delay) {
                m_delay = static_cast<uint16_t>(std::max(delay, 0));
                return *this;
            }

            StepBuilder& WithRepeat(int repeat) {
                m_repeatCount = static_cast<uint8_t>(std::clamp(repeat, 0, 255));
                return *this;
            }

            StepBuilder& Reverse(bool reverse) {
                m_reversed = reverse;
                return *this;
            }

            // Appends a step made of the values held; they stay, so a second
            // call appends an equal step.
            SequenceBuilder& EndStep() {
                internal::Configuration::Animation step = internal::Configuration::Animation();
                step.id = m_animationId;
                step.reversed = m_reversed;
                step.delay = m_delay;
                step.color = m_color;
                step.repeatCount = m_repeatCount;
                m_parent->m_sequence.steps.push_back(std::move(step));
                return *m_parent;
            }

          private:
            SequenceBuilder* m_parent;  // not owned
            std::string m_animationId;
            uint16_t m_delay = 0;
            bool m_reversed = false;
            std::optional<internal::domain::Color> m_color;
            std::optional<uint8_t> m_repeatCount;
        };

        SequenceBuilder(ConfigBuilder* parent, std::string id) : m_parent(parent) {
            m_sequence.id = std::move(id);
        }

        StepBuilder AddStep(const std::string& animationId) {
            return StepBuilder(this, animationId);
        }

        // Appends the sequence; the builder's id and steps are left empty.
        ConfigBuilder& EndSequence() {
            m_parent->m_sequences.push_back(std::move(m_sequence));
            m_sequence.id.clear();
            m_sequence.steps.clear();
            return *m_parent;
        }

      private:
        ConfigBuilder* m_parent;  // not owned
        internal::Configuration::AnimationSequence m_sequence;
    };

    class BitmapBuilder {
      public:
        // A bitmap ended without Static or Animated is static with no path.
        BitmapBuilder(ConfigBuilder* parent, std::string id) : m_parent(parent) {
            m_bitmap.id = std::move(id);
        }

        BitmapBuilder& Static(const std::string& path) {
            m_bitmap.type = internal::Configuration::BitmapType::STATIC;
            m_bitmap.path = path;
            m_bitmap.folder.reset();
            m_bitmap.frameDelay.reset();
            return *this;
        }

        BitmapBuilder& Animated(const std::string& folder, uint16_t frameDelay) {
            m_bitmap.type = internal::Configuration::BitmapType::ANIMATED;
            m_bitmap.folder = folder;
            m_bitmap.frameDelay = frameDelay;
            m_bitmap.path.reset();
            return *this;
        }

        // Appends the bitmap; the builder's texts are left empty.
        ConfigBuilder& EndBitmap() {
            m_parent->m_bitmaps.push_back(std::move(m_bitmap));
            m_bitmap.id.clear();
            if (m_bitmap.path) {
                m_bitmap.path->clear();
            }
            if (m_bitmap.folder) {
                m_bitmap.folder->clear();
            }
            return *m_parent;
        }

      private:
        ConfigBuilder* m_parent;  // not owned
        internal::Configuration::Bitmap m_bitmap;
    };

    class ModuleBuilder {
      public:
        ModuleBuilder(ConfigBuilder* parent, std::string id, std::string type, int pollingRateMs,
                      const std::string& connectionType)
            : m_parent(parent) {
            m_module.id = std::move(id);
            m_module.type = std::move(type);
            // Floored at 0 and kept in 16 bits, as the parser reads it.
            m_module.pollingRateMs = static_cast<uint16_t>(std::max(pollingRateMs, 0));
            m_module.connectionType = ParseConnectionType(connectionType);
        }

        // One entry per key; a later value of any kind replaces an earlier one.
        ModuleBuilder& WithConfig(const std::string& key, const std::string& value) {
            m_config[key] = value;
            return *this;
        }
        ModuleBuilder& WithConfig(const std::string& key, uint64_t value) {
            m_config[key] = value;
            return *this;
        }
        ModuleBuilder& WithConfig(const std::string& key, double value) {
            m_config[key] = value;
            return *this;
        }
        ModuleBuilder& WithConfig(const std::string& key, bool value) {
            m_config[key] = value;
            return *this;
        }
        // A string literal would otherwise pick the bool overload. A null
        // pointer stores the empty text.
        ModuleBuilder& WithConfig(const std::string& key, const char* value) {
            return WithConfig(key, std::string(value != nullptr ? value : ""));
        }

        // Appends the module, with a copy of the config entries when there are
        // any (none leaves customConfig unset). The entries stay, so a second
        // call gives the next module its own copy.
        ConfigBuilder& EndModule() {
            if (m_config.empty()) {
                m_module.customConfig.reset();
            } else {
                m_module.customConfig = m_config;
            }
            m_parent->m_modules.push_back(std::move(m_module));
            m_module.id.clear();
            m_module.type.clear();
            return *m_parent;
        }

        // "SPI", "UART", "DIO" and "AIO" in any ASCII letter case; anything
        // else, "I2C" and the empty text included, is I2C. Only a-z are
        // upper-cased, whatever the locale, so other bytes never match.
        static internal::ModuleInfo::ModuleConnectionType ParseConnectionType(
            const std::string& name) {
            std::string upper = name;
            for (char& c : upper) {
                if (c >= 'a' && c <= 'z') {
                    c = static_cast<char>(c - 'a' + 'A');
                }
            }
            if (upper == "SPI") {
                return internal::ModuleInfo::ModuleConnectionType::SPI;
            }
            if (upper == "UART") {
                return internal::ModuleInfo::ModuleConnectionType::UART;
            }
            if (upper == "DIO") {
                return internal::ModuleInfo::ModuleConnectionType::DIO;
            }
            if (upper == "AIO") {
                return internal::ModuleInfo::ModuleConnectionType::AIO;
            }
            return internal::ModuleInfo::ModuleConnectionType::I2C;
        }

      private:
        ConfigBuilder* m_parent;  // not owned
        internal::Configuration::Module m_module;
        internal::Configuration::ModuleConfig m_config;
    };

    class GroupBuilder {
      public:
        GroupBuilder(ConfigBuilder* parent, std::string id)
            : m_parent(parent), m_id(std::move(id)) {}

        // Duplicates are kept.
        GroupBuilder& AddZone(const std::string& zoneId) {
            m_zoneIds.push_back(zoneId);
            return *this;
        }

        // Appends the group; the builder keeps its id and its zone list is
        // left empty.
        ConfigBuilder& EndGroup() {
            internal::Configuration::AnimationGroup group;
            group.id = m_id;
            group.zoneIds = std::move(m_zoneIds);
            m_zoneIds.clear();
            m_parent->m_groups.push_back(std::move(group));
            return *m_parent;
        }

      private:
        ConfigBuilder* m_parent;  // not owned
        std::string m_id;
        std::vector<std::string> m_zoneIds;
    };

    // No team, a USB network with its address/baud word zero, no lists.
    ConfigBuilder() = default;

    // An empty text counts as a team too.
    ConfigBuilder& ForTeam(const std::string& team) {
        m_team = team;
        return *this;
    }

    // The address/baud word keeps its value.
    ConfigBuilder& SetNetworkType(internal::Configuration::NetworkType type) {
        m_network.type = type;
        return *this;
    }

    // Writes all four bytes of the address/baud word, whatever the type.
    ConfigBuilder& SetBaudRate(uint32_t baud) {
        m_network.uart.baud = baud;
        return *this;
    }

    // Writes the first byte of the address/baud word only, whatever the type:
    // after SetBaudRate(115200), SetI2cAddress(8) leaves the word at 115208.
    ConfigBuilder& SetI2cAddress(uint8_t address) {
        *reinterpret_cast<unsigned char*>(&m_network.uart) = address;
        return *this;
    }

    // The channel's key is the decimal text of channelNum ("-1" for -1).
    ChannelBuilder AddChannel(int channelNum, const std::string& id, uint16_t length) {
        return ChannelBuilder(this, std::to_string(channelNum), id, length);
    }

    SequenceBuilder AddSequence(const std::string& id) { return SequenceBuilder(this, id); }

    BitmapBuilder AddBitmap(const std::string& id) { return BitmapBuilder(this, id); }

    // Polling rate floored at 0 and kept in 16 bits (70000 gives 4464);
    // connection text through ModuleBuilder::ParseConnectionType.
    ModuleBuilder AddModule(const std::string& id, const std::string& type, int pollingRateMs,
                            const std::string& connectionType) {
        return ModuleBuilder(this, id, type, pollingRateMs, connectionType);
    }

    GroupBuilder AddGroup(const std::string& id) { return GroupBuilder(this, id); }

    // A new record; lists in the order they were ended, each set only when
    // something was ended into it. The builder keeps its contents.
    internal::Configuration::VetraConfiguration Build() const {
        internal::Configuration::VetraConfiguration config{};
        config.teamNumber = m_team;
        config.network = m_network;
        copyIfAny(m_channels, config.channels);
        copyIfAny(m_sequences, config.sequences);
        copyIfAny(m_bitmaps, config.bitmaps);
        copyIfAny(m_modules, config.sensors);
        copyIfAny(m_groups, config.animationGroups);
        return config;
    }

  private:
    template <typename T>
    static void copyIfAny(const std::vector<T>& from, std::optional<std::vector<T>>& to) {
        if (!from.empty()) {
            to = from;
        }
    }

    std::optional<std::string> m_team;
    internal::Configuration::Network m_network;
    std::vector<internal::Configuration::Channel> m_channels;
    std::vector<internal::Configuration::AnimationSequence> m_sequences;
    std::vector<internal::Configuration::Bitmap> m_bitmaps;
    std::vector<internal::Configuration::Module> m_modules;
    std::vector<internal::Configuration::AnimationGroup> m_groups;
};

}  // namespace vetra::config
