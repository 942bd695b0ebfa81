// Throughput of the wire: payload to the write callback (segmentation, RLE,
// COBS) and framed bytes back to transmissions.
#include <benchmark/benchmark.h>

#include <cstdint>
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
using vetra::internal::Transmission::Transmission;
using vetra::internal::Transmission::TransmissionType;
using Packet = TPacket<PacketHeader>;

enum Content : int64_t { kIncompressible = 0, kCompressible = 1 };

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
BENCHMARK(BM_Send)
    ->ArgNames({"payload", "compressible"})
    ->Args({7, kIncompressible})
    ->Args({900, kIncompressible})
    ->Args({900, kCompressible})
    ->Args({4084, kIncompressible})
    ->Args({4084, kCompressible});

void BM_Receive(benchmark::State& state) {
    const std::vector<uint8_t> payload =
        makePayload(static_cast<std::size_t>(state.range(0)), state.range(1));
    COBSEncoder cobs;
    std::vector<uint8_t> stream;
    {
        PacketSerial<Packet> framer(&cobs, Packet::maxPacketSize());
        framer.setWriteCallback([&](const uint8_t* bytes, std::size_t len) {
            stream.insert(stream.end(), bytes, bytes + len);
        });
        VetraTP<Packet> transport(framer);
        transport.sendTransmission(payload.data(), payload.size(), TransmissionType::Event);
    }
    PacketSerial<Packet> framer(&cobs, Packet::maxPacketSize());
    VetraTP<Packet> transport(framer);
    std::size_t received = 0;
    transport.setOnNewTransmission([&](Transmission* t) {
        ++received;
        t->unref();
    });
    transport.start();
    // Serial reads deliver at most 512 bytes at a time.
    constexpr std::size_t kReadSize = 512;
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
BENCHMARK(BM_Receive)
    ->ArgNames({"payload", "compressible"})
    ->Args({7, kIncompressible})
    ->Args({900, kIncompressible})
    ->Args({900, kCompressible})
    ->Args({4084, kIncompressible})
    ->Args({4084, kCompressible});

}  // namespace
