#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "device/direct_buffer_manager.h"

namespace {

using vetra::internal::DirectBufferManager;

std::vector<uint8_t> frame(std::size_t length, uint8_t seed) {
    std::vector<uint8_t> out(length);
    for (std::size_t i = 0; i < length; ++i) {
        out[i] = static_cast<uint8_t>(seed + i * 3);
    }
    return out;
}

// Frames per second (items) and colour bytes per second through the manager
// for one zone of state.range(0) LEDs.
void run(benchmark::State& state, bool delta) {
    const std::size_t length = static_cast<std::size_t>(state.range(0)) * 3;
    const std::vector<uint8_t> frames[2] = {frame(length, 1), frame(length, 77)};
    // Interval 0: after the first frame every update is a delta.
    DirectBufferManager manager(uint16_t{0x1234}, length, 0);
    manager.forceFullUpdate(frames[1].data(), length);
    std::size_t n = 0;
    for (auto _ : state) {
        const std::vector<uint8_t>& next = frames[n++ & 1];
        std::vector<uint8_t> command = delta ? manager.update(next.data(), length)
                                             : manager.forceFullUpdate(next.data(), length);
        benchmark::DoNotOptimize(command.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(length));
}

void BM_DirectBufferFullFrames(benchmark::State& state) {
    run(state, false);
}
void BM_DirectBufferDeltaFrames(benchmark::State& state) {
    run(state, true);
}

// 300 LEDs: a common strip; 1358: the largest zone one transmission carries.
BENCHMARK(BM_DirectBufferFullFrames)->Arg(300)->Arg(1358);
BENCHMARK(BM_DirectBufferDeltaFrames)->Arg(300)->Arg(1358);

}  // namespace
