#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "transport/ref_counted.h"
#include "transport/transmission_header.h"
#include "transport/transmission_pool.h"

namespace vetra::internal::Transmission {

// One transmission (12-byte header and payload) in a pool slot. Created with
// one reference by the factories, inside the slot it wraps; each holder gives
// its reference back with unref(), and the last one returns the slot.
class Transmission final : public RefCounted {
  public:
    // The factory behind every outgoing transmission. The header gets flags 0
    // and version 4; payload may be null to reserve the bytes only.
    static Transmission* build(TransmissionType type, const void* payload, std::size_t len,
                               uint16_t packetCount);
    // Wraps a slot that is already filled and takes over the reference that
    // acquire gave; null for a null slot. A slot is wrapped once.
    static Transmission* adoptSlot(TransmissionSlot* slot);
    // Copies a whole header-plus-payload image.
    static Transmission* createFromBuffer(const uint8_t* bytes, std::size_t len);
    static Transmission* create(const std::vector<uint8_t>& bytes);
    static Transmission* create(std::vector<uint8_t>&& bytes);

    // The last reference destroys the object, then returns its slot.
    void unref() const override;

    // Appends payload bytes up to the declared dataLength.
    void appendPayload(const uint8_t* bytes, std::size_t len);

    const TransmissionHeader* getHeader() const;
    TransmissionHeader* getHeaderMutable();
    const uint8_t* getBuffer() const { return m_slot != nullptr ? m_slot->data : nullptr; }
    uint8_t* getBufferMutable() { return m_slot != nullptr ? m_slot->data : nullptr; }
    uint32_t getTotalSize() const;
    // Bytes the slot can hold, header included; 0 without a slot.
    std::size_t getCapacity() const { return m_slot != nullptr ? m_slot->capacity : 0; }
    const uint8_t* getPayloadBytes() const;
    uint8_t* getPayloadBytesMutable();
    void setPacketCount(uint16_t packetCount);
    // dataLength, or 0 without a header or when the header claims more bytes
    // than the slot can hold (the header may be a copy of foreign bytes).
    std::size_t payloadLength() const;

    // Views of a payload that starts with a fixed header T.
    template <typename T>
    const T* getPayload() const {
        if (payloadLength() < sizeof(T)) {
            return nullptr;
        }
        return reinterpret_cast<const T*>(getPayloadBytes());
    }

    template <typename T>
    const uint8_t* getVariableData() const {
        if (payloadLength() <= sizeof(T)) {
            return nullptr;
        }
        return getPayloadBytes() + sizeof(T);
    }

    template <typename T>
    std::size_t getVariableDataSize() const {
        const std::size_t length = payloadLength();
        return length > sizeof(T) ? length - sizeof(T) : 0;
    }

  private:
    explicit Transmission(TransmissionSlot* slot) : m_slot(slot) {}
    ~Transmission() override = default;

    TransmissionSlot* m_slot;
};

}  // namespace vetra::internal::Transmission
