// Configuration download and upload, restart and raw commands through the C
// functions, against the scripted device on a pseudo-terminal.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device/id_creator.h"
#include "support/watchdog.h"
#include "tests/api/configuration_text.h"
#include "tests/api/connected_handle.h"
#include "transport/file_header.h"
#include "transport/request.h"
#include "transport/transmission_header.h"
#include "vetra/vetra.h"

namespace vetra::test {
namespace {

using namespace std::chrono_literals;
using internal::Request::RequestType;
using internal::Transmission::TransmissionType;

// The device helpers take byte vectors, so the text is copied byte for byte without a terminating
// zero.
Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// A send the library must refuse, with what it returns.
template <typename Byte>
struct RefusedSend {
    // Labels the case in SCOPED_TRACE output.
    const char* name;
    kl_base_t* handle;
    const Byte* data;
    size_t length;
    vetra_error expected;
};

// An address that is never dereferenced. A call that must not write an out pointer is checked by
// finding this value still there.
char* const kUntouched = reinterpret_cast<char*>(0x1);

class CConfiguration : public ConnectedHandle {
  protected:
    // The device answers every configuration request with text.
    void answerWith(const std::string& text, DeviceSendOptions options = {},
                    std::chrono::milliseconds delay = 0ms) {
        // text, options and delay are captured by value because the responder runs later on the
        // device's side, after this call has returned.
        device.setResponder(
            RequestType::ConfigFull, [this, text, options, delay](const DeviceRequest& request) {
                // Delaying the answer lets a test tell a real wait from a call that gives up at
                // once.
                std::this_thread::sleep_for(delay);
                device.sendResponse(request.type, request.requestId, bytesOf(text), options);
                return std::optional<Bytes>();
            });
    }

    std::string downloadAlloc(uint32_t timeoutMs = 5000) {
        char* text = nullptr;
        EXPECT_EQ(vetra_RequestConfigAlloc(&handle, &text, timeoutMs), VETRA_OK);
        // A null result would make constructing std::string undefined, so "(null)" stands in and
        // the comparison fails readably.
        const std::string copy = text != nullptr ? text : "(null)";
        vetra_FreeString(text);
        return copy;
    }

    // The next transmission the device received is this raw command: nothing
    // was sent before it.
    void expectNothingSentBefore(const Bytes& marker) {
        // The raw command must succeed for the marker to be sent; the handle is used as it is,
        // without checking whether it is connected.
        ASSERT_EQ(vetra_SendRawCommand(&handle, marker.data(), marker.size()), VETRA_OK);
        // Takes the next transmission of any type, so an earlier file or command would show up
        // here instead of the marker.
        const std::optional<DeviceTransmission> next = device.nextTransmission();
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(next->type, TransmissionType::Command);
        EXPECT_EQ(next->payload, marker);
    }
};

TEST_P(CConfiguration, TwoCallDownloadStoresTheSizeAndCopiesOnlyIntoRoomEnough) {
    const std::string text = R"({"channels":{"1":{"id":"strip","length":60}}})";
    answerWith(text);

    size_t length = 3;  // not looked at by a size query
    EXPECT_EQ(vetra_RequestConfig(&handle, nullptr, &length, 5000), VETRA_OK);
    // The size query reports the text length plus one for the terminating zero.
    EXPECT_EQ(length, text.size() + 1);

    std::vector<char> exact(length, '#');
    EXPECT_EQ(vetra_RequestConfig(&handle, exact.data(), &length, 5000), VETRA_OK);
    EXPECT_EQ(length, text.size() + 1);
    EXPECT_EQ(std::string(exact.data()), text);

    std::vector<char> shortBuffer(text.size(), '#');
    // A buffer of exactly text.size() leaves no room for the zero, so it counts as too small.
    length = shortBuffer.size();
    EXPECT_EQ(vetra_RequestConfig(&handle, shortBuffer.data(), &length, 5000),
              VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(length, text.size() + 1);
    // A refused copy leaves every byte of the caller's buffer as it was.
    EXPECT_EQ(std::string(shortBuffer.begin(), shortBuffer.end()), std::string(text.size(), '#'));

    // Three calls gave three ConfigFull requests: neither the size query nor the earlier result is
    // cached.
    for (int i = 0; i < 3; ++i) {
        const std::optional<DeviceRequest> request = device.nextRequest();
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(request->type, RequestType::ConfigFull);  // every call downloads anew
    }
}

TEST_P(CConfiguration, AllocatedDownloadGivesTheWholeText) {
    struct Case {
        const char* name;
        std::string text;
        bool compress;
    };
    const Case cases[] = {
        {"small", R"({"channels":{}})", false},
        {"3261 bytes, several packets", configurationOfLength(3261), false},
        {"compressed", configurationOfLength(2000, 'z'), true},
        {"4079 bytes, the most one answer carries", configurationOfLength(4079), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceSendOptions options;
        options.compress = c.compress;
        // Each case replaces the responder, so every download gets only its own text.
        answerWith(c.text, options);
        char* text = nullptr;
        ASSERT_EQ(vetra_RequestConfigAlloc(&handle, &text, 5000), VETRA_OK);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::strlen(text), c.text.size());
        EXPECT_EQ(std::string(text), c.text);
        vetra_FreeString(text);
    }
}

// A download that fails leaves the caller's length and pointer alone, and
// the next download works.
TEST_P(CConfiguration, FailedDownloadIsATimeoutAndTheNextRequestWorks) {
    enum class Trouble { NoAnswer, WrongAnswerType, WrongProtocolVersion, LateAnswer };
    struct Case {
        const char* name;
        Trouble trouble;
    };
    const Case cases[] = {
        {"no answer", Trouble::NoAnswer},
        {"an answer of another type", Trouble::WrongAnswerType},
        {"an answer of another protocol version", Trouble::WrongProtocolVersion},
        {"an answer after the timeout", Trouble::LateAnswer},
    };
    // Outlive the loop: the device thread may still run the responder.
    std::atomic<Trouble> trouble{Trouble::NoAnswer};
    std::mutex mutex;  // guards unanswered
    std::vector<uint32_t> unanswered;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trouble = c.trouble;
        device.setResponder(RequestType::ConfigFull, [&](const DeviceRequest& request) {
            switch (trouble.load()) {
                case Trouble::NoAnswer:
                    break;
                case Trouble::WrongAnswerType:
                    device.sendResponse(RequestType::Status, request.requestId, bytesOf("{}"));
                    break;
                case Trouble::WrongProtocolVersion: {
                    DeviceSendOptions options;
                    options.version = 3;
                    device.sendResponse(request.type, request.requestId, bytesOf("{}"), options);
                    break;
                }
                // Only remembers the request ids here. Answers for them are sent after both calls
                // have timed out.
                case Trouble::LateAnswer: {
                    std::lock_guard<std::mutex> lock(mutex);
                    unanswered.push_back(request.requestId);
                    break;
                }
            }
            return std::optional<Bytes>();
        });

        size_t length = 77;
        char buffer[8] = "intact";
        // Timeouts of 200 ms keep the four cases short, and every trouble kind must end as
        // VETRA_ERR_TIMEOUT.
        EXPECT_EQ(vetra_RequestConfig(&handle, buffer, &length, 200), VETRA_ERR_TIMEOUT);
        EXPECT_EQ(length, 77u);
        EXPECT_STREQ(buffer, "intact");
        char* out = kUntouched;
        EXPECT_EQ(vetra_RequestConfigAlloc(&handle, &out, 200), VETRA_ERR_TIMEOUT);
        EXPECT_EQ(out, kUntouched);
        if (c.trouble == Trouble::LateAnswer) {
            // The two timed-out calls above made two requests, and both ids must be recorded
            // before they are answered.
            ASSERT_TRUE(waitUntil([&] {
                std::lock_guard<std::mutex> lock(mutex);
                return unanswered.size() == 2;
            }));
            std::lock_guard<std::mutex> lock(mutex);
            for (const uint32_t id : unanswered) {
                // These answers carry ids of requests that have already timed out. The download
                // below must not take them for its own answer.
                device.sendResponse(RequestType::ConfigFull, id, bytesOf("{\"late\":1}"));
            }
        }

        // After each kind of trouble, a normal answer must still be received whole.
        answerWith(R"({"next":1})");
        EXPECT_EQ(downloadAlloc(), R"({"next":1})");
    }
}

// Timeouts above INT_MAX wait as long as INT_MAX rather than not at all.
TEST_P(CConfiguration, LargeUnsignedTimeoutStillWaitsForTheAnswer) {
    // The 100 ms delay means a timeout taken as zero or negative would fail instead of waiting.
    answerWith(R"({"slow":1})", {}, 100ms);
    // 0x80000000 is one past INT_MAX, and 0xFFFFFFFF is the largest uint32_t.
    for (const uint32_t timeout : {uint32_t{0x80000000u}, uint32_t{0xFFFFFFFFu}}) {
        SCOPED_TRACE(timeout);
        EXPECT_EQ(downloadAlloc(timeout), R"({"slow":1})");
        size_t length = 0;
        EXPECT_EQ(vetra_RequestConfig(&handle, nullptr, &length, timeout), VETRA_OK);
        // sizeof a string literal counts its terminating zero, matching the length-plus-one the
        // size query reports.
        EXPECT_EQ(length, sizeof(R"({"slow":1})"));
    }
}

// After a disconnect the request cannot be written: it fails at once, however
// long the caller would wait.
TEST_P(CConfiguration, DownloadWithoutConnectionIsATimeoutAtOnce) {
    answerWith("{}");
    ASSERT_EQ(vetra_Disconnect(&handle), VETRA_OK);
    // Ends the test run if a call waits out the 0xFFFFFFFF timeout instead of failing at once.
    const Watchdog watchdog(20s, "downloads after a disconnect");
    for (const uint32_t timeout : {uint32_t{200}, uint32_t{0xFFFFFFFFu}}) {
        SCOPED_TRACE(timeout);
        size_t length = 5;
        EXPECT_EQ(vetra_RequestConfig(&handle, nullptr, &length, timeout), VETRA_ERR_TIMEOUT);
        // A failed size query leaves the caller's length as it was.
        EXPECT_EQ(length, 5u);
        char buffer[8] = "abcdefg";
        EXPECT_EQ(vetra_RequestConfig(&handle, buffer, &length, timeout), VETRA_ERR_TIMEOUT);
        EXPECT_EQ(length, 5u);
        EXPECT_STREQ(buffer, "abcdefg");
        char* out = kUntouched;
        EXPECT_EQ(vetra_RequestConfigAlloc(&handle, &out, timeout), VETRA_ERR_TIMEOUT);
        EXPECT_EQ(out, kUntouched);
    }
}

// The thread that delivers the device's bytes would wait for its own answer:
// a download from an event handler or a connection-state callback is refused
// at once, while a module callback (on the polling thread) may download.
TEST_P(CConfiguration, DownloadFromTheDeliveringThreadIsRefusedWithoutWaiting) {
    answerWith(R"({"c":1})");
    // Records the first download attempted from a callback. done makes run act only once, even if
    // the callback fires again.
    struct Attempt {
        explicit Attempt(kl_base_t* h) : handle(h) {}
        kl_base_t* handle;
        // -1 means no attempt has run yet; any other value is the result code of the attempt.
        std::atomic<int> result{-1};
        std::atomic<bool> done{false};
        std::string text;
        void run() {
            if (done.exchange(true)) {
                return;
            }
            char* out = nullptr;
            // 60000 ms is longer than the 20 s watchdog, so a call that waited instead of refusing
            // would end the test.
            result = vetra_RequestConfigAlloc(handle, &out, 60000);
            text = out != nullptr ? out : "";
            vetra_FreeString(out);
        }
        static void fromEvent(vetra_event*, void* user) { static_cast<Attempt*>(user)->run(); }
        static void fromState(bool, void* user) { static_cast<Attempt*>(user)->run(); }
        static void fromModule(const char*, const uint8_t*, size_t, void* user) {
            static_cast<Attempt*>(user)->run();
        }
    };
    const Watchdog watchdog(20s, "download from the handle's own callbacks");

    Attempt fromHandler(&handle);
    handle.internal->AddEventHandler(Attempt::fromEvent, &fromHandler);
    // The event reaches the handler on the thread that delivers device bytes, and the handler
    // tries to download from there.
    device.sendEvent(registeredEntityHeader(1));
    ASSERT_TRUE(waitUntil([&] { return fromHandler.result.load() != -1; }));
    EXPECT_EQ(fromHandler.result.load(), VETRA_ERR_NOT_SUPPORTED);

    Attempt fromState(&handle);
    vetra_SetConnectionStateCallback(&handle, Attempt::fromState, &fromState);
    device.sendEvent(eventHeader(internal::Eventing::EventType::Connected));
    ASSERT_TRUE(waitUntil([&] { return fromState.result.load() != -1; }));
    EXPECT_EQ(fromState.result.load(), VETRA_ERR_NOT_SUPPORTED);
    // Clears the callback so later connection events do not run this attempt again.
    vetra_SetConnectionStateCallback(&handle, nullptr, nullptr);

    Attempt fromModule(&handle);
    ASSERT_EQ(vetra_RegisterModule(&handle, "thermo", Attempt::fromModule, &fromModule), VETRA_OK);
    // Module data for "thermo" is addressed by the id IDCreator derives from the name.
    device.sendModuleData(internal::IDCreator::createId(std::string_view("thermo")), {1});
    // Waits until the data has arrived, so the poll below finds it.
    ASSERT_TRUE(sync());
    // vetra_PollModules runs the module callback during this call on the test's thread, so the
    // result is known without waiting.
    ASSERT_EQ(vetra_PollModules(&handle), VETRA_OK);
    EXPECT_EQ(fromModule.result.load(), VETRA_OK);
    EXPECT_EQ(fromModule.text, R"({"c":1})");
}

TEST_P(CConfiguration, DownloadRefusesAMissingHandleOrArgument) {
    // A zero-initialized handle that no create call has filled.
    kl_base_t empty{};
    ForeignDevice foreign;
    // A handle around a device that is neither model.
    kl_base_t foreignHandle{&foreign, nullptr};
    size_t length = 0;
    char* out = kUntouched;
    for (kl_base_t* h : {static_cast<kl_base_t*>(nullptr), &empty, &foreignHandle}) {
        EXPECT_EQ(vetra_RequestConfig(h, nullptr, &length, 10), VETRA_ERR_INVALID_ARGUMENT);
        EXPECT_EQ(vetra_RequestConfigAlloc(h, &out, 10), VETRA_ERR_INVALID_ARGUMENT);
    }
    EXPECT_EQ(vetra_RequestConfig(&handle, nullptr, nullptr, 10), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vetra_RequestConfigAlloc(&handle, nullptr, 10), VETRA_ERR_INVALID_ARGUMENT);
    // None of the refused calls wrote the out pointer.
    EXPECT_EQ(out, kUntouched);
    // Freeing a null string must be accepted without effect.
    vetra_FreeString(nullptr);
}

TEST_P(CConfiguration, UploadReachesTheDeviceAsASendConfigFileUpTo4047Bytes) {
    // 11 bytes and 4047 bytes, the largest size the test name allows.
    for (const std::size_t size : {std::size_t{11}, std::size_t{4047}}) {
        SCOPED_TRACE(size);
        const std::string json = configurationOfLength(size);
        ASSERT_EQ(vetra_ApplyConfig(&handle, json.data(), json.size()), VETRA_OK);
        const std::optional<DeviceTransmission> file =
            device.nextTransmission(TransmissionType::File);
        ASSERT_TRUE(file.has_value());
        internal::Files::FileHeader header;
        // The file payload is the FileHeader followed directly by the configuration bytes, with no
        // terminating zero.
        ASSERT_EQ(file->payload.size(), sizeof(header) + size);
        std::memcpy(&header, file->payload.data(), sizeof(header));
        EXPECT_EQ(header.type, internal::Files::FileType::SendConfig);
        EXPECT_EQ(uint32_t{header.size}, size);
        EXPECT_EQ(std::string(file->payload.begin() + sizeof(header), file->payload.end()), json);
    }
}

TEST_P(CConfiguration, UploadThatCannotGoOutSendsNothing) {
    const std::string tooLong = configurationOfLength(4048);
    const std::string json = "{}";
    kl_base_t empty{};
    const RefusedSend<char> cases[] = {
        {"4048 bytes", &handle, tooLong.data(), tooLong.size(), VETRA_ERR_INVALID_ARGUMENT},
        // Narrowed to 32 bits this would be the 2 bytes of json.
        {"2^32 + 2 bytes", &handle, json.data(), (size_t{1} << 32) + 2, VETRA_ERR_INVALID_ARGUMENT},
        {"SIZE_MAX bytes", &handle, json.data(), SIZE_MAX, VETRA_ERR_INVALID_ARGUMENT},
        {"no text", &handle, nullptr, 2, VETRA_ERR_INVALID_ARGUMENT},
        {"length 0", &handle, json.data(), 0, VETRA_ERR_INVALID_ARGUMENT},
        {"no handle", nullptr, json.data(), json.size(), VETRA_ERR_INVALID_ARGUMENT},
        {"empty handle", &empty, json.data(), json.size(), VETRA_ERR_INVALID_ARGUMENT},
    };
    for (const RefusedSend<char>& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vetra_ApplyConfig(c.handle, c.data, c.length), c.expected);
    }
    // The marker is the first transmission after the refused calls, so none of them sent anything.
    // Each marker here differs, so each check matches only its own send.
    expectNothingSentBefore({0, 2, 0, 0});

    // One millisecond past the connection window, the handle counts as not connected.
    clock->advance(internal::BaseVetraDevice::kConnectionWindowMs + 1);
    // The upload is refused as not connected, while the raw command in the next call still goes
    // out.
    EXPECT_EQ(vetra_ApplyConfig(&handle, json.data(), json.size()), VETRA_ERR_NOT_CONNECTED);
    expectNothingSentBefore({0, 2, 1, 0});
}

TEST_P(CConfiguration, RestartSendsTheDelayClampedTo16Bits) {
    struct Case {
        uint32_t delay;
        uint16_t sent;
    };
    const Case cases[] = {
        {0, 0}, {1000, 1000}, {65535, 65535}, {70000, 65535}, {0xFFFFFFFFu, 65535}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        vetra_RestartDevice(&handle, c.delay);
        const std::optional<DeviceTransmission> command =
            device.nextTransmission(TransmissionType::Command);
        ASSERT_TRUE(command.has_value());
        // The restart command is the bytes 0 and 2 followed by the 16-bit delay, low byte first,
        // e.g. 1000 gives 0xE8, 0x03.
        EXPECT_EQ(command->payload, (Bytes{0, 2, static_cast<uint8_t>(c.sent & 0xFF),
                                           static_cast<uint8_t>(c.sent >> 8)}));
    }
    kl_base_t empty{};
    ForeignDevice foreign;
    kl_base_t foreignHandle{&foreign, nullptr};
    // RestartDevice returns nothing; these calls only have to return without crashing.
    vetra_RestartDevice(nullptr, 10);
    vetra_RestartDevice(&empty, 10);
    vetra_RestartDevice(&foreignHandle, 10);
}

TEST_P(CConfiguration, RawCommandLeavesUnchangedUpToOneTransmission) {
    // One full transmission payload, the longest raw command accepted.
    Bytes full(internal::Transmission::kMaxPayloadSize);
    for (std::size_t i = 0; i < full.size(); ++i) {
        // Multiplying by 7 varies neighbouring bytes, so a shifted or reordered copy would not
        // compare equal.
        full[i] = static_cast<uint8_t>(i * 7);
    }
    for (const Bytes& raw : {Bytes{1, 2, 0x10, 0x20, 0x30, 0x40, 0x50}, Bytes{0x7F}, full}) {
        SCOPED_TRACE(raw.size());
        ASSERT_EQ(vetra_SendRawCommand(&handle, raw.data(), raw.size()), VETRA_OK);
        const std::optional<DeviceTransmission> command =
            device.nextTransmission(TransmissionType::Command);
        ASSERT_TRUE(command.has_value());
        EXPECT_EQ(command->payload, raw);
    }
}

TEST_P(CConfiguration, RawCommandThatCannotGoOutIsRefused) {
    // One byte more than one transmission can carry; the case name gives that length as 4085.
    const Bytes tooLong(internal::Transmission::kMaxPayloadSize + 1, 0x11);
    const Bytes raw{1, 2, 3};
    kl_base_t empty{};
    ForeignDevice foreign;
    kl_base_t foreignHandle{&foreign, nullptr};
    const RefusedSend<uint8_t> cases[] = {
        {"4085 bytes", &handle, tooLong.data(), tooLong.size(), VETRA_ERR_INVALID_ARGUMENT},
        {"SIZE_MAX bytes", &handle, raw.data(), SIZE_MAX, VETRA_ERR_INVALID_ARGUMENT},
        {"no data", &handle, nullptr, 3, VETRA_ERR_INVALID_ARGUMENT},
        {"length 0", &handle, raw.data(), 0, VETRA_ERR_INVALID_ARGUMENT},
        {"no handle", nullptr, raw.data(), raw.size(), VETRA_ERR_INVALID_ARGUMENT},
        {"empty handle", &empty, raw.data(), raw.size(), VETRA_ERR_INVALID_ARGUMENT},
        {"neither model", &foreignHandle, raw.data(), raw.size(), VETRA_ERR_NOT_SUPPORTED},
    };
    for (const RefusedSend<uint8_t>& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vetra_SendRawCommand(c.handle, c.data, c.length), c.expected);
    }
    // The marker is the next transmission, so none of the refused commands reached the device.
    expectNothingSentBefore({0, 2, 9, 0});
}

// Every test in the suite runs once for each model, named by nameOfModel.
INSTANTIATE_TEST_SUITE_P(BothModels, CConfiguration,
                         ::testing::Values(Model::Kinlet, Model::KinletAnimate), nameOfModel);

}  // namespace
}  // namespace vetra::test
