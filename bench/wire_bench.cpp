// Throughput of the wire: payload to the write callback (segmentation, RLE,
// COBS) and framed bytes back to transmissions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "transport/cobs_encoder.h"
#include "transport/packet.h"
#include "transport/packet_serial.h"
#include "transport/transmission.h"
#include "transport/vetra_tp.h"

namespace {

using vetra::internal::COBSEncoder;
using vetra::internal::PacketHeader;
using vetra::internal::PacketSerial;
using vetra::internal::TPacket;
using vetra::internal::VetraTP;
using vetra::internal::Transmission::kHeaderSize;
using vetra::internal::Transmission::Transmission;
using vetra::internal::Transmission::TransmissionType;
using Packet = TPacket<PacketHeader>;

enum Content : int64_t { kIncompressible = 0, kCompressible = 1 };

void payloadCases(benchmark::internal::Benchmark* b) {
    b->ArgNames({"payload", "compressible"});
    for (const int64_t size : {7, 900, 4084}) {
        b->Args({size, kIncompressible});
        if (size > 7) {
            b->Args({size, kCompressible});
        }
    }
}

// Arguments: payload bytes, content.
std::vector<uint8_t> makePayload(std::size_t n, int64_t content) {
    std::vector<uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        // An LED frame of a slow gradient repeats each colour for a few LEDs;
        // the other pattern never repeats a byte.
        out[i] = content == kCompressible ? static_cast<uint8_t>(i / 24)
                                          : static_cast<uint8_t>(i * 37 + 11);
    }
    return out;
}

void BM_Send(benchmark::State& state) {
    const std::vector<uint8_t> payload =
        makePayload(static_cast<std::size_t>(state.range(0)), state.range(1));
    COBSEncoder cobs;
    PacketSerial<Packet> framer(&cobs, Packet::maxPacketSize());
    std::size_t written = 0;
    framer.setWriteCallback([&](const uint8_t*, std::size_t len) { written += len; });
    VetraTP<Packet> transport(framer);
    for (auto _ : state) {
        transport.sendTransmission(payload.data(), payload.size(), TransmissionType::Command);
    }
    benchmark::DoNotOptimize(written);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * payload.size()));
    state.counters["wire_bytes"] =
        benchmark::Counter(static_cast<double>(written) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_Send)->Apply(payloadCases);

// The framed bytes the sender writes for one transmission of the payload.
std::vector<uint8_t> makeWireStream(const std::vector<uint8_t>& payload) {
    COBSEncoder cobs;
    std::vector<uint8_t> stream;
    PacketSerial<Packet> framer(&cobs, Packet::maxPacketSize());
    framer.setWriteCallback([&](const uint8_t* bytes, std::size_t len) {
        stream.insert(stream.end(), bytes, bytes + len);
    });
    VetraTP<Packet> transport(framer);
    transport.sendTransmission(payload.data(), payload.size(), TransmissionType::Event);
    return stream;
}

// Serial reads deliver at most 512 bytes at a time.
constexpr std::size_t kReadSize = 512;

void BM_Receive(benchmark::State& state) {
    const std::vector<uint8_t> payload =
        makePayload(static_cast<std::size_t>(state.range(0)), state.range(1));
    const std::vector<uint8_t> stream = makeWireStream(payload);
    COBSEncoder cobs;
    PacketSerial<Packet> framer(&cobs, Packet::maxPacketSize());
    VetraTP<Packet> transport(framer);
    std::size_t received = 0;
    transport.setOnNewTransmission([&](Transmission* t) {
        ++received;
        t->unref();
    });
    transport.start();
    for (auto _ : state) {
        for (std::size_t pos = 0; pos < stream.size(); pos += kReadSize) {
            framer.processReadData(stream.data() + pos, std::min(kReadSize, stream.size() - pos));
        }
    }
    if (received != static_cast<std::size_t>(state.iterations())) {
        state.SkipWithError("a transmission was lost");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
    state.counters["payload_bytes"] = static_cast<double>(payload.size());
}
BENCHMARK(BM_Receive)->Apply(payloadCases);

// The yardstick for BM_Receive: the least a receiver of these frames must do,
// written plainly. It takes the same reads, finds each frame end with memchr,
// keeps a frame cut by a read in a carry buffer, decodes COBS block by block
// and copies each packet body behind the previous one.
class PlainReceiver {
  public:
    explicit PlainReceiver(std::size_t bodyCapacity) : m_bodies(bodyCapacity) {}

    void read(const uint8_t* bytes, std::size_t len) {
        const uint8_t* end = bytes + len;
        while (bytes < end) {
            const auto* marker = static_cast<const uint8_t*>(
                std::memchr(bytes, 0, static_cast<std::size_t>(end - bytes)));
            if (marker == nullptr) {
                carry(bytes, static_cast<std::size_t>(end - bytes));
                return;
            }
            if (m_carried == 0) {
                frame(bytes, static_cast<std::size_t>(marker - bytes));
            } else {
                carry(bytes, static_cast<std::size_t>(marker - bytes));
                frame(m_carry, m_carried);
                m_carried = 0;
            }
            bytes = marker + 1;
        }
    }

    std::size_t takeBodyBytes() { return std::exchange(m_filled, 0); }

  private:
    void carry(const uint8_t* bytes, std::size_t len) {
        if (m_carried + len > sizeof(m_carry)) {
            m_carried = 0;  // not one of our frames
            return;
        }
        std::memcpy(m_carry + m_carried, bytes, len);
        m_carried += len;
    }

    void frame(const uint8_t* src, std::size_t len) {
        // Decoding never yields more bytes than it reads.
        uint8_t raw[sizeof(m_carry)];
        if (len > sizeof(raw)) {
            return;
        }
        std::size_t n = 0;
        std::size_t i = 0;
        while (i < len) {
            const uint8_t code = src[i++];
            if (code == 0 || i + code - 1 > len) {
                return;
            }
            for (uint8_t k = 1; k < code; ++k) {
                raw[n++] = src[i++];
            }
            if (code != 0xFF && i < len) {
                raw[n++] = 0;
            }
        }
        if (n < PacketHeader::baseSize()) {
            return;
        }
        const std::size_t body = raw[2];
        if (PacketHeader::baseSize() + body > n || m_filled + body > m_bodies.size()) {
            return;
        }
        std::memcpy(m_bodies.data() + m_filled, raw + PacketHeader::baseSize(), body);
        m_filled += body;
    }

    uint8_t m_carry[256];
    std::size_t m_carried = 0;
    std::vector<uint8_t> m_bodies;
    std::size_t m_filled = 0;
};

void BM_ReceivePlain(benchmark::State& state) {
    const std::vector<uint8_t> payload =
        makePayload(static_cast<std::size_t>(state.range(0)), state.range(1));
    const std::vector<uint8_t> stream = makeWireStream(payload);
    PlainReceiver receiver(stream.size());
    std::size_t bodyBytes = 0;
    for (auto _ : state) {
        for (std::size_t pos = 0; pos < stream.size(); pos += kReadSize) {
            receiver.read(stream.data() + pos, std::min(kReadSize, stream.size() - pos));
        }
        bodyBytes = receiver.takeBodyBytes();
        benchmark::DoNotOptimize(bodyBytes);
    }
    // The packet bodies together are the transmission: its header and the
    // payload as sent (smaller when compressed).
    if (bodyBytes < kHeaderSize ||
        (state.range(1) == kIncompressible && bodyBytes != kHeaderSize + payload.size())) {
        state.SkipWithError("the plain receiver lost bytes");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
    state.counters["payload_bytes"] = static_cast<double>(payload.size());
}
BENCHMARK(BM_ReceivePlain)->Apply(payloadCases);

}  // namespace
