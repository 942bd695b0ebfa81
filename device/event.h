#pragma once

#include <cstdint>
#include <cstring>
#include <functional>

#include "device/event_header.h"
#include "transport/ref_counted.h"

namespace vetra::internal::Eventing {

// The bytes that follow an event header, in one malloc block together with
// this object so that copies of an event share them. Two spare bytes follow
// the message; the first is always zero, so the bytes read safely as text.
class ExtraMessagePayload final : public RefCounted {
  public:
    // Null for null data, length 0 or a failed allocation; the caller owns the
    // one reference.
    static ExtraMessagePayload* create(const uint8_t* data, uint16_t length);

    // Longest text whose bytes and terminating NUL fit the 16-bit length.
    static constexpr std::size_t kMaxTextLength = 65534;

    // The text's bytes followed by its NUL; the length counts the NUL, so
    // "abc" is stored as 61 62 63 00 with length 4. A longer text keeps its
    // first kMaxTextLength bytes and still ends in a NUL. Null for a null
    // text or a failed allocation.
    static ExtraMessagePayload* create(const char* text) {
        if (text == nullptr) {
            return nullptr;
        }
        const std::size_t kept = strnlen(text, kMaxTextLength);
        ExtraMessagePayload* payload =
            create(reinterpret_cast<const uint8_t*>(text), static_cast<uint16_t>(kept + 1));
        if (payload != nullptr) {
            // A cut text carries a character here, not its terminator.
            payload->mutableData()[kept] = 0;
        }
        return payload;
    }

    // The block came from malloc: destroy in place and free, never delete.
    void unref() const override;

    uint16_t length() const { return m_length; }
    const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(this + 1); }

  private:
    ExtraMessagePayload() = default;
    ~ExtraMessagePayload() override = default;
    uint8_t* mutableData() { return reinterpret_cast<uint8_t*>(this + 1); }

    uint16_t m_length = 0;
};

// An event as the device reported it: the 22-byte header and, optionally,
// the extra message, shared by reference between copies.
class Event {
  public:
    // Type 0 and 18 zero data bytes, no message.
    Event();
    // The header and no message.
    explicit Event(const EventHeader& eventHeader) : header(eventHeader) {}
    // The header and the text as message (none for a null text).
    Event(const EventHeader& eventHeader, const char* text) : header(eventHeader) {
        setExtraMessage(text);
    }
    Event(const Event& other);
    Event(Event&& other) noexcept;
    Event& operator=(const Event& other);
    Event& operator=(Event&& other) noexcept;
    ~Event();

    // Replaces the message; null data or length 0 leaves none.
    void setExtraMessage(const uint8_t* data, uint16_t length);
    // Replaces the message with the text and its NUL; a null text only clears.
    // Copies of this event keep the message they had.
    void setExtraMessage(const char* text) {
        if (m_payload != nullptr) {
            m_payload->unref();
            m_payload = nullptr;
        }
        m_payload = ExtraMessagePayload::create(text);
    }
    // The message bytes as zero-terminated text, or null without a message.
    const char* getExtraMessageStr() const;
    bool hasExtraMessage() const { return m_payload != nullptr; }
    // All stored bytes (a NUL stored with a text included), or null without a
    // message. Valid while this event, or a copy of it, holds the message.
    const uint8_t* getExtraMessage() const {
        return m_payload != nullptr ? m_payload->data() : nullptr;
    }
    uint16_t getExtraMessageLength() const {
        return m_payload != nullptr ? m_payload->length() : 0;
    }

    EventHeader header;

  private:
    ExtraMessagePayload* m_payload = nullptr;
};

struct EventHandler {
    std::function<void(const Event&)> callback;

    void Handle(const Event& event) const {
        if (callback) {
            callback(event);
        }
    }
};

}  // namespace vetra::internal::Eventing
