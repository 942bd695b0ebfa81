#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/device_clock.h"
#include "device/event.h"
#include "device/response_handshake_info.h"
#include "device/serial_io.h"
#include "device/vetra_device_interface.h"
#include "transport/command_header.h"
#include "transport/request.h"
#include "transport/response.h"

namespace vetra::internal {

// One device connection: the port listener with the handler that feeds
// events back here, the serial I/O object of the current connection, the
// handshake with its firmware-version check, the heartbeat, the latest event
// and a bounded event queue. Derived classes supply GetBasePtr and OnEvent.
//
// Threads. HandleEvent (and so OnEvent) runs on the thread that delivers
// serial bytes; everything else on callers' threads. Sends may come from
// several threads and may overlap Disconnect or a Connect that replaces the
// I/O object: an I/O object is released only once no transmission is being
// written to it. Connect, Disconnect and destruction themselves run on one
// thread at a time, never on the delivering thread.
//
// Destruction. A derived class whose OnEvent uses its own members calls
// ReleaseConnection() first in its destructor, so that no delivery reaches
// it while it is half destroyed. The base destructor calls it again, which
// does no harm.
class BaseVetraDevice : public IVetraDevice {
  public:
    static constexpr int kHandshakeTimeoutMs = 5000;
    static constexpr uint8_t kDriverVersionMajor = 4;
    // A device counts as connected while its last handshake or heartbeat is
    // at most this old.
    static constexpr int64_t kConnectionWindowMs = 5000;
    static constexpr std::size_t kEventQueueLimit = 128;

    BaseVetraDevice();
    ~BaseVetraDevice() override;
    BaseVetraDevice(const BaseVetraDevice&) = delete;
    BaseVetraDevice& operator=(const BaseVetraDevice&) = delete;

    // Starts a connection over io (owned from here on, also when null or when
    // the connection fails) and runs the handshake. A failed connect ends in
    // the virtual Disconnect, which closes the port.
    bool Connect(ISerialIO* io) override;
    // Stops the connection and closes the port. Handshake, latest event and
    // heartbeat are dropped at once; queued events stay drainable. Waits for
    // a delivery in flight on another thread; not to be called from inside
    // OnEvent (closing a port waits for its delivering thread).
    void Disconnect() override;
    bool IsConnected() const override;
    // How many handshakes have succeeded on this device. A new value means a
    // new connection, whose device may have lost what an earlier one sent.
    uint64_t GetConnectionCount() const;
    // The status byte of the last heartbeat, or -1 without one.
    int GetCurrentStatus() const;
    std::optional<Eventing::Event> GetLatestEvent() const;
    // Null when none; valid until the next Connect or Disconnect.
    const Response::ResponseHandshakeInfo* GetLatestHandshake() const override;
    bool Initialize() override;
    bool Handshake();
    // The delay is clamped to 65535 ms.
    void Restart(unsigned delayMs) override;
    // Clears out; true with the device's full configuration text. False at
    // once when the request cannot be written (no connection).
    bool RequestConfig(std::string& out, int timeoutMs) override;
    void SendConfiguration(const uint8_t* data, uint32_t length);
    std::optional<Response::Response> SendRequest(Request::Request& request, int timeoutMs);
    void SendCommand(const Command::CommandHeader& header, const void* body, std::size_t length);
    // Bytes that already begin with a command header.
    void SendRawCommand(const uint8_t* data, std::size_t length);
    // Moves every queued record of the module into out, oldest first; false
    // when there is none.
    bool GetModuleDataByHash(uint16_t moduleId, std::vector<std::vector<uint8_t>>& out);
    bool GetModuleDataByName(std::string_view name, std::vector<std::vector<uint8_t>>& out);
    // Queues the event, keeps it as the latest, records a heartbeat, then
    // calls OnEvent without holding any lock of this class.
    void HandleEvent(const Eventing::Event& event);
    // Takes the whole queue, oldest first.
    std::vector<Eventing::Event> DrainEvents();

    virtual void OnEvent(const Eventing::Event& event) = 0;

  protected:
    // Stops the delivery of received bytes and events to this object and
    // releases (and so closes) the serial I/O object, after any transmission
    // being written to it. Waits for a delivery in flight on another thread;
    // from its return until the next Connect, OnEvent is not called. Keeps
    // the handshake, heartbeat and event state. Idempotent. Not to be called
    // from inside OnEvent: closing a port waits for its delivering thread.
    void ReleaseConnection();

    // Replaces the clock; call before the first Connect. Tests only.
    void SetClock(std::shared_ptr<DeviceClock> clock);

  private:
    std::optional<Response::Response> SendRequestInternal(Request::Request& request, int timeoutMs);
    void SendCommandInternal(const Command::CommandHeader& header, const void* body,
                             std::size_t length);
    bool TryPopModuleDataRawInternal(uint16_t moduleId, std::vector<std::vector<uint8_t>>& out);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace vetra::internal
