/*
 * Builds event headers for tests as a device sends them. Value-initialisation zeroes the whole
 * header, including data bytes that no event type uses, and each builder then sets only the type
 * and its own data fields. heartbeatHeader always marks the heartbeat as enabled.
 */
#pragma once

#include <cstdint>

#include "device/event_header.h"

namespace vetra::test {

// Event headers as a device sends them; unused data bytes are zero.
inline internal::Eventing::EventHeader eventHeader(internal::Eventing::EventType type) {
    internal::Eventing::EventHeader header{};
    header.type = type;
    return header;
}

inline internal::Eventing::EventHeader heartbeatHeader(internal::Eventing::Status status) {
    internal::Eventing::EventHeader header = eventHeader(internal::Eventing::EventType::HeartBeat);
    header.data.heartBeat.status = status;
    header.data.heartBeat.enabled = 1;
    return header;
}

inline internal::Eventing::EventHeader registeredEntityHeader(uint16_t id) {
    internal::Eventing::EventHeader header =
        eventHeader(internal::Eventing::EventType::RegisteredEntity);
    header.data.registeredEntity.id = id;
    return header;
}

}  // namespace vetra::test
