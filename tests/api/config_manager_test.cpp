// vetra::managers::ConfigManager: configuration download and upload through a
// device handle.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <optional>
#include <string>

#include "support/event_headers.h"
#include "support/watchdog.h"
#include "tests/api/borrowing_device.h"
#include "tests/api/device_handles.h"
#include "transport/file_header.h"
#include "transport/request.h"
#include "vetra/config_manager.hpp"
#include "vetra/event_manager.hpp"

namespace vetra::test {
namespace {

using namespace std::chrono_literals;
using internal::Request::RequestType;
using internal::Transmission::TransmissionType;
using vetra::managers::ConfigManager;

// A non-null marker that is only compared, never read or freed, so each test can tell whether a
// download wrote its output pointer.
char* const kUntouched = reinterpret_cast<char*>(0x1);
const std::string kConfiguration = "{\"team\":\"42\"}";

// Until this responder is installed the device never answers ConfigFull requests, so downloads can
// only time out, as the first half of the download test relies on.
void answerConfigurationRequests(BorrowingDevice& d) {
    d.connected.device().setResponder(RequestType::ConfigFull, [](const DeviceRequest&) {
        return std::optional<Bytes>(Bytes(kConfiguration.begin(), kConfiguration.end()));
    });
}

// Three handles with no base device: a null pointer, a zero-initialised handle, and one whose
// first member points at a ForeignDevice.
TEST(ConfigManager, AHandleWithoutABaseDeviceIsAnInvalidArgument) {
    kl_base_t empty{};
    ForeignDevice foreign(true);
    kl_base_t foreignHandle{&foreign, nullptr};
    for (kl_base_t* handle : {static_cast<kl_base_t*>(nullptr), &empty, &foreignHandle}) {
        ConfigManager manager(handle);
        std::string text = "untouched";
        char* out = kUntouched;
        // Each is refused before any output is touched, which the untouched string and marker
        // confirm.
        EXPECT_EQ(manager.RequestConfig(text, 10), VETRA_ERR_INVALID_ARGUMENT);
        EXPECT_EQ(manager.RequestConfigAlloc(&out, 10), VETRA_ERR_INVALID_ARGUMENT);
        EXPECT_EQ(text, "untouched");
        EXPECT_EQ(out, kUntouched);
    }
    // Upload takes the same handle check as download.
    EXPECT_EQ(ConfigManager(nullptr).SetConfig("{}"), VETRA_ERR_INVALID_ARGUMENT);
}

TEST(ConfigManager, DownloadsTheTextOrTimesOutLeavingTheOutputAlone) {
    BorrowingDevice d;
    ConfigManager manager(d.connected.handle());
    std::string text = "untouched";
    char* out = kUntouched;
    EXPECT_EQ(manager.RequestConfig(text, 20), VETRA_ERR_TIMEOUT);
    EXPECT_EQ(manager.RequestConfigAlloc(&out, 20), VETRA_ERR_TIMEOUT);
    EXPECT_EQ(text, "untouched");
    EXPECT_EQ(out, kUntouched);
    // A null output pointer is refused as an invalid argument, not reported as a timeout.
    EXPECT_EQ(manager.RequestConfigAlloc(nullptr, 20), VETRA_ERR_INVALID_ARGUMENT);

    answerConfigurationRequests(d);
    // An unsigned timeout above INT_MAX still waits rather than not at all.
    EXPECT_EQ(manager.RequestConfig(text, UINT_MAX), VETRA_OK);
    EXPECT_EQ(text, kConfiguration);
    EXPECT_EQ(manager.RequestConfigAlloc(&out, 5000), VETRA_OK);
    // On success the marker is replaced by a string the library allocated, which must be released
    // with vetra_FreeString.
    ASSERT_NE(out, kUntouched);
    EXPECT_EQ(std::string(out), kConfiguration);
    vetra_FreeString(out);
}

// The request cannot be written after a disconnect: every download fails at
// once, however long the caller would wait, and leaves the output alone.
TEST(ConfigManager, DownloadsAfterADisconnectFailAtOnce) {
    BorrowingDevice d;
    answerConfigurationRequests(d);
    ConfigManager manager(d.connected.handle());
    // Disconnecting through the borrowing device leaves the manager's handle in place, so the
    // downloads below reach the library and fail there.
    d.device.Disconnect();
    // The watchdog bounds the UINT_MAX waits below, so a download that does wait fails the test
    // instead of hanging it.
    const Watchdog watchdog(20s, "C++ downloads after a disconnect");
    std::string text = "untouched";
    char* out = kUntouched;
    // After a disconnect, downloads report a timeout rather than not-connected, and the device's
    // own RequestConfig does the same.
    EXPECT_EQ(manager.RequestConfig(text, UINT_MAX), VETRA_ERR_TIMEOUT);
    EXPECT_EQ(manager.RequestConfigAlloc(&out, UINT_MAX), VETRA_ERR_TIMEOUT);
    EXPECT_EQ(d.device.RequestConfig(text, UINT_MAX), VETRA_ERR_TIMEOUT);
    EXPECT_EQ(text, "untouched");
    EXPECT_EQ(out, kUntouched);
}

TEST(ConfigManager, UploadsNonEmptyTextToAConnectedDevice) {
    BorrowingDevice d;
    ConfigManager manager(d.connected.handle());
    // Empty text is refused before anything is sent.
    EXPECT_EQ(manager.SetConfig(""), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(manager.SetConfig(kConfiguration), VETRA_OK);
    d.expectNothingSent();
    // The upload arrives as a File transmission whose payload is a FileHeader followed by the
    // text; a 0ms wait takes only what has already arrived.
    const auto file = d.connected.device().nextTransmission(TransmissionType::File, 0ms);
    ASSERT_TRUE(file.has_value());
    const std::size_t header = sizeof(internal::Files::FileHeader);
    EXPECT_EQ(std::string(file->payload.begin() + header, file->payload.end()), kConfiguration);
    // Exactly one file is sent per upload.
    EXPECT_FALSE(d.connected.device().nextTransmission(TransmissionType::File, 0ms).has_value());

    d.device.Disconnect();
    // Unlike downloads, an upload after a disconnect reports not-connected.
    EXPECT_EQ(manager.SetConfig(kConfiguration), VETRA_ERR_NOT_CONNECTED);
}

// The answer would come on the very thread that waits for it.
TEST(ConfigManager, DownloadFromTheDeliveringThreadIsRefusedWithoutWaiting) {
    BorrowingDevice d;
    answerConfigurationRequests(d);
    // The handler asks to wait 60000 ms, twice this 30s limit, so any real wait trips the
    // watchdog.
    const Watchdog watchdog(30s, "ConfigManager download from an event handler");
    ConfigManager config(d.connected.handle());
    vetra::managers::EventManager events(d.connected.handle());
    // Atomic because the handler runs on the delivering thread, not the test's.
    std::atomic<int> result{-1};
    events.AddEventHandler([&](const vetra_event&) {
        std::string text;
        result.store(config.RequestConfig(text, 60000));
    });
    d.connected.device().sendEvent(eventHeader(internal::Eventing::EventType::Enabled));
    // Waiting for delivery ensures the handler has stored its result before it is checked.
    ASSERT_TRUE(d.connected.device().waitUntilDelivered());
    EXPECT_EQ(result.load(), VETRA_ERR_NOT_SUPPORTED);
}

}  // namespace
}  // namespace vetra::test
