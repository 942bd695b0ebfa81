/*
 * Drives VetraTP end to end: a sending transport cuts each transmission into packets, its
 * PacketSerial framer COBS-encodes every packet into a frame ended by 0x00, and a receiving
 * transport fed those frames reassembles the transmission and passes it to its callback. The
 * fixture records each written frame and each delivery, so the tests check packet boundaries, the
 * header in the first packet, compression of runs, and how the receiver treats lost, short,
 * oversized or stray packets, down to the log lines. Transmissions come from the shared slot pool,
 * so some tests hold or dirty slots first.
 */
#include "transport/vetra_tp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/stdout_capture.h"
#include "transport/cobs_encoder.h"
#include "transport/ref_counted.h"

namespace vetra::internal {
namespace {

using test::StdoutCapture;
using Bytes = std::vector<uint8_t>;
using Packet = TPacket<PacketHeader>;
using Transmission::TransmissionType;

using TransmissionPtr = RefPtr<Transmission::Transmission>;

// The step of 37 is never a multiple of 256, so the RLE stage finds no runs and the header's
// compressed flag stays clear, as the size cases expect.
Bytes incompressible(std::size_t n) {
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<uint8_t>(i * 37 + 11);  // neighbours always differ
    }
    return out;
}

// Copied inside the callback, because the callback then drops its reference and the slot may be
// reused.
struct Delivered {
    Transmission::TransmissionHeader header;
    Bytes payload;
};

// A sending transport whose frames are kept, and a receiving transport that
// collects what it reassembles.
class VetraTPTest : public ::testing::Test {
  protected:
    // The receiver hands the callback a reference it must drop, so header and payload are copied
    // out before unref returns the slot to the pool.
    VetraTPTest() {
        txFramer.setWriteCallback([this](const uint8_t* bytes, std::size_t len) {
            writes.emplace_back(bytes, bytes + len);
        });
        rx.setOnNewTransmission([this](Transmission::Transmission* t) {
            Delivered d;
            std::memcpy(&d.header, t->getBuffer(), sizeof(d.header));
            d.payload.assign(t->getPayloadBytes(), t->getPayloadBytes() + d.header.dataLength);
            delivered.push_back(std::move(d));
            t->unref();
        });
        rx.start();
    }

    // The packets of every frame written so far, decoded.
    std::vector<Packet> writtenPackets() const {
        // Each write is one frame, COBS bytes plus a trailing 0x00 left out of decoding; decoding
        // never yields more bytes than it reads, so a frame-sized buffer suffices and is then cut
        // to the decoded length.
        std::vector<Packet> packets;
        for (const Bytes& w : writes) {
            EXPECT_EQ(w.back(), 0x00);
            Bytes raw(w.size());
            raw.resize(COBSEncoder().decode(w.data(), w.size() - 1, raw.data()));
            std::optional<Packet> p = Packet::fromBuffer(raw.data(), raw.size());
            EXPECT_TRUE(p.has_value());
            if (p) {
                packets.push_back(*p);
            }
        }
        return packets;
    }

    void feedWrites() {
        for (const Bytes& w : writes) {
            rxFramer.processReadData(w.data(), w.size());
        }
    }

    COBSEncoder cobs;
    PacketSerial<Packet> txFramer{&cobs, Packet::maxPacketSize()};
    VetraTP<Packet> tx{txFramer};
    PacketSerial<Packet> rxFramer{&cobs, Packet::maxPacketSize()};
    VetraTP<Packet> rx{rxFramer};
    std::vector<Bytes> writes;
    std::vector<Delivered> delivered;
};

TEST_F(VetraTPTest, PayloadsAreCutIntoPacketsOf249BodyBytes) {
    struct Case {
        const char* name;
        Bytes payload;
        std::vector<unsigned> bodyLengths;
        bool compressed;
    };
    // A packet body holds 249 bytes and the first one also carries the 12-byte transmission
    // header, leaving 237 for payload; 4084 bytes plus the header make 4096 = 16 × 249 + 112,
    // hence seventeen packets.
    std::vector<unsigned> seventeen(16, 249);
    seventeen.push_back(4096 - 16 * 249);
    // A 7-byte payload gives 12 + 7 = 19 body bytes, 237 fills one packet exactly and 238 spills
    // one byte into a second; the zeros shrink to 32 tokens taking 96 bytes, plus the header.
    const Case cases[] = {
        {"7-byte command", {0x01, 0x02, 0x34, 0x12, 0xFF, 0x00, 0x10}, {19}, false},
        {"237 bytes", incompressible(237), {249}, false},
        {"238 bytes", incompressible(238), {249, 1}, false},
        {"4084 bytes", incompressible(4084), seventeen, false},
        // 31 runs of 130 and one of 54: 32 run tokens.
        {"4084 zeros", Bytes(4084, 0x00), {12 + 96}, true},
    };
    for (const Case& c : cases) {
        writes.clear();
        delivered.clear();
        tx.sendTransmission(c.payload.data(), c.payload.size(), TransmissionType::Command);
        const std::vector<Packet> packets = writtenPackets();
        ASSERT_EQ(packets.size(), c.bodyLengths.size()) << c.name;
        for (std::size_t i = 0; i < packets.size(); ++i) {
            EXPECT_EQ(uint16_t{packets[i].header.packetId}, i) << c.name;
            EXPECT_EQ(packets[i].header.bodyLength, c.bodyLengths[i]) << c.name;
            EXPECT_EQ(packets[i].header.reserved, 0) << c.name;
        }
        Transmission::TransmissionHeader header;
        // The transmission header is the start of the first packet's body, and its packet count
        // must equal the number of packets written.
        std::memcpy(&header, packets[0].body, sizeof(header));
        EXPECT_EQ(uint16_t{header.packetCount}, packets.size()) << c.name;
        EXPECT_EQ(header.isCompressed(), c.compressed) << c.name;
        EXPECT_EQ(header.type, 3) << c.name;
        EXPECT_EQ(header.version, 4) << c.name;

        feedWrites();
        ASSERT_EQ(delivered.size(), 1u) << c.name;
        // The receiver delivers the payload as sent, still compressed, so the test expands it;
        // 4096 bytes hold any payload a slot can take.
        if (c.compressed) {
            Bytes expanded(4096);
            expanded.resize(RLECompressor::decompressToBuffer(delivered[0].payload.data(),
                                                              delivered[0].payload.size(),
                                                              expanded.data(), expanded.size()));
            EXPECT_EQ(expanded, c.payload) << c.name;
        } else {
            EXPECT_EQ(delivered[0].payload, c.payload) << c.name;
        }
    }
}

TEST_F(VetraTPTest, OversizedPayloadIsNotSent) {
    // 4085 + 12 = 4097 bytes fit no slot, so building fails and not a single frame is written.
    const Bytes payload(4085, 0x11);
    StdoutCapture capture;
    tx.sendTransmission(payload.data(), payload.size(), TransmissionType::File);
    const std::string log = capture.finish();
    EXPECT_NE(log.find("ERROR - VetraTP: Failed to build transmission\n"), std::string::npos);
    EXPECT_TRUE(writes.empty());
}

// A packet as the device would send it; the first one starts with a header.
Packet firstPacket(uint32_t dataLength, uint16_t packetCount, const Bytes& payload) {
    // The zeroed packet keeps id 0, which makes it a first packet; the body length is the 12
    // header bytes plus the payload and has to fit the uint8_t cast.
    Packet p{};
    Transmission::TransmissionHeader header{};
    header.type = static_cast<uint8_t>(TransmissionType::Event);
    header.dataLength = dataLength;
    header.packetCount = packetCount;
    header.version = 4;
    std::memcpy(p.body, &header, sizeof(header));
    std::copy(payload.begin(), payload.end(), p.body + sizeof(header));
    p.header.bodyLength = static_cast<uint8_t>(sizeof(header) + payload.size());
    return p;
}

Packet laterPacket(uint16_t id, const Bytes& body) {
    Packet p{};
    p.header.packetId = id;
    p.header.bodyLength = static_cast<uint8_t>(body.size());
    std::copy(body.begin(), body.end(), p.body);
    return p;
}

Packet shortFirstPacket() {
    Packet p{};
    p.header.bodyLength = 11;
    return p;
}

TEST_F(VetraTPTest, MalformedReceptionsAreDroppedWithTheirLogLines) {
    struct Case {
        const char* name;
        std::vector<Packet> packets;
        std::vector<std::string> logs;
        std::vector<std::size_t> deliveredLengths;
    };
    // Worked numbers: 4085 + 12 = 4097 is over the limit; with packet 1 lost, 237 + 14 = 251 of
    // 500 bytes arrive and the last packet still finalizes a 500-byte delivery; a packet count of
    // 0 keeps the reception open until a new first packet replaces it; 240 declared minus 237 in
    // the first packet leaves 3, so a 10-byte body is clamped to 3.
    const Case cases[] = {
        {"packet before first",
         {laterPacket(1, Bytes(5, 1))},
         {"ERROR - VetraTP: Received packet 1 before first packet, dropping\n"},
         {}},
        {"first packet too small",
         {shortFirstPacket()},
         {"ERROR - VetraTP: First packet too small (11) for header\n"},
         {}},
        {"too large",
         {firstPacket(4085, 1, {})},
         {"ERROR - VetraTP: Transmission too large (4097), dropping\n"},
         {}},
        {"dataLength near 2^32",
         {firstPacket(0xFFFFFFFF, 1, {})},
         {"ERROR - VetraTP: Transmission too large (4294967295), dropping\n"},
         {}},
        {"lost middle packet",
         {firstPacket(500, 3, Bytes(237, 1)), laterPacket(2, Bytes(14, 3))},
         {"WARNING - VetraTP: Finalize with incomplete payload: 251/500 bytes\n"},
         {500}},
        {"packetCount 0 never completes",
         {firstPacket(5, 0, Bytes(5, 1)), laterPacket(0xFFFF, {}), firstPacket(2, 1, {7, 7})},
         {"WARNING - VetraTP: Discarding incomplete transmission, new first packet\n"},
         {2}},
        {"first packet longer than declared",
         {firstPacket(2, 1, Bytes(5, 9))},
         {"ERROR - VetraTP: First packet payload 5 > declared dataLength 2\n"},
         {2}},
        {"later packet longer than remaining",
         {firstPacket(240, 2, Bytes(237, 1)), laterPacket(1, Bytes(10, 2))},
         {"WARNING - VetraTP: Packet body 10 > remaining 3, clamping\n"},
         {240}},
    };
    // The cases share one receiver and each ends with no reception open, so every case starts from
    // an idle receiver.
    for (const Case& c : cases) {
        delivered.clear();
        StdoutCapture capture;
        for (Packet p : c.packets) {
            rx.handlePacket(p);
        }
        const std::string log = capture.finish();
        for (const std::string& line : c.logs) {
            EXPECT_NE(log.find(line), std::string::npos) << c.name << "\n" << log;
        }
        ASSERT_EQ(delivered.size(), c.deliveredLengths.size()) << c.name;
        for (std::size_t i = 0; i < delivered.size(); ++i) {
            EXPECT_EQ(delivered[i].payload.size(), c.deliveredLengths[i]) << c.name;
        }
    }
}

TEST_F(VetraTPTest, BytesOfALostPacketReadAsZero) {
    {
        // Leave non-zero bytes in the slot the reception will take.
        TransmissionPtr dirty(
            Transmission::Transmission::build(TransmissionType::Event, nullptr, 300, 1));
        // Built without source data, so its payload is filled here with 0xEE; the slot returns to
        // the pool at the end of the block, ready for the reception to take.
        std::memset(dirty->getPayloadBytesMutable(), 0xEE, 300);
    }
    StdoutCapture capture;
    for (Packet p : {firstPacket(300, 2, Bytes(237, 1))}) {
        rx.handlePacket(p);
    }
    // An empty packet 1 is the last of two, so it finalizes the reception with 237 of 300 bytes
    // received; the missing 63 must read as zero, not as the 0xEE left in the slot.
    Packet last = laterPacket(1, {});
    rx.handlePacket(last);
    capture.finish();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].payload, [] {
        Bytes b(300, 0);
        std::fill(b.begin(), b.begin() + 237, 1);
        return b;
    }());
}

TEST_F(VetraTPTest, ExhaustedPoolDropsTheWholeTransmission) {
    std::vector<TransmissionPtr> held;
    for (int i = 0; i < 40; ++i) {
        held.emplace_back(
            Transmission::Transmission::build(TransmissionType::Event, nullptr, 0, 1));
    }
    StdoutCapture capture;
    // With the first packet dropped for lack of a slot no reception is open, so packets 1 and 2
    // are each dropped as arriving before a first packet.
    for (Packet p : {firstPacket(600, 3, Bytes(237, 1)), laterPacket(1, Bytes(249, 2)),
                     laterPacket(2, Bytes(114, 3))}) {
        rx.handlePacket(p);
    }
    const std::string log = capture.finish();
    EXPECT_NE(log.find("ERROR - VetraTP: No transmission slots available\n"), std::string::npos);
    EXPECT_NE(log.find("Received packet 1 before first packet, dropping\n"), std::string::npos);
    EXPECT_NE(log.find("Received packet 2 before first packet, dropping\n"), std::string::npos);
    EXPECT_TRUE(delivered.empty());
}

TEST_F(VetraTPTest, WithoutCallbackACompletedTransmissionIsReleased) {
    rx.setOnNewTransmission(nullptr);
    StdoutCapture capture;
    Packet p = firstPacket(1, 1, {5});
    rx.handlePacket(p);
    EXPECT_NE(capture.finish().find("WARNING - VetraTP: No onNewTransmission callback, dropping\n"),
              std::string::npos);
    // Every slot is free again.
    std::vector<TransmissionPtr> all;
    // All 40 builds succeed only if the dropped transmission gave its slot back.
    for (int i = 0; i < 40; ++i) {
        all.emplace_back(Transmission::Transmission::build(TransmissionType::Event, nullptr, 0, 1));
        ASSERT_NE(all.back(), nullptr);
    }
}

TEST_F(VetraTPTest, RandomPayloadsRoundTripByteForByte) {
    std::mt19937 rng(2024);
    for (int round = 0; round < 300; ++round) {
        // Sizes run from 0 to 4084, the range a slot takes; half the rounds fill runs of 1 to 40
        // equal bytes to exercise compression, the rest single random bytes. The fixed seed makes
        // every round repeatable.
        Bytes payload(rng() % 4085);
        const bool runs = rng() % 2 == 0;
        for (std::size_t i = 0; i < payload.size();) {
            const uint8_t v = static_cast<uint8_t>(rng());
            std::size_t n = runs ? 1 + rng() % 40 : 1;
            for (; n > 0 && i < payload.size(); --n) {
                payload[i++] = v;
            }
        }
        const auto type = static_cast<TransmissionType>(rng() % 6);
        writes.clear();
        delivered.clear();
        tx.sendTransmission(payload.data(), payload.size(), type);

        // Deliver the bytes in arbitrary chunks, as a serial port would.
        Bytes stream;
        for (const Bytes& w : writes) {
            stream.insert(stream.end(), w.begin(), w.end());
        }
        for (std::size_t pos = 0; pos < stream.size();) {
            // Chunks of 1 to 600 bytes split frames across reads and join several in one, so the
            // framer must carry partial frames between calls.
            const std::size_t n = std::min<std::size_t>(1 + rng() % 600, stream.size() - pos);
            rxFramer.processReadData(stream.data() + pos, n);
            pos += n;
        }
        ASSERT_EQ(delivered.size(), 1u) << round;
        // The delivered payload may still be compressed, so it is rebuilt into a transmission
        // carrying the delivered flags; decompress then takes that transmission over and returns
        // the one that holds the original bytes.
        TransmissionPtr t(Transmission::Transmission::build(type, delivered[0].payload.data(),
                                                            delivered[0].payload.size(), 1));
        t->getHeaderMutable()->flags = delivered[0].header.flags;
        TransmissionPtr plain(RLECompressor::decompress(t.release()));
        ASSERT_NE(plain, nullptr) << round;
        EXPECT_EQ(uint8_t{plain->getHeader()->type}, static_cast<uint8_t>(type)) << round;
        const uint8_t* p = plain->getPayloadBytes();
        ASSERT_EQ(Bytes(p, p + plain->getHeader()->dataLength), payload) << round;
    }
}

TEST(VetraTPOverCAN, SenderStopsBecauseTheHeaderDoesNotFitAPacket) {
    using CANPacket = TPacket<PacketCANHeader>;
    COBSEncoder cobs;
    PacketSerial<CANPacket> framer(&cobs, CANPacket::maxPacketSize());
    // CAN packets leave only 5 body bytes, fewer than the 12-byte transmission header, so the
    // sender logs and writes nothing.
    EXPECT_EQ(framer.maxPacketBodySize(), 5u);
    std::size_t writes = 0;
    framer.setWriteCallback([&](const uint8_t*, std::size_t) { ++writes; });
    VetraTP<CANPacket> transport(framer);
    const uint8_t payload[] = {1, 2, 3};
    StdoutCapture capture;
    transport.sendTransmission(payload, sizeof(payload), TransmissionType::Command);
    EXPECT_EQ(capture.finish(),
              "[  Vetra   ] ERROR - VetraTP: Packet buffer too small for transmission header\n");
    EXPECT_EQ(writes, 0u);
}

TEST(VetraTPOverATinyFramer, SenderStopsWhenPacketsHaveNoRoomForABody) {
    COBSEncoder cobs;
    // A maximum packet size of 0 leaves no body at all, and the same header check stops the send.
    PacketSerial<Packet> framer(&cobs, 0);
    EXPECT_EQ(framer.maxPacketBodySize(), 0u);
    std::size_t writes = 0;
    framer.setWriteCallback([&](const uint8_t*, std::size_t) { ++writes; });
    VetraTP<Packet> transport(framer);
    const uint8_t payload[] = {1, 2, 3};
    StdoutCapture capture;
    transport.sendTransmission(payload, sizeof(payload), TransmissionType::Command);
    EXPECT_EQ(capture.finish(),
              "[  Vetra   ] ERROR - VetraTP: Packet buffer too small for transmission header\n");
    EXPECT_EQ(writes, 0u);
}

}  // namespace
}  // namespace vetra::internal
