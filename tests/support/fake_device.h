#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device/event_header.h"
#include "support/device_wire_reader.h"
#include "transport/request.h"
#include "transport/transmission_header.h"

namespace vetra::test {

// How the device sends a transmission.
struct DeviceSendOptions {
    uint8_t version = internal::Transmission::kProtocolVersion;
    bool compress = false;  // RLE-encode the payload when that is shorter
};

// A scripted device on the far end of a socket pair. It speaks real frames:
// COBS frames of 4-byte packet headers, transmissions cut by the segmentation
// rule, RLE-compressed payloads. It reads what the host writes with a
// DeviceWireReader, which is stricter than the host's reassembler.
//
// Two threads: the device thread reads what the host writes and runs the
// responders; the delivery thread hands what the device sends to the host
// reader, at most 512 bytes per call, as a serial port does. Nothing is ever
// delivered from inside the host's write call.
//
// It can also sit on a descriptor of the test's own, such as the master side
// of a pseudo-terminal whose slave the library opens as its serial port:
// then there is no host reader, no delivery thread and no writer.
class FakeDevice {
  public:
    using HostReader = std::function<void(const uint8_t*, std::size_t)>;
    using HostWriter = std::function<void(const uint8_t*, std::size_t)>;
    // Gives the body of the answer, or nothing to leave the request unanswered.
    using Responder = std::function<std::optional<Bytes>(const DeviceRequest&)>;

    using SendOptions = DeviceSendOptions;

    static constexpr std::chrono::milliseconds kDefaultWait{5000};

    // toHost receives the device's bytes on the delivery thread; it must stay
    // callable until the fake device is destroyed.
    explicit FakeDevice(HostReader toHost);
    // The device's end of a link that the test made; not owned, and must stay
    // open until the fake device is destroyed.
    struct OnDescriptor {
        int fd;
    };
    explicit FakeDevice(OnDescriptor device);
    ~FakeDevice();
    FakeDevice(const FakeDevice&) = delete;
    FakeDevice& operator=(const FakeDevice&) = delete;

    // The host's write callback: bytes go into the link and return at once.
    // Throws std::logic_error on a fake device that sits on a descriptor.
    HostWriter writer();

    // --- What the host sent -------------------------------------------------
    // The oldest received transmission (of the type), removed from the queue.
    std::optional<DeviceTransmission> nextTransmission(
        std::chrono::milliseconds timeout = kDefaultWait);
    std::optional<DeviceTransmission> nextTransmission(
        internal::Transmission::TransmissionType type,
        std::chrono::milliseconds timeout = kDefaultWait);
    std::optional<DeviceRequest> nextRequest(std::chrono::milliseconds timeout = kDefaultWait);
    // Waits until count transmissions are queued, then takes them all.
    std::vector<DeviceTransmission> takeTransmissions(
        std::size_t count, std::chrono::milliseconds timeout = kDefaultWait);
    // Frames, packets or transmissions that broke the wire rules.
    std::size_t wireErrors() const { return m_wireErrors.load(); }
    std::string lastWireError() const;

    // Answers every later request of the type on the device thread.
    void setResponder(internal::Request::RequestType type, Responder responder);

    // --- What the device sends ----------------------------------------------
    void sendTransmission(internal::Transmission::TransmissionType type, const Bytes& payload,
                          const SendOptions& options);
    void sendTransmission(internal::Transmission::TransmissionType type, const Bytes& payload) {
        sendTransmission(type, payload, SendOptions());
    }
    void sendResponse(internal::Request::RequestType type, uint32_t requestId, const Bytes& body,
                      const SendOptions& options = SendOptions());
    void respond(const DeviceRequest& request, const Bytes& body) {
        sendResponse(request.type, request.requestId, body);
    }
    void sendEvent(const internal::Eventing::EventHeader& header, const Bytes& extra = {});
    // One record in the 5-byte module-data header.
    void sendModuleData(uint16_t moduleId, const Bytes& data);
    void sendRaw(const Bytes& bytes);
    // Waits until the host reader has returned from every byte sent so far.
    // Always false on a descriptor: what the host has read is not known.
    bool waitUntilDelivered(std::chrono::milliseconds timeout = kDefaultWait);

    // Payload builders for tests that send them by hand.
    static Bytes responsePayload(internal::Request::RequestType type, uint32_t requestId,
                                 const Bytes& body);
    static Bytes eventPayload(const internal::Eventing::EventHeader& header, const Bytes& extra);
    static Bytes moduleDataPayload(uint16_t moduleId, const Bytes& data);
    // The frames the segmentation rule gives for a transmission.
    static Bytes frameTransmission(internal::Transmission::TransmissionType type,
                                   const Bytes& payload, const SendOptions& options);

  private:
    void deviceLoop();
    void deliveryLoop();
    void onTransmission(DeviceTransmission t);
    void wireError(const std::string& what);
    void writeToHost(const Bytes& bytes);

    HostReader m_toHost;
    int m_hostFd = -1;       // the host's end: written by writer(), read by the delivery thread
    int m_deviceFd = -1;     // the device's end
    bool m_ownsLink = true;  // false on a descriptor of the test's
    // Written to once to stop the device thread.
    int m_stopPipe[2] = {-1, -1};

    // Touched by the device thread only.
    DeviceWireReader m_reader{[this](DeviceTransmission t) { onTransmission(std::move(t)); },
                              [this](const std::string& what) { wireError(what); }};

    std::atomic<std::size_t> m_wireErrors{0};

    // Guards m_received, m_responders and m_lastWireError.
    mutable std::mutex m_mutex;
    std::condition_variable m_receivedChanged;
    std::deque<DeviceTransmission> m_received;
    std::map<internal::Request::RequestType, Responder> m_responders;
    std::string m_lastWireError;

    // Held across one whole device transmission, so responders and test
    // threads never interleave packets; guards m_bytesSent.
    std::mutex m_sendMutex;
    std::size_t m_bytesSent = 0;

    // Guards m_bytesDelivered. Never held together with m_sendMutex.
    std::mutex m_deliveryMutex;
    std::condition_variable m_deliveredChanged;
    std::size_t m_bytesDelivered = 0;

    std::thread m_deviceThread;
    std::thread m_deliveryThread;
};

}  // namespace vetra::test
