/*
 * Tests ConfigBuilder by building configurations through its chained calls and comparing them with
 * VetraConfiguration values written out field by field, mostly with ExpectSameConfiguration. The
 * nested builders for channels, sequences and their steps, bitmaps, modules and groups each add
 * their record to the parent when their End call runs, so the order of End calls decides list
 * order, a record that is never ended is left out, and ending twice adds two records. Build can be
 * called more than once and leaves the builder as it was. Numbers are converted on the way in:
 * delays and polling rates keep 16 bits, repeat counts clamp to 255, and negatives become 0.
 */
#include "sdk_headers/config_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/color_testing.h"
#include "support/configuration_testing.h"

namespace vetra::config {
namespace {

namespace Cfg = internal::Configuration;
using internal::ModuleInfo::ModuleConnectionType;

// A default-constructed builder must give exactly a default configuration: USB network, baud 0 and
// an all-zero reserved block.
TEST(ConfigBuilder, FreshBuilderBuildsTheDefaultConfiguration) {
    const Cfg::VetraConfiguration config = ConfigBuilder().Build();
    test::ExpectSameConfiguration(Cfg::VetraConfiguration(), config);
    EXPECT_EQ(config.network.type, Cfg::NetworkType::USB);
    EXPECT_EQ(config.network.uart.baud, 0u);
    for (uint8_t byte : config.reserved) {
        EXPECT_EQ(byte, 0);
    }
}

TEST(ConfigBuilder, ChainBuildsEveryKindOfRecordInEndOrder) {
    ConfigBuilder builder;
    // Kept in a variable so it can be ended after the back channel, which places it second in the
    // list.
    ConfigBuilder::ChannelBuilder first = builder.AddChannel(3, "front", 60);
    first.Brightness(200)
        .AddStripZone("left", 30, true, 9)
        .AddMatrixZone("panel", 8, 16, std::nullopt, 0xFF);
    // Ended after the channel added later: order of ending decides.
    builder.AddChannel(-1, "back", 10).EndChannel();
    first.EndChannel();
    // ForTeam("") still sets the team number, to empty text, as expected.teamNumber shows.
    builder.ForTeam("")
        .AddSequence("intro")
        .AddStep("Fill")
        .WithColor(1, 2, 3)
        .WithDelay(70000)
        .WithRepeat(300)
        .Reverse(true)
        .EndStep()
        .AddStep("Rainbow")
        .EndStep()
        .EndSequence()
        .AddBitmap("logo")
        .Static("logo.bmp")
        .EndBitmap()
        .AddModule("imu", "BNO055", 70000, "uart")
        .WithConfig("rate", uint64_t{50})
        .EndModule()
        .AddGroup("all")
        .AddZone("left")
        .AddZone("left")
        .EndGroup();

    Cfg::VetraConfiguration expected;
    expected.teamNumber = "";

    Cfg::Channel back;
    // The key is the channel number as decimal text, here including the minus sign.
    back.key = "-1";
    back.id = "back";
    back.length = 10;
    Cfg::Channel front;
    front.key = "3";
    front.id = "front";
    front.length = 60;
    front.brightness = 200;
    Cfg::Zone strip = Cfg::Zone();
    strip.type = Cfg::ZoneType::STRIP;
    strip.id = "left";
    strip.brightness = 9;
    strip.strip.length = 30;
    strip.strip.reversed = true;
    Cfg::Zone matrix = Cfg::Zone();
    matrix.type = Cfg::ZoneType::MATRIX;
    matrix.id = "panel";
    matrix.matrix.rows = 8;
    matrix.matrix.cols = 16;
    matrix.matrix.orientation = 0xFF;  // all eight bits kept
    front.zones = {strip, matrix};
    expected.channels = {back, front};

    Cfg::Animation fill = Cfg::Animation();
    fill.id = "Fill";
    fill.color = internal::domain::Color(1, 2, 3);
    // 70000 does not fit 16 bits and wraps: 70000 - 65536 = 4464; the module's polling rate of
    // 70000 gives the same value.
    fill.delay = 4464;
    // A repeat of 300 is clamped to the 8-bit maximum 255, not wrapped to 44.
    fill.repeatCount = 255;
    fill.reversed = true;
    // Rainbow was ended with no setters, so every field but its id keeps the Animation() default.
    Cfg::Animation rainbow = Cfg::Animation();
    rainbow.id = "Rainbow";
    expected.sequences = {{"intro", {fill, rainbow}}};

    Cfg::Bitmap logo;
    logo.id = "logo";
    logo.path = "logo.bmp";
    expected.bitmaps = {logo};

    Cfg::Module imu;
    imu.id = "imu";
    imu.type = "BNO055";
    imu.pollingRateMs = 4464;
    // The lower-case "uart" passed to AddModule matches UART.
    imu.connectionType = ModuleConnectionType::UART;
    imu.customConfig = Cfg::ModuleConfig{{"rate", uint64_t{50}}};
    expected.sensors = {imu};

    // AddZone("left") twice keeps both entries; duplicates are not merged.
    expected.animationGroups = {{"all", {"left", "left"}}};

    const Cfg::VetraConfiguration config = builder.Build();
    test::ExpectSameConfiguration(expected, config);
    // The strip's zone starts zeroed: union bytes a strip does not use are 0.
    EXPECT_EQ(config.channels->at(1).zones.at(0).matrix.orientation, 0);
    // Build leaves the builder as it was.
    test::ExpectSameConfiguration(expected, builder.Build());
}

// Setters return the builder they were called on and each End returns its parent, which is what
// lets the chain in the previous test move between levels.
TEST(ConfigBuilder, SettersAndEndsReturnTheBuilderTheyBelongTo) {
    ConfigBuilder builder;
    EXPECT_EQ(&builder.ForTeam("7").SetBaudRate(9600), &builder);
    ConfigBuilder::ChannelBuilder channel = builder.AddChannel(1, "c", 1);
    EXPECT_EQ(&channel.Brightness(1).AddStripZone("z", 1), &channel);
    EXPECT_EQ(&channel.EndChannel(), &builder);
    ConfigBuilder::SequenceBuilder sequence = builder.AddSequence("s");
    ConfigBuilder::SequenceBuilder::StepBuilder step = sequence.AddStep("Fill");
    EXPECT_EQ(&step.EndStep(), &sequence);
    EXPECT_EQ(&sequence.EndSequence(), &builder);
    // A copy of a nested builder points to the same parent.
    ConfigBuilder::GroupBuilder group = builder.AddGroup("g");
    // Copying the group builder copies its reference to the parent, so ending the copy still
    // returns builder.
    ConfigBuilder::GroupBuilder copy = group;
    EXPECT_EQ(&copy.EndGroup(), &builder);
}

// A list is set once one record of its kind has been ended: AddSequence without EndSequence leaves
// sequences unset, and a module with no WithConfig has no customConfig, while a group with no
// zones is still added, with an empty zone list.
TEST(ConfigBuilder, ListsAreSetOnlyWhenSomethingWasEnded) {
    ConfigBuilder builder;
    builder.AddChannel(1, "c", 5).EndChannel();
    builder.AddSequence("never ended");
    builder.AddModule("m", "t", 0, "").EndModule();
    builder.AddGroup("g").EndGroup();
    const Cfg::VetraConfiguration config = builder.Build();
    EXPECT_TRUE(config.channels);
    EXPECT_FALSE(config.sequences);
    EXPECT_FALSE(config.bitmaps);
    ASSERT_TRUE(config.sensors);
    EXPECT_FALSE(config.sensors->front().customConfig);
    ASSERT_TRUE(config.animationGroups);
    EXPECT_TRUE(config.animationGroups->front().zoneIds.empty());
}

// Baud rate and I2C address share one word, the address in its low byte. 115200 is 0x1C200, whose
// low byte is 0, so address 8 gives 0x1C208 = 115208. In the other order 9600 = 0x2580 overwrites
// the address with 0x80 = 128. The network type is stored apart and the last one set counts.
TEST(ConfigBuilder, BaudRateAndI2cAddressShareOneWord) {
    ConfigBuilder a;
    a.SetNetworkType(Cfg::NetworkType::I2C).SetBaudRate(115200).SetI2cAddress(8);
    const Cfg::Network afterAddress = a.Build().network;
    EXPECT_EQ(afterAddress.type, Cfg::NetworkType::I2C);
    EXPECT_EQ(afterAddress.uart.baud, 115208u);
    EXPECT_EQ(afterAddress.i2c.address, 8);

    ConfigBuilder b;
    b.SetI2cAddress(8).SetBaudRate(9600).SetNetworkType(Cfg::NetworkType::CAN);
    const Cfg::Network afterBaud = b.Build().network;
    EXPECT_EQ(afterBaud.type, Cfg::NetworkType::CAN);
    EXPECT_EQ(afterBaud.uart.baud, 9600u);
    EXPECT_EQ(afterBaud.i2c.address, 128);  // the low byte of 9600
}

TEST(ConfigBuilder, ChannelKeyIsTheDecimalChannelNumber) {
    // The lowest int is written as -2147483647 - 1 because 2147483648 is not an int literal; its
    // key keeps the minus sign.
    const std::vector<std::pair<int, std::string>> cases = {{3, "3"},
                                                            {0, "0"},
                                                            {-1, "-1"},
                                                            {2147483647, "2147483647"},
                                                            {-2147483647 - 1, "-2147483648"}};
    for (const auto& [number, key] : cases) {
        ConfigBuilder builder;
        builder.AddChannel(number, "id", 60).EndChannel();
        const auto channels = builder.Build().channels;
        ASSERT_TRUE(channels);
        EXPECT_EQ(channels->front().key, key);
        EXPECT_EQ(channels->front().id, "id");
        EXPECT_EQ(channels->front().length, 60);
        // Brightness stays unset and zones empty when no setter or zone call was made.
        EXPECT_FALSE(channels->front().brightness);
        EXPECT_TRUE(channels->front().zones.empty());
    }
}

TEST(ConfigBuilder, StepAndModuleNumbersAreFlooredWrappedOrClamped) {
    struct Case {
        int value;
        uint16_t wrapped;  // delay and polling rate
        uint8_t clamped;   // repeat count
    };
    // Delay and polling rate keep the low 16 bits of non-negative values: 65536 gives 0, 70000
    // gives 4464 and 2147483647 (0x7FFFFFFF) gives 65535. The repeat count clamps at 255. Every
    // negative value, down to the lowest int, becomes 0 in all three.
    const std::vector<Case> cases = {
        {-5, 0, 0},
        {-1, 0, 0},
        {0, 0, 0},
        {7, 7, 7},
        {255, 255, 255},
        {300, 300, 255},
        {65535, 65535, 255},
        {65536, 0, 255},
        {70000, 4464, 255},
        {-2147483647 - 1, 0, 0},
        {2147483647, 65535, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ConfigBuilder builder;
        builder.AddSequence("s")
            .AddStep("a")
            .WithDelay(c.value)
            .WithRepeat(c.value)
            .EndStep()
            .EndSequence();
        builder.AddModule("m", "t", c.value, "SPI").EndModule();
        const Cfg::VetraConfiguration config = builder.Build();
        const Cfg::Animation& step = config.sequences->front().steps.front();
        EXPECT_EQ(step.delay, c.wrapped);
        EXPECT_EQ(step.repeatCount, c.clamped);
        EXPECT_EQ(config.sensors->front().pollingRateMs, c.wrapped);
    }
}

// SPI, UART, DIO, AIO and I2C match in any ASCII case; anything else, including USB, empty text,
// spaces around the name or a trailing NUL, falls back to I2C.
TEST(ConfigBuilder, ConnectionTextIsMatchedInAnyAsciiCase) {
    const std::vector<std::pair<std::string, ModuleConnectionType>> cases = {
        {"SPI", ModuleConnectionType::SPI},
        {"spi", ModuleConnectionType::SPI},
        {"Spi", ModuleConnectionType::SPI},
        {"uart", ModuleConnectionType::UART},
        {"UART", ModuleConnectionType::UART},
        {"dIo", ModuleConnectionType::DIO},
        {"aio", ModuleConnectionType::AIO},
        {"I2C", ModuleConnectionType::I2C},
        {"i2c", ModuleConnectionType::I2C},
        {"USB", ModuleConnectionType::I2C},
        {"", ModuleConnectionType::I2C},
        {" SPI", ModuleConnectionType::I2C},
        {"SPI ", ModuleConnectionType::I2C},
        {std::string("SPI\0", 4), ModuleConnectionType::I2C},
        // Bytes outside ASCII are never letters, whatever the locale.
        {"sp\xC4\xB1", ModuleConnectionType::I2C},
        {"\xFF\x80", ModuleConnectionType::I2C},
    };
    // Each case goes through the static parser and again through AddModule, so both paths must
    // agree.
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ConfigBuilder::ModuleBuilder::ParseConnectionType(text), expected);
        ConfigBuilder builder;
        builder.AddModule("m", "t", 0, text).EndModule();
        EXPECT_EQ(builder.Build().sensors->front().connectionType, expected);
    }
}

TEST(ConfigBuilder, LaterConfigValueForAKeyReplacesTheEarlier) {
    ConfigBuilder builder;
    // The second value for "k" replaces the first although its type differs, and a null char
    // pointer is stored as empty text.
    builder.AddModule("m", "t", 100, "I2C")
        .WithConfig("k", std::string("text"))
        .WithConfig("k", true)
        .WithConfig("ratio", 2.0)
        .WithConfig("name", "literal")  // text, not bool
        .WithConfig("none", static_cast<const char*>(nullptr))
        .EndModule();
    const auto config = builder.Build().sensors->front().customConfig;
    ASSERT_TRUE(config);
    const Cfg::ModuleConfig expected = {
        {"k", true}, {"ratio", 2.0}, {"name", std::string("literal")}, {"none", std::string()}};
    EXPECT_EQ(*config, expected);
}

// Static and Animated each set the bitmap's kind and the last call decides which fields remain: a
// ends static with only its path, b ends animated with folder and frame delay and no path, and c
// keeps the defaults.
TEST(ConfigBuilder, BitmapKeepsOnlyWhatItsLastKindUses) {
    ConfigBuilder builder;
    builder.AddBitmap("a").Animated("frames", 40).Static("still.bmp").EndBitmap();
    builder.AddBitmap("b").Static("still.bmp").Animated("frames", 40).EndBitmap();
    builder.AddBitmap("c").EndBitmap();
    const auto bitmaps = *builder.Build().bitmaps;

    Cfg::Bitmap a;
    a.id = "a";
    a.path = "still.bmp";
    Cfg::Bitmap b;
    b.id = "b";
    b.type = Cfg::BitmapType::ANIMATED;
    b.folder = "frames";
    b.frameDelay = 40;
    Cfg::Bitmap c;
    c.id = "c";
    Cfg::VetraConfiguration expected;
    expected.bitmaps = {a, b, c};
    // Only the bitmap lists differ from default configurations, so ExpectSameConfiguration
    // compares just them.
    Cfg::VetraConfiguration actual;
    actual.bitmaps = bitmaps;
    test::ExpectSameConfiguration(expected, actual);
}

// Every End call appends. The second one carries what the first left behind:
// moved-out texts and lists are empty, scalars and step values stay.
TEST(ConfigBuilder, EndingTwiceAppendsTwice) {
    ConfigBuilder builder;
    auto channel = builder.AddChannel(5, "c", 12);
    channel.Brightness(3).AddStripZone("z", 4);
    channel.EndChannel();
    channel.EndChannel();
    auto sequence = builder.AddSequence("s");
    auto step = sequence.AddStep("Fill");
    step.WithDelay(10);
    step.EndStep();
    step.EndStep();
    sequence.EndSequence();
    sequence.EndSequence();
    auto module = builder.AddModule("m", "t", 5, "DIO");
    module.WithConfig("k", uint64_t{1});
    module.EndModule();
    module.EndModule();
    auto group = builder.AddGroup("g");
    group.AddZone("z");
    group.EndGroup();
    group.EndGroup();
    const Cfg::VetraConfiguration config = builder.Build();

    ASSERT_EQ(config.channels->size(), 2u);
    const Cfg::Channel& again = config.channels->at(1);
    // The first EndChannel moved out key, id and zones, so the second record has them empty while
    // length 12 and brightness 3 are added again.
    EXPECT_EQ(again.key, "");
    EXPECT_EQ(again.id, "");
    EXPECT_TRUE(again.zones.empty());
    EXPECT_EQ(again.length, 12);
    EXPECT_EQ(again.brightness, 3);

    ASSERT_EQ(config.sequences->size(), 2u);
    const auto& steps = config.sequences->at(0).steps;
    ASSERT_EQ(steps.size(), 2u);
    // A step keeps its id and delay after ending, so both steps are "Fill" with delay 10; the
    // second EndSequence adds a sequence with an empty id and no steps.
    EXPECT_EQ(steps[1].id, "Fill");
    EXPECT_EQ(steps[1].delay, 10);
    EXPECT_EQ(config.sequences->at(1).id, "");
    EXPECT_TRUE(config.sequences->at(1).steps.empty());

    ASSERT_EQ(config.sensors->size(), 2u);
    // Module config is not moved out: both records carry {"k": 1}, polling 5 and DIO, and only the
    // second one's id is empty.
    for (const Cfg::Module& m : *config.sensors) {
        EXPECT_EQ(m.customConfig, (Cfg::ModuleConfig{{"k", uint64_t{1}}}));
        EXPECT_EQ(m.pollingRateMs, 5);
        EXPECT_EQ(m.connectionType, ModuleConnectionType::DIO);
    }
    EXPECT_EQ(config.sensors->at(1).id, "");

    ASSERT_EQ(config.animationGroups->size(), 2u);
    EXPECT_EQ(config.animationGroups->at(0).zoneIds, std::vector<std::string>{"z"});
    // A group keeps its id across ends but its zone list is moved out, so the second record is "g"
    // with no zones.
    EXPECT_EQ(config.animationGroups->at(1).id, "g");
    EXPECT_TRUE(config.animationGroups->at(1).zoneIds.empty());
}

}  // namespace
}  // namespace vetra::config
