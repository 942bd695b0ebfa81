// Direct LED streams in their four forms (the C handle, the C++ class on a
// device handle or with a send function, and a core's CreateDirectLED): the
// frames the device gets, applied by a reference receiver that must always
// end up with the colours the caller gave.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/kinlet_internal.h"
#include "device/base_vetra_device.h"
#include "tests/api/connected_device.h"
#include "tests/api/failing_allocator.h"
#include "vetra/direct_led.hpp"
#include "vetra/vetra.h"

namespace vetra::test {
namespace {

using Colors = std::vector<vetra_color>;
using vetra::device::DirectLED;

// The span after the last event during which the device still counts as connected.
constexpr int64_t kWindowMs = internal::BaseVetraDevice::kConnectionWindowMs;

// One frame as the device received it: zone id, delta flag and the unpadded-by-us payload.
struct Frame {
    uint16_t zoneId;
    bool delta;
    Bytes payload;
};

// The payload of a SetDirectBuffer command as the device reads it.
std::optional<Frame> decodeDirectBuffer(const Bytes& command) {
    // A command needs at least its 7 header bytes and the two leading bytes the check requires;
    // anything else is not a direct buffer.
    if (command.size() < 7 || command[0] != 0x01 || command[1] != 0x0A) {
        return std::nullopt;
    }
    // Payload length, little-endian in bytes 4 and 5; the zone id sits the same way in bytes 2 and
    // 3, and the top bit of byte 6 marks a delta.
    const std::size_t length = command[4] | (command[5] << 8);
    // A command whose size is not exactly header plus length is rejected, e.g. a 16-byte payload
    // needs 23 bytes.
    if (command.size() != 7 + length) {
        return std::nullopt;
    }
    return Frame{static_cast<uint16_t>(command[2] | (command[3] << 8)), (command[6] & 0x80) != 0,
                 Bytes(command.begin() + 7, command.end())};
}

// The device's copy of the zone: a full frame replaces it, a delta is XORed
// onto it.
struct ReferenceReceiver {
    Bytes frame;

    // A delta only makes sense on a copy of the same size; the ASSERT ends apply early, leaving
    // the copy unchanged.
    void apply(const Frame& f) {
        if (!f.delta) {
            frame = f.payload;
            return;
        }
        ASSERT_EQ(f.payload.size(), frame.size()) << "a delta without a frame to apply it to";
        for (std::size_t i = 0; i < frame.size(); ++i) {
            frame[i] ^= f.payload[i];
        }
    }
};

// The padded frame of the colours, 3 bytes per LED, dark LEDs after them.
Bytes expectedFrame(const Colors& colors, std::size_t leds) {
    // Rounds the 3-byte-per-LED size up to a multiple of 4: 5 LEDs give 15 bytes, (15+3)/4*4 = 16;
    // 10 LEDs give 30, padded to 32.
    Bytes frame((3 * leds + 3) / 4 * 4, 0);
    // Colours beyond the zone are dropped and LEDs without a colour stay zero, matching what the
    // streams do with short and long input.
    for (std::size_t i = 0; i < colors.size() && i < leds; ++i) {
        frame[3 * i] = colors[i].r;
        frame[3 * i + 1] = colors[i].g;
        frame[3 * i + 2] = colors[i].b;
    }
    return frame;
}

Colors colorsFor(int frameNumber, std::size_t leds) {
    Colors colors(leds);
    for (std::size_t i = 0; i < leds; ++i) {
        // Values differ by frame number and LED, so successive frames differ and deltas carry real
        // changes; the casts wrap at 256.
        colors[i] = {static_cast<uint8_t>(frameNumber * 31 + i), static_cast<uint8_t>(i * 17),
                     static_cast<uint8_t>(frameNumber ^ (i * 5))};
    }
    return colors;
}

Bytes rawOf(const Colors& colors) {
    // Packs r, g, b per colour with no padding, the form the raw update calls take.
    Bytes raw;
    for (const vetra_color& c : colors) {
        raw.insert(raw.end(), {c.r, c.g, c.b});
    }
    return raw;
}

enum class Form { CHandle, CppOnHandle, CppWithSendFunction, CoreCreated };

const char* nameOf(Form form) {
    switch (form) {
        case Form::CHandle:
            return "CHandle";
        case Form::CppOnHandle:
            return "CppOnHandle";
        case Form::CppWithSendFunction:
            return "CppWithSendFunction";
        case Form::CoreCreated:
            return "CoreCreated";
    }
    // Only reached for a value outside the enum.
    return "?";
}

// One stream of any form, and the frames its device received.
class Stream {
  public:
    // Builds the stream in the chosen form; for the C form m_c is set, for the others m_cpp.
    Stream(Form form, ConnectedDevice& connected, std::size_t leds, int interval)
        : m_form(form), m_connected(connected) {
        switch (form) {
            case Form::CHandle:
                EXPECT_EQ(vetra_DirectLEDCreate(connected.handle(), "strip", leds, interval, &m_c),
                          VETRA_OK);
                break;
            case Form::CppOnHandle:
                m_cpp = std::make_unique<DirectLED>(connected.handle(), "strip", leds, interval);
                break;
            case Form::CppWithSendFunction:
                m_cpp = std::make_unique<DirectLED>(
                    [this](uint16_t zoneId, const uint8_t* data, size_t length, bool delta) {
                        m_sent.push_back(Frame{zoneId, delta, Bytes(data, data + length)});
                        return sendResult;
                    },
                    "strip", leds, interval);
                break;
            case Form::CoreCreated: {
                // Reaches the core behind the handle and wraps the DirectLED it creates.
                auto* wrapper = dynamic_cast<vetra_c_sdk::internal::KinletInternal*>(
                    connected.handle()->internal);
                m_cpp = std::make_unique<DirectLED>(
                    wrapper->device().CreateDirectLED("strip", leds, interval));
                break;
            }
        }
    }
    // Destroying a null handle is allowed, so the C++ forms, whose m_c stays null, pass through
    // here too.
    ~Stream() { vetra_DirectLEDDestroy(m_c); }

    // The forms that pad and cut raw input, and check the connection.
    bool onDeviceHandle() const { return m_form == Form::CHandle || m_form == Form::CppOnHandle; }

    // Each operation takes the C path when m_c is set and reports success as VETRA_OK; otherwise
    // the C++ method's bool.
    bool update(const Colors& colors) {
        if (m_c != nullptr) {
            return vetra_DirectLEDUpdate(m_c, colors.data(), colors.size()) == VETRA_OK;
        }
        return m_cpp->Update(colors);
    }
    bool forceFull(const Colors& colors) {
        if (m_c != nullptr) {
            return vetra_DirectLEDForceFullUpdate(m_c, colors.data(), colors.size()) == VETRA_OK;
        }
        return m_cpp->ForceFullUpdate(colors);
    }
    bool updateRaw(const Bytes& raw) {
        if (m_c != nullptr) {
            return vetra_DirectLEDUpdateRaw(m_c, raw.data(), raw.size()) == VETRA_OK;
        }
        return m_cpp->UpdateRaw(raw.data(), raw.size());
    }
    bool forceFullRaw(const Bytes& raw) {
        if (m_c != nullptr) {
            return vetra_DirectLEDForceFullUpdateRaw(m_c, raw.data(), raw.size()) == VETRA_OK;
        }
        return m_cpp->ForceFullUpdateRaw(raw.data(), raw.size());
    }
    void reset() {
        if (m_c != nullptr) {
            vetra_DirectLEDReset(m_c);
        } else {
            m_cpp->Reset();
        }
    }

    // The next frame the device received; none when nothing came.
    std::optional<Frame> nextFrame() {
        if (m_form == Form::CppWithSendFunction) {
            if (m_sent.empty()) {
                return std::nullopt;
            }
            Frame f = std::move(m_sent.front());
            m_sent.pop_front();
            return f;
        }
        const auto command = m_connected.nextCommand(std::chrono::milliseconds(300));
        return command ? decodeDirectBuffer(*command) : std::nullopt;
    }

    // Consulted only by the send-function form.
    vetra_error sendResult = VETRA_OK;  // what the send function answers

  private:
    Form m_form;
    ConnectedDevice& m_connected;
    vetra_direct_led_impl* m_c = nullptr;
    std::unique_ptr<DirectLED> m_cpp;
    std::deque<Frame> m_sent;
};

// The fixture's receiver holds the device's copy across expectFrame calls, so every delta is
// checked against the frame before it.
class DirectLEDForms : public ::testing::TestWithParam<Form> {
  protected:
    // Sends the frame and checks what the device got: its kind and, applied
    // to the device's copy, the colours.
    void expectFrame(Stream& stream, bool sent, bool delta, const Colors& colors,
                     std::size_t leds) {
        // A refused update fails here before any frame is awaited.
        ASSERT_TRUE(sent);
        const auto frame = stream.nextFrame();
        ASSERT_TRUE(frame.has_value());
        // On the wire the zone is the IDCreator id of the name "strip".
        EXPECT_EQ(frame->zoneId, internal::IDCreator::createId(std::string_view("strip")));
        EXPECT_EQ(frame->delta, delta);
        receiver.apply(*frame);
        // Compares the whole padded frame, so padding bytes must stay zero as well.
        EXPECT_EQ(receiver.frame, expectedFrame(colors, leds));
    }

    ConnectedDevice connected;
    ReferenceReceiver receiver;
};

TEST_P(DirectLEDForms, FullFramesFollowTheRefreshInterval) {
    constexpr std::size_t kLeds = 5;  // 15 bytes, padded to 16
    // Interval 0 and -1 send only the first frame whole; interval n above 0 sends every (n+1)th
    // whole: interval 5 gives full frames at 0, 6 and 12.
    for (const int interval : {0, -1, 1, 5}) {
        SCOPED_TRACE("interval " + std::to_string(interval));
        Stream stream(GetParam(), connected, kLeds, interval);
        // Each new stream starts with a full frame, so the receiver's copy is cleared.
        receiver = {};
        for (int i = 0; i < 13; ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            const bool full = i == 0 || (interval > 0 && i % (interval + 1) == 0);
            const Colors colors = colorsFor(i, kLeds);
            expectFrame(stream, stream.update(colors), !full, colors, kLeds);
        }
    }
}

TEST_P(DirectLEDForms, ResetAndForcedFramesAreFullAndRestartTheCount) {
    constexpr std::size_t kLeds = 4;
    // Interval 3: after a full frame come three deltas, then the next full frame.
    Stream stream(GetParam(), connected, kLeds, 3);
    struct Step {
        enum { Update, UpdateRaw, Force, ForceRaw, Reset } action;
        bool delta;
    };
    // Reset and each forced frame restart the count: the force at step 5 is followed by deltas at
    // 6, 7 and 8 and a full frame at 9.
    const Step steps[] = {
        {Step::Update, false}, {Step::Update, true},    {Step::Reset, false},
        {Step::Update, false}, {Step::UpdateRaw, true}, {Step::Force, false},
        {Step::Update, true},  {Step::Update, true},    {Step::UpdateRaw, true},
        {Step::Update, false}, {Step::ForceRaw, false}, {Step::Update, true},
    };
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE("step " + std::to_string(n));
        // n counts reset steps too, so each sent frame has colours different from the one before.
        const Colors colors = colorsFor(n++, kLeds);
        switch (step.action) {
            case Step::Reset:
                // Reset sends nothing, so there is no frame to check.
                stream.reset();
                continue;
            case Step::Update:
                expectFrame(stream, stream.update(colors), step.delta, colors, kLeds);
                break;
            case Step::UpdateRaw:
                expectFrame(stream, stream.updateRaw(rawOf(colors)), step.delta, colors, kLeds);
                break;
            case Step::Force:
                expectFrame(stream, stream.forceFull(colors), step.delta, colors, kLeds);
                break;
            case Step::ForceRaw:
                expectFrame(stream, stream.forceFullRaw(rawOf(colors)), step.delta, colors, kLeds);
                break;
        }
    }
}

TEST_P(DirectLEDForms, ShortColourInputDarkensTheRestAndLongInputIsCut) {
    constexpr std::size_t kLeds = 10;
    Stream stream(GetParam(), connected, kLeds, 0);
    const Colors four = colorsFor(1, 4);
    // Four colours on ten LEDs: the first frame is full and LEDs 4 to 9 are dark.
    expectFrame(stream, stream.update(four), false, four, kLeds);
    // Bytes 12 to 29 are the six dark LEDs.
    EXPECT_EQ(Bytes(receiver.frame.begin() + 12, receiver.frame.begin() + 30), Bytes(18, 0));
    const Colors twelve = colorsFor(2, 12);
    // Twelve colours are cut to ten, sent as a delta against the frame above.
    expectFrame(stream, stream.update(twelve), true, twelve, kLeds);

    Bytes raw = rawOf(colorsFor(3, 14));  // 42 bytes for a 30-byte zone
    if (stream.onDeviceHandle()) {
        // The handle forms keep the first 30 of the 42 raw bytes.
        expectFrame(stream, stream.updateRaw(raw), true, colorsFor(3, 10), kLeds);
        // The rest of the zone, including the third LED's green and blue, goes dark rather than
        // keeping earlier colours.
        raw.resize(7);  // two LEDs and a third's red
        Colors partial = colorsFor(3, 3);
        partial[2].g = partial[2].b = 0;
        expectFrame(stream, stream.updateRaw(raw), true, partial, kLeds);
    } else {
        // The send-function form takes exactly one frame's bytes.
        EXPECT_FALSE(stream.updateRaw(raw));
        raw.resize(29);
        EXPECT_FALSE(stream.forceFullRaw(raw));
        EXPECT_FALSE(stream.nextFrame().has_value());
    }
}

TEST_P(DirectLEDForms, NullOrEmptyInputIsRefusedAndSendsNothing) {
    // Nothing is checked against the device, so no receiver is needed; nextFrame waits its full
    // 300 ms for the handle forms.
    Stream stream(GetParam(), connected, 4, 0);
    const Colors none;
    const Bytes empty;
    EXPECT_FALSE(stream.update(none));
    EXPECT_FALSE(stream.forceFull(none));
    EXPECT_FALSE(stream.updateRaw(empty));
    EXPECT_FALSE(stream.forceFullRaw(empty));
    EXPECT_FALSE(stream.nextFrame().has_value());
}

// Names each instance after its form.
INSTANTIATE_TEST_SUITE_P(AllForms, DirectLEDForms,
                         ::testing::Values(Form::CHandle, Form::CppOnHandle,
                                           Form::CppWithSendFunction, Form::CoreCreated),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

// While the device does not count as connected, updates give 3 and the frame
// sent before stays the base of the next delta; a new connection starts with
// a full frame, as the device may have lost its copy.
TEST(CDirectLED, LapsedConnectionKeepsTheBaseAndANewConnectionStartsFull) {
    constexpr std::size_t kLeds = 6;
    ConnectedDevice connected;
    vetra_direct_led_impl* led = nullptr;
    ASSERT_EQ(vetra_DirectLEDCreate(connected.handle(), "strip", kLeds, 0, &led), VETRA_OK);
    ReferenceReceiver receiver;
    auto sendAndApply = [&](const Colors& colors, bool delta) {
        ASSERT_EQ(vetra_DirectLEDUpdate(led, colors.data(), colors.size()), VETRA_OK);
        const auto command = connected.nextCommand();
        ASSERT_TRUE(command.has_value());
        const auto frame = decodeDirectBuffer(*command);
        ASSERT_TRUE(frame.has_value());
        EXPECT_EQ(frame->delta, delta);
        receiver.apply(*frame);
        EXPECT_EQ(receiver.frame, expectedFrame(colors, kLeds));
    };
    // Interval 0: only the first frame goes out whole.
    sendAndApply(colorsFor(0, kLeds), false);
    sendAndApply(colorsFor(1, kLeds), true);

    // One millisecond past the window, the device no longer counts as connected.
    connected.clock().advance(kWindowMs + 1);
    const Colors lost = colorsFor(2, kLeds);
    // Forced frames are refused the same way, and neither refused call touches the delta base.
    EXPECT_EQ(vetra_DirectLEDUpdate(led, lost.data(), lost.size()), VETRA_ERR_NOT_CONNECTED);
    EXPECT_EQ(vetra_DirectLEDForceFullUpdate(led, lost.data(), lost.size()),
              VETRA_ERR_NOT_CONNECTED);
    // Moving the clock back makes the device count as connected again without a new connection, so
    // the next frame is a delta against the frame of colours 1.
    connected.clock().advance(-(kWindowMs + 1));
    sendAndApply(colorsFor(3, kLeds), true);

    // A fresh connection clears the stream's base, so the next frame is full.
    ASSERT_EQ(connected.connect(), VETRA_OK);
    receiver = {};  // a device that restarted holds nothing
    sendAndApply(colorsFor(4, kLeds), false);
    sendAndApply(colorsFor(5, kLeds), true);
    vetra_DirectLEDDestroy(led);
}

// A failed send leaves the device without the frame the next delta would
// build on: the next frame goes out whole.
TEST(DirectLEDWithSendFunction, AFailedSendMakesTheNextFrameFull) {
    std::vector<Frame> sent;
    vetra_error answer = VETRA_OK;
    // The send function's answer is read at each call, so changing answer changes the next send's
    // outcome.
    DirectLED led(
        [&](uint16_t zoneId, const uint8_t* data, size_t length, bool delta) {
            sent.push_back(Frame{zoneId, delta, Bytes(data, data + length)});
            return answer;
        },
        "strip", 3, 0);
    ASSERT_TRUE(led.Update(colorsFor(0, 3)));
    ASSERT_TRUE(led.Update(colorsFor(1, 3)));
    // The failed frame still reached the function, which is why five frames are recorded for five
    // updates.
    answer = VETRA_ERR_IO;
    EXPECT_FALSE(led.Update(colorsFor(2, 3)));
    answer = VETRA_OK;
    ASSERT_TRUE(led.Update(colorsFor(3, 3)));
    ASSERT_TRUE(led.Update(colorsFor(4, 3)));
    ASSERT_EQ(sent.size(), 5u);
    // The frame after the failed one goes out whole; the one after that is a delta again.
    const bool deltas[] = {false, true, true, false, true};
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].delta, deltas[i]) << i;
    }
    // 3 LEDs give 9 bytes, padded to 12 by expectedFrame.
    EXPECT_EQ(sent[3].payload, expectedFrame(colorsFor(3, 3), 3));
}

TEST(CDirectLED, CreateRefusesWhatNoFrameCanCarry) {
    kl_base_t handle{};
    ASSERT_EQ(vetra_CreateKinlet(&handle), VETRA_OK);  // creation needs no connection
    kl_base_t empty{};
    vetra_direct_led_impl* led = nullptr;
    struct Case {
        const char* name;
        kl_base_t* device;
        const char* zone;
        std::size_t count;
        bool withOut;
        vetra_error expected;
    };
    // Used to build counts whose byte size overflows size_t.
    const std::size_t maxSize = std::numeric_limits<std::size_t>::max();
    // 21844 LEDs take 65532 bytes, which fits a 16-bit length; 21845 take 65535, which padding
    // would raise to 65536.
    const Case cases[] = {
        {"one LED", &handle, "z", 1, true, VETRA_OK},
        {"the largest zone a 16-bit length carries", &handle, "z", 21844, true, VETRA_OK},
        {"one LED more", &handle, "z", 21845, true, VETRA_ERR_INVALID_ARGUMENT},
        {"a count whose bytes wrap to 2", &handle, "z", maxSize / 3 + 1, true,
         VETRA_ERR_INVALID_ARGUMENT},
        {"the largest count", &handle, "z", maxSize, true, VETRA_ERR_INVALID_ARGUMENT},
        {"no LEDs", &handle, "z", 0, true, VETRA_ERR_INVALID_ARGUMENT},
        {"null zone", &handle, nullptr, 4, true, VETRA_ERR_INVALID_ARGUMENT},
        {"null out", &handle, "z", 4, false, VETRA_ERR_INVALID_ARGUMENT},
        {"null device", nullptr, "z", 4, true, VETRA_ERR_INVALID_ARGUMENT},
        {"empty device", &empty, "z", 4, true, VETRA_ERR_INVALID_ARGUMENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        led = nullptr;
        // Interval 2 throughout; the null-out case passes nullptr in place of the output pointer.
        EXPECT_EQ(vetra_DirectLEDCreate(c.device, c.zone, c.count, 2, c.withOut ? &led : nullptr),
                  c.expected);
        if (c.expected == VETRA_OK) {
            ASSERT_NE(led, nullptr);
            EXPECT_TRUE(vetra_DirectLEDIsInitialized(led));
            EXPECT_EQ(vetra_DirectLEDGetLength(led), c.count);
        } else {
            // Every refused creation leaves the output pointer null.
            EXPECT_EQ(led, nullptr);
        }
        // Called on the null pointer of failed cases too.
        vetra_DirectLEDDestroy(led);
    }
    vetra_DestroyKinlet(&handle);
}

TEST(CDirectLED, HandleAnswersForItsZoneAndRefusesUpdatesUntilConnected) {
    kl_base_t handle{};
    ASSERT_EQ(vetra_CreateKinlet(&handle), VETRA_OK);
    vetra_direct_led_impl* led = nullptr;
    ASSERT_EQ(vetra_DirectLEDCreate(&handle, "front strip", 3, 0, &led), VETRA_OK);
    EXPECT_STREQ(vetra_DirectLEDGetZoneId(led), "front strip");
    EXPECT_EQ(vetra_DirectLEDGetLength(led), 3u);
    const Colors colors = colorsFor(0, 3);
    const Bytes raw = rawOf(colors);
    EXPECT_EQ(vetra_DirectLEDUpdate(led, colors.data(), 3), VETRA_ERR_NOT_CONNECTED);
    EXPECT_EQ(vetra_DirectLEDUpdateRaw(led, raw.data(), raw.size()), VETRA_ERR_NOT_CONNECTED);
    // Bad arguments are refused before the connection is checked: a null colour array gives
    // INVALID_ARGUMENT, not NOT_CONNECTED.
    EXPECT_EQ(vetra_DirectLEDUpdate(led, nullptr, 3), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vetra_DirectLEDUpdate(led, colors.data(), 0), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vetra_DirectLEDForceFullUpdateRaw(led, nullptr, 9), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vetra_DirectLEDUpdate(nullptr, colors.data(), 3), VETRA_ERR_INVALID_ARGUMENT);
    vetra_DirectLEDDestroy(led);
    vetra_DestroyKinlet(&handle);

    // A device of neither model.
    ForeignDevice foreign(true);
    // The handle's internal object is a ForeignDevice, with no ops table.
    kl_base_t foreignHandle{&foreign, nullptr};
    // Creation succeeds on any device; only the update finds the device unsupported.
    ASSERT_EQ(vetra_DirectLEDCreate(&foreignHandle, "z", 3, 0, &led), VETRA_OK);
    EXPECT_EQ(vetra_DirectLEDUpdate(led, colors.data(), 3), VETRA_ERR_NOT_SUPPORTED);
    vetra_DirectLEDDestroy(led);

    // Every function takes NULL.
    EXPECT_EQ(vetra_DirectLEDGetLength(nullptr), 0u);
    EXPECT_EQ(vetra_DirectLEDGetZoneId(nullptr), nullptr);
    EXPECT_FALSE(vetra_DirectLEDIsInitialized(nullptr));
    vetra_DirectLEDReset(nullptr);
    vetra_DirectLEDSetRefreshInterval(nullptr, 3);
    vetra_DirectLEDDestroy(nullptr);
}

// No memory at any allocation of the creation: 6, nothing handed out and
// nothing left allocated; no exception leaves the C function.
TEST(CDirectLED, AllocationFailureAtCreationIsAnInternalError) {
    kl_base_t handle{};
    ASSERT_EQ(vetra_CreateKinlet(&handle), VETRA_OK);
    const char* zone = "a zone name longer than a short string holds";
    long failures = 0;
    // Fails the allocation selected by n during creation, growing n until creation needs no failed
    // allocation.
    for (long n = 0;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        vetra_direct_led_impl* led = nullptr;
        // A failed creation must return the live allocation count to this value, freeing whatever
        // it had already allocated.
        const long liveBefore = allocations::live();
        allocations::failAfter(n);
        const vetra_error result = vetra_DirectLEDCreate(&handle, zone, 300, 0, &led);
        const bool failed = allocations::failed();
        allocations::disarm();
        // Once no allocation was failed, creation succeeded and destroy must free everything it
        // took.
        if (!failed) {
            ASSERT_EQ(result, VETRA_OK);
            vetra_DirectLEDDestroy(led);
            EXPECT_EQ(allocations::live(), liveBefore);
            break;
        }
        ++failures;
        // Every allocation failure is reported as VETRA_ERR_INTERNAL and hands out no handle.
        EXPECT_EQ(result, VETRA_ERR_INTERNAL);
        EXPECT_EQ(led, nullptr);
        EXPECT_EQ(allocations::live(), liveBefore);
    }
    // The handle, its zone, its colours and its frame buffer.
    EXPECT_GE(failures, 4);
    vetra_DestroyKinlet(&handle);
}

// An update that fails for want of memory, wherever it fails, gives 6 and
// leaves the device's copy consistent: the next frame goes out whole.
TEST(CDirectLED, AllocationFailureDuringAnUpdateMakesTheNextFrameFull) {
    constexpr std::size_t kLeds = 6;
    ConnectedDevice connected;
    vetra_direct_led_impl* led = nullptr;
    ASSERT_EQ(vetra_DirectLEDCreate(connected.handle(), "strip", kLeds, 0, &led), VETRA_OK);
    ReferenceReceiver receiver;
    // Applies what reached the device; false when nothing came.
    auto receive = [&](std::chrono::milliseconds wait) {
        const auto command = connected.nextCommand(wait);
        if (!command) {
            return false;
        }
        const auto frame = decodeDirectBuffer(*command);
        EXPECT_TRUE(frame.has_value());
        if (frame) {
            receiver.apply(*frame);
        }
        return frame.has_value();
    };
    const Colors first = colorsFor(0, kLeds);
    ASSERT_EQ(vetra_DirectLEDUpdate(led, first.data(), kLeds), VETRA_OK);
    // Five seconds for the first frame; this full frame becomes the delta base that failed updates
    // must not corrupt.
    ASSERT_TRUE(receive(std::chrono::seconds(5)));
    long failures = 0;
    for (long n = 0;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        // Odd colour numbers for the failed update and even ones for the next, so no two frames in
        // the run are alike.
        const Colors lost = colorsFor(2 * static_cast<int>(n) + 1, kLeds);
        allocations::failAfter(n);
        const vetra_error result = vetra_DirectLEDUpdate(led, lost.data(), kLeds);
        const bool failed = allocations::failed();
        allocations::disarm();
        if (!failed) {
            // Once no allocation fails, the update goes out normally and the device's copy
            // matches.
            ASSERT_EQ(result, VETRA_OK);
            ASSERT_TRUE(receive(std::chrono::seconds(5)));
            EXPECT_EQ(receiver.frame, expectedFrame(lost, kLeds));
            break;
        }
        ++failures;
        EXPECT_EQ(result, VETRA_ERR_INTERNAL);
        // If the frame left before the failure, the receiver applies it; either way the next frame
        // must not depend on it.
        receive(std::chrono::milliseconds(50));  // had it gone out before the failure
        const Colors next = colorsFor(2 * static_cast<int>(n) + 2, kLeds);
        ASSERT_EQ(vetra_DirectLEDUpdate(led, next.data(), kLeds), VETRA_OK);
        const auto command = connected.nextCommand();
        ASSERT_TRUE(command.has_value());
        const auto frame = decodeDirectBuffer(*command);
        ASSERT_TRUE(frame.has_value());
        // After any failed update the next frame is full, whatever state the device's copy was
        // left in.
        EXPECT_FALSE(frame->delta);
        receiver.apply(*frame);
        EXPECT_EQ(receiver.frame, expectedFrame(next, kLeds));
    }
    // The frame, its delta and its command, and the command the core sends.
    EXPECT_GE(failures, 3);
    vetra_DirectLEDDestroy(led);
}

// A zone longer than one transmission carries: every frame is refused by
// the core and reported.
TEST(CDirectLED, FramesLongerThanTheLinkCarriesAreReported) {
    ConnectedDevice connected;
    vetra_direct_led_impl* led = nullptr;
    // 1359 LEDs pad to a 4080-byte frame, refused at update time; 1358 pad to 4076 and pass, so
    // the link's limit lies between them, counting the command's own bytes.
    ASSERT_EQ(vetra_DirectLEDCreate(connected.handle(), "long", 1359, 0, &led), VETRA_OK);
    const Colors colors = colorsFor(0, 1359);
    EXPECT_EQ(vetra_DirectLEDUpdate(led, colors.data(), colors.size()), VETRA_ERR_INVALID_ARGUMENT);
    vetra_DirectLEDDestroy(led);
    ASSERT_EQ(vetra_DirectLEDCreate(connected.handle(), "long", 1358, 0, &led), VETRA_OK);
    EXPECT_EQ(vetra_DirectLEDUpdate(led, colors.data(), colors.size()), VETRA_OK);
    vetra_DirectLEDDestroy(led);
}

TEST(DirectLEDObjects, ObjectsWithoutAStreamSayWhatTheyWereGiven) {
    kl_base_t empty{};
    // On a handle with no device the object is not initialised but still reports the length and
    // zone it was given.
    const DirectLED onEmpty(&empty, "strip", 12, 0);
    EXPECT_FALSE(onEmpty.IsInitialized());
    EXPECT_EQ(onEmpty.GetLength(), 12u);
    // The expected buffer holds 3 bytes per LED with no padding: 12 LEDs take 36.
    EXPECT_EQ(onEmpty.GetExpectedBufferLength(), 36u);
    EXPECT_STREQ(onEmpty.GetZoneId(), "strip");

    const DirectLED withoutFunction(DirectLED::SendFunction(), "strip", 12, 0);
    EXPECT_FALSE(withoutFunction.IsInitialized());
    const auto send = [](uint16_t, const uint8_t*, size_t, bool) { return VETRA_OK; };
    // The same LED limits as the C creation: 0 and 21845 are refused, 21844 accepted.
    EXPECT_FALSE(DirectLED(send, "strip", 0, 0).IsInitialized());
    EXPECT_FALSE(DirectLED(send, "strip", 21845, 0).IsInitialized());
    EXPECT_TRUE(DirectLED(send, "strip", 21844, 0).IsInitialized());
    // An empty zone name reads back as null.
    EXPECT_EQ(DirectLED(send, "", 4, 0).GetZoneId(), nullptr);
}

// The state a moved-from object must be in.
void expectEmpty(const DirectLED& led) {
    EXPECT_FALSE(led.IsInitialized());
    EXPECT_EQ(led.GetLength(), 0u);
    EXPECT_EQ(led.GetZoneId(), nullptr);
}

// Moves carry the whole stream, so the moved-to object goes on with the
// delta base it took over; the source is left empty and sends nothing.
TEST(DirectLEDObjects, MovesCarryTheWholeStreamAndLeaveTheSourceEmpty) {
    ConnectedDevice connected;
    std::vector<Frame> sent;
    auto sender = [&sent](uint16_t zoneId, const uint8_t* data, size_t length, bool delta) {
        sent.push_back(Frame{zoneId, delta, Bytes(data, data + length)});
        return VETRA_OK;
    };
    auto nextWireFrame = [&] {
        const auto command = connected.nextCommand();
        return command ? decodeDirectBuffer(*command) : std::nullopt;
    };

    // Send-function form, 4 LEDs, moved into a new object.
    DirectLED small(sender, "small", 4, 0);
    ASSERT_TRUE(small.Update(colorsFor(0, 4)));
    // The move takes over the delta base, so the next frame the moved-to object sends is a delta.
    DirectLED moved(std::move(small));
    expectEmpty(small);
    EXPECT_FALSE(small.Update(colorsFor(1, 4)));
    ASSERT_TRUE(moved.Update(colorsFor(1, 4)));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(sent[1].delta);  // the base came along
    EXPECT_STREQ(moved.GetZoneId(), "small");

    // C-handle form, 10 LEDs, assigned over the send-function form.
    DirectLED large(connected.handle(), "large", 10, 0);
    ASSERT_TRUE(large.Update(colorsFor(2, 10)));
    ASSERT_TRUE(nextWireFrame().has_value());
    // Move assignment drops the send-function stream; the next frame goes out on the wire as a
    // delta against large's first frame.
    moved = std::move(large);
    expectEmpty(large);
    EXPECT_EQ(moved.GetLength(), 10u);
    EXPECT_STREQ(moved.GetZoneId(), "large");
    ASSERT_TRUE(moved.Update(colorsFor(3, 10)));
    const auto frame = nextWireFrame();
    ASSERT_TRUE(frame.has_value());
    EXPECT_TRUE(frame->delta);
    EXPECT_EQ(sent.size(), 2u);  // the old send function is gone

    // And back: a send-function form over the C-handle form, whose handle
    // is released.
    moved = DirectLED(sender, "again", 2, 0);
    EXPECT_EQ(moved.GetLength(), 2u);
    ASSERT_TRUE(moved.Update(colorsFor(4, 2)));
    EXPECT_EQ(sent.size(), 3u);
    EXPECT_FALSE(sent[2].delta);

    // Self-move through a reference; the object must keep its stream intact.
    DirectLED& self = moved;
    moved = std::move(self);
    EXPECT_EQ(moved.GetLength(), 2u);
    EXPECT_TRUE(moved.IsInitialized());
}

}  // namespace
}  // namespace vetra::test
