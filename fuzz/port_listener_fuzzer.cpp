// Arbitrary serial bytes into a port listener: framing, reassembly and RLE
// expansion, then the version check and the dispatch of events, responses
// and module data into the handler and the listener's stores. The first input
// byte picks the size of the chunks the bytes arrive in.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "device/event.h"
#include "fuzz/pool_slots.h"
#include "transport/transmission.h"
#include "transport/transmission_port_listener.h"

using vetra::internal::IVetraTransmissionHandler;
using vetra::internal::TransmissionPortListener;
using vetra::internal::Eventing::Event;
using vetra::internal::Transmission::Transmission;

namespace {

volatile uint8_t g_sink;

// Reads every byte it is handed, so a length that passes its buffer shows up
// under AddressSanitizer.
class ReadingHandler : public IVetraTransmissionHandler {
  public:
    void HandleEvent(const Event& event) override {
        uint8_t sum = static_cast<uint8_t>(event.header.data.custom.length);
        if (const char* extra = event.getExtraMessageStr()) {
            for (const char* p = extra; *p != '\0'; ++p) {
                sum = static_cast<uint8_t>(sum + *p);
            }
        }
        g_sink = sum;
        m_copies.push_back(event);  // copies share the message by reference
    }
    void HandleTransmission(const Transmission& t) override {
        uint8_t sum = 0;
        const uint8_t* p = t.getPayloadBytes();
        for (uint32_t i = 0; i < t.getHeader()->dataLength; ++i) {
            sum = static_cast<uint8_t>(sum + p[i]);
        }
        g_sink = sum;
    }

  private:
    std::vector<Event> m_copies;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The library logs every dropped frame on standard output; libFuzzer
    // reports on standard error.
    return std::freopen("/dev/null", "w", stdout) == nullptr ? 1 : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t chunk = 1 + std::size_t{data[0]} * 24;
    ++data;
    --size;

    {
        ReadingHandler handler;
        TransmissionPortListener listener(handler);
        listener.Init();
        for (std::size_t pos = 0; pos < size; pos += chunk) {
            listener.ingressBytes(data + pos, size - pos < chunk ? size - pos : chunk);
        }
        // Take a few queues the seeds fill, reading every record.
        std::vector<std::vector<uint8_t>> records;
        for (uint16_t id : {0x0007, 0x0009, 0x0021, 0x0101}) {
            if (listener.TryPopModuleDataRaw(id, records)) {
                for (const std::vector<uint8_t>& r : records) {
                    for (uint8_t b : r) {
                        g_sink = b;
                    }
                }
            }
        }
    }
    // The listener's open reception went back to the pool with it.
    abortUnlessEveryPoolSlotIsFree();
    return 0;
}
