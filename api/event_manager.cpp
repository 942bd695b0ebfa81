#include "vetra/event_manager.hpp"

#include <array>
#include <utility>

#include "api/c_boundary.h"
#include "api/c_interface_internal.h"

namespace vetra::managers {

namespace {

// How many events one read takes; the rest of the queue is dropped.
constexpr int kEventsPerRead = 64;

}  // namespace

EventManager::EventManager(kl_base_t* handle)
    : m_handle(handle), m_lifetime(vetra_c_sdk::internal::lifetime_of(handle)) {}

EventManager::~EventManager() {
    bool registered = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        registered = m_registered;
    }
    if (!registered) {
        return;
    }
    // Not under m_mutex: a delivery in flight may be waiting for it, and the
    // removal waits for that delivery. A device that is gone delivers
    // nothing any more.
    vetra_c_sdk::internal::guardVoid([&] {
        m_lifetime->use([&](vetra_c_sdk::internal::DeviceInternalBase& device) {
            device.RemoveEventHandler(&EventManager::c_event_callback, this);
        });
    });
}

template <typename Use>
bool EventManager::withDevice(Use&& use) {
    return m_lifetime != nullptr &&
           m_lifetime->use([&](vetra_c_sdk::internal::DeviceInternalBase&) { use(); });
}

vetra_error EventManager::AddEventHandler(Handler handler) {
    vetra_error result = VETRA_ERR_INVALID_ARGUMENT;
    withDevice([&] {
        // Registering under the lock: an event that arrives meanwhile waits
        // for it and then finds the handler, and no second registration can
        // start.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_handlers.push_back(std::move(handler));
        if (m_registered) {
            result = VETRA_OK;
            return;
        }
        result = vetra_AddEventHandler(m_handle, &EventManager::c_event_callback, this);
        m_registered = result == VETRA_OK;
    });
    return result;
}

vetra_error EventManager::GetLatestEvent(vetra_event& out) {
    vetra_error result = VETRA_ERR_INVALID_ARGUMENT;
    withDevice([&] { result = vetra_GetLatestEvent(m_handle, &out); });
    return result;
}

std::optional<vetra_event> EventManager::GetLatestEvent() {
    vetra_event record{};
    if (GetLatestEvent(record) != VETRA_OK) {
        return std::nullopt;
    }
    return record;
}

std::vector<vetra_event> EventManager::GetEvents() {
    std::array<vetra_event, kEventsPerRead> records{};
    vetra_error result = VETRA_ERR_INVALID_ARGUMENT;
    int count = 0;
    withDevice([&] { result = vetra_GetEvents(m_handle, records.data(), kEventsPerRead, &count); });
    if (result != VETRA_OK || count <= 0) {
        return {};
    }
    return std::vector<vetra_event>(records.begin(), records.begin() + count);
}

void EventManager::c_event_callback(vetra_event* event, void* user) {
    if (event == nullptr || user == nullptr) {
        return;
    }
    auto* self = static_cast<EventManager*>(user);
    vetra_c_sdk::internal::callUserCallback("The EventManager delivery", [&] {
        // The library's record, text included, stays valid until this
        // returns, which is after the last handler.
        const vetra_event& record = *event;
        std::vector<Handler> handlers;
        {
            std::lock_guard<std::mutex> lock(self->m_mutex);
            handlers = self->m_handlers;
        }
        // self is not used from here on: a handler may destroy the manager.
        for (const Handler& handler : handlers) {
            if (handler) {
                vetra_c_sdk::internal::callUserCallback("An EventManager handler",
                                                        [&] { handler(record); });
            }
        }
    });
}

}  // namespace vetra::managers
