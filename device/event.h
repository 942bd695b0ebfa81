#pragma once

#include <cstdint>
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
    Event(const Event& other);
    Event(Event&& other) noexcept;
    Event& operator=(const Event& other);
    Event& operator=(Event&& other) noexcept;
    ~Event();

    // Replaces the message; null data or length 0 leaves none.
    void setExtraMessage(const uint8_t* data, uint16_t length);
    // The message bytes as zero-terminated text, or null without a message.
    const char* getExtraMessageStr() const;
    bool hasExtraMessage() const { return m_payload != nullptr; }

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
