#include "transport/drop_report_limiter.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

namespace vetra::internal {
namespace {

struct Drop {
    uint16_t key;
    int64_t nowMs;
    std::size_t reported;
};

TEST(DropReportLimiter, ReportsTheFirstDropThenTheCountAtMostOncePerInterval) {
    const Drop drops[] = {
        {5, 0, 1},     // the first of key 5
        {5, 10, 0},    //
        {5, 999, 0},   //
        {6, 999, 1},   // key 6 has a pace of its own
        {5, 1000, 3},  // an interval after the last report: the three since
        {5, 1500, 0},  //
        {5, 1999, 0},  //
        {5, 2000, 3},  //
        {5, 9000, 1},  // after a quiet time, the one drop
        {6, 9000, 1},  //
        {6, 9001, 0},  //
    };
    DropReportLimiter limiter(1000);
    for (const Drop& d : drops) {
        EXPECT_EQ(limiter.drop(d.key, d.nowMs), d.reported) << d.key << " at " << d.nowMs;
    }
}

TEST(DropReportLimiter, ManyKeysKeepTheCountsTheyHaveNotReported) {
    DropReportLimiter limiter(1000);
    for (uint16_t key = 0; key < 1000; ++key) {
        ASSERT_EQ(limiter.drop(key, 0), 1u);
    }
    EXPECT_EQ(limiter.drop(0, 500), 0u);
    // New keys an interval later make room among the quiet ones; key 0 still
    // holds a drop to report.
    for (uint16_t key = 1000; key < 2000; ++key) {
        ASSERT_EQ(limiter.drop(key, 1000), 1u);
    }
    EXPECT_EQ(limiter.drop(0, 1000), 2u);
    EXPECT_EQ(limiter.drop(1, 1000), 1u);
}

}  // namespace
}  // namespace vetra::internal
