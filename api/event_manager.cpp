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

EventManager::EventManager(kl_base_t* handle) : m_handle(handle) {}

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
    // removal waits for that delivery.
    vetra_c_sdk::internal::guardVoid([&] {
        if (vetra_c_sdk::internal::DeviceInternalBase* device =
                vetra_c_sdk::internal::device_of(m_handle)) {
            device->RemoveEventHandler(&EventManager::c_event_callback, this);
        }
    });
}

vetra_error EventManager::AddEventHandler(Handler handler) {
    if (m_handle == nullptr) {
        return VETRA_ERR_INVALID_ARGUMENT;
    }
    // Registering under the lock: an event that arrives meanwhile waits for
    // it and then finds the handler, and no second registration can start.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handlers.push_back(std::move(handler));
    if (!m_registered) {
        const vetra_error result =
            vetra_AddEventHandler(m_handle, &EventManager::c_event_callback, this);
        if (result != VETRA_OK) {
            return result;
        }
        m_registered = true;
    }
    return VETRA_OK;
}

vetra_error EventManager::GetLatestEvent(vetra_event& out) {
    if (m_handle == nullptr) {
        return VETRA_ERR_INVALID_ARGUMENT;
    }
    return vetra_GetLatestEvent(m_handle, &out);
}

std::optional<vetra_event> EventManager::GetLatestEvent() {
    if (m_handle == nullptr) {
        return std::nullopt;
    }
    vetra_event record{};
    if (vetra_GetLatestEvent(m_handle, &record) != VETRA_OK) {
        return std::nullopt;
    }
    return record;
}

std::vector<vetra_event> EventManager::GetEvents() {
    if (m_handle == nullptr) {
        return {};
    }
    std::array<vetra_event, kEventsPerRead> records{};
    int count = 0;
    if (vetra_GetEvents(m_handle, records.data(), kEventsPerRead, &count) != VETRA_OK ||
        count <= 0) {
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
