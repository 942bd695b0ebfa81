/*
 * Checks the byte ring with one writer and one reader. A block push must store only what fits, and
 * peekBlock must return contiguous pieces split where the storage wraps. A second test streams a
 * megabyte between two threads and compares every byte against a pattern computed from its
 * position.
 */
#include "transport/rx_byte_ring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(RxByteRing, BlockPushStoresWhatFitsAndReadsBackInOrderAcrossTheWrap) {
    struct Case {
        std::size_t start;  // where the empty ring's indices stand
        std::size_t pushed;
        std::size_t stored;
        std::vector<std::size_t> blocks;  // the pieces reading gives back
    };
    // An 8-slot ring stores at most 7 bytes, so pushing 10 keeps 7. From start 5, bytes fill
    // indices 5 to 7 and then 0 and 1, so reading returns pieces of 3 and 2. From start 7 the
    // pieces are 1 and 6.
    const Case cases[] = {
        {0, 0, 0, {}},     {0, 3, 3, {3}},    {0, 10, 7, {7}},
        {5, 3, 3, {3}},  // up to the last index exactly
        {5, 5, 5, {3, 2}}, {5, 9, 7, {3, 4}}, {7, 7, 7, {1, 6}},
    };
    for (const Case& c : cases) {
        RxByteRing<8> ring;
        // Each push followed by a pop moves both indices forward and leaves the ring empty, which
        // sets where the wrap falls.
        for (std::size_t i = 0; i < c.start; ++i) {
            uint8_t byte = 0;
            ASSERT_TRUE(ring.push(0xEE));
            ASSERT_TRUE(ring.pop(byte));
        }
        Bytes in(c.pushed);
        for (std::size_t i = 0; i < in.size(); ++i) {
            in[i] = static_cast<uint8_t>(i + 1);
        }
        EXPECT_EQ(ring.pushBlock(in.data(), in.size()), c.stored) << c.start << "+" << c.pushed;
        EXPECT_EQ(ring.available(), c.stored);

        Bytes out;
        std::vector<std::size_t> blocks;
        // peekBlock returns the readable bytes up to the end of storage. consume frees them, and
        // the next peek continues from index 0 after the wrap.
        for (auto block = ring.peekBlock(); block.size > 0; block = ring.peekBlock()) {
            blocks.push_back(block.size);
            out.insert(out.end(), block.data, block.data + block.size);
            ring.consume(block.size);
        }
        EXPECT_EQ(blocks, c.blocks) << c.start << "+" << c.pushed;
        EXPECT_EQ(out, Bytes(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(c.stored)));
        EXPECT_EQ(ring.available(), 0u);
    }
}

TEST(RxByteRing, BytesPassBetweenTwoThreadsInOrder) {
    // The producer writes blocks of varying size while the consumer reads
    // and frees blocks of other sizes; a missing release or acquire shows up
    // under ThreadSanitizer, a lost or reordered byte as a mismatch.
    constexpr std::size_t kTotal = 1 << 20;
    // The value depends only on the position, so both threads can compute the byte due at any
    // index.
    auto expected = [](std::size_t i) { return static_cast<uint8_t>((i * 131) ^ (i >> 8)); };
    RxByteRing<256> ring;
    std::thread producer([&] {
        Bytes chunk(300);
        std::size_t sent = 0;
        for (std::size_t round = 0; sent < kTotal; ++round) {
            // Sizes from 1 to 300 change each round and often exceed the 256-slot ring, so
            // pushBlock often stores only part of a chunk. The loop yields and pushes the rest.
            const std::size_t n = std::min<std::size_t>(1 + round * 37 % 300, kTotal - sent);
            for (std::size_t i = 0; i < n; ++i) {
                chunk[i] = expected(sent + i);
            }
            std::size_t stored = 0;
            while (stored < n) {
                stored += ring.pushBlock(chunk.data() + stored, n - stored);
                if (stored < n) {
                    std::this_thread::yield();
                }
            }
            sent += n;
        }
    });
    std::size_t received = 0;
    std::size_t mismatches = 0;
    for (std::size_t round = 0; received < kTotal; ++round) {
        const auto block = ring.peekBlock();
        if (block.size == 0) {
            std::this_thread::yield();
            continue;
        }
        // Sometimes consumes fewer bytes than offered, so the read position also stops mid-block
        // and not only at the wrap.
        const std::size_t n = std::min<std::size_t>(block.size, 1 + round * 53 % 200);
        for (std::size_t i = 0; i < n; ++i) {
            mismatches += block.data[i] != expected(received + i);
        }
        ring.consume(n);
        received += n;
    }
    producer.join();
    EXPECT_EQ(received, kTotal);
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(ring.available(), 0u);
}

}  // namespace
