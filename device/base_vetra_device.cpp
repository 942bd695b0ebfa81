#include "device/base_vetra_device.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>
#include <utility>

#include "device/base_vetra_device_handler.h"
#include "device/delivery_gate.h"
#include "device/id_creator.h"
#include "transport/console_logger.h"
#include "transport/system_command.h"
#include "transport/transmission_port_listener.h"

namespace vetra::internal {

namespace {
constexpr const char* kTag = "BaseVetraDevice";
constexpr unsigned kMaxRestartDelayMs = 65535;

ILogger* logger() {
    return ConsoleLogger::getInstance();
}
}  // namespace

struct BaseVetraDevice::Impl {
    struct HeartbeatData {
        Eventing::Status status;
        uint8_t enabled;
        uint8_t connectedUSB;
        uint8_t canOK;
        int64_t timestampMs;  // when it was taken
    };

    TransmissionPortListener* currentListener() const {
        return publishedListener.load(std::memory_order_acquire);
    }

    // Stops both directions of the current I/O object, then destroys it. The
    // write callback is cleared under the listener's send lock, so this waits
    // for a transmission being written and no later one reaches the object.
    void releaseSerial() {
        if (serial) {
            serial->setReadCallback({});
        }
        if (listener) {
            listener->setWriteCallback({});
        }
        serial.reset();
    }

    // Declared before the listener: the listener refers to it to the end.
    std::unique_ptr<IVetraTransmissionHandler> handler;
    // Created by the first Connect and kept; written on the connecting
    // thread only. Other threads read publishedListener.
    std::unique_ptr<TransmissionPortListener> listener;
    std::atomic<TransmissionPortListener*> publishedListener{nullptr};
    std::unique_ptr<ISerialIO> serial;
    std::unique_ptr<Response::ResponseHandshakeInfo> handshake;

    // The device mutex. Guards latestEvent, queue, heartbeat, lastHandshakeMs
    // and the writing of lastAliveMs. A leaf lock: nothing else is locked and
    // no callback runs while it is held.
    mutable std::mutex mutex;
    std::unique_ptr<Eventing::Event> latestEvent;
    std::vector<Eventing::Event> queue;  // oldest first
    std::unique_ptr<HeartbeatData> heartbeat;
    int64_t lastHandshakeMs = 0;  // 0: none
    std::atomic<uint64_t> handshakes{0};

    static constexpr int64_t kNoSignOfLife = INT64_MIN;
    // When the device last gave a sign of life: the later of lastHandshakeMs
    // and the heartbeat's time, kNoSignOfLife without either. Written under
    // the device mutex together with them, read without it: the connection
    // check before every C send takes no lock.
    std::atomic<int64_t> lastAliveMs{kNoSignOfLife};

    // Call with the device mutex held, after changing what it summarises.
    void refreshLastAlive() {
        int64_t alive = lastHandshakeMs > 0 ? lastHandshakeMs : kNoSignOfLife;
        if (heartbeat) {
            alive = std::max(alive, heartbeat->timestampMs);
        }
        lastAliveMs.store(alive, std::memory_order_release);
    }

    // Shared with the read callbacks, which may outlive this object.
    std::shared_ptr<DeliveryGate> gate = std::make_shared<DeliveryGate>();
    std::shared_ptr<DeviceClock> clock = steadyDeviceClock();
};

BaseVetraDevice::BaseVetraDevice() : m_impl(std::make_unique<Impl>()) {}

BaseVetraDevice::~BaseVetraDevice() {
    ReleaseConnection();
}

void BaseVetraDevice::ReleaseConnection() {
    m_impl->gate->close();
    m_impl->gate->waitIdle();
    m_impl->releaseSerial();
}

void BaseVetraDevice::SetClock(std::shared_ptr<DeviceClock> clock) {
    if (clock) {
        m_impl->clock = std::move(clock);
    }
}

bool BaseVetraDevice::Connect(ISerialIO* io) {
    std::unique_ptr<ISerialIO> owned(io);
    Impl& m = *m_impl;
    if (!owned) {
        logger()->logError(kTag, "Cannot connect without a serial I/O object");
        Disconnect();
        return false;
    }
    if (!m.listener) {
        m.handler = std::make_unique<BaseVetraDeviceHandler>(this);
        m.listener = std::make_unique<TransmissionPortListener>(*m.handler, m.clock);
        m.publishedListener.store(m.listener.get(), std::memory_order_release);
    }

    // The earlier connection's deliveries end before its port closes and
    // before Init replaces the framer they feed.
    const uint64_t generation = m.gate->close();
    m.gate->waitIdle();
    m.releaseSerial();
    m.serial = std::move(owned);

    ISerialIO* serial = m.serial.get();
    m.listener->setWriteCallback(
        [serial](const uint8_t* data, std::size_t length) { serial->writeBytes(data, length); });
    m.listener->Init();
    // Only after Init: no received byte may reach a framer that Init replaces.
    serial->setReadCallback([gate = m.gate, generation, listener = m.listener.get()](
                                const uint8_t* data, std::size_t length) {
        DeliveryGate::Delivery delivery(*gate, generation);
        if (delivery.admitted()) {
            listener->ingressBytes(data, length);
        }
    });

    const bool connected = Initialize();
    if (!connected) {
        Disconnect();
    }
    return connected;
}

void BaseVetraDevice::Disconnect() {
    Impl& m = *m_impl;
    // Closing the gate first makes a delivery in flight drop what it brings,
    // so nothing comes back after the state below is gone.
    m.gate->close();
    {
        std::lock_guard<std::mutex> lock(m.mutex);
        m.latestEvent.reset();
        m.heartbeat.reset();
        m.lastHandshakeMs = 0;
        m.refreshLastAlive();
    }
    m.gate->waitIdle();
    m.releaseSerial();
    m.handshake.reset();
}

bool BaseVetraDevice::IsConnected() const {
    const int64_t now = m_impl->clock->nowMs();
    const int64_t alive = m_impl->lastAliveMs.load(std::memory_order_acquire);
    return alive != Impl::kNoSignOfLife && now - alive <= kConnectionWindowMs;
}

uint64_t BaseVetraDevice::GetConnectionCount() const {
    return m_impl->handshakes.load();
}

int BaseVetraDevice::GetCurrentStatus() const {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->heartbeat ? static_cast<int>(m_impl->heartbeat->status) : -1;
}

std::optional<Eventing::Event> BaseVetraDevice::GetLatestEvent() const {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    if (!m_impl->latestEvent) {
        return std::nullopt;
    }
    return *m_impl->latestEvent;
}

const Response::ResponseHandshakeInfo* BaseVetraDevice::GetLatestHandshake() const {
    return m_impl->handshake.get();
}

bool BaseVetraDevice::Initialize() {
    if (!Handshake()) {
        logger()->logError(kTag, "Received unsuccessful handshake");
        return false;
    }
    return true;
}

bool BaseVetraDevice::Handshake() {
    Request::Request request{};
    request.type = Request::RequestType::Handshake;
    request.requestId = 0;  // the listener assigns it
    request.body[0] = static_cast<uint8_t>(Request::HostConnectionSource::Sdk);
    request.body[1] = 0;

    const std::optional<Response::Response> response =
        SendRequestInternal(request, m_impl->clock->answerWaitMs(kHandshakeTimeoutMs));
    if (!response) {
        logger()->logError(kTag, "Handshake not received!");
        return false;
    }
    Response::ResponseHandshakeInfo info;
    std::memcpy(&info, response->body, sizeof(info));
    if (info.versionMajor != kDriverVersionMajor) {
        logger()->logError(kTag, "Device version mismatch! Device version: %d, Driver version: %d",
                           static_cast<int>(info.versionMajor),
                           static_cast<int>(kDriverVersionMajor));
        return false;
    }
    m_impl->handshake = std::make_unique<Response::ResponseHandshakeInfo>(info);

    char id[Response::kDeviceIdSize + 1] = {};
    std::memcpy(id, info.deviceId, Response::kDeviceIdSize);
    logger()->logInfo(kTag,
                      "Successfully handshook with device which has ID=%s and version=%d.%d.%d", id,
                      static_cast<int>(info.versionMajor), static_cast<int>(info.versionMinor),
                      static_cast<int>(info.versionPatch));

    const int64_t now = m_impl->clock->nowMs();
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->heartbeat =
        std::make_unique<Impl::HeartbeatData>(Impl::HeartbeatData{info.status, 0, 0, 0, now});
    m_impl->lastHandshakeMs = now;
    m_impl->refreshLastAlive();
    ++m_impl->handshakes;
    return true;
}

void BaseVetraDevice::Restart(unsigned delayMs) {
    Command::System::RestartDeviceData data{};
    data.delayMs = static_cast<uint16_t>(std::min(delayMs, kMaxRestartDelayMs));
    Command::CommandHeader header{};
    header.type = Command::CommandType::System;
    header.systemType = Command::System::SystemCommandType::RestartDevice;
    SendCommandInternal(header, &data, sizeof(data));
}

bool BaseVetraDevice::RequestConfig(std::string& out, int timeoutMs) {
    out.clear();
    TransmissionPortListener* listener = m_impl->currentListener();
    if (listener == nullptr) {
        return false;
    }
    Request::Request request{};
    request.type = Request::RequestType::ConfigFull;
    const std::optional<Response::Response> response = listener->SendRequest(request, timeoutMs);
    if (!response || response->header.type != Request::RequestType::ConfigFull) {
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!listener->GetConfigFullData(response->header.requestId, bytes)) {
        return false;
    }
    out.assign(bytes.begin(), bytes.end());
    return true;
}

void BaseVetraDevice::SendConfiguration(const uint8_t* data, uint32_t length) {
    if (TransmissionPortListener* listener = m_impl->currentListener()) {
        listener->SendFile(Files::FileType::SendConfig, data, length, nullptr);
    }
}

std::optional<Response::Response> BaseVetraDevice::SendRequest(Request::Request& request,
                                                               int timeoutMs) {
    return SendRequestInternal(request, timeoutMs);
}

std::optional<Response::Response> BaseVetraDevice::SendRequestInternal(Request::Request& request,
                                                                       int timeoutMs) {
    TransmissionPortListener* listener = m_impl->currentListener();
    if (listener == nullptr) {
        return std::nullopt;
    }
    return listener->SendRequest(request, timeoutMs);
}

void BaseVetraDevice::SendCommand(const Command::CommandHeader& header, const void* body,
                                  std::size_t length) {
    SendCommandInternal(header, body, length);
}

void BaseVetraDevice::SendCommandInternal(const Command::CommandHeader& header, const void* body,
                                          std::size_t length) {
    if (TransmissionPortListener* listener = m_impl->currentListener()) {
        listener->SendCommand(header, body, length);
    }
}

void BaseVetraDevice::SendRawCommand(const uint8_t* data, std::size_t length) {
    if (data == nullptr || length == 0) {
        return;
    }
    if (TransmissionPortListener* listener = m_impl->currentListener()) {
        listener->SendRawCommand(data, length);
    }
}

bool BaseVetraDevice::GetModuleDataByHash(uint16_t moduleId,
                                          std::vector<std::vector<uint8_t>>& out) {
    return TryPopModuleDataRawInternal(moduleId, out);
}

bool BaseVetraDevice::TryPopModuleDataRawInternal(uint16_t moduleId,
                                                  std::vector<std::vector<uint8_t>>& out) {
    TransmissionPortListener* listener = m_impl->currentListener();
    return listener != nullptr && listener->TryPopModuleDataRaw(moduleId, out);
}

bool BaseVetraDevice::GetModuleDataByName(std::string_view name,
                                          std::vector<std::vector<uint8_t>>& out) {
    return GetModuleDataByHash(IDCreator::createId(name), out);
}

void BaseVetraDevice::HandleEvent(const Eventing::Event& event) {
    const int64_t now = m_impl->clock->nowMs();
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        // A delivery whose connection was closed while it ran brings nothing
        // back: no queued event, no heartbeat, no OnEvent.
        if (m_impl->gate->currentDeliveryIsStale()) {
            return;
        }
        std::vector<Eventing::Event>& queue = m_impl->queue;
        queue.push_back(event);
        if (queue.size() > kEventQueueLimit) {
            queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(
                                                           queue.size() - kEventQueueLimit));
        }
        m_impl->latestEvent = std::make_unique<Eventing::Event>(event);
        if (event.header.type == Eventing::EventType::HeartBeat) {
            Eventing::HeartBeatInfo info;
            std::memcpy(&info, &event.header.data.heartBeat, sizeof(info));
            m_impl->heartbeat = std::make_unique<Impl::HeartbeatData>(
                Impl::HeartbeatData{info.status, info.enabled, info.connectedUSB, info.canOK, now});
            m_impl->refreshLastAlive();
        }
    }
    OnEvent(event);
}

std::vector<Eventing::Event> BaseVetraDevice::DrainEvents() {
    std::vector<Eventing::Event> drained;
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    drained.swap(m_impl->queue);
    return drained;
}

}  // namespace vetra::internal
