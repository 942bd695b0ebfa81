/*
 * Builds transmissions inside pool slots and reads their headers. Each factory acquires a slot
 * sized for header plus payload and fills its bytes. adoptSlot then constructs the Transmission
 * object in the slot's own wrapper bytes, so wrapping allocates nothing, and the reference acquire
 * set on the slot becomes the object's. unref destroys the object and releases the slot once the
 * last reference is given back. The accessors return null or zero until the slot holds a whole
 * 12-byte header, and payloadLength also refuses a declared length the slot cannot hold.
 */
#include "transport/transmission.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "transport/console_logger.h"

namespace vetra::internal::Transmission {

namespace {
constexpr const char* kTag = "Transmission";
}

// adoptSlot builds the object with placement new in the slot's wrapper bytes, so its size and
// alignment must fit that room.
static_assert(sizeof(Transmission) <= sizeof(TransmissionSlot::wrapper) &&
                  alignof(Transmission) <= alignof(void*),
              "a transmission object fits the room its slot keeps for it");

void Transmission::unref() const {
    if (!decrementRefCount()) {
        return;
    }
    // The object lives in its slot: it is gone before the slot is returned,
    // since the next holder builds its own object there.
    TransmissionSlot* slot = m_slot;
    this->~Transmission();
    // release drops the slot reference that acquire set, after which the next acquire may hand the
    // slot out again.
    TransmissionPool::instance()->release(slot);
}

Transmission* Transmission::build(TransmissionType type, const void* payload, std::size_t len,
                                  uint16_t packetCount) {
    // Saturated, so that a length near SIZE_MAX cannot wrap past the pool's
    // size check into a small slot.
    const std::size_t total = len <= SIZE_MAX - kHeaderSize ? len + kHeaderSize : SIZE_MAX;
    // acquire takes a small slot for totals up to 512 and a large one otherwise. A 4090-byte
    // payload gives 4102 and is refused, since it exceeds 4096.
    TransmissionSlot* slot = TransmissionPool::instance()->acquire(total);
    if (slot == nullptr) {
        ConsoleLogger::getInstance()->logError(kTag, "build: pool acquire failed for %u bytes",
                                               static_cast<unsigned>(total));
        return nullptr;
    }
    // Value-initialised, so the reserved bytes go out as zero.
    TransmissionHeader header{};
    header.type = static_cast<uint8_t>(type);
    // The narrowing is exact here: total passed the pool's 4096 limit.
    header.dataLength = static_cast<uint32_t>(len);
    header.packetCount = packetCount;
    header.flags = 0;
    header.version = kProtocolVersion;
    std::memcpy(slot->data, &header, kHeaderSize);
    // A null payload leaves the payload bytes as the slot holds them, to be filled through
    // getPayloadBytesMutable.
    if (payload != nullptr && len > 0) {
        std::memcpy(slot->data + kHeaderSize, payload, len);
    }
    slot->length = len + kHeaderSize;
    return adoptSlot(slot);
}

Transmission* Transmission::adoptSlot(TransmissionSlot* slot) {
    if (slot == nullptr) {
        return nullptr;
    }
    // Constructed in place, so the object's storage goes back to the pool together with the slot.
    return new (slot->wrapper) Transmission(slot);
}

Transmission* Transmission::createFromBuffer(const uint8_t* bytes, std::size_t len) {
    // Anything shorter than 12 bytes cannot hold a header.
    if (bytes == nullptr || len < kHeaderSize) {
        ConsoleLogger::getInstance()->logError(kTag, "createFromBuffer: invalid input");
        return nullptr;
    }
    TransmissionSlot* slot = TransmissionPool::instance()->acquire(len);
    if (slot == nullptr) {
        ConsoleLogger::getInstance()->logError(
            kTag, "createFromBuffer: pool acquire failed (%u bytes)", static_cast<unsigned>(len));
        return nullptr;
    }
    // The image's own dataLength is kept even when it disagrees with len; payloadLength checks it
    // against capacity only.
    std::memcpy(slot->data, bytes, len);
    slot->length = len;
    // Only the version byte is rewritten, to the host's protocol version.
    reinterpret_cast<TransmissionHeader*>(slot->data)->version = kProtocolVersion;
    return adoptSlot(slot);
}

Transmission* Transmission::create(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) {
        return nullptr;
    }
    return createFromBuffer(bytes.data(), bytes.size());
}

Transmission* Transmission::create(std::vector<uint8_t>&& bytes) {
    // Moving into a local frees the caller's buffer when this returns; the slot still receives a
    // copy.
    const std::vector<uint8_t> owned(std::move(bytes));
    return create(owned);
}

void Transmission::appendPayload(const uint8_t* bytes, std::size_t len) {
    TransmissionHeader* header = getHeaderMutable();
    if (bytes == nullptr || len == 0 || header == nullptr) {
        return;
    }
    const std::size_t pos = m_slot->length > kHeaderSize ? m_slot->length : kHeaderSize;
    // With dataLength 100 and 40 bytes already present (length 52), a 70-byte append is refused
    // because 70 > 100 - 40, while a 60-byte one fills the slot to length 112.
    const std::size_t current = pos - kHeaderSize;
    // Compared by subtraction: current + len could wrap.
    const std::size_t room =
        std::min<std::size_t>(header->dataLength, m_slot->capacity - kHeaderSize);
    if (current > room || len > room - current) {
        ConsoleLogger::getInstance()->logError(
            kTag, "appendPayload overflow (curr=%u, add=%u, decl=%u)",
            static_cast<unsigned>(current), static_cast<unsigned>(len),
            static_cast<unsigned>(header->dataLength));
        return;
    }
    std::memcpy(m_slot->data + pos, bytes, len);
    m_slot->length = pos + len;
}

const TransmissionHeader* Transmission::getHeader() const {
    // A header counts only once the slot's length covers all 12 bytes.
    if (m_slot == nullptr || m_slot->length < kHeaderSize) {
        return nullptr;
    }
    return reinterpret_cast<const TransmissionHeader*>(m_slot->data);
}

TransmissionHeader* Transmission::getHeaderMutable() {
    if (m_slot == nullptr || m_slot->length < kHeaderSize) {
        return nullptr;
    }
    return reinterpret_cast<TransmissionHeader*>(m_slot->data);
}

uint32_t Transmission::getTotalSize() const {
    const TransmissionHeader* header = getHeader();
    // Uses the declared dataLength without checking it against capacity, unlike payloadLength.
    return header != nullptr ? header->dataLength + static_cast<uint32_t>(kHeaderSize) : 0;
}

const uint8_t* Transmission::getPayloadBytes() const {
    return getHeader() != nullptr ? m_slot->data + kHeaderSize : nullptr;
}

uint8_t* Transmission::getPayloadBytesMutable() {
    return getHeader() != nullptr ? m_slot->data + kHeaderSize : nullptr;
}

void Transmission::setPacketCount(uint16_t packetCount) {
    if (TransmissionHeader* header = getHeaderMutable()) {
        header->packetCount = packetCount;
    }
}

std::size_t Transmission::payloadLength() const {
    const TransmissionHeader* header = getHeader();
    // A copied header declaring 600 bytes in a 512-byte slot gives 0, since 600 exceeds 512 - 12.
    if (header == nullptr || header->dataLength > m_slot->capacity - kHeaderSize) {
        return 0;
    }
    return header->dataLength;
}

}  // namespace vetra::internal::Transmission
