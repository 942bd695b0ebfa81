/*
 * Checks the configuration records' defaults, the widths of their unions, value-initialisation of
 * the constructor-less Zone and Animation, and that copies and moves carry every field. A default
 * VetraConfiguration is expected to select USB and leave every optional field empty. The zero
 * checks write 0xA5 into the storage first, so any byte left unwritten reads back as nonzero.
 */
#include "vetra/configuration.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <utility>

namespace vetra::internal::Configuration {
namespace {

TEST(Configuration, DefaultIsUsbWithNothingSet) {
    const VetraConfiguration config;
    EXPECT_FALSE(config.teamNumber);
    EXPECT_EQ(config.network.type, NetworkType::USB);
    // Both inactive union members read zero here, though a standalone UARTNetwork defaults its
    // baud to 115200 in the next test.
    EXPECT_EQ(config.network.i2c.address, 0);
    EXPECT_EQ(config.network.uart.baud, 0u);
    EXPECT_FALSE(config.channels);
    EXPECT_FALSE(config.sequences);
    EXPECT_FALSE(config.bitmaps);
    EXPECT_FALSE(config.animationGroups);
    EXPECT_FALSE(config.sensors);
}

TEST(Configuration, RecordDefaults) {
    EXPECT_EQ(UARTNetwork().baud, 115200u);
    EXPECT_EQ(I2CNetwork().address, 0);

    const Module module;
    EXPECT_EQ(module.pollingRateMs, 0);
    EXPECT_EQ(module.connectionType, ModuleInfo::ModuleConnectionType::I2C);
    EXPECT_FALSE(module.customConfig);

    const Channel channel;
    EXPECT_EQ(channel.length, 0);
    EXPECT_FALSE(channel.brightness);

    const Bitmap bitmap;
    EXPECT_EQ(bitmap.type, BitmapType::STATIC);
    EXPECT_FALSE(bitmap.path || bitmap.folder || bitmap.frameDelay);
}

TEST(Configuration, UnionsAreAsWideAsTheirLargestMember) {
    // Zone's matrix member is two bytes wider than strip, so a zeroed strip alone does not prove
    // the whole union was cleared.
    EXPECT_EQ(sizeof(Network), 8u);
    EXPECT_EQ(sizeof(Zone::strip), 4u);
    EXPECT_EQ(sizeof(Zone::matrix), 6u);
}

// Zones and sequence steps have no constructor of their own; a value-
// initialised one must be all zero, the union's bytes past the strip member
// included.
TEST(Configuration, ValueInitialisedZoneAndStepAreZero) {
    alignas(Zone) unsigned char zoneStorage[sizeof(Zone)];
    // Placement new with empty parentheses value-initialises over bytes that are all 0xA5, so each
    // field expected zero must really be written.
    std::memset(zoneStorage, 0xA5, sizeof(zoneStorage));
    Zone* zone = new (zoneStorage) Zone();
    EXPECT_EQ(zone->type, ZoneType::STRIP);
    // The matrix fields reach past the 4-byte strip member into bytes the strip does not cover.
    EXPECT_EQ(zone->matrix.rows, 0);
    EXPECT_EQ(zone->matrix.cols, 0);
    EXPECT_EQ(zone->matrix.orientation, 0);
    EXPECT_FALSE(zone->strip.reversed);
    EXPECT_FALSE(zone->brightness);
    // The object lives in a local byte array, so only its destructor is called and nothing is
    // freed.
    zone->~Zone();

    alignas(Animation) unsigned char stepStorage[sizeof(Animation)];
    std::memset(stepStorage, 0xA5, sizeof(stepStorage));
    Animation* step = new (stepStorage) Animation();
    EXPECT_FALSE(step->reversed);
    EXPECT_EQ(step->delay, 0);
    EXPECT_FALSE(step->color || step->repeatCount);
    step->~Animation();
}

TEST(Configuration, CopiesAndMovesCarryTheLeadingBlock) {
    VetraConfiguration source;
    for (uint8_t i = 0; i < sizeof(source.reserved); ++i) {
        // Each reserved byte gets a distinct value (0xF0, 0xF1, …), so a shifted, truncated or
        // zeroed block fails the check.
        source.reserved[i] = static_cast<uint8_t>(0xF0 + i);
    }
    source.teamNumber = "4911";
    source.network.type = NetworkType::I2C;
    source.network.i2c.address = 0x42;

    const VetraConfiguration copy = source;
    // The move comes after the copy, so the copy is taken from an intact source.
    const VetraConfiguration moved = std::move(source);
    for (const VetraConfiguration* c : {&copy, &moved}) {
        for (uint8_t i = 0; i < sizeof(c->reserved); ++i) {
            EXPECT_EQ(c->reserved[i], 0xF0 + i);
        }
        EXPECT_EQ(c->teamNumber, "4911");
        EXPECT_EQ(c->network.i2c.address, 0x42);
    }
}

}  // namespace
}  // namespace vetra::internal::Configuration
