// Events as KinletInternal.GetEvents gives them: a dict of the type code, the
// type's details read from the C record's union, and the extra message when
// there is one. Texts come from the device: one that is not UTF-8 reads with
// U+FFFD in place of its bad bytes, as raising would lose every event the call
// has already taken from the queue.

#include <pybind11/pybind11.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "device/event_header.h"
#include "python/binding_helpers.h"
#include "python/kinlet_bindings.h"
#include "vetra/event.hpp"
#include "vetra/vetra.h"

namespace py = pybind11;
namespace vp = vetra::python;

namespace {

using EventType = vetra::internal::Eventing::EventType;

constexpr bool kLenient = true;

constexpr uint32_t Code(EventType type) {
    return static_cast<uint32_t>(type);
}

// The keys of one type's details; empty for a type without any.
py::dict EventDetails(uint32_t type, const vetra_event_data& data) {
    py::dict details;
    switch (type) {
        case Code(EventType::Disabled):
            details["cause"] = data.cause;
            break;
        case Code(EventType::Connected):
        case Code(EventType::Disconnected):
            details["connection_type"] = data.connection_type;
            break;
        case Code(EventType::Error):
            details["error_type"] = data.error.error_type;
            details["message"] = vp::StrFromChars(data.error.message, kLenient);
            break;
        case Code(EventType::FatalError):
            details["fatal_error_type"] = data.error.error_type;
            details["message"] = vp::StrFromChars(data.error.message, kLenient);
            break;
        case Code(EventType::RegisteredEntity):
            details["entity_id"] = data.id;
            break;
        case Code(EventType::Custom):
            details["custom_type"] = data.custom.type;
            // The length byte comes from the device: never past the array.
            details["custom_data"] = vp::ToBytes(data.custom.data, data.custom.length);
            break;
        case Code(EventType::HeartBeat):
            details["status"] = data.heartbeat.status;
            details["enabled"] = data.heartbeat.enabled;
            details["connected_usb"] = data.heartbeat.connected_usb;
            details["can_ok"] = data.heartbeat.can_ok;
            break;
        default:
            break;
    }
    return details;
}

}  // namespace

py::list vp::EventDicts(const std::vector<vetra::Event>& events) {
    py::list dicts;
    for (const vetra::Event& event : events) {
        py::dict dict;
        dict["type"] = event.getType();
        dict["data"] = EventDetails(event.getType(), *event.getData());
        const char* extra = event.getExtraMessage();
        if (extra != nullptr && extra[0] != '\0') {
            dict["extra_message"] = StrFromBytes(extra, std::strlen(extra), kLenient);
        }
        dicts.append(dict);
    }
    return dicts;
}
