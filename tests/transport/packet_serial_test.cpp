/*
 * Tests PacketSerial, which frames packets of a 4-byte raw header (a 16-bit id low byte first, the
 * body length, a zero byte) plus up to 249 body bytes. send() COBS-encodes a packet and passes it,
 * with a 0x00 delimiter, to the write callback in one call. After startReading(),
 * processReadData() queues bytes in a ring and splits frames at delimiters into a frame buffer. It
 * decodes and parses each frame, delivering valid packets to the new-packet callback and logging
 * the rest. The tests pin the log lines, ring overflow counts, frames across the ring wrap,
 * independence from read sizes, and feeding from inside the callback.
 */
#include "transport/packet_serial.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/stdout_capture.h"
#include "transport/cobs_encoder.h"

namespace vetra::internal {
namespace {

using test::countOccurrences;
using test::StdoutCapture;
using Bytes = std::vector<uint8_t>;
using Packet = TPacket<PacketHeader>;

// Value-initialised, so the unused header byte and the body bytes past the length are zero.
Packet makePacket(uint16_t id, const Bytes& body) {
    Packet packet{};
    packet.header.packetId = id;
    packet.header.bodyLength = static_cast<uint8_t>(body.size());
    std::copy(body.begin(), body.end(), packet.body);
    return packet;
}

// A COBS frame with its delimiter for the given raw bytes.
Bytes frame(const Bytes& raw) {
    COBSEncoder cobs;
    // One byte beyond the encoded size leaves room for the delimiter pushed after the resize.
    Bytes out(cobs.getEncodedBufferSize(raw.size()) + 1);
    out.resize(cobs.encode(raw.data(), raw.size(), out.data()));
    out.push_back(0x00);
    return out;
}

struct ReceivedPacket {
    uint16_t id;
    Bytes body;
    bool operator==(const ReceivedPacket& o) const { return id == o.id && body == o.body; }
};

class PacketSerialTest : public ::testing::Test {
  protected:
    // cobs is declared before framer, so it is constructed first and destroyed last.
    PacketSerialTest() : framer(&cobs, Packet::maxPacketSize()) {
        // Each write is kept separately, so a test can check that one send makes exactly one
        // write.
        framer.setWriteCallback([this](const uint8_t* bytes, std::size_t len) {
            writes.emplace_back(bytes, bytes + len);
        });
        framer.setOnNewPacket([this](Packet& p) {
            received.push_back({p.header.packetId, Bytes(p.body, p.body + p.header.bodyLength)});
        });
    }

    void feed(const Bytes& bytes) { framer.processReadData(bytes.data(), bytes.size()); }

    COBSEncoder cobs;
    PacketSerial<Packet> framer;
    std::vector<Bytes> writes;
    std::vector<ReceivedPacket> received;
};

TEST_F(PacketSerialTest, EachPacketIsOneWriteOfCobsBytesAndDelimiter) {
    struct Case {
        uint16_t id;
        Bytes body;
        Bytes expectedWrite;
    };
    // Id 0x0201 with body {0x10, 0x00, 0x20} is raw {01 02 03 00 10 00 20}. The runs before each
    // zero become 04 01 02 03 and 02 10, the last run becomes 02 20, and then the delimiter
    // follows.
    const Case cases[] = {
        {0, {}, {0x01, 0x01, 0x01, 0x01, 0x01, 0x00}},
        {0x0201, {0x10, 0x00, 0x20}, {0x04, 0x01, 0x02, 0x03, 0x02, 0x10, 0x02, 0x20, 0x00}},
    };
    for (const Case& c : cases) {
        writes.clear();
        Packet packet = makePacket(c.id, c.body);
        framer.send(packet);
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0], c.expectedWrite);
    }
}

// 4 + 249 = 253 raw bytes encode to 254, plus the delimiter gives 255. The same bytes are then
// read back.
TEST_F(PacketSerialTest, FullBodyIsWrittenAs255Bytes) {
    Packet packet = makePacket(3, Bytes(249, 0x5A));
    framer.send(packet);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].size(), 255u);
    EXPECT_EQ(writes[0].back(), 0x00);

    framer.startReading();
    feed(writes[0]);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], (ReceivedPacket{3, Bytes(249, 0x5A)}));
}

// Both sends log and write nothing: the first for a length of 250 over 249, the second for having
// no write callback.
TEST_F(PacketSerialTest, SendRefusesOversizedBodyAndMissingWriteCallback) {
    Packet packet = makePacket(0, {});
    packet.header.bodyLength = 250;
    StdoutCapture capture;
    framer.send(packet);
    framer.setWriteCallback(nullptr);
    Packet small = makePacket(0, {1});
    framer.send(small);
    EXPECT_EQ(capture.finish(),
              "[  Vetra   ] ERROR - PacketSerial: Packet body too large: 250 > 249\n"
              "[  Vetra   ] ERROR - PacketSerial: Write callback not set\n");
    EXPECT_TRUE(writes.empty());
}

// The first feed produces neither a packet nor a log line. Only the frame fed after startReading()
// arrives.
TEST_F(PacketSerialTest, BytesBeforeStartReadingAreDropped) {
    const Bytes f = frame({0x01, 0x00, 0x01, 0x00, 0x77});
    StdoutCapture capture;
    feed(f);
    framer.startReading();
    feed(f);
    EXPECT_EQ(capture.finish(), "");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], (ReceivedPacket{1, {0x77}}));
}

TEST_F(PacketSerialTest, MalformedFramesAreDroppedAndTheNextDelimiterResynchronises) {
    struct Case {
        const char* name;
        Bytes wire;
        std::string log;
    };
    // Lone delimiters are skipped without a message. Invalid COBS decodes to nothing, so it is
    // reported as too short for a header, the same as three raw bytes.
    const Case cases[] = {
        {"empty frames", {0x00, 0x00}, ""},
        {"three raw bytes", frame({0x01, 0x00, 0x00}),
         "[  Vetra   ] ERROR - Packet: Buffer is too small to contain packet header\n"},
        {"invalid cobs",
         {0x07, 0x11, 0x22, 0x00},
         "[  Vetra   ] ERROR - Packet: Buffer is too small to contain packet header\n"},
        {"body over 249", frame({0x00, 0x00, 250, 0x00, 0x01}),
         "[  Vetra   ] ERROR - Packet: Packet body is too large: 250 > 249\n"},
        {"body shorter than declared", frame({0x00, 0x00, 0x03, 0x00, 0x01, 0x02}),
         "[  Vetra   ] ERROR - Packet: Buffer is too small to contain packet body\n"},
    };
    framer.startReading();
    const Bytes good = frame({0x02, 0x00, 0x01, 0x00, 0x42});
    for (const Case& c : cases) {
        received.clear();
        StdoutCapture capture;
        Bytes wire = c.wire;
        // Each bad input is followed by a good frame, which must still arrive. This shows the next
        // delimiter starts a fresh frame.
        wire.insert(wire.end(), good.begin(), good.end());
        feed(wire);
        EXPECT_EQ(capture.finish(), c.log) << c.name;
        ASSERT_EQ(received.size(), 1u) << c.name;
        EXPECT_EQ(received[0], (ReceivedPacket{2, {0x42}})) << c.name;
    }
}

TEST_F(PacketSerialTest, RunWithoutDelimiterOverflowsTheFrameBufferOnce) {
    // 257 filler bytes: 256 fill the frame buffer, the 257th is dropped with
    // the reset; the 43 bytes after them are collected as a fresh frame.
    Bytes raw = {0x05, 0x00, 38, 0x00};
    // Header for id 5 with a 38-byte body, filled to 42 raw bytes. That encodes to 43 bytes, plus
    // the delimiter gives 44.
    raw.resize(42, 0x66);
    const Bytes tail = frame(raw);
    ASSERT_EQ(tail.size(), 44u);
    Bytes wire(257, 0x55);
    wire.insert(wire.end(), tail.begin(), tail.end());
    ASSERT_EQ(wire.size() - 1, 300u);

    framer.startReading();
    StdoutCapture capture;
    feed(wire);
    EXPECT_EQ(capture.finish(),
              "[  Vetra   ] ERROR - PacketSerial: tmpPacketBuffer overflow: idx=256\n");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], (ReceivedPacket{5, Bytes(38, 0x66)}));
}

// 5000 bytes go in one call. The ring takes the bytes at input indices 0 to 4094, and indices 4095
// to 4999 are each dropped with a warning: 905 in all. The 4095 stored bytes make 682 six-byte
// frames (4092 bytes) and 3 bytes of the next frame, which is never completed.
TEST_F(PacketSerialTest, OneCallBeyondTheRingDropsTheExcessBytes) {
    const Bytes empty = frame({0x00, 0x00, 0x00, 0x00});
    ASSERT_EQ(empty.size(), 6u);
    Bytes wire;
    while (wire.size() < 5000) {
        // Cycles through the 6-byte frame. Since 5000 is not a multiple of 6, the stream ends
        // partway through a frame.
        wire.push_back(empty[wire.size() % empty.size()]);
    }
    framer.startReading();
    StdoutCapture capture;
    feed(wire);
    const std::string log = capture.finish();
    EXPECT_EQ(countOccurrences(log, "WARNING - PacketSerial: Ring overflow, byte dropped at idx="),
              905u);
    EXPECT_NE(log.find("byte dropped at idx=4095\n"), std::string::npos);
    EXPECT_NE(log.find("byte dropped at idx=4999\n"), std::string::npos);
    // No warning for the last byte the ring accepted.
    EXPECT_EQ(log.find("idx=4094\n"), std::string::npos);
    // 4095 bytes stored: 682 whole frames and 3 bytes of the next.
    EXPECT_EQ(received.size(), 682u);
}

ReceivedPacket asReceived(const Packet& p) {
    return {p.header.packetId, Bytes(p.body, p.body + p.header.bodyLength)};
}

// A reading framer of its own, for cases that each need a fresh one.
struct Receiver {
    // Reading starts at construction, so every fed byte is processed. Here too cobs is declared
    // before framer, whose initialiser takes its address.
    Receiver() {
        framer.setOnNewPacket([this](Packet& p) { received.push_back(asReceived(p)); });
        framer.startReading();
    }

    void feed(const Bytes& bytes) { framer.processReadData(bytes.data(), bytes.size()); }

    COBSEncoder cobs;
    PacketSerial<Packet> framer{&cobs, Packet::maxPacketSize()};
    std::vector<ReceivedPacket> received;
};

// The empty packet's frame repeated up to 5000 bytes.
Bytes fiveThousandBytesOfEmptyPackets() {
    const Bytes empty = frame({0x00, 0x00, 0x00, 0x00});
    Bytes wire;
    while (wire.size() < 5000) {
        wire.push_back(empty[wire.size() % empty.size()]);
    }
    return wire;
}

// Leading delimiters move where the ring's indices stand before the big read. The drops still
// start at input index 4095 and total 905. So idx counts positions in the call's input, and the
// earlier delimiters were fully consumed before the call.
TEST(PacketSerialRing, OneCallBeyondTheRingDropsTheSameBytesWhereverTheRingStands) {
    const Bytes wire = fiveThousandBytesOfEmptyPackets();
    for (const std::size_t start : {1, 100, 4000, 4095}) {
        Receiver r;
        // Delimiters alone move the ring's indices and deliver nothing.
        r.feed(Bytes(start, 0x00));
        StdoutCapture capture;
        r.feed(wire);
        const std::string log = capture.finish();
        EXPECT_EQ(countOccurrences(log, "Ring overflow, byte dropped at idx="), 905u) << start;
        EXPECT_NE(log.find("byte dropped at idx=4095\n"), std::string::npos) << start;
        EXPECT_EQ(log.find("idx=4094\n"), std::string::npos) << start;
        EXPECT_EQ(r.received.size(), 682u) << start;
    }
}

// 4096 - beforeWrap delimiters put the frame's first beforeWrap bytes at the end of the ring's
// array and the rest at its start. The 256 case leaves the whole 255-byte frame before the end.
TEST(PacketSerialRing, FrameCutByTheRingWrapArrivesWhole) {
    Bytes body(249);
    for (std::size_t i = 0; i < body.size(); ++i) {
        body[i] = static_cast<uint8_t>(i * 7);  // a zero now and then
    }
    Bytes raw = {0x07, 0x00, 249, 0x00};
    raw.insert(raw.end(), body.begin(), body.end());
    const Bytes wire = frame(raw);
    ASSERT_EQ(wire.size(), 255u);
    // Bytes of the frame that land before the end of the ring's array.
    for (const std::size_t beforeWrap : {1, 2, 128, 253, 254, 255, 256}) {
        Receiver r;
        r.feed(Bytes(4096 - beforeWrap, 0x00));
        StdoutCapture capture;
        r.feed(wire);
        EXPECT_EQ(capture.finish(), "") << beforeWrap;
        ASSERT_EQ(r.received.size(), 1u) << beforeWrap;
        EXPECT_EQ(r.received[0], (ReceivedPacket{7, body})) << beforeWrap;
    }
}

// Frames of every kind in one stream longer than the ring, with the packets
// and log lines it must give however it is cut into reads.
struct MixedStream {
    Bytes wire;
    std::vector<ReceivedPacket> packets;
    std::string log;
};

// Builds more than 9000 bytes, over twice the ring. Each packet's body size cycles through 11
// values, and id % 7 picks what follows it: nothing, two lone delimiters, a too-short frame,
// invalid COBS, a 257-byte overflowing run, an oversized body, or a 256-byte run that is not COBS.
// Every bad input adds its expected log line.
MixedStream makeMixedStream() {
    MixedStream m;
    auto append = [&m](const Bytes& bytes) {
        m.wire.insert(m.wire.end(), bytes.begin(), bytes.end());
    };
    auto addPacket = [&](uint16_t id, std::size_t bodySize) {
        Bytes body(bodySize);
        for (std::size_t i = 0; i < bodySize; ++i) {
            // Body bytes depend on both the index and the id, so a packet delivered with the wrong
            // body or id is detected.
            body[i] = static_cast<uint8_t>(i * 5 + id);
        }
        // Raw header: the id low byte first, the body length, and the zero byte.
        Bytes raw = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8),
                     static_cast<uint8_t>(bodySize), 0x00};
        raw.insert(raw.end(), body.begin(), body.end());
        append(frame(raw));
        m.packets.push_back({id, body});
    };
    const std::size_t bodySizes[] = {0, 1, 15, 16, 17, 31, 32, 33, 100, 238, 249};
    // Since 11 and 7 share no factor, within 77 ids each body size is followed by each kind of
    // trailer.
    for (uint16_t id = 0; m.wire.size() < 9000; ++id) {
        addPacket(id, bodySizes[id % 11]);
        switch (id % 7) {
            case 1:
                append({0x00, 0x00});
                break;
            case 2:
                append(frame({0x01, 0x00, 0x00}));
                m.log +=
                    "[  Vetra   ] ERROR - Packet: Buffer is too small to contain packet header\n";
                break;
            case 3:
                append({0x07, 0x11, 0x22, 0x00});  // not valid COBS
                m.log +=
                    "[  Vetra   ] ERROR - Packet: Buffer is too small to contain packet header\n";
                break;
            case 4:
                // The 257th byte overflows the frame buffer; the next frame
                // is collected from its start all the same.
                append(Bytes(257, 0x55));
                m.log += "[  Vetra   ] ERROR - PacketSerial: tmpPacketBuffer overflow: idx=256\n";
                break;
            case 5:
                append(frame({0x00, 0x00, 250, 0x00, 0x01}));
                m.log += "[  Vetra   ] ERROR - Packet: Packet body is too large: 250 > 249\n";
                break;
            case 6: {
                // 256 bytes fill the frame buffer without overflowing it;
                // they are not valid COBS.
                Bytes full(256, 0x55);
                full.push_back(0x00);
                append(full);
                m.log +=
                    "[  Vetra   ] ERROR - Packet: Buffer is too small to contain packet header\n";
                break;
            }
        }
    }
    return m;
}

TEST(PacketSerialRing, HowReadsCutTheStreamChangesNoFrameAndNoLogLine) {
    const MixedStream m = makeMixedStream();
    struct Case {
        const char* name;
        std::vector<std::size_t> readSizes;  // used in turn
    };
    // No read is longer than the 4095 bytes the ring holds, so no ring overflow warning is
    // expected. The log is exactly the frame errors.
    const Case cases[] = {
        {"byte by byte", {1}},
        {"2", {2}},
        {"3", {3}},
        {"16", {16}},
        {"255", {255}},
        {"256", {256}},
        {"257", {257}},
        {"512", {512}},
        {"ring capacity", {4095}},
        {"irregular", {1, 7, 300, 2, 4095, 13, 256, 255}},
    };
    for (const Case& c : cases) {
        Receiver r;
        StdoutCapture capture;
        for (std::size_t pos = 0, turn = 0; pos < m.wire.size(); ++turn) {
            // The last read is shortened to the bytes that remain.
            const std::size_t n =
                std::min(c.readSizes[turn % c.readSizes.size()], m.wire.size() - pos);
            r.framer.processReadData(m.wire.data() + pos, n);
            pos += n;
        }
        EXPECT_EQ(capture.finish(), m.log) << c.name;
        EXPECT_EQ(r.received, m.packets) << c.name;
    }
}

TEST(PacketSerialRing, BytesFedFromInsideACallbackFollowTheBytesAlreadyReceived) {
    Receiver r;
    const Bytes later = frame({0x09, 0x00, 0x01, 0x00, 0x99});
    // Replaces the Receiver's callback. While packet 1 is being delivered, it feeds a third frame.
    r.framer.setOnNewPacket([&r, &later](Packet& p) {
        r.received.push_back(asReceived(p));
        if (p.header.packetId == 1) {
            r.feed(later);
        }
    });
    Bytes wire = frame({0x01, 0x00, 0x01, 0x00, 0x11});
    const Bytes second = frame({0x02, 0x00, 0x01, 0x00, 0x22});
    wire.insert(wire.end(), second.begin(), second.end());
    r.feed(wire);
    // Packet 2 was already received when the callback fed packet 9, and it is still delivered
    // first. The callback's bytes queue behind the pending ones.
    EXPECT_EQ(r.received, (std::vector<ReceivedPacket>{{1, {0x11}}, {2, {0x22}}, {9, {0x99}}}));
}

// Seven bytes fit in a ring of size 8, and the eighth push fails. Each round pushes 7 bytes and
// pops them all, so the ring's positions move 7 further each round and pass the end of the array,
// while the bytes still come out in push order.
TEST(RxByteRing, HoldsOneByteLessThanItsSizeInOrderAcrossTheWrap) {
    RxByteRing<8> ring;
    uint8_t byte = 0;
    EXPECT_FALSE(ring.pop(byte));
    for (int round = 0; round < 3; ++round) {
        for (uint8_t i = 0; i < 7; ++i) {
            EXPECT_TRUE(ring.push(static_cast<uint8_t>(round * 10 + i)));
        }
        EXPECT_FALSE(ring.push(0xEE));
        EXPECT_EQ(ring.available(), 7u);
        for (uint8_t i = 0; i < 5; ++i) {
            ASSERT_TRUE(ring.pop(byte));
            EXPECT_EQ(byte, round * 10 + i);
        }
        EXPECT_EQ(ring.available(), 2u);
        while (ring.pop(byte)) {
        }
        EXPECT_EQ(ring.available(), 0u);
    }
}

}  // namespace
}  // namespace vetra::internal
