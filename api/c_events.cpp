/*
 * Moves device events into C records and lets C code register handlers and choose automatic
 * polling. vetra_GetLatestEvent converts one vetra::Event, while vetra_GetEvents drains the
 * device's queue and converts up to the caller's limit. Extra texts are copied into thread-local
 * strings, and each record's extra points into them. A record's extra therefore stays readable
 * only until the same thread calls the same function again.
 */
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "api/c_boundary.h"
#include "api/c_interface_internal.h"
#include "device/base_vetra_device.h"
#include "device/c_event_record.h"

namespace vetra_c_sdk::internal {

namespace {

// The texts that the records of the last read on this thread point into:
// one for vetra_GetLatestEvent, one per record for vetra_GetEvents, so the
// records of one call stay readable across calls of the other.
thread_local std::string tls_event_message;
// The next vetra_GetEvents on this thread clears the vector, which leaves the extra pointers of
// earlier records dangling.
thread_local std::vector<std::string> tls_event_messages;

}  // namespace

// Starts from toCEventRecord, and replaces extra only when the event carries a non-empty message
// and a text string is given. A std::string keeps a terminator after its bytes, so extra reads as
// a C string, which an embedded zero byte would cut short.
void fill_event_view(const vetra::internal::Eventing::Event& event, vetra_event* out,
                     std::string* text) {
    *out = vetra::internal::toCEventRecord(event);
    const uint8_t* bytes = event.getExtraMessage();
    const std::size_t length = event.getExtraMessageLength();
    if (bytes != nullptr && length != 0 && text != nullptr) {
        text->assign(reinterpret_cast<const char*>(bytes), length);
        out->extra = text->data();
    }
}

void fill_event_from_cpp(const vetra::Event& event, vetra_event* out, std::string* text) {
    // Zeroing first leaves extra null when the event has no message.
    std::memset(out, 0, sizeof(*out));
    out->type = static_cast<int32_t>(event.getType());
    // Copies sizeof(out->data) bytes from getData as raw bytes, with no conversion of any field.
    std::memcpy(&out->data, event.getData(), sizeof(out->data));
    const char* extra = event.getExtraMessage();
    if (extra != nullptr && text != nullptr) {
        text->assign(extra);
        out->extra = text->data();
    }
}

}  // namespace vetra_c_sdk::internal

namespace c = vetra_c_sdk::internal;

extern "C" {

VETRA_API vetra_error vetra_AddEventHandler(kl_base_t* handle, vetra_event_handler handler,
                                            void* user) {
    return c::guardResult([&] {
        // A null handler is refused, so dispatch never has to call one. The same handler may be
        // added more than once.
        c::DeviceInternalBase* device = c::device_of(handle);
        if (device == nullptr || handler == nullptr) {
            return VETRA_ERR_INVALID_ARGUMENT;
        }
        device->AddEventHandler(handler, user);
        return VETRA_OK;
    });
}

VETRA_API vetra_error vetra_GetLatestEvent(kl_base_t* handle, vetra_event* out) {
    return c::guardResult([&] {
        c::DeviceInternalBase* device = c::device_of(handle);
        if (device == nullptr || out == nullptr) {
            return VETRA_ERR_INVALID_ARGUMENT;
        }
        // A disconnected device gives VETRA_ERR_NOT_CONNECTED, while a connected device with no
        // event gives VETRA_ERR_TIMEOUT.
        if (!device->IsConnected()) {
            return VETRA_ERR_NOT_CONNECTED;
        }
        const std::optional<vetra::Event> latest = device->GetLatestEvent();
        if (!latest) {
            return VETRA_ERR_TIMEOUT;
        }
        c::fill_event_from_cpp(*latest, out, &c::tls_event_message);
        return VETRA_OK;
    });
}

VETRA_API vetra_error vetra_GetEvents(kl_base_t* handle, vetra_event* out, int maxCount,
                                      int* count) {
    // With maxCount 4 and six queued events, four records are written, *count is 4, and the other
    // two are lost with the drain. An empty queue succeeds with *count 0.
    return c::guardResult([&] {
        c::DeviceInternalBase* device = c::device_of(handle);
        if (device == nullptr || out == nullptr || count == nullptr || maxCount <= 0) {
            return VETRA_ERR_INVALID_ARGUMENT;
        }
        // Only BaseVetraDevice offers DrainEvents; any other device kind gives
        // VETRA_ERR_INVALID_ARGUMENT.
        auto* base = dynamic_cast<vetra::internal::BaseVetraDevice*>(device);
        if (base == nullptr) {
            return VETRA_ERR_INVALID_ARGUMENT;
        }
        const std::vector<vetra::internal::Eventing::Event> events = base->DrainEvents();
        // What does not fit is dropped with the rest of the queue.
        const std::size_t n = std::min(static_cast<std::size_t>(maxCount), events.size());
        // Sized once before any record points into it: the strings never move.
        c::tls_event_messages.clear();
        c::tls_event_messages.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            c::fill_event_view(events[i], &out[i], &c::tls_event_messages[i]);
        }
        *count = static_cast<int>(n);
        return VETRA_OK;
    });
}

VETRA_API void vetra_SetAutoPollEvents(kl_base_t* handle, bool enable) {
    c::guardVoid([&] {
        if (c::DeviceInternalBase* device = c::device_of(handle)) {
            // The fallback 0 is returned when no model matches, and the setting is then silently
            // ignored.
            c::visit_model(device, 0, [&](auto& wrapper) {
                wrapper.device().SetAutoPollEvents(enable);
                return 0;
            });
        }
    });
}

}  // extern "C"
