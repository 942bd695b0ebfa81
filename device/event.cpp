/*
 * Keeps event messages in reference-counted payloads, each at the front of one malloc block with
 * the message bytes directly after the object. Copies of an event share a payload by taking a
 * reference, and moves hand the payload over and leave the source without one. When
 * decrementRefCount reports true, unref destroys the object in place and frees the block.
 */
#include "device/event.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace vetra::internal::Eventing {

namespace {
constexpr std::size_t kSpareBytes = 2;
}

ExtraMessagePayload* ExtraMessagePayload::create(const uint8_t* data, uint16_t length) {
    if (data == nullptr || length == 0) {
        return nullptr;
    }
    // The two spare bytes after the message let a NUL follow even binary data, so
    // getExtraMessageStr can hand out any payload as text.
    void* block = std::malloc(sizeof(ExtraMessagePayload) + length + kSpareBytes);
    if (block == nullptr) {
        return nullptr;
    }
    // Placement new builds the object at the start of the block; data() then points just past it,
    // sizeof(ExtraMessagePayload) bytes in, where the message is copied.
    auto* payload = new (block) ExtraMessagePayload();
    payload->m_length = length;
    std::memcpy(payload->mutableData(), data, length);
    payload->mutableData()[length] = 0;
    return payload;
}

void ExtraMessagePayload::unref() const {
    if (decrementRefCount()) {
        this->~ExtraMessagePayload();
        std::free(const_cast<ExtraMessagePayload*>(this));
    }
}

Event::Event() {
    std::memset(&header, 0, sizeof(header));
}

Event::Event(const Event& other) : header(other.header), m_payload(other.m_payload) {
    if (m_payload != nullptr) {
        m_payload->ref();
    }
}

Event::Event(Event&& other) noexcept : header(other.header), m_payload(other.m_payload) {
    other.m_payload = nullptr;
}

Event& Event::operator=(const Event& other) {
    if (this == &other) {
        return *this;
    }
    // Take the new reference before dropping the old: both may be one payload.
    if (other.m_payload != nullptr) {
        other.m_payload->ref();
    }
    if (m_payload != nullptr) {
        m_payload->unref();
    }
    header = other.header;
    m_payload = other.m_payload;
    return *this;
}

Event& Event::operator=(Event&& other) noexcept {
    if (this == &other) {
        return *this;
    }
    if (m_payload != nullptr) {
        // Dropping the old reference first is harmless here: the incoming payload is taken over
        // rather than referenced again, and other still holds its own reference until the
        // handover.
        m_payload->unref();
    }
    header = other.header;
    m_payload = other.m_payload;
    other.m_payload = nullptr;
    return *this;
}

Event::~Event() {
    if (m_payload != nullptr) {
        m_payload->unref();
    }
}

void Event::setExtraMessage(const uint8_t* data, uint16_t length) {
    if (m_payload != nullptr) {
        m_payload->unref();
        m_payload = nullptr;
    }
    if (data != nullptr && length != 0) {
        m_payload = ExtraMessagePayload::create(data, length);
    }
}

const char* Event::getExtraMessageStr() const {
    return m_payload != nullptr ? reinterpret_cast<const char*>(m_payload->data()) : nullptr;
}

}  // namespace vetra::internal::Eventing
