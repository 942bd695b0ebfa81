/*
 * Converts internal events into the public C record and the C++ event. toCEventRecord builds the
 * zeroed record and fills only the union member that matches the event type. The two other
 * converters add the event's text: one as a malloc copy the caller owns, the other as a borrowed
 * pointer used only while the C++ event is built.
 */
#include "device/c_event_record.h"

#include <cstdlib>
#include <cstring>

#include "device/event_header.h"

namespace vetra::internal {

vetra_event toCEventRecord(const Eventing::Event& event) {
    using Eventing::EventType;
    vetra_event record;
    // Zeroing every byte, padding included, makes each union byte that a type does not fill read
    // as 0, and supplies the error message's terminator.
    std::memset(&record, 0, sizeof(record));
    record.type = static_cast<int32_t>(event.header.type);
    const Eventing::EventData& data = event.header.data;
    // Types without a case, and any unlisted value, keep only the type field.
    switch (event.header.type) {
        case EventType::Disabled:
            record.data.cause = static_cast<uint8_t>(data.disabled.cause);
            break;
        case EventType::Connected:
        case EventType::Disconnected:
            record.data.connection_type = static_cast<uint8_t>(data.connected.type);
            break;
        case EventType::Error:
        case EventType::FatalError: {
            // The device fills all 16 characters without a terminator when
            // the text is that long; the C field always gets one.
            static_assert(sizeof(record.data.error.message) > Eventing::kErrorMessageSize);
            record.data.error.error_type = static_cast<uint8_t>(data.error.type);
            // Stops at the first zero or after 16 characters: "ABC" copies 3 bytes, and a full
            // 16-character text copies all 16, with the zeroed byte after it as the terminator.
            const std::size_t length = strnlen(data.error.message, Eventing::kErrorMessageSize);
            std::memcpy(record.data.error.message, data.error.message, length);
            break;
        }
        case EventType::RegisteredEntity:
            // The braced form refuses a narrowing conversion at compile time.
            record.data.id = uint16_t{data.registeredEntity.id};
            break;
        case EventType::Custom:
            static_assert(sizeof(record.data.custom) == sizeof(Eventing::CustomInfo));
            // Copied byte for byte; the assertion above keeps both layouts the same size.
            std::memcpy(&record.data.custom, &data.custom, sizeof(Eventing::CustomInfo));
            break;
        case EventType::PinInterrupt:
            record.data.pin = data.pinInterrupt.pin;
            break;
        case EventType::HeartBeat:
            // The status is reinterpreted as signed 8 bits.
            record.data.heartbeat.status = static_cast<int8_t>(data.heartBeat.status);
            record.data.heartbeat.enabled = data.heartBeat.enabled;
            record.data.heartbeat.connected_usb = data.heartBeat.connectedUSB;
            record.data.heartbeat.can_ok = data.heartBeat.canOK;
            break;
        default:
            break;
    }
    return record;
}

vetra_event toCEventRecordWithOwnedExtra(const Eventing::Event& event) {
    vetra_event record = toCEventRecord(event);
    if (const char* text = event.getExtraMessageStr()) {
        // The +1 copies the terminator too.
        const std::size_t size = std::strlen(text) + 1;
        // When malloc fails, extra stays null and the record is still returned.
        if (auto* copy = static_cast<char*>(std::malloc(size))) {
            std::memcpy(copy, text, size);
            record.extra = copy;
        }
    }
    return record;
}

vetra::Event toCppEvent(const Eventing::Event& event) {
    vetra_event record = toCEventRecord(event);
    // vetra::Event copies the text, so the record may borrow it.
    record.extra = const_cast<char*>(event.getExtraMessageStr());
    return vetra::Event(record);
}

vetra::Event from_c_event(const vetra_event& record) {
    return vetra::Event(record);
}

}  // namespace vetra::internal
