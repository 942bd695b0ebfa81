/*
 * Shared table of ModuleData payloads and the records forEachRecord should report for each. A
 * payload opens with a 5-byte header: a leading byte, then a 16-bit id and a 16-bit length, both
 * low byte first. Each later record is a 4-byte id and length followed by its data.
 */
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

namespace vetra::test {

struct ModuleRecord {
    uint16_t id;
    std::vector<uint8_t> data;
    bool operator==(const ModuleRecord& other) const {
        return id == other.id && data == other.data;
    }
};

// googletest uses this to print a record in failure messages, showing its id and byte count.
inline void PrintTo(const ModuleRecord& r, std::ostream* os) {
    *os << "{id " << r.id << ", " << r.data.size() << " bytes}";
}

struct ModuleDataSplitCase {
    const char* name;
    std::vector<uint8_t> payload;
    std::vector<ModuleRecord> records;
};

// ModuleData payloads and the records they split into: a header record, then
// records of id, length and data until fewer than a record header remain.
inline const std::vector<ModuleDataSplitCase>& moduleDataSplitCases() {
    // The first case reads {0, 7, 0, 3, 0} as id 7 with 3 bytes, so it gives record 7 with 0xA,
    // 0xB, 0xC; then {9, 0, 0, 0} gives id 9 with no data. When the header's length exceeds the
    // bytes left, those bytes are read as records instead. A record whose length does not fit
    // (such as 0xFFFF with one byte left) ends the split.
    static const std::vector<ModuleDataSplitCase> cases = {
        {"header record and an empty record",
         {0, 7, 0, 3, 0, 0xA, 0xB, 0xC, 9, 0, 0, 0},
         {{7, {0xA, 0xB, 0xC}}, {9, {}}}},
        {"header only, len 0", {0, 7, 0, 0, 0}, {}},
        {"header only, len 3", {1, 7, 0, 3, 0}, {}},
        {"one byte more, len 0", {0, 7, 0, 0, 0, 0xEE}, {{7, {}}}},
        {"header len 10 with only 6 bytes: they are read as records",
         {0, 7, 0, 10, 0, 0x21, 0x00, 0x02, 0x00, 0x55, 0x66},
         {{0x21, {0x55, 0x66}}}},
        {"header len 10 with 6 bytes whose record does not fit",
         {0, 7, 0, 10, 0, 0x21, 0x00, 0x03, 0x00, 0x55, 0x66},
         {}},
        {"trailing bytes shorter than a record header are ignored",
         {0, 1, 0, 1, 0, 0x42, 5, 0, 1},
         {{1, {0x42}}}},
        {"several records in order",
         {0, 1, 0, 1, 0, 0x10, 2, 0, 2, 0, 0x20, 0x21, 3, 0, 1, 0, 0x30},
         {{1, {0x10}}, {2, {0x20, 0x21}}, {3, {0x30}}}},
        {"a record of the largest length does not read past the end",
         {0, 1, 0, 0, 0, 0x00, 0x02, 0xFF, 0xFF, 0x01},
         {{1, {}}}},
        {"too short for a header", {0, 7, 0, 0}, {}},
        {"empty", {}, {}},
    };
    return cases;
}

}  // namespace vetra::test
