/*
 * Compares configuration records under GoogleTest so that a failing test names each field that
 * differs rather than reporting one opaque inequality. ExpectSameConfiguration checks the scalar
 * fields, then hands each optional list to expectSameList. That helper first asserts that both
 * sides are engaged alike and have the same length, then calls the matching expectSame overload
 * for each element under a trace that names the list and the index. Channels and sequences recurse
 * into their zones and steps lists the same way. Three builders at the end make small records for
 * tests.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/color_testing.h"
#include "vetra/configuration.hpp"

// Field-by-field comparison of configuration records for tests, reporting
// each differing field. Unions are compared through the member their type
// selects; the network through its whole four-byte word.
namespace vetra::test {

namespace configuration_testing_detail {

namespace Cfg = internal::Configuration;

// Only the union member that the type selects is compared, and any type other than STRIP is read
// as a matrix, so bytes of the inactive member never decide the result.
inline void expectSame(const Cfg::Zone& expected, const Cfg::Zone& actual) {
    EXPECT_EQ(expected.type, actual.type);
    EXPECT_EQ(expected.id, actual.id);
    EXPECT_EQ(expected.brightness, actual.brightness);
    if (expected.type == Cfg::ZoneType::STRIP) {
        EXPECT_EQ(expected.strip.length, actual.strip.length);
        EXPECT_EQ(expected.strip.reversed, actual.strip.reversed);
    } else {
        EXPECT_EQ(expected.matrix.rows, actual.matrix.rows);
        EXPECT_EQ(expected.matrix.cols, actual.matrix.cols);
        EXPECT_EQ(expected.matrix.orientation, actual.matrix.orientation);
    }
}

// These are declared before the list templates because the templates' unqualified call to
// expectSame is resolved by ordinary lookup where the template is defined. Argument-dependent
// lookup would search the records' namespace, not this one.
inline void expectSame(const Cfg::Channel& expected, const Cfg::Channel& actual);
inline void expectSame(const Cfg::Animation& expected, const Cfg::Animation& actual);
inline void expectSame(const Cfg::AnimationSequence& expected,
                       const Cfg::AnimationSequence& actual);
inline void expectSame(const Cfg::Bitmap& expected, const Cfg::Bitmap& actual);
inline void expectSame(const Cfg::Module& expected, const Cfg::Module& actual);
inline void expectSame(const Cfg::AnimationGroup& expected, const Cfg::AnimationGroup& actual);

template <typename T>
void expectSameList(const std::vector<T>& expected, const std::vector<T>& actual) {
    // A size mismatch returns from this helper before the loop, so it never indexes past the
    // shorter vector. The caller's remaining checks still run, since ASSERT only leaves the
    // current function.
    ASSERT_EQ(expected.size(), actual.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "element " << i);
        expectSame(expected[i], actual[i]);
    }
}

// An absent list and an engaged empty list count as different here, so ConfigurationWithEmptyLists
// never matches a configuration whose lists are absent.
template <typename T>
void expectSameList(const char* name, const std::optional<std::vector<T>>& expected,
                    const std::optional<std::vector<T>>& actual) {
    SCOPED_TRACE(name);
    // On a mismatch this returns before either optional is dereferenced.
    ASSERT_EQ(expected.has_value(), actual.has_value());
    if (expected) {
        expectSameList(*expected, *actual);
    }
}

inline void expectSame(const Cfg::Channel& expected, const Cfg::Channel& actual) {
    EXPECT_EQ(expected.key, actual.key);
    EXPECT_EQ(expected.id, actual.id);
    EXPECT_EQ(expected.length, actual.length);
    EXPECT_EQ(expected.brightness, actual.brightness);
    // The trace stays active until the end of the function, so it labels only the zones comparison
    // that follows the scalar checks.
    SCOPED_TRACE("zones");
    expectSameList(expected.zones, actual.zones);
}

inline void expectSame(const Cfg::Animation& expected, const Cfg::Animation& actual) {
    EXPECT_EQ(expected.id, actual.id);
    EXPECT_EQ(expected.reversed, actual.reversed);
    EXPECT_EQ(expected.delay, actual.delay);
    // Colour equality and failure printing come from the operators in color_testing.h.
    EXPECT_EQ(expected.color, actual.color);
    EXPECT_EQ(expected.repeatCount, actual.repeatCount);
}

inline void expectSame(const Cfg::AnimationSequence& expected,
                       const Cfg::AnimationSequence& actual) {
    EXPECT_EQ(expected.id, actual.id);
    SCOPED_TRACE("steps");
    expectSameList(expected.steps, actual.steps);
}

inline void expectSame(const Cfg::Bitmap& expected, const Cfg::Bitmap& actual) {
    EXPECT_EQ(expected.id, actual.id);
    EXPECT_EQ(expected.type, actual.type);
    EXPECT_EQ(expected.path, actual.path);
    EXPECT_EQ(expected.folder, actual.folder);
    EXPECT_EQ(expected.frameDelay, actual.frameDelay);
}

inline void expectSame(const Cfg::Module& expected, const Cfg::Module& actual) {
    EXPECT_EQ(expected.id, actual.id);
    EXPECT_EQ(expected.type, actual.type);
    EXPECT_EQ(expected.pollingRateMs, actual.pollingRateMs);
    EXPECT_EQ(expected.connectionType, actual.connectionType);
    // customConfig is compared as a whole with its own equality.
    EXPECT_EQ(expected.customConfig, actual.customConfig);
}

inline void expectSame(const Cfg::AnimationGroup& expected, const Cfg::AnimationGroup& actual) {
    EXPECT_EQ(expected.id, actual.id);
    EXPECT_EQ(expected.zoneIds, actual.zoneIds);
}

}  // namespace configuration_testing_detail

inline void ExpectSameConfiguration(const internal::Configuration::VetraConfiguration& expected,
                                    const internal::Configuration::VetraConfiguration& actual) {
    namespace detail = configuration_testing_detail;
    EXPECT_EQ(expected.teamNumber, actual.teamNumber);
    EXPECT_EQ(expected.network.type, actual.network.type);
    // Reading uart.baud for every network type compares whatever that word holds, so no branch on
    // the network type is needed.
    EXPECT_EQ(expected.network.uart.baud, actual.network.uart.baud) << "network address/baud word";
    detail::expectSameList("channels", expected.channels, actual.channels);
    detail::expectSameList("sequences", expected.sequences, actual.sequences);
    detail::expectSameList("bitmaps", expected.bitmaps, actual.bitmaps);
    detail::expectSameList("sensors", expected.sensors, actual.sensors);
    detail::expectSameList("groups", expected.animationGroups, actual.animationGroups);
}

// Small records for tests.
inline internal::Configuration::Channel ChannelRecord(std::string key, std::string id,
                                                      uint16_t length = 1) {
    // Fields not set here keep their default initialisers, and length is 1 unless given.
    internal::Configuration::Channel channel;
    channel.key = std::move(key);
    channel.id = std::move(id);
    channel.length = length;
    return channel;
}

inline internal::Configuration::Module ModuleRecord(internal::Configuration::ModuleConfig entries) {
    // The fixed id and type let tests build modules that differ only in their customConfig
    // entries.
    internal::Configuration::Module module;
    module.id = "m";
    module.type = "t";
    module.customConfig = std::move(entries);
    return module;
}

// Every list engaged and empty, which the parser never produces.
inline internal::Configuration::VetraConfiguration ConfigurationWithEmptyLists() {
    // Each emplace engages its optional with an empty vector.
    internal::Configuration::VetraConfiguration config;
    config.channels.emplace();
    config.sequences.emplace();
    config.bitmaps.emplace();
    config.sensors.emplace();
    config.animationGroups.emplace();
    return config;
}

}  // namespace vetra::test
