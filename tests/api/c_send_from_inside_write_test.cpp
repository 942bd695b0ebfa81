// A caller's serial table that delivers the device's answers from inside its
// own write_bytes, and event handlers that send from there: every command goes
// out, after the one being written and in the order made, and nothing waits
// for itself.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "support/event_headers.h"
#include "support/loopback_serial_port.h"
#include "support/watchdog.h"
#include "tests/api/connected_device.h"
#include "transport/request.h"
#include "transport/transmission_header.h"
#include "vetra/vetra.h"

namespace vetra::test {
namespace {

using namespace std::chrono_literals;
using internal::Transmission::TransmissionType;

constexpr vetra_color kColor{10, 20, 30};

Bytes setColorPayload(const char* zone) {
    return cat({{0x01, 0x02}, nameId(zone), {kColor.r, kColor.g, kColor.b}});
}

// The payloads of what the port received after the handshake, in order.
std::vector<Bytes> sentAfterHandshake(const LoopbackSerialPort& port) {
    std::vector<Bytes> payloads;
    for (const DeviceTransmission& t : port.received()) {
        if (t.type != TransmissionType::Request) {
            payloads.push_back(t.payload);
        }
    }
    return payloads;
}

// Sends, for the n-th event it receives, the zones of step n.
struct SendingHandler {
    SendingHandler(kl_base_t* h, std::vector<std::vector<const char*>> s)
        : handle(h), steps(std::move(s)) {}

    kl_base_t* handle;
    std::vector<std::vector<const char*>> steps;
    std::size_t events = 0;
    std::vector<int> results;

    static void onEvent(vetra_event*, void* user) {
        auto* self = static_cast<SendingHandler*>(user);
        if (self->events < self->steps.size()) {
            for (const char* zone : self->steps[self->events]) {
                self->results.push_back(vetra_SetColor(self->handle, zone, kColor));
            }
        }
        ++self->events;
    }
};

// The port answers the handshake, and every command with an event, from
// inside the write of its last packet.
TEST(SendFromInsideWrite, HandlersSendingWhileTheWriteDeliversGoOutAfterItInOrder) {
    const Watchdog watchdog(20s, "event handlers sending from inside a write");
    LoopbackSerialPort port([](const DeviceTransmission& t) {
        if (t.type == TransmissionType::Command) {
            return LoopbackSerialPort::eventFrames(registeredEntityHeader(1));
        }
        return LoopbackSerialPort::handshakeAnswer(t);
    });
    kl_base_t handle{};
    ASSERT_EQ(vetra_CreateKinlet(&handle), VETRA_OK);
    // Two commands made while one is written, then one while the first of
    // those is written: the queue grows while it is being emptied.
    SendingHandler handler{&handle, {{"second", "third"}, {"fourth"}}};
    ASSERT_EQ(vetra_AddEventHandler(&handle, &SendingHandler::onEvent, &handler), VETRA_OK);
    const vetra_serial_io table = port.table();
    ASSERT_EQ(vetra_ConnectIO_internal(&handle, &table), VETRA_OK);

    EXPECT_EQ(vetra_SetColor(&handle, "first", kColor), VETRA_OK);
    EXPECT_EQ(sentAfterHandshake(port),
              (std::vector<Bytes>{setColorPayload("first"), setColorPayload("second"),
                                  setColorPayload("third"), setColorPayload("fourth")}));
    EXPECT_EQ(handler.results, (std::vector<int>{VETRA_OK, VETRA_OK, VETRA_OK}));
    EXPECT_EQ(handler.events, 4u);
    EXPECT_EQ(port.wireErrors(), 0u) << port.lastWireError();
    vetra_DestroyKinlet(&handle);
}

// The answer to the handshake, and an event whose handler sends, arrive
// while the handshake request itself is being written.
TEST(SendFromInsideWrite, HandlerSendingWhileTheHandshakeIsWrittenGoesOutAfterIt) {
    const Watchdog watchdog(20s, "a handler sending while the handshake is written");
    LoopbackSerialPort port([](const DeviceTransmission& t) {
        const Bytes answer = LoopbackSerialPort::handshakeAnswer(t);
        return answer.empty()
                   ? answer
                   : cat({LoopbackSerialPort::eventFrames(registeredEntityHeader(7)), answer});
    });
    kl_base_t handle{};
    ASSERT_EQ(vetra_CreateKinlet(&handle), VETRA_OK);
    struct Sender {
        kl_base_t* handle;
        int result = -1;
        static void onEvent(vetra_event*, void* user) {
            auto* self = static_cast<Sender*>(user);
            // The device does not count as connected before the handshake is
            // done; a raw command is sent without that check.
            const uint8_t raw[] = {0x02, 0x07, 0x42};
            self->result = vetra_SendRawCommand(self->handle, raw, sizeof(raw));
        }
    } sender{&handle};
    ASSERT_EQ(vetra_AddEventHandler(&handle, &Sender::onEvent, &sender), VETRA_OK);
    const vetra_serial_io table = port.table();

    ASSERT_EQ(vetra_ConnectIO_internal(&handle, &table), VETRA_OK);
    EXPECT_TRUE(vetra_IsConnected(&handle));
    EXPECT_EQ(sender.result, VETRA_OK);
    const std::vector<DeviceTransmission> received = port.received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].type, TransmissionType::Request);
    EXPECT_EQ(received[1].type, TransmissionType::Command);
    EXPECT_EQ(received[1].payload, (Bytes{0x02, 0x07, 0x42}));
    EXPECT_EQ(port.wireErrors(), 0u) << port.lastWireError();
    vetra_DestroyKinlet(&handle);
}

}  // namespace
}  // namespace vetra::test
