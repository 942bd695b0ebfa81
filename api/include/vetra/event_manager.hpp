#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "vetra/vetra.h"
#include "vetra/vetra_export.h"

namespace vetra_c_sdk::internal {
class DeviceLifetime;
}  // namespace vetra_c_sdk::internal

namespace vetra::managers {

// Delivers the events of one device to std::function handlers as they
// arrive, and reads events by polling. Works on a device handle that it does
// not own: it serves the device that is behind the handle when the manager is
// made. The manager and the device may be destroyed in either order; once the
// device is gone, every operation answers as without a handle.
class VETRA_API EventManager {
  public:
    using Handler = std::function<void(const vetra_event&)>;

    explicit EventManager(kl_base_t* handle);
    // Unregisters from the device if it still exists. Once it returns, no
    // handler of this manager runs any more: an event being delivered on
    // another thread is waited for. From inside a handler of the same device
    // (on the thread that delivers its bytes) it does not wait: no later
    // event reaches this manager, and neither does the event being delivered
    // if its turn has not come; but when one of this manager's own handlers
    // destroys it, the handlers after that one still receive that event
    // (they run from a copy of the list, which needs nothing of the manager).
    // Do not destroy it from inside a function of the device's serial table
    // (its write, say) while a handler of that device may send on the thread
    // that delivers its bytes: that handler waits for the link the table's
    // thread is writing on, and this destructor waits for that handler.
    ~EventManager();
    EventManager(const EventManager&) = delete;
    EventManager& operator=(const EventManager&) = delete;

    // Appends handler; every later event reaches every handler once, in the
    // order they were added, on the thread that delivers the device's bytes.
    // The record's extra text is valid during the call only. A handler may
    // add handlers (they get the next event); one that throws is logged and
    // the next still runs. VETRA_ERR_INVALID_ARGUMENT without a handle;
    // a failed registration with the device is returned and tried again by
    // the next call (the handler stays).
    vetra_error AddEventHandler(Handler handler);
    // See vetra_GetLatestEvent; VETRA_ERR_INVALID_ARGUMENT without a handle.
    vetra_error GetLatestEvent(vetra_event& out);
    std::optional<vetra_event> GetLatestEvent();
    // Takes the device's whole event queue and returns its 64 oldest events;
    // the others are lost. Their extra texts live in a buffer of the calling
    // thread until its next such call.
    std::vector<vetra_event> GetEvents();

  private:
    static void c_event_callback(vetra_event* event, void* user);
    // Runs use() while the device exists and cannot go; false when it is
    // gone or there is none.
    template <typename Use>
    bool withDevice(Use&& use);

    kl_base_t* const m_handle;
    // The device's, taken at construction; null without a device. The handle
    // is used only while this says the device exists.
    const std::shared_ptr<vetra_c_sdk::internal::DeviceLifetime> m_lifetime;
    // Guards m_handlers and m_registered; held while registering with the
    // device, never while a handler runs.
    std::mutex m_mutex;
    std::vector<Handler> m_handlers;
    bool m_registered = false;
};

}  // namespace vetra::managers
