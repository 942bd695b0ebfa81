#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "api/device_internal_base.h"
#include "device/event.h"
#include "device/kinlet_animate_core.h"
#include "device/kinlet_core.h"
#include "device/serial_io.h"
#include "vetra/event.hpp"
#include "vetra/vetra.h"

namespace vetra_c_sdk::internal {

// A device core seen through the C interface: C and internal event handlers
// with the dispatch of every received event to them, the connection-state
// callback, connection over a serial I/O object and the status queries.
//
// Threads. OnEvent, and so the handlers and the connection-state callback for
// Connected and Disconnected events, runs on the thread that delivers serial
// bytes; NotifyConnectionState also on the thread of vetra_Disconnect.
// Handlers and callbacks run in a CallbackScope of this device and with no
// lock held that user code can need, except the connection-state callback,
// which runs under the connection-state lock; that lock is recursive, so the
// callback may set the callback again. A callback that throws is logged and
// the next one still runs.
//
// Destruction stops the delivery of bytes first, whether or not the device
// still counts as connected. A class derived from a wrapper calls ShutDown()
// first in its own destructor, before any of its parts go.
template <typename Core>
class KinletInternalBase : public Core, public DeviceInternalBase {
  public:
    // The handle is not kept.
    explicit KinletInternalBase(kl_base_t* handle);
    ~KinletInternalBase() override;
    KinletInternalBase(const KinletInternalBase&) = delete;
    KinletInternalBase& operator=(const KinletInternalBase&) = delete;

    void SetDispatchFunction(EventDispatchFunction fn) override;
    // No check and no removal: a handler added twice is called twice.
    void AddEventHandler(void (*handler)(vetra_event*, void*), void* user) override;
    // An empty pointer is ignored.
    void AddInternalEventHandler(
        std::shared_ptr<vetra::internal::Eventing::EventHandler> handler) override;
    bool IsConnected() const override;
    // The core's disconnect; notifies nothing.
    void Disconnect() override;
    // Calls the connection-state callback, if set, under the connection-state
    // lock, so notifications never overlap.
    void NotifyConnectionState(bool connected) override;
    std::optional<vetra::Event> GetLatestEvent() const override;
    // The status byte of the last heartbeat or handshake answer, -1 without
    // one. A null out is ignored.
    void GetDeviceHealth(vetra_status* out) override;
    // connected: the device counts as connected; enabled: the latest event is
    // a heartbeat with its enabled byte set. Writes nothing when either
    // pointer is null.
    void GetConnectionStatus(bool* connected, bool* enabled) override;
    void SendConfigurationInternal(const uint8_t* data, uint32_t length) override;
    // Once it returns, the previous callback no longer runs, except on the
    // calling thread when called from inside it.
    void SetConnectionStateCallback(void (*callback)(bool connected, void* user),
                                    void* user) override;
    void RemoveEventHandler(void (*handler)(vetra_event*, void*), void* user) override;

    // Connected and Disconnected events notify the connection-state callback
    // first; then the internal handlers and the C handlers get the event.
    void OnEvent(const vetra::internal::Eventing::Event& event) override;

    // Disconnects first when the device still counts as connected, then
    // connects over io and runs the handshake. Notifies nothing and starts no
    // event-draining thread. False leaves the device disconnected with io
    // released, and so closed.
    bool ConnectWithAdapter(std::unique_ptr<vetra::internal::ISerialIO> io);

    Core& device() { return *this; }
    const Core& device() const { return *this; }

  protected:
    void StopDelivery() override { this->ShutDown(); }

  private:
    const DeviceInternalBase* self() const { return this; }

    // Whether a C handler is still registered; asked only once a removal has
    // happened.
    bool isStillRegistered(const CEventHandler& handler);

    // Guards m_handlers, m_internalHandlers, m_dispatch, m_activeDispatches
    // and m_nextDispatch; held only to change or read them. Never held
    // together with another lock of this class.
    std::mutex m_handlerMutex;
    CEventHandlerList m_handlers;
    std::vector<std::shared_ptr<vetra::internal::Eventing::EventHandler>> m_internalHandlers;
    EventDispatchFunction m_dispatch;
    // The deliveries of C handlers under way, by number in ascending order;
    // a removal waits until those that began before it have ended.
    std::vector<uint64_t> m_activeDispatches;
    uint64_t m_nextDispatch = 0;
    std::condition_variable m_dispatchEnded;
    // Counts removals, so a delivery checks its copy of the list against the
    // live one only after one.
    std::atomic<uint64_t> m_removals{0};

    // Guards the connection-state callback and its user pointer and is held
    // while the callback runs, which serialises notifications. Recursive: a
    // callback that sets the callback, or a notification nested on the same
    // thread, must not wait for itself.
    std::recursive_mutex m_connectionStateMutex;
    void (*m_connectionStateCallback)(bool connected, void* user) = nullptr;
    void* m_connectionStateUser = nullptr;
};

extern template class KinletInternalBase<vetra::internal::KinletCore>;
extern template class KinletInternalBase<vetra::internal::KinletAnimateCore>;

}  // namespace vetra_c_sdk::internal
