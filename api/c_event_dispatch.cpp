#include <cstdlib>

#include "api/c_boundary.h"
#include "api/c_interface_internal.h"
#include "device/c_event_record.h"

namespace vetra_c_sdk::internal {

void fill_event_alloc(const vetra::internal::Eventing::Event& event, vetra_event* out) {
    *out = vetra::internal::toCEventRecordWithOwnedExtra(event);
}

void dispatch_event(const vetra::internal::Eventing::Event& event,
                    const CEventHandlerList& handlers) {
    // Named copies, not structured bindings: a lambda below captures them,
    // which C++17 does not allow for bindings.
    for (const auto& entry : handlers) {
        const auto handler = entry.first;
        void* const user = entry.second;
        if (handler == nullptr) {
            continue;
        }
        vetra_event record;
        fill_event_alloc(event, &record);
        // The text this call allocated is freed, whatever the handler left
        // in the record: a handler that points extra elsewhere must not make
        // the library free memory it never allocated.
        char* const text = record.extra;
        callUserCallback("An event handler", [&] { handler(&record, user); });
        std::free(text);
    }
}

}  // namespace vetra_c_sdk::internal
