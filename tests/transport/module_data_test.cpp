/*
 * Runs every shared split case through forEachRecord. It collects each callback's id and a copy of
 * its bytes in call order, then compares them with the expected records.
 */
#include "transport/module_data.h"

#include <gtest/gtest.h>

#include <vector>

#include "module_data_cases.h"

namespace vetra::internal::ModuleData {
namespace {

using Bytes = std::vector<uint8_t>;
using test::ModuleRecord;

std::vector<ModuleRecord> split(const Bytes& payload) {
    std::vector<ModuleRecord> records;
    forEachRecord(payload.data(), payload.size(),
                  [&](uint16_t id, const uint8_t* data, std::size_t size) {
                      records.push_back({id, Bytes(data, data + size)});
                  });
    return records;
}

TEST(ModuleDataRecords, PayloadIsSplitByTheHeaderAndRecordLengths) {
    for (const auto& c : test::moduleDataSplitCases()) {
        EXPECT_EQ(split(c.payload), c.records) << c.name;
    }
}

}  // namespace
}  // namespace vetra::internal::ModuleData
