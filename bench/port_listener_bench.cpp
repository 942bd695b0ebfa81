// The port listener against an in-process fake device over a socket pair:
// request round trips, and commands per second down to the device's
// reassembler.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "support/fake_device.h"
#include "transport/command_header.h"
#include "transport/request.h"
#include "transport/transmission_port_listener.h"

namespace {

using vetra::internal::IVetraTransmissionHandler;
using vetra::internal::TransmissionPortListener;
using vetra::internal::Request::RequestType;
using vetra::test::Bytes;
using vetra::test::DeviceRequest;
using vetra::test::FakeDevice;

// Throws away every event and transmission, so nothing the listener hands up adds to the measured
// time.
class NullHandler : public IVetraTransmissionHandler {
  public:
    void HandleEvent(const vetra::internal::Eventing::Event&) override {}
    void HandleTransmission(const vetra::internal::Transmission::Transmission&) override {}
};

// Connects a listener and a fake device in both directions: the device's output goes into
// ingressBytes, and the listener's writes go to the device's writer. The device is declared last
// because its lambda reaches listener through this, so listener must already be built.
struct Link {
    NullHandler handler;
    TransmissionPortListener listener{handler};
    FakeDevice device{
        [this](const uint8_t* bytes, std::size_t len) { listener.ingressBytes(bytes, len); }};

    Link() {
        listener.setWriteCallback(device.writer());
        listener.Init();
    }
    // Members are destroyed in reverse order, so device goes before listener. Clearing the write
    // callback first stops the listener from holding a writer into a device that no longer exists.
    ~Link() { listener.setWriteCallback(nullptr); }
};

// Argument: answer body bytes (55 is a whole handshake answer).
void BM_RequestRoundTrip(benchmark::State& state) {
    Link link;
    const Bytes body(static_cast<std::size_t>(state.range(0)), 0x42);
    // Every Status request gets body as its answer. The argument sets the answer's size.
    link.device.setResponder(RequestType::Status, [&](const DeviceRequest&) { return body; });
    std::size_t answered = 0;
    for (auto _ : state) {
        vetra::internal::Request::Request request{};
        request.type = RequestType::Status;
        // Only a true result counts as answered. If any iteration fails, answered falls short of
        // the iteration count and the run is marked as failed.
        if (link.listener.SendRequest(request, 5000)) {
            ++answered;
        }
        // Takes whatever the device has reassembled, without waiting, so its queue does not grow
        // over the run.
        link.device.takeTransmissions(0, std::chrono::milliseconds(0));
    }
    if (answered != static_cast<std::size_t>(state.iterations())) {
        state.SkipWithError("a request was not answered");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
// Measured in wall time, because the round trip includes waiting for the device's answer.
BENCHMARK(BM_RequestRoundTrip)->ArgName("body")->Arg(0)->Arg(55)->UseRealTime();

// Argument: command body bytes (5 is a colour, 900 a direct LED frame).
void BM_CommandsThroughListener(benchmark::State& state) {
    Link link;
    vetra::internal::Command::CommandHeader header{};
    // Every command is an LED SetDirectBuffer carrying body, so the argument sets the frame
    // length.
    header.type = vetra::internal::Command::CommandType::LED;
    header.ledType = vetra::internal::Command::LED::LEDCommandType::SetDirectBuffer;
    Bytes body(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < body.size(); ++i) {
        body[i] = static_cast<uint8_t>(i * 37 + 11);
    }
    std::size_t received = 0;
    for (auto _ : state) {
        link.listener.SendCommand(header, body.data(), body.size());
        // Draining only every 256 iterations keeps the take out of most timed iterations while
        // stopping the device's queue from growing without bound.
        if (state.iterations() % 256 == 0) {
            received += link.device.takeTransmissions(0, std::chrono::milliseconds(0)).size();
        }
    }
    // Counted once the device has reassembled every command.
    const std::size_t total = static_cast<std::size_t>(state.iterations());
    // Asks for exactly the commands still outstanding. The total is compared only after that,
    // which allows for commands still in flight when the loop ends.
    received += link.device.takeTransmissions(total - received).size();
    if (received != total || link.device.wireErrors() != 0) {
        state.SkipWithError("a command did not arrive whole");
    }
    state.SetItemsProcessed(static_cast<int64_t>(total));
    // Bytes are counted as the caller passes them, body plus command header, not as framed bytes
    // on the wire.
    state.SetBytesProcessed(static_cast<int64_t>(total * (body.size() + sizeof(header))));
}
BENCHMARK(BM_CommandsThroughListener)->ArgName("body")->Arg(5)->Arg(900)->UseRealTime();

}  // namespace
