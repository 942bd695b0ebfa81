#include "api/kinlet_internal_base.h"

#include <algorithm>
#include <utility>

#include "api/c_boundary.h"
#include "api/callback_scope.h"
#include "device/base_vetra_device.h"
#include "device/event_header.h"

namespace vetra_c_sdk::internal {

using vetra::internal::BaseVetraDevice;
using vetra::internal::Eventing::Event;
using vetra::internal::Eventing::EventType;

template <typename Core>
KinletInternalBase<Core>::KinletInternalBase(kl_base_t* /*handle*/) {}

template <typename Core>
KinletInternalBase<Core>::~KinletInternalBase() {
    // Whether or not the device still counts as connected (that lapses while
    // the port and its reader run on), nothing may be delivered from here on.
    this->ShutDown();
    // Destroyed without the handle's destroy (which ends it earlier).
    Lifetime()->end();
    if (IsConnected()) {
        Disconnect();
    }
}

template <typename Core>
void KinletInternalBase<Core>::SetDispatchFunction(EventDispatchFunction fn) {
    std::lock_guard<std::mutex> lock(m_handlerMutex);
    m_dispatch = std::move(fn);
}

template <typename Core>
void KinletInternalBase<Core>::AddEventHandler(void (*handler)(vetra_event*, void*), void* user) {
    std::lock_guard<std::mutex> lock(m_handlerMutex);
    m_handlers.emplace_back(handler, user);
}

template <typename Core>
void KinletInternalBase<Core>::AddInternalEventHandler(
    std::shared_ptr<vetra::internal::Eventing::EventHandler> handler) {
    if (!handler) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_handlerMutex);
    m_internalHandlers.push_back(std::move(handler));
}

template <typename Core>
bool KinletInternalBase<Core>::IsConnected() const {
    return Core::IsConnected();
}

template <typename Core>
void KinletInternalBase<Core>::Disconnect() {
    Core::Disconnect();
}

template <typename Core>
void KinletInternalBase<Core>::NotifyConnectionState(bool connected) {
    const CallbackScope scope(self());
    std::lock_guard<std::recursive_mutex> lock(m_connectionStateMutex);
    // Copies: the callback may replace itself while it runs.
    const auto callback = m_connectionStateCallback;
    void* const user = m_connectionStateUser;
    if (callback != nullptr) {
        callUserCallback("The connection-state callback", [&] { callback(connected, user); });
    }
}

template <typename Core>
std::optional<vetra::Event> KinletInternalBase<Core>::GetLatestEvent() const {
    return Core::GetLatestEvent();
}

template <typename Core>
void KinletInternalBase<Core>::GetDeviceHealth(vetra_status* out) {
    if (out != nullptr) {
        *out = static_cast<vetra_status>(BaseVetraDevice::GetCurrentStatus());
    }
}

template <typename Core>
void KinletInternalBase<Core>::GetConnectionStatus(bool* connected, bool* enabled) {
    if (connected == nullptr || enabled == nullptr) {
        return;
    }
    *connected = IsConnected();
    *enabled = false;
    const std::optional<Event> latest = BaseVetraDevice::GetLatestEvent();
    if (latest && latest->header.type == EventType::HeartBeat) {
        *enabled = latest->header.data.heartBeat.enabled != 0;
    }
}

template <typename Core>
void KinletInternalBase<Core>::SendConfigurationInternal(const uint8_t* data, uint32_t length) {
    BaseVetraDevice::SendConfiguration(data, length);
}

template <typename Core>
void KinletInternalBase<Core>::SetConnectionStateCallback(void (*callback)(bool, void*),
                                                          void* user) {
    std::lock_guard<std::recursive_mutex> lock(m_connectionStateMutex);
    m_connectionStateCallback = callback;
    m_connectionStateUser = user;
}

template <typename Core>
void KinletInternalBase<Core>::OnEvent(const Event& event) {
    const CallbackScope scope(self(), CallbackScope::Kind::Delivering);
    // Runs on the delivering thread: nothing may escape to it.
    callUserCallback("Event delivery", [&] {
        Core::OnEvent(event);
        if (event.header.type == EventType::Connected) {
            NotifyConnectionState(true);
        } else if (event.header.type == EventType::Disconnected) {
            NotifyConnectionState(false);
        }

        std::vector<std::shared_ptr<vetra::internal::Eventing::EventHandler>> internalHandlers;
        CEventHandlerList handlers;
        EventDispatchFunction dispatch;
        uint64_t number = 0;
        uint64_t removalsBefore = 0;
        {
            std::lock_guard<std::mutex> lock(m_handlerMutex);
            removalsBefore = m_removals.load();
            internalHandlers = m_internalHandlers;
            handlers = m_handlers;
            dispatch = m_dispatch;
            number = ++m_nextDispatch;
            m_activeDispatches.push_back(number);
        }
        // Ends the delivery whichever way this block is left.
        struct DispatchEnd {
            KinletInternalBase& owner;
            uint64_t number;
            ~DispatchEnd() {
                {
                    std::lock_guard<std::mutex> lock(owner.m_handlerMutex);
                    auto& active = owner.m_activeDispatches;
                    active.erase(std::find(active.begin(), active.end(), number));
                }
                owner.m_dispatchEnded.notify_all();
            }
        } end{*this, number};

        for (const auto& handler : internalHandlers) {
            callUserCallback("An internal event handler", [&] { handler->Handle(event); });
        }
        // Without C handlers the delivery allocates nothing more.
        if (!dispatch || handlers.empty()) {
            return;
        }
        // One handler at a time, so one removed while this event is being
        // delivered (its owner may be gone) is skipped from then on.
        CEventHandlerList one(1);
        for (const CEventHandler& handler : handlers) {
            if (m_removals.load() != removalsBefore && !isStillRegistered(handler)) {
                continue;
            }
            one[0] = handler;
            dispatch(event, one);
        }
    });
}

template <typename Core>
bool KinletInternalBase<Core>::isStillRegistered(const CEventHandler& handler) {
    std::lock_guard<std::mutex> lock(m_handlerMutex);
    return std::find(m_handlers.begin(), m_handlers.end(), handler) != m_handlers.end();
}

template <typename Core>
void KinletInternalBase<Core>::RemoveEventHandler(void (*handler)(vetra_event*, void*),
                                                  void* user) {
    std::unique_lock<std::mutex> lock(m_handlerMutex);
    const CEventHandler pair(handler, user);
    m_handlers.erase(std::remove(m_handlers.begin(), m_handlers.end(), pair), m_handlers.end());
    ++m_removals;
    if (CallbackScope::isDelivering(self())) {
        return;
    }
    // Deliveries are numbered in the order they begin and leave the list in
    // any order; those that began after this point cannot hold the pair.
    const uint64_t last = m_nextDispatch;
    m_dispatchEnded.wait(
        lock, [&] { return m_activeDispatches.empty() || m_activeDispatches.front() > last; });
}

template <typename Core>
bool KinletInternalBase<Core>::ConnectWithAdapter(std::unique_ptr<vetra::internal::ISerialIO> io) {
    if (IsConnected()) {
        Disconnect();
    }
    try {
        return BaseVetraDevice::Connect(io.release());
    } catch (...) {
        // Whatever the connect had set up goes; the port with it.
        Disconnect();
        throw;
    }
}

template class KinletInternalBase<vetra::internal::KinletCore>;
template class KinletInternalBase<vetra::internal::KinletAnimateCore>;

}  // namespace vetra_c_sdk::internal
