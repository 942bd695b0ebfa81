#pragma once

#include "device/event.h"
#include "vetra/event.hpp"
#include "vetra/vetra.h"

namespace vetra::internal {

// The C record of an internal event: type and details as the public record
// lays them out, every unused byte 0, extra null. Who fills extra, and how it
// is owned, is the caller's choice.
vetra_event toCEventRecord(const Eventing::Event& event);

// As toCEventRecord, with extra a malloc copy of the event's text (null when
// it has none or the allocation fails); the caller frees it with free.
vetra_event toCEventRecordWithOwnedExtra(const Eventing::Event& event);

// The C++ event of an internal event; its text is copied.
vetra::Event toCppEvent(const Eventing::Event& event);

vetra::Event from_c_event(const vetra_event& record);

}  // namespace vetra::internal
