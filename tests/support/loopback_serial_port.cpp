/*
 * Plays the device on the calling thread. write feeds the host's bytes to a DeviceWireReader,
 * whose callbacks record each complete transmission and each wire error. write then takes the
 * unanswered transmissions and the current read callback under the lock. Outside the lock it runs
 * the answerer on each transmission and passes any non-empty answer straight to the callback.
 * close only clears the callback.
 */
#include "support/loopback_serial_port.h"

#include <utility>

#include "support/fake_device.h"

namespace vetra::test {

using internal::Transmission::TransmissionType;

LoopbackSerialPort::LoopbackSerialPort(Answerer answerer)
    : m_answerer(std::move(answerer)),
      m_reader(
          [this](DeviceTransmission t) {
              std::lock_guard<std::mutex> lock(m_mutex);
              // Each transmission is kept twice: m_received is the history tests read, and
              // m_unanswered is the list that write drains.
              m_received.push_back(t);
              m_unanswered.push_back(std::move(t));
          },
          [this](const std::string& what) {
              {
                  std::lock_guard<std::mutex> lock(m_mutex);
                  m_lastWireError = what;
              }
              ++m_wireErrors;
          }) {}

vetra_serial_io LoopbackSerialPort::table() {
    vetra_serial_io io{};
    io.write_bytes = &LoopbackSerialPort::write;
    io.set_read_callback = &LoopbackSerialPort::setReadCallback;
    io.close = &LoopbackSerialPort::close;
    io.context = this;
    return io;
}

std::vector<DeviceTransmission> LoopbackSerialPort::received() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

std::string LoopbackSerialPort::lastWireError() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastWireError;
}

void LoopbackSerialPort::write(void* context, const uint8_t* data, size_t length) {
    auto* self = static_cast<LoopbackSerialPort*>(context);
    self->m_reader.feed(data, length);
    std::vector<DeviceTransmission> complete;
    vetra_serial_read_callback callback = nullptr;
    void* user = nullptr;
    {
        std::lock_guard<std::mutex> lock(self->m_mutex);
        // Swapping leaves the shared list empty, so each transmission reaches the answerer once,
        // even if the callback writes again.
        complete.swap(self->m_unanswered);
        callback = self->m_callback;
        user = self->m_user;
    }
    for (const DeviceTransmission& t : complete) {
        const Bytes answer = self->m_answerer(t);
        // The callback used is the one copied before the loop. An answer to a transmission that
        // arrives while no callback is set is dropped, not kept.
        if (!answer.empty() && callback != nullptr) {
            callback(answer.data(), answer.size(), user);
        }
    }
}

void LoopbackSerialPort::setReadCallback(void* context, vetra_serial_read_callback callback,
                                         void* user) {
    auto* self = static_cast<LoopbackSerialPort*>(context);
    std::lock_guard<std::mutex> lock(self->m_mutex);
    self->m_callback = callback;
    self->m_user = user;
}

void LoopbackSerialPort::close(void* context) {
    setReadCallback(context, nullptr, nullptr);
}

Bytes LoopbackSerialPort::handshakeAnswer(const DeviceTransmission& t,
                                          const HandshakeAnswer& answer) {
    const std::optional<DeviceRequest> request = parseDeviceRequest(t);
    // Transmissions that are not requests, and requests of any other type, get no answer.
    if (!request || request->type != internal::Request::RequestType::Handshake) {
        return {};
    }
    return FakeDevice::frameTransmission(
        TransmissionType::Response,
        FakeDevice::responsePayload(request->type, request->requestId, handshakeBody(answer)),
        FakeDevice::SendOptions());
}

Bytes LoopbackSerialPort::eventFrames(const internal::Eventing::EventHeader& header) {
    return FakeDevice::frameTransmission(
        TransmissionType::Event, FakeDevice::eventPayload(header, {}), FakeDevice::SendOptions());
}

}  // namespace vetra::test
