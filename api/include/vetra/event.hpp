#pragma once

#include <cstdint>
#include <string>

#include "vetra/vetra.h"
#include "vetra/vetra_export.h"

namespace vetra {

// An event of the device for C++ callers: the C record with the extra
// message held as an owned string. The record's own extra pointer is always
// null, so an Event never points into the library's buffers.
class VETRA_API Event {
  public:
    // Copies the record and, when it has one, its extra text.
    explicit Event(const vetra_event& record);
    Event(const Event& other);
    Event(Event&& other) noexcept;
    Event& operator=(const Event& other);
    Event& operator=(Event&& other) noexcept;
    ~Event();

    uint32_t getType() const;
    // The 36-byte details union of the record; the member to read follows
    // from the type.
    const vetra_event_data* getData() const;
    // Null when the event has no extra text.
    const char* getExtraMessage() const;

  private:
    vetra_event m_record;
    std::string m_extra;
};

}  // namespace vetra
