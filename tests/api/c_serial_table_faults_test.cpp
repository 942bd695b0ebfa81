// A caller's serial table that fails or calls back: a write that throws (a
// port gone) fails the send it belongs to, with VETRA_ERR_INTERNAL, and
// leaves nothing behind; a table function that connects, disconnects or
// destroys the handle it serves is refused, as from the handle's callbacks,
// a configuration download there fails at once, and the link keeps working.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/fake_device.h"
#include "support/loopback_serial_port.h"
#include "support/manual_clock.h"
#include "support/stdout_capture.h"
#include "support/watchdog.h"
#include "tests/api/connected_device.h"
#include "tests/api/device_handles.h"
#include "tests/api/hooked_serial_table.h"
#include "transport/request.h"
#include "transport/transmission.h"
#include "vetra/config_manager.hpp"
#include "vetra/vetra.h"

namespace vetra::test {
namespace {

using namespace std::chrono_literals;
using internal::Request::RequestType;
using internal::Transmission::TransmissionType;

constexpr vetra_color kColor{1, 2, 3};
const char* const kDestroyRefused =
    "[SDK] A device cannot be destroyed from inside one of its own callbacks; the handle is "
    "left as it is.\n";

Bytes answerHandshake(const DeviceTransmission& t) {
    return LoopbackSerialPort::handshakeAnswer(t);
}

Bytes rawCommand(uint8_t mark) {
    return {0x02, 0x07, mark};
}

vetra_error sendRaw(kl_base_t* handle, uint8_t mark) {
    const Bytes bytes = rawCommand(mark);
    return vetra_SendRawCommand(handle, bytes.data(), bytes.size());
}

// The payloads of the commands the port received, in order.
std::vector<Bytes> commandsReceived(const LoopbackSerialPort& port) {
    std::vector<Bytes> payloads;
    for (const DeviceTransmission& t : port.received()) {
        if (t.type == TransmissionType::Command) {
            payloads.push_back(t.payload);
        }
    }
    return payloads;
}

// A Kinlet handle over a hooked loopback table; it counts as connected for
// as long as the test runs.
class HookedConnection {
  public:
    HookedConnection() {
        createTestHandle(&handle, Model::Kinlet, std::make_shared<ManualClock>());
        const vetra_serial_io io = table.table();
        EXPECT_EQ(vetra_ConnectIO_internal(&handle, &io), VETRA_OK);
    }
    ~HookedConnection() {
        table.onWrite = nullptr;
        table.onSetReadCallback = nullptr;
        table.onClose = nullptr;
        vetra_DestroyKinlet(&handle);
    }

    LoopbackSerialPort port{&answerHandshake};
    HookedSerialTable table{port};
    kl_base_t handle{};
};

// 60 throwing writes are more than the 40 transmissions the process-wide pool
// holds: a transmission kept by each would silence every link of the process.
TEST(SerialTableFaults, WriteThatThrowsFailsItsSendAndTheLinkWorksOnceThePortDoes) {
    const Watchdog watchdog(20s, "writes that throw");
    HookedConnection connection;
    connection.table.onWrite = [] { throw std::runtime_error("port gone"); };
    for (int i = 0; i < 60; ++i) {
        ASSERT_EQ(sendRaw(&connection.handle, 'X'), VETRA_ERR_INTERNAL) << "send " << i;
    }
    EXPECT_EQ(vetra_SetColor(&connection.handle, "desk", kColor), VETRA_ERR_INTERNAL);

    connection.table.onWrite = nullptr;
    EXPECT_EQ(sendRaw(&connection.handle, 'A'), VETRA_OK);
    EXPECT_EQ(commandsReceived(connection.port), std::vector<Bytes>{rawCommand('A')});

    HookedConnection second;
    EXPECT_TRUE(vetra_IsConnected(&second.handle));
}

TEST(SerialTableFaults, NoFreePoolSlotFailsTheCommand) {
    const Watchdog watchdog(20s, "an exhausted pool");
    HookedConnection connection;
    internal::Transmission::TransmissionPool* pool =
        internal::Transmission::TransmissionPool::instance();
    std::vector<internal::Transmission::TransmissionSlot*> held;
    while (internal::Transmission::TransmissionSlot* slot = pool->acquire(16)) {
        held.push_back(slot);
    }
    const int color = vetra_SetColor(&connection.handle, "desk", kColor);
    const int raw = sendRaw(&connection.handle, 'X');
    const int config = vetra_ApplyConfig(&connection.handle, "{}", 2);
    for (internal::Transmission::TransmissionSlot* slot : held) {
        pool->release(slot);
    }
    EXPECT_EQ(color, VETRA_ERR_INTERNAL);
    EXPECT_EQ(raw, VETRA_ERR_INTERNAL);
    EXPECT_EQ(config, VETRA_ERR_INTERNAL);
    EXPECT_EQ(vetra_SetColor(&connection.handle, "desk", kColor), VETRA_OK);
}

// The device may lack the frame a delta would build on.
TEST(SerialTableFaults, DirectLEDFrameAfterAFailedOneGoesOutWhole) {
    const Watchdog watchdog(20s, "a direct LED frame after a failed one");
    HookedConnection connection;
    vetra_direct_led_impl* led = nullptr;
    ASSERT_EQ(vetra_DirectLEDCreate(&connection.handle, "strip", 4, 0, &led), VETRA_OK);
    const uint8_t first[12] = {1};
    const uint8_t second[12] = {1, 2};
    ASSERT_EQ(vetra_DirectLEDUpdateRaw(led, first, sizeof(first)), VETRA_OK);
    connection.table.onWrite = [] { throw std::runtime_error("port gone"); };
    EXPECT_EQ(vetra_DirectLEDUpdateRaw(led, second, sizeof(second)), VETRA_ERR_INTERNAL);
    connection.table.onWrite = nullptr;
    EXPECT_EQ(vetra_DirectLEDUpdateRaw(led, second, sizeof(second)), VETRA_OK);
    vetra_DirectLEDDestroy(led);

    const std::vector<Bytes> frames = commandsReceived(connection.port);
    ASSERT_EQ(frames.size(), 2u);
    // Header {LED, SetDirectBuffer}, zone id, length, then the flags byte.
    ASSERT_GT(frames[1].size(), 6u);
    EXPECT_EQ(frames[1][6], 0) << "the frame after the failed one is a delta";
    EXPECT_EQ(Bytes(frames[1].begin() + 7, frames[1].end()), Bytes(second, second + 12));
}

// What one table function did to the handle it serves.
struct CallsOnOwnHandle {
    std::vector<int> results;  // disconnect, connect, destroy (1: the handle kept its device)
    void make(kl_base_t* handle, const vetra_serial_io& other) {
        results.push_back(vetra_Disconnect(handle));
        results.push_back(vetra_ConnectIO_internal(handle, &other));
        vetra_DestroyKinlet(handle);
        results.push_back(handle->internal != nullptr ? 1 : 0);
    }
};

const std::vector<int> kRefused{VETRA_ERR_NOT_SUPPORTED, VETRA_ERR_NOT_SUPPORTED, 1};

// As a port that finds itself gone in its write might.
TEST(CallsFromInsideTheTable, WriteCannotDisconnectConnectOrDestroyItsHandle) {
    const Watchdog watchdog(20s, "a write that disconnects its own handle");
    HookedConnection connection;
    LoopbackSerialPort other(&answerHandshake);
    const vetra_serial_io otherIo = other.table();
    CallsOnOwnHandle calls;
    int download = -1;
    bool armed = true;
    connection.table.onWrite = [&] {
        if (!armed) {
            return;
        }
        armed = false;
        calls.make(&connection.handle, otherIo);
        // Its answer could only come through this write.
        char* text = nullptr;
        download = vetra_RequestConfigAlloc(&connection.handle, &text, UINT32_MAX);
    };
    OutputCapture errors(2);
    EXPECT_EQ(sendRaw(&connection.handle, 'A'), VETRA_OK);
    const std::string written = errors.finish();

    EXPECT_EQ(calls.results, kRefused);
    EXPECT_EQ(download, VETRA_ERR_NOT_SUPPORTED);
    EXPECT_EQ(written, kDestroyRefused);
    EXPECT_TRUE(other.received().empty());
    EXPECT_EQ(sendRaw(&connection.handle, 'B'), VETRA_OK);
    EXPECT_EQ(commandsReceived(connection.port),
              (std::vector<Bytes>{rawCommand('A'), rawCommand('B')}));
    EXPECT_TRUE(vetra_IsConnected(&connection.handle));
}

// set_read_callback runs inside connect, close inside disconnect.
TEST(CallsFromInsideTheTable, SetReadCallbackAndCloseCannotDisconnectConnectOrDestroyTheirHandle) {
    const Watchdog watchdog(20s, "set_read_callback and close that disconnect their handle");
    LoopbackSerialPort port(&answerHandshake);
    HookedSerialTable table(port);
    LoopbackSerialPort other(&answerHandshake);
    const vetra_serial_io otherIo = other.table();
    kl_base_t handle{};
    createTestHandle(&handle, Model::Kinlet, std::make_shared<ManualClock>());
    CallsOnOwnHandle inSetReadCallback;
    CallsOnOwnHandle inClose;
    table.onSetReadCallback = [&] {
        if (inSetReadCallback.results.empty()) {
            inSetReadCallback.make(&handle, otherIo);
        }
    };
    table.onClose = [&] { inClose.make(&handle, otherIo); };
    const vetra_serial_io io = table.table();

    OutputCapture errors(2);
    EXPECT_EQ(vetra_ConnectIO_internal(&handle, &io), VETRA_OK);
    EXPECT_TRUE(vetra_IsConnected(&handle));
    EXPECT_EQ(vetra_Disconnect(&handle), VETRA_OK);
    const std::string written = errors.finish();

    EXPECT_EQ(inSetReadCallback.results, kRefused);
    EXPECT_EQ(inClose.results, kRefused);
    EXPECT_EQ(written, std::string(kDestroyRefused) + kDestroyRefused);
    EXPECT_TRUE(other.received().empty());
    table.onSetReadCallback = nullptr;
    table.onClose = nullptr;
    vetra_DestroyKinlet(&handle);
    EXPECT_EQ(handle.internal, nullptr);
}

const std::string kConfiguration = R"({"zones":[]})";

// A loopback device that also answers configuration downloads.
Bytes answerHandshakeAndConfiguration(const DeviceTransmission& t) {
    const std::optional<DeviceRequest> request = parseDeviceRequest(t);
    if (request && request->type == RequestType::ConfigFull) {
        return FakeDevice::frameTransmission(
            TransmissionType::Response,
            FakeDevice::responsePayload(request->type, request->requestId,
                                        Bytes(kConfiguration.begin(), kConfiguration.end())),
            FakeDevice::SendOptions());
    }
    return answerHandshake(t);
}

std::size_t configurationRequests(const LoopbackSerialPort& port) {
    std::size_t count = 0;
    for (const DeviceTransmission& t : port.received()) {
        const std::optional<DeviceRequest> request = parseDeviceRequest(t);
        count += request && request->type == RequestType::ConfigFull ? 1 : 0;
    }
    return count;
}

// Every kind of configuration download, each with a wait that would hang the
// test, made from inside the table's functions while armed.
struct DownloadsFromTheTable {
    explicit DownloadsFromTheTable(kl_base_t* served) : handle(served) {}

    kl_base_t* const handle;
    bool armed = false;
    std::set<std::string> functions;  // those that made them
    std::vector<int> results;
    bool outputsUntouched = true;

    void run(const char* function) {
        if (!armed) {
            return;
        }
        functions.insert(function);
        size_t length = 0;
        results.push_back(vetra_RequestConfig(handle, nullptr, &length, UINT32_MAX));
        char* text = nullptr;
        results.push_back(vetra_RequestConfigAlloc(handle, &text, UINT32_MAX));
        std::string cpp = "untouched";
        results.push_back(managers::ConfigManager(handle).RequestConfig(cpp, UINT_MAX));
        outputsUntouched = outputsUntouched && length == 0 && text == nullptr && cpp == "untouched";
    }
};

// What the library is doing to the handle while the table's functions run.
enum class Moment { Send, Connect, Reconnect, Disconnect, Destroy };

// The answer to a download could only come through the table that is busy
// with the call the download is made from.
TEST(CallsFromInsideTheTable, DownloadsFailAtOnceAndTheCallAroundThemGoesOn) {
    struct Case {
        const char* name;
        Moment moment;
        std::set<std::string> functions;  // the table functions the moment calls
        bool connectedAfter;
    };
    const std::vector<Case> cases{
        {"a send", Moment::Send, {"write"}, true},
        {"connect", Moment::Connect, {"set_read_callback", "write"}, true},
        {"connect of a connected handle",
         Moment::Reconnect,
         {"set_read_callback", "close", "write"},
         true},
        {"disconnect", Moment::Disconnect, {"set_read_callback", "close"}, false},
        {"destroy", Moment::Destroy, {"set_read_callback", "close"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Watchdog watchdog(20s, std::string("a download from the table during ") + c.name);
        LoopbackSerialPort port(&answerHandshakeAndConfiguration);
        HookedSerialTable table(port);
        const vetra_serial_io io = table.table();
        kl_base_t handle{};
        createTestHandle(&handle, Model::Kinlet, std::make_shared<ManualClock>());
        DownloadsFromTheTable downloads(&handle);
        table.onWrite = [&] { downloads.run("write"); };
        table.onSetReadCallback = [&] { downloads.run("set_read_callback"); };
        table.onClose = [&] { downloads.run("close"); };
        if (c.moment != Moment::Connect) {
            ASSERT_EQ(vetra_ConnectIO_internal(&handle, &io), VETRA_OK);
        }

        downloads.armed = true;
        switch (c.moment) {
            case Moment::Send:
                EXPECT_EQ(sendRaw(&handle, 'A'), VETRA_OK);
                break;
            case Moment::Connect:
            case Moment::Reconnect:
                EXPECT_EQ(vetra_ConnectIO_internal(&handle, &io), VETRA_OK);
                break;
            case Moment::Disconnect:
                EXPECT_EQ(vetra_Disconnect(&handle), VETRA_OK);
                break;
            case Moment::Destroy:
                vetra_DestroyKinlet(&handle);
                EXPECT_EQ(handle.internal, nullptr);
                createTestHandle(&handle, Model::Kinlet, std::make_shared<ManualClock>());
                break;
        }
        downloads.armed = false;

        EXPECT_EQ(downloads.functions, c.functions);
        EXPECT_EQ(downloads.results,
                  std::vector<int>(downloads.results.size(), VETRA_ERR_NOT_SUPPORTED));
        EXPECT_TRUE(downloads.outputsUntouched);
        EXPECT_EQ(configurationRequests(port), 0u);

        // The link works afterwards, downloads included.
        EXPECT_EQ(vetra_IsConnected(&handle), c.connectedAfter);
        if (!vetra_IsConnected(&handle)) {
            ASSERT_EQ(vetra_ConnectIO_internal(&handle, &io), VETRA_OK);
        }
        char* text = nullptr;
        EXPECT_EQ(vetra_RequestConfigAlloc(&handle, &text, 5000), VETRA_OK);
        EXPECT_EQ(text != nullptr ? std::string(text) : "(null)", kConfiguration);
        vetra_FreeString(text);
        EXPECT_EQ(sendRaw(&handle, 'B'), VETRA_OK);
        const std::vector<Bytes> commands = commandsReceived(port);
        ASSERT_FALSE(commands.empty());
        EXPECT_EQ(commands.back(), rawCommand('B'));
        vetra_DestroyKinlet(&handle);
    }
}

}  // namespace
}  // namespace vetra::test
