#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "api/device_lifetime.h"
#include "device/event.h"
#include "vetra/event.hpp"
#include "vetra/vetra.h"

namespace vetra_c_sdk::internal {

// One C event handler with its user pointer.
using CEventHandler = std::pair<void (*)(vetra_event*, void*), void*>;
using CEventHandlerList = std::vector<CEventHandler>;
// Turns one internal event into calls of the C handlers of a list.
using EventDispatchFunction =
    std::function<void(const vetra::internal::Eventing::Event&, const CEventHandlerList&)>;

// What a kl_base_t handle points at: the C-side view of a device wrapper. The
// C functions reach a device through these operations, through a cross-cast
// to the wrapper or its core, or through the model dispatch.
class DeviceInternalBase {
  public:
    DeviceInternalBase() : m_lifetime(std::make_shared<DeviceLifetime>(*this)) {}
    virtual ~DeviceInternalBase() { m_lifetime->end(); }
    DeviceInternalBase(const DeviceInternalBase&) = delete;
    DeviceInternalBase& operator=(const DeviceInternalBase&) = delete;

    // For objects that work on the handle without owning it: tells them
    // whether the device still exists.
    const std::shared_ptr<DeviceLifetime>& Lifetime() const { return m_lifetime; }
    // Stops delivery, then ends the lifetime, waiting for those that use the
    // device at that moment. The handle's destroy calls it before deleting
    // the device, while every part of it still stands.
    void EndLife() {
        StopDelivery();
        m_lifetime->end();
    }

    virtual void SetDispatchFunction(EventDispatchFunction fn) = 0;
    virtual void AddEventHandler(void (*handler)(vetra_event*, void*), void* user) = 0;
    virtual void AddInternalEventHandler(
        std::shared_ptr<vetra::internal::Eventing::EventHandler> handler) = 0;
    virtual bool IsConnected() const = 0;
    virtual void Disconnect() = 0;
    virtual void NotifyConnectionState(bool connected) = 0;
    virtual std::optional<vetra::Event> GetLatestEvent() const = 0;
    virtual void GetDeviceHealth(vetra_status* out) = 0;
    virtual void GetConnectionStatus(bool* connected, bool* enabled) = 0;
    virtual void SendConfigurationInternal(const uint8_t* data, uint32_t length) = 0;
    virtual void SetConnectionStateCallback(void (*callback)(bool connected, void* user),
                                            void* user) = 0;
    // Library-internal, for owners of a registration that go away before the
    // device: removes every registration of the pair. Once it returns, the
    // pair is not called any more; a delivery in flight on another thread
    // has finished. On the thread that delivers the device's bytes it does
    // not wait (that would wait for itself): the event being delivered skips
    // the pair from then on.
    virtual void RemoveEventHandler(void (*handler)(vetra_event*, void*), void* user) = 0;
    // Library-internal, likewise for module callbacks: removes every
    // registration of the pair under any name. Once it returns, no poll calls
    // the pair any more and none runs it on another thread; a call of it on
    // the calling thread (one that removes its own pair) is let finish, and
    // the poll under way skips the pair from then on. A device without
    // module callbacks has nothing to remove.
    virtual void RemoveModuleCallbacks(vetra_module_callback /*callback*/, void* /*user*/) {}

  protected:
    // Once it returns, no callback of the device runs on another thread and
    // none starts.
    virtual void StopDelivery() {}

  private:
    const std::shared_ptr<DeviceLifetime> m_lifetime;
};

}  // namespace vetra_c_sdk::internal
