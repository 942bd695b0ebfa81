#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Sensor-module data relayed by the device: a 5-byte header naming the first
// record, then further records of {u16 id, u16 len, len bytes}. Ids are the
// modules' name ids.
namespace vetra::internal::ModuleData {

// The host does not look at the type.
enum class ModuleDataType : uint8_t {
    NewData = 0,
    PushData = 1,
};

#pragma pack(push, 1)
struct ModuleDataUnitHeader {
    uint16_t id;
    uint16_t len;
};

struct ModulePushData {
    uint16_t id;
    uint16_t len;
};

union ModuleDataUnion {
    ModuleDataUnitHeader dataUnit;
    ModulePushData pushData;
};

struct ModuleDataHeader {
    ModuleDataType type;
    ModuleDataUnion data;
};
#pragma pack(pop)
static_assert(sizeof(ModuleDataUnion) == 4);
static_assert(sizeof(ModuleDataHeader) == 5, "module data header is 5 bytes on the wire");

inline constexpr std::size_t kRecordHeaderSize = sizeof(ModuleDataUnitHeader);

// Calls onRecord(uint16_t id, const uint8_t* data, std::size_t size) for each
// record of a ModuleData payload, in order.
// A payload shorter than the header yields nothing. The header's record is
// taken only when at least one byte follows the header and its len fits;
// a record that does not fit and any tail shorter than a record header end
// the walk. Every length is checked against the payload before it is used.
template <typename OnRecord>
void forEachRecord(const uint8_t* payload, std::size_t size, OnRecord&& onRecord) {
    if (payload == nullptr || size < sizeof(ModuleDataHeader)) {
        return;
    }
    ModuleDataHeader header;
    std::memcpy(&header, payload, sizeof(header));
    const uint8_t* rest = payload + sizeof(header);
    std::size_t left = size - sizeof(header);

    const std::size_t firstLength = header.data.dataUnit.len;
    if (left > 0 && left >= firstLength) {
        onRecord(uint16_t{header.data.dataUnit.id}, rest, firstLength);
        rest += firstLength;
        left -= firstLength;
    }
    while (left >= kRecordHeaderSize) {
        ModuleDataUnitHeader record;
        std::memcpy(&record, rest, sizeof(record));
        const std::size_t length = record.len;
        if (left - kRecordHeaderSize < length) {
            return;
        }
        onRecord(uint16_t{record.id}, rest + kRecordHeaderSize, std::size_t{length});
        rest += kRecordHeaderSize + length;
        left -= kRecordHeaderSize + length;
    }
}

}  // namespace vetra::internal::ModuleData
