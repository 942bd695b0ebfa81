#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "device/device_clock.h"
#include "transport/cobs_encoder.h"
#include "transport/drop_report_limiter.h"
#include "transport/packet.h"
#include "transport/packet_serial.h"
#include "transport/transmission.h"
#include "transport/transmission_port_listener_interface.h"
#include "transport/vetra_tp.h"
#include "transport/vetra_transmission_handler.h"

namespace vetra::internal {

// What the device can make the listener store until someone collects it.
// Records beyond the per-id limit push out the oldest of that id; records of
// a module id beyond kMaxModuleIds queued ids are dropped. Drops are logged
// per module id: the first at once, then at most one line a second with the
// count dropped since.
inline constexpr std::size_t kMaxModuleRecordsPerId = 64;
inline constexpr std::size_t kMaxModuleIds = 64;
// ConfigFull bodies are kept only for requests that received them; beyond
// this many uncollected bodies the oldest is dropped.
inline constexpr std::size_t kMaxStoredConfigBodies = 4;

// The host end of one device link: frames and sends commands, files and
// requests, and dispatches what the device sends. It starts no thread:
// receiving runs on the thread that calls ingressBytes, sending on the
// caller's thread.
//
// Locks. m_sendMutex serialises sends: it is held across one whole
// transmission, so packets of two transmissions never interleave on the wire;
// it is never taken on the receive path. m_pendingMutex, m_moduleDataMutex
// and m_configMutex each guard their own store and are never held together,
// nor with m_sendMutex.
//
// The write callback may deliver received bytes into ingressBytes on the
// writing thread, and what they reach (an event handler) may send again. Such
// a send finds the send lock held by its own thread: its bytes are queued and
// written, in order, after the transmission being written, before the lock
// is let go. A request made there is refused at once: its answer could only
// come through the write that its thread is inside of.
//
// Init must not overlap a call of ingressBytes (the framer's receive state is
// not guarded), nor run from inside the write callback.
class TransmissionPortListener final : public ITransmissionPortListener {
  public:
    using WriteCallback = std::function<void(const uint8_t*, std::size_t)>;
    using ResponseCallback = std::function<void(const Response::Response&)>;

    // The handler is not owned and outlives the listener. The clock paces
    // the log lines of dropped module records.
    explicit TransmissionPortListener(IVetraTransmissionHandler& handler,
                                      std::shared_ptr<DeviceClock> clock = steadyDeviceClock());
    ~TransmissionPortListener() override;

    TransmissionPortListener(const TransmissionPortListener&) = delete;
    TransmissionPortListener& operator=(const TransmissionPortListener&) = delete;

    // An empty callback stops writing: packets are built and dropped.
    void setWriteCallback(WriteCallback callback);
    // Received serial bytes; ignored before Init.
    void ingressBytes(const uint8_t* bytes, std::size_t len);

    void Init() override;
    void ReadDataStream();

    void SendCommand(const Command::CommandHeader& header, const void* body,
                     std::size_t len) override;
    void SendRawCommand(const uint8_t* bytes, std::size_t len) override;
    std::optional<Response::Response> SendRequest(Request::Request& request,
                                                  int timeoutMs) override;
    void SendFile(Files::FileType type, const uint8_t* data, uint32_t len,
                  const char* path) override;

    // Moves every queued record of the module into out; false (out untouched)
    // when none is queued.
    bool TryPopModuleDataRaw(uint16_t moduleId, std::vector<std::vector<uint8_t>>& out);
    // Takes the ConfigFull body received for the request; false when none.
    bool GetConfigFullData(uint32_t requestId, std::vector<uint8_t>& out);

    void HandleTransmission(const Transmission::Transmission& transmission);
    void OnResponse(const Response::Response& response);

    static uint32_t GenerateRequestId();

  private:
    using Packet = TPacket<PacketHeader>;

    // One transmission sent from inside the write of another, waiting for
    // its turn.
    struct QueuedSend {
        Transmission::TransmissionType type;
        std::vector<uint8_t> bytes;
    };
    class SendTurn;

    enum class WriteOutcome {
        Written,   // every packet went to the write callback
        Unlinked,  // no write callback: nothing was written
        Failed,    // not built (no pool slot), or the write callback threw
    };

    // Whether the calling thread holds m_sendMutex for a transmission, that
    // is, sends from inside the write callback.
    bool sendsOnThisThread() const;
    // Sends one transmission under the send lock, or queues it when called
    // from inside the write callback. Whether it went to the write callback
    // (or was queued for it); false before Init. A failure of its own
    // transmission is noted in the thread's SendReport.
    bool send(const uint8_t* bytes, std::size_t len, Transmission::TransmissionType type);
    // Writes one transmission; call with m_sendMutex held and the transport
    // made. An exception of the write callback is logged and stops here.
    WriteOutcome writeTransmission(const uint8_t* bytes, std::size_t len,
                                   Transmission::TransmissionType type);
    // Completes the waiting request; false when none waits for the id.
    bool deliverResponse(const Response::Response& response);
    void removePending(uint32_t requestId);
    void handleEvent(const uint8_t* payload, std::size_t size);
    void handleResponse(const uint8_t* payload, std::size_t size);
    void handleModuleData(const uint8_t* payload, std::size_t size);
    void storeConfigBody(uint32_t requestId, const uint8_t* body, std::size_t size);
    void dropConfigBody(uint32_t requestId);

    // Replaced only by Init, under m_sendMutex.
    std::unique_ptr<PacketSerial<Packet>> m_framer;
    std::unique_ptr<VetraTP<Packet>> m_transport;
    COBSEncoder m_encoder;  // lent to the framer
    IVetraTransmissionHandler& m_handler;
    const std::shared_ptr<DeviceClock> m_clock;

    // Guards m_framer and m_transport against Init, m_writeCallback, and the
    // framer's copy of it while a transmission is being written, and
    // m_queuedSends.
    std::mutex m_sendMutex;
    WriteCallback m_writeCallback;
    // Oldest first; empty whenever the lock is free.
    std::deque<QueuedSend> m_queuedSends;
    // The thread that holds m_sendMutex for a transmission; none otherwise.
    // Only that thread can read its own id here.
    std::atomic<std::thread::id> m_sendingThread{};

    // Guards m_pending.
    std::mutex m_pendingMutex;
    std::unordered_map<uint32_t, ResponseCallback> m_pending;

    // Guards m_moduleData and the two drop limiters.
    std::mutex m_moduleDataMutex;
    std::unordered_map<uint16_t, std::deque<std::vector<uint8_t>>> m_moduleData;
    DropReportLimiter m_oldestDrops;    // a full queue pushed out its oldest record
    DropReportLimiter m_newcomerDrops;  // no queue left for a new id

    // Guards m_configBodies: (request id, body), oldest first.
    std::mutex m_configMutex;
    std::deque<std::pair<uint32_t, std::vector<uint8_t>>> m_configBodies;
};

}  // namespace vetra::internal
