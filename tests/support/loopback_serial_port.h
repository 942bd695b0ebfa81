#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "support/device_wire_reader.h"
#include "support/handshake_answer.h"
#include "vetra/vetra.h"

namespace vetra::test {

// A caller's own serial port in a vetra_serial_io table that plays the device
// in process, with no thread and no descriptor, as a simulator or a loopback
// would: what the host writes is read at once, and the device's answer to a
// complete transmission goes to the read callback from inside the very
// write_bytes call that completed it, on the writing thread.
class LoopbackSerialPort {
  public:
    // The bytes the device sends back for a transmission it received (whole
    // frames, as FakeDevice::frameTransmission makes them); empty for none.
    using Answerer = std::function<Bytes(const DeviceTransmission&)>;

    explicit LoopbackSerialPort(Answerer answerer);
    LoopbackSerialPort(const LoopbackSerialPort&) = delete;
    LoopbackSerialPort& operator=(const LoopbackSerialPort&) = delete;

    // A table over this port; each connection that takes one closes it once.
    vetra_serial_io table();
    // Every transmission received so far, oldest first.
    std::vector<DeviceTransmission> received() const;
    std::size_t wireErrors() const { return m_wireErrors.load(); }
    std::string lastWireError() const;

    // The answer to a Handshake request (empty for anything else), and to
    // any transmission, an event.
    static Bytes handshakeAnswer(const DeviceTransmission& t, const HandshakeAnswer& answer = {});
    static Bytes eventFrames(const internal::Eventing::EventHeader& header);

  private:
    static void write(void* context, const uint8_t* data, size_t length);
    static void setReadCallback(void* context, vetra_serial_read_callback callback, void* user);
    static void close(void* context);

    Answerer m_answerer;
    // Guards m_received, m_unanswered, m_lastWireError, m_callback and
    // m_user; never held while the read callback or the answerer runs.
    mutable std::mutex m_mutex;
    std::vector<DeviceTransmission> m_received;
    std::vector<DeviceTransmission> m_unanswered;  // complete, not yet answered
    std::string m_lastWireError;
    vetra_serial_read_callback m_callback = nullptr;
    void* m_user = nullptr;
    std::atomic<std::size_t> m_wireErrors{0};
    // Fed on the writing thread only.
    DeviceWireReader m_reader;
};

}  // namespace vetra::test
