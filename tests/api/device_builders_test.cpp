// The animation, image-sequence and matrix-text builders of the C++ API:
// their defaults, what one execution puts on the wire, and when they refuse.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "tests/api/borrowing_device.h"
#include "vetra/animation_builder.hpp"
#include "vetra/base_kinlet_variant.hpp"
#include "vetra/image_sequence_builder.hpp"
#include "vetra/matrix_text_builder.hpp"

namespace vetra::test {
namespace {

using namespace std::chrono_literals;
using vetra::device::AnimationBuilder;
using vetra::device::BaseKinletVariant;
using vetra::device::ImageSequenceBuilder;
using vetra::device::MatrixTextBuilder;
using vetra::led::Animation;

// Copies s into a zero-filled field of the given width and cuts it off past that width; "Hi" in 24
// bytes gives 'H', 'i' and 22 zeros.
Bytes chars(const std::string& s, std::size_t field) {
    Bytes bytes(field, 0);
    std::memcpy(bytes.data(), s.data(), std::min(s.size(), field));
    return bytes;
}

// Turns a color into three bytes r, g, b so that colors compare as Bytes and show their values
// when a check fails.
Bytes rgb(vetra_color color) {
    return {color.r, color.g, color.b};
}

// Runs body and returns the message of the std::runtime_error it throws.
std::string runtimeErrorOf(const std::function<void()>& body) {
    // Only std::runtime_error is caught, so any other exception still fails the test; returning
    // "(nothing thrown)" makes a missing throw show up as a mismatched message.
    try {
        body();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "(nothing thrown)";
}

TEST(DeviceBuilders, AnimationDefaultsComeFromTheTableWithAFallback) {
    struct Case {
        const char* name;
        Animation animation;
        int64_t delayMs;
        Bytes color;
    };
    // Each case gives the delay and color the builder starts with; None, position 27 and 999 all
    // fall back to 250 ms and {0, 0, 240}.
    const Case cases[] = {
        {"Fill", Animation::Fill, 20000, {0, 0, 240}},
        {"Blink", Animation::Blink, 1000, {0, 0, 240}},
        {"Comet", Animation::Comet, 75, {138, 43, 226}},
        {"Heartbeat", Animation::Heartbeat, 30, {255, 0, 0}},
        // The table's None entry says 65535 ms and black; the builder never
        // sees it.
        {"None", Animation::None, 250, {0, 0, 240}},
        {"position 27 (Stripes, no enumerator)", static_cast<Animation>(27), 250, {0, 0, 240}},
        {"a value without an entry", static_cast<Animation>(999), 250, {0, 0, 240}},
    };
    // Not attached to any handle; this test only reads the builders' getters and never executes
    // them.
    BaseKinletVariant device;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AnimationBuilder builder = device.SetAnimation(c.animation);
        EXPECT_EQ(builder.GetDelayMs(), c.delayMs);
        EXPECT_EQ(rgb(builder.GetColor()), c.color);
        EXPECT_FALSE(builder.IsReversed());
        EXPECT_FALSE(builder.IsOneShot());
        EXPECT_FALSE(builder.GetZoneId().has_value());
        EXPECT_FALSE(builder.GetGroupId().has_value());
        EXPECT_FALSE(builder.isExecuted());
    }
}

TEST(DeviceBuilders, ImageSequenceAndTextStartWithTheirOwnDefaults) {
    BaseKinletVariant device;
    const ImageSequenceBuilder images = device.SetImageSequence("logo");
    EXPECT_EQ(images.GetSequenceId(), "logo");
    EXPECT_EQ(rgb(images.GetColor()), (Bytes{255, 255, 255}));
    EXPECT_TRUE(images.GetSetColor());
    EXPECT_FALSE(images.IsOneShot());

    const MatrixTextBuilder text = device.SetText("Hi");
    EXPECT_EQ(text.GetText(), "Hi");
    EXPECT_EQ(rgb(text.GetColor()), (Bytes{255, 255, 255}));
    EXPECT_EQ(rgb(text.GetBackgroundColor()), (Bytes{0, 0, 0}));
    EXPECT_EQ(text.GetDelayMs(), 50);
    EXPECT_EQ(text.GetDirection(), VETRA_MATRIX_TEXT_SCROLL_LEFT);
    EXPECT_EQ(text.GetFont(), VETRA_MATRIX_TEXT_FONT_BUILTIN);
    EXPECT_EQ(text.GetAlign(), VETRA_MATRIX_TEXT_ALIGN_LEFT);
    EXPECT_EQ(text.GetYOffset(), 0);
    EXPECT_FALSE(text.IsOneShot());
    EXPECT_FALSE(text.GetZoneId().has_value());
    EXPECT_FALSE(text.GetGroupId().has_value());
}

TEST(DeviceBuilders, EachBuilderSendsItsExactPayloadForZoneAndGroup) {
    using Run = std::function<void(BaseKinletVariant&)>;
    struct Case {
        const char* name;
        Run run;
        Bytes expected;
    };
    // Every payload opens with 0x01 and a kind byte whose low bit picks group over zone (animation
    // 0x00/0x01, image sequence 0x06/0x07, text 0x08/0x09), followed by the target's name id.
    const Case cases[] = {
        {"animation with its defaults on a zone",
         [](BaseKinletVariant& d) { d.SetAnimation(Animation::Comet).ForZone("strip").execute(); },
         cat({{0x01, 0x00}, nameId("strip"), nameId("Comet"), {75, 0, 138, 43, 226, 0x00}})},
        {"animation on a group, every setter",
         [](BaseKinletVariant& d) {
             // The animation tail is the animation's name id, the delay in two little-endian bytes
             // (1000 is 0xE8 0x03), the color and a flags byte in which reverse is 0x01 and
             // one-shot 0x02, so Reverse(true) and RunOnce(true) give 0x03.
             d.SetAnimation(Animation::Fill)
                 .ForGroup("all")
                 .WithColor({9, 8, 7})
                 .WithDelay(1000u)
                 .Reverse(true)
                 .RunOnce(true);
         },
         cat({{0x01, 0x01}, nameId("all"), nameId("Fill"), {0xE8, 0x03, 9, 8, 7, 0x03}})},
        {"RunOnce(false) still sends, with one-shot off",
         [](BaseKinletVariant& d) {
             // RunOnce executes the builder as well, so this case sends without any execute()
             // call, and Blink's default delay of 1000 ms goes out.
             d.SetAnimation(Animation::Blink).ForZone("strip").RunOnce(false);
         },
         cat({{0x01, 0x00}, nameId("strip"), nameId("Blink"), {0xE8, 0x03, 0, 0, 240, 0x00}})},
        {"a delay of 2^32 + 10 ms saturates instead of becoming 10 ms",
         [](BaseKinletVariant& d) {
             // Cut to 32 bits, 2^32 + 10 would become 10; the two delay bytes hold 0xFFFF instead.
             d.SetAnimation(Animation::Fill)
                 .ForZone("strip")
                 .WithDelay(std::chrono::milliseconds((int64_t{1} << 32) + 10))
                 .execute();
         },
         cat({{0x01, 0x00}, nameId("strip"), nameId("Fill"), {0xFF, 0xFF, 0, 0, 240, 0x00}})},
        {"a negative delay is sent as 0",
         [](BaseKinletVariant& d) {
             // A negative delay is clamped, so both delay bytes are 0.
             d.SetAnimation(Animation::Fill).ForZone("strip").WithDelay(-5ms).execute();
         },
         cat({{0x01, 0x00}, nameId("strip"), nameId("Fill"), {0, 0, 0, 0, 240, 0x00}})},
        {"image sequence with its defaults on a zone",
         [](BaseKinletVariant& d) { d.SetImageSequence("logo").ForZone("matrix").execute(); },
         cat({{0x01, 0x06}, nameId("matrix"), nameId("logo"), {255, 255, 255, 0x01}})},
        {"image sequence on a group, every setter",
         [](BaseKinletVariant& d) {
             // The image tail is the sequence's name id, the color and a flags byte in which
             // set-color is 0x01 and one-shot 0x02; SetColor(false) and RunOnce(true) give 0x02.
             d.SetImageSequence("logo")
                 .ForGroup("all")
                 .WithColor({1, 2, 3})
                 .SetColor(false)
                 .RunOnce(true);
         },
         cat({{0x01, 0x07}, nameId("all"), nameId("logo"), {1, 2, 3, 0x02}})},
        {"text with its defaults on a zone, in the advanced form",
         [](BaseKinletVariant& d) { d.SetText("Hi").ForZone("matrix").execute(); },
         cat({{0x01, 0x08},
              nameId("matrix"),
              {0, 255, 255, 255, 0},
              chars("Hi", 24),
              {2, 50, 0},
              {0, 0, 0, 0, 0, 0x01, 0}})},
        {"text on a group, every setter",
         [](BaseKinletVariant& d) {
             // The text tail is a zero byte, the color, the direction (right is 1), the text in a
             // 24-byte field, its length, the delay in two little-endian bytes (70000 saturates to
             // 0xFF 0xFF), the background color, font, align (center is 1), flags and the y
             // offset's low byte (-3 is 0xFD).
             d.SetText("Kinlet")
                 .ForGroup("all")
                 .WithColor({1, 2, 3})
                 .WithDelay(70000u)
                 .WithDirection(VETRA_MATRIX_TEXT_SCROLL_RIGHT)
                 .WithBackgroundColor({4, 5, 6})
                 .WithFont(VETRA_MATRIX_TEXT_FONT_FREE_SANS_12)
                 .WithAlign(VETRA_MATRIX_TEXT_ALIGN_CENTER)
                 .WithYOffset(-3)
                 .RunOnce(false);
         },
         cat({{0x01, 0x09},
              nameId("all"),
              {0, 1, 2, 3, 1},
              chars("Kinlet", 24),
              {6, 0xFF, 0xFF},
              {4, 5, 6, 22, 1, 0x01, 0xFD}})},
        {"a text delay of 2^32 + 10 ms saturates",
         [](BaseKinletVariant& d) {
             // The length byte is 1 for "a", and the delay bytes saturate as in the animation
             // case.
             d.SetText("a")
                 .ForZone("matrix")
                 .WithDelay(std::chrono::milliseconds((int64_t{1} << 32) + 10))
                 .execute();
         },
         cat({{0x01, 0x08},
              nameId("matrix"),
              {0, 255, 255, 255, 0},
              chars("a", 24),
              {1, 0xFF, 0xFF},
              {0, 0, 0, 0, 0, 0x01, 0}})},
    };
    // One connected device serves all cases: each case's command is taken before the next case
    // runs, and the final check catches any builder that sent more than once.
    BorrowingDevice d;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run(d.device);
        const std::optional<Bytes> sent = d.connected.nextCommand();
        ASSERT_TRUE(sent.has_value());
        EXPECT_EQ(*sent, c.expected);
    }
    d.expectNothingSent();
}

TEST(DeviceBuilders, FlagSettersChangeOnlyTheirOwnBit) {
    using Set = std::function<void(MatrixTextBuilder&)>;
    struct Case {
        const char* name;
        Set set;
        uint8_t flags;
    };
    // The text flags byte has smooth scrolling 0x01, background 0x02, ping-pong 0x04 and no-scroll
    // 0x08; the last case keeps 0x01 | 0x02 | 0x08 = 0x0B once ping-pong is cleared.
    const Case cases[] = {
        {"defaults: smooth scrolling only", [](MatrixTextBuilder&) {}, 0x01},
        {"smooth scrolling off", [](MatrixTextBuilder& b) { b.SmoothScroll(false); }, 0x00},
        {"then background and ping-pong",
         [](MatrixTextBuilder& b) { b.SmoothScroll(false).ShowBackground(true).PingPong(true); },
         0x06},
        {"no scroll on top of the default", [](MatrixTextBuilder& b) { b.NoScroll(true); }, 0x09},
        {"everything on, then ping-pong off",
         [](MatrixTextBuilder& b) {
             b.ShowBackground(true).PingPong(true).NoScroll(true).PingPong(false);
         },
         0x0B},
    };
    BorrowingDevice d;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatrixTextBuilder builder = d.device.SetText("x");
        c.set(builder);
        builder.ForZone("matrix").execute();
        const std::optional<Bytes> sent = d.connected.nextCommand();
        ASSERT_TRUE(sent.has_value());
        // The flags byte is second to last in the text payload, just before the y offset.
        EXPECT_EQ(sent->at(sent->size() - 2), c.flags);
    }
}

TEST(DeviceBuilders, YOffsetKeepsTheLowByteAsASignedValue) {
    // Only the int's low byte is kept, read as signed: 200 is 0xC8, so -56; 300 is 0x12C, so 0x2C
    // = 44; -129 ends in 0x7F = 127; INT_MAX ends in 0xFF, so -1; INT_MIN ends in 0x00.
    const std::pair<int, int> cases[] = {
        {0, 0},    {-1, -1},    {127, 127},    {128, -128},  {200, -56},
        {300, 44}, {-129, 127}, {INT_MAX, -1}, {INT_MIN, 0}, {-300, -44},
    };
    BaseKinletVariant device;
    for (const auto& [given, stored] : cases) {
        SCOPED_TRACE(given);
        MatrixTextBuilder builder = device.SetText("x");
        EXPECT_EQ(builder.WithYOffset(given).GetYOffset(), stored);
    }
}

TEST(DeviceBuilders, ALaterTargetReplacesTheEarlierOfEitherKind) {
    BaseKinletVariant device;
    AnimationBuilder zoneThenGroup = device.SetAnimation(Animation::Fill);
    // Zone and group exclude each other: setting one clears the other, whichever came first.
    zoneThenGroup.ForZone("a").ForGroup("b");
    EXPECT_FALSE(zoneThenGroup.GetZoneId().has_value());
    EXPECT_EQ(zoneThenGroup.GetGroupId(), std::optional<std::string>("b"));

    MatrixTextBuilder groupThenZone = device.SetText("x");
    groupThenZone.ForGroup("b").ForZone("a");
    EXPECT_EQ(groupThenZone.GetZoneId(), std::optional<std::string>("a"));
    EXPECT_FALSE(groupThenZone.GetGroupId().has_value());
}

TEST(DeviceBuilders, ExecutingWithoutATargetThrowsAndLeavesTheBuilderOpen) {
    BorrowingDevice d;
    AnimationBuilder builder = d.device.SetAnimation(Animation::Fill);
    // Without a target execute throws, sends nothing and leaves the builder open, so it can still
    // be changed and executed.
    EXPECT_EQ(runtimeErrorOf([&] { builder.execute(); }),
              "Must call ForZone() or ForGroup() before executing");
    EXPECT_FALSE(builder.isExecuted());
    // RunOnce keeps its one-shot flag although execute throws.
    EXPECT_EQ(runtimeErrorOf([&] { builder.RunOnce(true); }),
              "Must call ForZone() or ForGroup() before executing");
    // RunOnce stores its flag before it executes, so the flag survives the throw.
    EXPECT_TRUE(builder.IsOneShot());
    d.expectNothingSent();

    // The same builder now sends once, carrying the earlier one-shot flag (0x02), the new color
    // and Fill's default delay of 20000 ms, which is 0x20 0x4E.
    builder.WithColor({1, 2, 3}).ForZone("strip").execute();
    EXPECT_TRUE(builder.isExecuted());
    const std::optional<Bytes> sent = d.connected.nextCommand();
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(*sent,
              cat({{0x01, 0x00}, nameId("strip"), nameId("Fill"), {0x20, 0x4E, 1, 2, 3, 0x02}}));
}

TEST(DeviceBuilders, AnExecutedBuilderSendsNothingMoreAndRefusesEverySetter) {
    BorrowingDevice d;
    MatrixTextBuilder text = d.device.SetText("Hi");
    text.ForZone("matrix").execute();
    ASSERT_TRUE(d.connected.nextCommand().has_value());

    // A second execute on an executed builder is a no-op.
    text.execute();  // neither sends nor throws
    using Set = std::function<void(MatrixTextBuilder&)>;
    const Set setters[] = {
        [](MatrixTextBuilder& b) { b.ForZone("other"); },
        [](MatrixTextBuilder& b) { b.ForGroup("all"); },
        [](MatrixTextBuilder& b) {
            b.WithColor({1, 1, 1});
        },
        [](MatrixTextBuilder& b) { b.WithDelay(5u); },
        [](MatrixTextBuilder& b) { b.WithDirection(VETRA_MATRIX_TEXT_SCROLL_RIGHT); },
        [](MatrixTextBuilder& b) {
            b.WithBackgroundColor({1, 1, 1});
        },
        [](MatrixTextBuilder& b) { b.WithFont(VETRA_MATRIX_TEXT_FONT_TINY_3X3); },
        [](MatrixTextBuilder& b) { b.WithAlign(VETRA_MATRIX_TEXT_ALIGN_RIGHT); },
        [](MatrixTextBuilder& b) { b.SmoothScroll(false); },
        [](MatrixTextBuilder& b) { b.ShowBackground(true); },
        [](MatrixTextBuilder& b) { b.PingPong(true); },
        [](MatrixTextBuilder& b) { b.NoScroll(true); },
        [](MatrixTextBuilder& b) { b.WithYOffset(3); },
        [](MatrixTextBuilder& b) { b.RunOnce(true); },
    };
    for (const Set& set : setters) {
        EXPECT_EQ(runtimeErrorOf([&] { set(text); }), "Builder has already been executed");
    }
    // The refused setters left every value as it was after the execution.
    EXPECT_EQ(text.GetZoneId(), std::optional<std::string>("matrix"));
    EXPECT_EQ(rgb(text.GetColor()), (Bytes{255, 255, 255}));
    EXPECT_EQ(text.GetDelayMs(), 50);
    EXPECT_EQ(text.GetYOffset(), 0);
    EXPECT_FALSE(text.IsOneShot());

    ImageSequenceBuilder images = d.device.SetImageSequence("logo");
    // RunOnce(false) executes the image builder, so the setters after it are refused.
    images.ForGroup("all").RunOnce(false);
    ASSERT_TRUE(d.connected.nextCommand().has_value());
    EXPECT_EQ(runtimeErrorOf([&] { images.SetColor(false); }), "Builder has already been executed");
    EXPECT_EQ(runtimeErrorOf([&] { images.RunOnce(true); }), "Builder has already been executed");
    d.expectNothingSent();
}

TEST(DeviceBuilders, ABuilderCountsAsExecutedWhenNothingCouldBeSent) {
    // No handle: nothing to send on.
    BaseKinletVariant unattached;
    // With no handle attached, execute still marks the builder executed.
    AnimationBuilder withoutHandle = unattached.SetAnimation(Animation::Fill);
    withoutHandle.ForZone("strip").execute();
    EXPECT_TRUE(withoutHandle.isExecuted());

    BorrowingDevice d;
    // A text the device's front-end refuses (over 24 characters).
    MatrixTextBuilder tooLong = d.device.SetText(std::string(25, 'x'));
    tooLong.ForZone("matrix").execute();
    EXPECT_TRUE(tooLong.isExecuted());
    d.expectNothingSent();

    // A device that is no longer connected answers 3.
    d.connected.clock().advance(60000);
    ASSERT_FALSE(d.device.IsConnected());
    AnimationBuilder disconnected = d.device.SetAnimation(Animation::Fill);
    disconnected.ForZone("strip").execute();
    EXPECT_TRUE(disconnected.isExecuted());
    // A failed send also closes the builder to every later setter.
    EXPECT_EQ(runtimeErrorOf([&] { disconnected.WithColor({}); }),
              "Builder has already been executed");
}

TEST(DeviceBuilders, MovedFromBuilderHasNoTargetAndCopiesKeepTheirs) {
    BorrowingDevice d;
    AnimationBuilder original = d.device.SetAnimation(Animation::Fill);
    original.ForZone("strip");
    // Moving the builder leaves the source without a target, so its execute throws instead of
    // sending.
    AnimationBuilder moved = std::move(original);
    EXPECT_FALSE(original.GetZoneId().has_value());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(runtimeErrorOf([&] { original.execute(); }),
              "Must call ForZone() or ForGroup() before executing");

    AnimationBuilder assigned = d.device.SetAnimation(Animation::Blink);
    assigned.ForGroup("all");
    // Move assignment empties the source's target too; moved now holds the Blink builder aimed at
    // group "all".
    moved = std::move(assigned);
    EXPECT_FALSE(assigned.GetGroupId().has_value());  // NOLINT(bugprone-use-after-move)
    d.expectNothingSent();

    // The copy keeps its own target while moved is executed; the payload then carries Blink's
    // default delay of 1000 ms and color {0, 0, 240}.
    const AnimationBuilder copy = moved;
    moved.execute();
    EXPECT_EQ(copy.GetGroupId(), std::optional<std::string>("all"));
    const std::optional<Bytes> sent = d.connected.nextCommand();
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(*sent,
              cat({{0x01, 0x01}, nameId("all"), nameId("Blink"), {0xE8, 0x03, 0, 0, 240, 0x00}}));

    // A copy of an executed builder is executed too.
    AnimationBuilder copyOfExecuted = moved;
    EXPECT_TRUE(copyOfExecuted.isExecuted());
    EXPECT_EQ(runtimeErrorOf([&] { copyOfExecuted.Reverse(true); }),
              "Builder has already been executed");
}

TEST(DeviceBuilders, ABuilderDroppedWithoutExecutingSendsNothing) {
    BorrowingDevice d;
    {
        AnimationBuilder builder = d.device.SetAnimation(Animation::Fill);
        // Destroying a builder without executing it sends nothing; the temporary below is dropped
        // the same way.
        builder.ForZone("strip").WithColor({1, 2, 3});
    }
    d.device.SetImageSequence("logo").ForGroup("all");
    d.expectNothingSent();
}

}  // namespace
}  // namespace vetra::test
