// Arbitrary serial bytes through the whole receive path: ring, frame buffer,
// COBS decoding, packet checks, reassembly into pool slots and RLE expansion.
// The first input byte picks the size of the chunks the bytes arrive in.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fuzz/pool_slots.h"
#include "transport/cobs_encoder.h"
#include "transport/packet.h"
#include "transport/packet_serial.h"
#include "transport/rle_compressor.h"
#include "transport/transmission.h"
#include "transport/vetra_tp.h"

using vetra::internal::COBSEncoder;
using vetra::internal::PacketHeader;
using vetra::internal::PacketSerial;
using vetra::internal::RLECompressor;
using vetra::internal::TPacket;
using vetra::internal::VetraTP;
using vetra::internal::Transmission::Transmission;

namespace {
using Packet = TPacket<PacketHeader>;

// Reads every payload byte, so a length that passes its buffer shows up
// under AddressSanitizer.
volatile uint8_t g_sink;

void consume(Transmission* t) {
    Transmission* plain = RLECompressor::decompress(t);
    if (plain == nullptr) {
        return;
    }
    uint8_t sum = 0;
    if (plain->getHeader() != nullptr) {
        const uint8_t* p = plain->getPayloadBytes();
        for (uint32_t i = 0; i < plain->getHeader()->dataLength; ++i) {
            sum = static_cast<uint8_t>(sum + p[i]);
        }
    }
    g_sink = sum;
    plain->unref();
}
}  // namespace

// The library logs every dropped frame on standard output; libFuzzer reports
// on standard error.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
        return 1;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t chunk = 1 + std::size_t{data[0]} * 24;
    ++data;
    --size;

    COBSEncoder cobs;
    auto* framer = new PacketSerial<Packet>(&cobs, Packet::maxPacketSize());
    auto* transport = new VetraTP<Packet>(*framer);
    transport->setOnNewTransmission(consume);
    transport->start();
    for (std::size_t pos = 0; pos < size; pos += chunk) {
        framer->processReadData(data + pos, size - pos < chunk ? size - pos : chunk);
    }
    // The open reception goes back to the pool here.
    delete transport;
    delete framer;
    abortUnlessEveryPoolSlotIsFree();
    return 0;
}
