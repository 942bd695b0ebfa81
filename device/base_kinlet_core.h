#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "device/base_led_device.h"
#include "device/base_vetra_device.h"
#include "device/c_event_record.h"
#include "transport/command_header.h"
#include "transport/file_header.h"
#include "transport/led_command.h"
#include "transport/transmission_header.h"
#include "vetra/direct_led.hpp"
#include "vetra/event.hpp"
#include "vetra/vetra.h"

namespace vetra::internal {

// What both Kinlet models share: connecting by port path or serial table,
// LED commands cut to their wire length, direct buffers, events as C and C++
// records, configuration upload and download, and an optional thread that
// drains the event queue every 22 ms.
//
// Threads. Callers' threads run every operation; Connect, Disconnect,
// SetAutoPollEvents and destruction run one at a time and never on the
// draining thread. The serial reader delivers events to the base device.
class BaseKinletCore : public BaseLEDDevice, public BaseVetraDevice {
  public:
    static constexpr auto kEventPollInterval = std::chrono::milliseconds(22);
    // One transmission carries at most kMaxPayloadSize bytes: a direct buffer
    // after its command header and body, a configuration after its file
    // header. Anything longer the transport would refuse after the fact.
    static constexpr std::size_t kMaxDirectBufferLength = Transmission::kMaxPayloadSize -
                                                          sizeof(Command::CommandHeader) -
                                                          sizeof(Command::LED::SetDirectBufferData);
    static constexpr std::size_t kMaxConfigurationLength =
        Transmission::kMaxPayloadSize - sizeof(Files::FileHeader);

    BaseKinletCore();
    ~BaseKinletCore() override;

    using BaseVetraDevice::Connect;
    // A vetra_error: 0 connected, 5 when the handshake fails (the port is
    // closed again by then).
    int Connect(const vetra_serial_io& io);
    // Opens the built-in serial port at baud (default 115200) and connects
    // over it; the port's code when it cannot be opened, 1 for a path with
    // a NUL byte in it.
    int Connect(const std::string& path, std::optional<int> baud);
    // Disconnects the base device, stops the draining thread, then
    // OnDisconnect.
    void Disconnect() override;
    bool IsConnected() const override;
    virtual void OnDisconnect() {}

    vetra_connection_status GetCurrentStatus() const;
    int GetDeviceHealth() const { return -1; }
    // Handlers are not supported here: 7, and the handler is dropped.
    int AddEventHandler(std::function<void(const vetra::Event&)> handler);

    // 4 without a latest event; else 0 with out filled. out.extra is the
    // caller's, to release with free.
    int GetLatestEvent(vetra_event& out) const;
    std::optional<vetra::Event> GetLatestEvent() const;
    // Takes the whole event queue, oldest first.
    std::vector<vetra::Event> GetEvents();
    void PollEvents() { GetEvents(); }
    void SetAutoPollEvents(bool on);
    void StartEventPolling();
    void StopEventPolling();

    // 0 with the device's configuration text, 4 on any failure (out empty).
    int RequestConfig(std::string& out, unsigned timeoutMs);
    // True once the text is handed to the transport; false when it is empty,
    // longer than one transmission carries, or the device is not connected.
    bool ApplyConfigurationJson(const std::string& json);
    // ApplyConfigurationJson of the file's bytes; false when it cannot be
    // read or is longer than a configuration may be.
    bool LoadConfigurationFromFile(const std::string& path);

    void SetColor(std::string_view zone, vetra_color color) const;
    void SetGroupColor(std::string_view group, vetra_color color) const;
    void SetAnimationSequence(std::string_view zone, std::string_view sequence);
    void SetGroupAnimationSequence(std::string_view group, std::string_view sequence);

    // Sends length frame bytes unchanged, flagged as a delta when delta is
    // set. 1 when data is null, length is 0 or the command would not fit one
    // transmission; else 0 (sent or not: the connection is not checked).
    int SendDirectBuffer(uint16_t zoneId, const uint8_t* data, std::size_t length, bool delta);
    int SendDirectBuffer(std::string_view zone, const uint8_t* data, std::size_t length,
                         bool delta);
    // A frame stream for the zone whose frames go out through SendDirectBuffer
    // of this core, which must outlive it. It checks no connection: a frame
    // sent while disconnected is lost without a report, and the deltas after
    // it build on a frame the device lacks; call Reset after a reconnect.
    vetra::device::DirectLED CreateDirectLED(std::string_view zone, std::size_t ledCount,
                                             int fullRefreshInterval);

    // Sends a record the front-ends filled, cut to the body length of its
    // type; a record of an unknown type goes whole, type byte first.
    void SendLEDCommand(const void* record, unsigned size) override;

  protected:
    // Stops delivery, releases the port and stops the draining thread. Every
    // core destructor calls it first, before any part of it is torn down.
    void ShutDown();

  private:
    // The int form stays reachable through the base only, so an int timeout
    // cannot pick the bool-returning form by accident.
    using BaseVetraDevice::RequestConfig;

    void pollLoop();

    bool m_autoPoll = true;
    // Run flag of the draining thread; cleared by a caller while it runs.
    std::atomic<bool> m_polling{false};
    std::thread m_pollThread;
};

}  // namespace vetra::internal
