/*
 * Wraps one C event record so that it owns its text. The record is copied byte for byte and its
 * extra pointer cleared. The text is kept in a member string that copies and moves carry along.
 */
#include "vetra/event.hpp"

#include <cstring>
#include <utility>

namespace vetra {

Event::Event(const vetra_event& record) {
    std::memcpy(&m_record, &record, sizeof(m_record));
    // The copy must not point into the caller's memory, which may go away after construction.
    m_record.extra = nullptr;
    if (record.extra != nullptr) {
        m_extra = record.extra;
    }
}

Event::Event(const Event& other) : m_record(other.m_record), m_extra(other.m_extra) {}

Event::Event(Event&& other) noexcept
    : m_record(other.m_record), m_extra(std::move(other.m_extra)) {}

Event& Event::operator=(const Event& other) = default;

Event& Event::operator=(Event&& other) noexcept = default;

Event::~Event() = default;

uint32_t Event::getType() const {
    return static_cast<uint32_t>(m_record.type);
}

const vetra_event_data* Event::getData() const {
    return &m_record.data;
}

// An empty text, including a null extra in the source record, reads back as null.
const char* Event::getExtraMessage() const {
    return m_extra.empty() ? nullptr : m_extra.c_str();
}

}  // namespace vetra
