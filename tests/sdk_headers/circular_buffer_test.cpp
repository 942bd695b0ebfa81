#include "sdk_headers/circular_buffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vetra::internal {
namespace {

using ByteRing = CircularBuffer<unsigned char>;

std::vector<unsigned char> drain(ByteRing& ring) {
    std::vector<unsigned char> out;
    while (ring.size() != 0) {
        out.push_back(ring.front());
        ring.pop();
    }
    return out;
}

TEST(CircularBuffer, KeepsTheNewestElementsOldestFirst) {
    struct Case {
        uint32_t capacity;
        int pushes;  // pushes the values 1, 2, ... pushes
        uint32_t size;
        std::vector<unsigned char> drained;
    };
    const std::vector<Case> cases = {
        {1, 0, 0, {}},
        {1, 1, 1, {1}},
        {1, 2, 1, {2}},
        {2, 5, 2, {4, 5}},
        {4, 3, 3, {1, 2, 3}},
        {4, 4, 4, {1, 2, 3, 4}},
        {4, 5, 4, {2, 3, 4, 5}},
        {4, 6, 4, {3, 4, 5, 6}},
        {8, 19, 8, {12, 13, 14, 15, 16, 17, 18, 19}},
        // Capacities that are not a power of two keep the same order.
        {3, 5, 3, {3, 4, 5}},
        {5, 7, 5, {3, 4, 5, 6, 7}},
        {6, 13, 6, {8, 9, 10, 11, 12, 13}},
        {7, 7, 7, {1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "capacity " << c.capacity << ", pushes " << c.pushes);
        ByteRing ring(c.capacity);
        for (int i = 1; i <= c.pushes; ++i) {
            ring.push(static_cast<unsigned char>(i));
        }
        EXPECT_EQ(ring.capacity(), c.capacity);
        EXPECT_EQ(ring.size(), c.size);
        if (!c.drained.empty()) {
            EXPECT_EQ(ring.front(), c.drained.front());
        }
        EXPECT_EQ(drain(ring), c.drained);
    }
}

TEST(CircularBuffer, CapacityZeroIsRefused) {
    EXPECT_THROW(ByteRing ring(0), std::invalid_argument);
}

TEST(CircularBuffer, PopOnEmptyChangesNothingAndSlotsAreNotCleared) {
    ByteRing fresh(4);
    EXPECT_EQ(fresh.front(), 0);  // storage starts zeroed
    fresh.pop();
    EXPECT_EQ(fresh.size(), 0u);

    ByteRing one(1);
    one.push(7);
    one.pop();
    one.pop();
    EXPECT_EQ(one.size(), 0u);
    EXPECT_EQ(one.front(), 7);
    one.push(9);
    EXPECT_EQ(one.size(), 1u);
    EXPECT_EQ(one.front(), 9);
}

TEST(CircularBuffer, InterleavedPushAndPopWrapAroundANonPowerOfTwoRing) {
    ByteRing ring(3);
    std::vector<unsigned char> seen;
    unsigned char next = 0;
    for (int round = 0; round < 10; ++round) {
        ring.push(next++);
        ring.push(next++);
        seen.push_back(ring.front());
        ring.pop();
    }
    // Each round adds one net element; from the third round on the ring is
    // full and every second push drops the oldest.
    const std::vector<unsigned char> expected = {0, 1, 3, 5, 7, 9, 11, 13, 15, 17};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(drain(ring), (std::vector<unsigned char>{18, 19}));
}

// One producer that never overruns the consumer: every byte arrives once and
// in order.
TEST(CircularBuffer, ProducerAndConsumerThreadsSeeEveryByteInOrder) {
    constexpr int kBytes = 200000;
    ByteRing ring(64);
    std::thread producer([&] {
        for (int i = 0; i < kBytes; ++i) {
            while (ring.size() == ring.capacity()) {
                std::this_thread::yield();
            }
            ring.push(static_cast<unsigned char>(i));
        }
    });
    int received = 0;
    int outOfOrder = 0;
    while (received < kBytes) {
        if (ring.size() == 0) {
            std::this_thread::yield();
            continue;
        }
        if (ring.front() != static_cast<unsigned char>(received)) {
            ++outOfOrder;
        }
        ring.pop();
        ++received;
    }
    producer.join();
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_EQ(ring.size(), 0u);
}

// Producers that overwrite while a consumer reads: the ring stays within its
// capacity and every byte read is one that some producer wrote.
TEST(CircularBuffer, OverwritingProducersAndAConsumerKeepTheRingConsistent) {
    constexpr int kPushesPerProducer = 50000;
    ByteRing ring(5);
    std::atomic<bool> producing{true};
    std::vector<std::thread> producers;
    for (unsigned char tag : {0x10, 0x20}) {
        producers.emplace_back([&ring, tag] {
            for (int i = 0; i < kPushesPerProducer; ++i) {
                ring.push(static_cast<unsigned char>(tag | (i & 0x0F)));
            }
        });
    }
    int foreign = 0;
    int oversize = 0;
    std::thread consumer([&] {
        while (producing.load()) {
            if (ring.size() > ring.capacity()) {
                ++oversize;
            }
            const unsigned char value = ring.front();
            // Zero only before the first push reaches the read slot.
            if (value != 0 && (value & 0xF0) != 0x10 && (value & 0xF0) != 0x20) {
                ++foreign;
            }
            ring.pop();
        }
    });
    for (std::thread& t : producers) {
        t.join();
    }
    producing.store(false);
    consumer.join();
    EXPECT_EQ(foreign, 0);
    EXPECT_EQ(oversize, 0);
    EXPECT_LE(ring.size(), ring.capacity());
}

}  // namespace
}  // namespace vetra::internal
