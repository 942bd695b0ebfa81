/*
 * Exercises the fixed pool of transmission slots and the Transmission objects built in it. Each
 * request is the payload plus a 12-byte header, as the logged 22 bytes for a 10-byte payload show,
 * and its size picks a small 512-byte slot or a large 4096-byte one. Small requests spill into
 * large slots once the small ones run out, freed slots are reused lowest first, and exhausted or
 * oversized requests return null with a log line. Every test starts from an empty pool and drops
 * all its references by its end, so offsets are measured against a first build.
 */
#include "transport/transmission.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "support/stdout_capture.h"
#include "transport/ref_counted.h"

namespace vetra::internal::Transmission {
namespace {

using test::StdoutCapture;

using TransmissionPtr = RefPtr<Transmission>;

// The 0xAB fill keeps payload bytes non-zero; the last argument to build is the packet count,
// which these tests keep at 1.
TransmissionPtr buildPayload(std::size_t len, TransmissionType type = TransmissionType::Command) {
    std::vector<uint8_t> payload(len, 0xAB);
    return TransmissionPtr(Transmission::build(type, payload.data(), payload.size(), 1));
}

// A transmission whose type, length and bytes all derive from mark, so that
// one holding another's object or slot shows.
TransmissionPtr buildMarked(unsigned mark) {
    // The payload is 10 to 209 bytes, so with the header every marked transmission fits a small
    // slot. Example: mark 7 gives type 1 and 17 bytes of 0x07.
    std::vector<uint8_t> payload(10 + mark % 200, static_cast<uint8_t>(mark));
    return TransmissionPtr(Transmission::build(static_cast<TransmissionType>(mark % 6),
                                               payload.data(), payload.size(), 1));
}

// The header is checked before any payload byte, and only the declared number of bytes is
// compared, so a header overwritten by another transmission fails without reading past its data.
bool holdsMark(const Transmission& t, unsigned mark) {
    const TransmissionHeader* header = t.getHeader();
    if (header == nullptr || header->type != mark % 6 || header->dataLength != 10 + mark % 200) {
        return false;
    }
    for (std::size_t i = 0; i < header->dataLength; ++i) {
        if (t.getPayloadBytes()[i] != static_cast<uint8_t>(mark)) {
            return false;
        }
    }
    return true;
}

#pragma pack(push, 1)
struct FiveByteHeader {
    uint8_t bytes[5];
};
#pragma pack(pop)

TEST(TransmissionPool, PayloadSizeSelectsTheSlotClass) {
    // With the pool empty, a first small build takes small slot 0; the next
    // build then lands in small slot 1 (offset 512) or large slot 0 (16384).
    struct Case {
        std::size_t payload;
        std::ptrdiff_t offset;
    };
    // The sizes straddle the class boundary: 500 + 12 = 512 fills a small slot exactly, 501 + 12 =
    // 513 needs a large one, and 4084 + 12 = 4096 is the largest request a large slot takes.
    const Case cases[] = {{0, 512}, {500, 512}, {501, 16384}, {4084, 16384}};
    for (const Case& c : cases) {
        // Both references die at the end of each iteration, so every case starts again from an
        // empty pool.
        TransmissionPtr base = buildPayload(0);
        TransmissionPtr t = buildPayload(c.payload);
        ASSERT_NE(t, nullptr) << c.payload;
        EXPECT_EQ(t->getBuffer() - base->getBuffer(), c.offset) << c.payload;
        EXPECT_EQ(t->getTotalSize(), c.payload + kHeaderSize);
    }
}

TEST(TransmissionPool, SmallRequestsSpillIntoLargeSlotsThenExhaust) {
    std::vector<TransmissionPtr> held;
    for (int i = 0; i < 32; ++i) {
        held.push_back(buildPayload(10));
        ASSERT_NE(held.back(), nullptr);
    }
    const uint8_t* firstSmall = held.front()->getBuffer();
    // With no small slot free, a small request takes the next large slot: large slots begin 32 ×
    // 512 = 16384 bytes after small slot 0 and lie 4096 apart.
    for (int i = 0; i < 8; ++i) {
        held.push_back(buildPayload(10));
        ASSERT_NE(held.back(), nullptr);
        EXPECT_EQ(held.back()->getBuffer() - firstSmall, 16384 + i * 4096);
    }

    // The 41st request finds every slot taken, so the pool warns and build reports the 22-byte
    // request it could not place.
    StdoutCapture capture;
    TransmissionPtr none = buildPayload(10);
    const std::string log = capture.finish();
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(log,
              "[  Vetra   ] WARNING - TransmissionPool: TransmissionPool exhausted\n"
              "[  Vetra   ] ERROR - Transmission: build: pool acquire failed for 22 bytes\n");
}

TEST(TransmissionPool, ReleasedSlotIsReusedLowestFirst) {
    std::vector<TransmissionPtr> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(buildPayload(100));
    }
    const uint8_t* second = held[1]->getBuffer();
    const uint8_t* third = held[2]->getBuffer();
    // Released highest first, so the test shows the choice follows slot position rather than
    // release order: the next build takes the lower of the two freed slots.
    held[2].reset();
    held[1].reset();
    TransmissionPtr next = buildPayload(100);
    EXPECT_EQ(next->getBuffer(), second);
    TransmissionPtr after = buildPayload(100);
    EXPECT_EQ(after->getBuffer(), third);
}

TEST(TransmissionPool, OversizeRequestIsRefused) {
    StdoutCapture capture;
    // 4085 + 12 = 4097 is one byte over the largest slot, and the log reports that total.
    TransmissionPtr t = buildPayload(4085);
    const std::string log = capture.finish();
    EXPECT_EQ(t, nullptr);
    EXPECT_NE(log.find("WARNING - TransmissionPool: TransmissionPool: request too large: 4097\n"),
              std::string::npos);
}

TEST(TransmissionPool, ReleaseCountsHoldersAndIgnoresNull) {
    TransmissionPool* pool = TransmissionPool::instance();
    TransmissionSlot* slot = pool->acquire(20);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->length, 20u);
    // retain adds a second holder, so the first release only drops the count and returns false;
    // the second frees the slot, clearing inUse and length, and returns true.
    pool->retain(slot);
    EXPECT_FALSE(pool->release(slot));
    EXPECT_TRUE(pool->release(slot));
    EXPECT_FALSE(slot->inUse);
    EXPECT_EQ(slot->length, 0u);
    EXPECT_FALSE(pool->release(nullptr));
    pool->retain(nullptr);
}

TEST(TransmissionPool, SlotsTakenAgainAfterReleaseLeaveEveryHeldTransmissionIntact) {
    constexpr unsigned kSlots = kSmallSlotCount + kLargeSlotCount;
    std::vector<TransmissionPtr> held;
    std::vector<unsigned> marks;
    for (unsigned i = 0; i < kSlots; ++i) {
        held.push_back(buildMarked(i));
        marks.push_back(i);
        ASSERT_NE(held.back(), nullptr) << i;
    }
    // Every other slot given back and taken again with other contents.
    for (unsigned i = 0; i < kSlots; i += 2) {
        held[i].reset();
    }
    for (unsigned i = 0; i < kSlots; i += 2) {
        // Marks 100 + i give payloads of 110 + i bytes, unlike any odd mark still held, so a
        // rebuilt transmission placed over a live one would fail holdsMark.
        marks[i] = 100 + i;
        held[i] = buildMarked(marks[i]);
        ASSERT_NE(held[i], nullptr) << i;
    }
    std::set<const Transmission*> objects;
    std::set<const uint8_t*> buffers;
    for (unsigned i = 0; i < kSlots; ++i) {
        EXPECT_TRUE(holdsMark(*held[i], marks[i])) << i;
        objects.insert(held[i].get());
        buffers.insert(held[i]->getBuffer());
    }
    EXPECT_EQ(objects.size(), kSlots);
    EXPECT_EQ(buffers.size(), kSlots);

    StdoutCapture capture;
    EXPECT_EQ(buildMarked(1), nullptr);
    capture.finish();
    // Dropping every reference must return every slot, so a full refill succeeds again.
    held.clear();
    for (unsigned i = 0; i < kSlots; ++i) {
        held.push_back(buildMarked(i));
        ASSERT_NE(held.back(), nullptr) << "slot lost after release, " << i;
    }
}

TEST(TransmissionPool, TransmissionsBuiltAndDroppedOnManyThreadsKeepTheirOwnBytes) {
    // Each thread shares its transmission with a second holder, who may drop
    // the last reference while the other threads take slots.
    constexpr unsigned kThreads = 4;
    constexpr unsigned kRounds = 1000;
    std::atomic<unsigned> failures{0};
    std::vector<std::thread> threads;
    for (unsigned id = 0; id < kThreads; ++id) {
        threads.emplace_back([id, &failures] {
            for (unsigned round = 0; round < kRounds; ++round) {
                // mark % 4 equals id, so threads never share a mark, and the largest, 3 + 4 × 49 =
                // 199, still fits a small slot. Each thread holds one transmission at a time, so
                // the pool never runs dry.
                const unsigned mark = id + kThreads * (round % 50);
                TransmissionPtr t = buildMarked(mark);
                if (t == nullptr || !holdsMark(*t, mark)) {
                    ++failures;
                    continue;
                }
                // The extra reference belongs to the holder thread, which drops it with unref; the
                // slot is freed by whichever of the two drops last, possibly while other threads
                // are building.
                t->ref();
                std::thread holder([other = t.get(), mark, &failures] {
                    if (!holdsMark(*other, mark)) {
                        ++failures;
                    }
                    other->unref();
                });
                if (!holdsMark(*t, mark)) {
                    ++failures;
                }
                t.reset();
                holder.join();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures.load(), 0u);
}

TEST(Transmission, LengthsThatWouldWrapPastTheHeaderAreRefused) {
    // A caller's length of -1 or -5 in size_t: adding the header must not
    // wrap it into a small request that the pool grants.
    const uint8_t payload[4] = {};
    // Adding the 12-byte header would wrap SIZE_MAX to 11 and SIZE_MAX - 5 to 6, both small enough
    // for a slot, so build must still treat them as too large and return null.
    for (std::size_t len : {SIZE_MAX, SIZE_MAX - 5}) {
        StdoutCapture capture;
        EXPECT_EQ(Transmission::build(TransmissionType::Command, payload, len, 1), nullptr);
        EXPECT_NE(capture.finish().find("TransmissionPool: request too large: 4294967295\n"),
                  std::string::npos);
    }
}

TEST(Transmission, BuildWritesTheHeaderWhateverTheSlotHeld) {
    {
        // Leave garbage in the slot the next build will take.
        TransmissionPtr dirty = buildPayload(40);
        // 52 is the whole buffer, 12 header bytes plus the 40-byte payload. The slot goes back at
        // the end of the block and, being the lowest free one, is the slot the next build takes.
        std::memset(dirty->getBufferMutable(), 0xEE, 52);
    }
    const uint8_t payload[] = {1, 2, 3};
    TransmissionPtr t(Transmission::build(TransmissionType::Event, payload, sizeof(payload), 1));
    ASSERT_NE(t, nullptr);
    const uint8_t expected[] = {2, 3, 0, 0, 0, 1, 0, 0, 4, 0, 0, 0, 1, 2, 3};
    EXPECT_EQ(std::memcmp(t->getBuffer(), expected, sizeof(expected)), 0);
    EXPECT_EQ(uint16_t{t->getHeader()->packetCount}, 1);
    EXPECT_FALSE(t->getHeader()->isCompressed());
    EXPECT_EQ(t->getTotalSize(), 15u);
    t->setPacketCount(9);
    EXPECT_EQ(uint16_t{t->getHeader()->packetCount}, 9);
}

TEST(Transmission, TypedPayloadViews) {
    struct Case {
        std::size_t payload;
        bool hasHeader;
        std::size_t variable;
    };
    // The typed header needs at least 5 payload bytes and the rest is variable data, e.g. 300 - 5
    // = 295 bytes starting right after it; at exactly 5 bytes the header view exists but the
    // variable-data pointer is null.
    const Case cases[] = {{4, false, 0}, {5, true, 0}, {6, true, 1}, {300, true, 295}};
    for (const Case& c : cases) {
        TransmissionPtr t = buildPayload(c.payload);
        EXPECT_EQ(t->getPayload<FiveByteHeader>() != nullptr, c.hasHeader) << c.payload;
        EXPECT_EQ(t->getVariableDataSize<FiveByteHeader>(), c.variable) << c.payload;
        EXPECT_EQ(t->getVariableData<FiveByteHeader>() != nullptr, c.variable > 0) << c.payload;
        if (c.variable > 0) {
            EXPECT_EQ(t->getVariableData<FiveByteHeader>(), t->getPayloadBytes() + 5);
        }
    }
}

TEST(Transmission, ForeignHeaderClaimingTooMuchExposesNoPayload) {
    // 20 bytes hold the 12-byte header and 8 payload bytes, enough for a 5-byte view, but the
    // declared length of 100000 exceeds what the buffer holds, so both views must report nothing.
    std::vector<uint8_t> image(20, 0);
    image[0] = 1;
    const uint32_t claimed = 100000;
    std::memcpy(&image[1], &claimed, sizeof(claimed));
    TransmissionPtr t(Transmission::create(image));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(uint8_t{t->getHeader()->version}, 4);
    EXPECT_EQ(t->getPayload<FiveByteHeader>(), nullptr);
    EXPECT_EQ(t->getVariableDataSize<FiveByteHeader>(), 0u);
}

TEST(Transmission, CreateAndAppendRespectTheDeclaredLength) {
    StdoutCapture capture;
    // Three refusals: no bytes at all, a null buffer, and 5 bytes, fewer than a header; together
    // they log the invalid-input line twice.
    EXPECT_EQ(Transmission::create(std::vector<uint8_t>{}), nullptr);
    EXPECT_EQ(Transmission::createFromBuffer(nullptr, 20), nullptr);
    const uint8_t shortImage[5] = {};
    EXPECT_EQ(Transmission::createFromBuffer(shortImage, 5), nullptr);

    // A header that declares 4 payload bytes, received without them.
    std::vector<uint8_t> image = {3, 4, 0, 0, 0, 1, 0, 0, 9, 0, 0, 0};
    TransmissionPtr t(Transmission::create(std::move(image)));
    ASSERT_NE(t, nullptr);
    const uint8_t part[] = {0xA, 0xB, 0xC};
    // Appends count against the declared 4 bytes: 3 fits (total 3), a second 3 would make 6 and is
    // refused, 1 fits (total 4), and SIZE_MAX is refused as well.
    t->appendPayload(part, 3);
    t->appendPayload(part, 3);  // would exceed the declared 4 bytes
    t->appendPayload(part, 1);
    t->appendPayload(part, SIZE_MAX);  // would wrap the new length to 3
    const std::string log = capture.finish();
    EXPECT_EQ(test::countOccurrences(log, "createFromBuffer: invalid input"), 2u);
    EXPECT_NE(log.find("ERROR - Transmission: appendPayload overflow (curr=3, add=3, decl=4)"),
              std::string::npos);
    EXPECT_NE(log.find("appendPayload overflow (curr=4, add=4294967295, decl=4)"),
              std::string::npos);
    const uint8_t expected[] = {0xA, 0xB, 0xC, 0xA};
    EXPECT_EQ(std::memcmp(t->getPayloadBytes(), expected, 4), 0);
}

}  // namespace
}  // namespace vetra::internal::Transmission
