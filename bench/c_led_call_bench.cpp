// What a C call costs on top of the device core it reaches: vetra_SetColor
// beside the core's own SetColor, and vetra_UpdateDirectBuffer beside the
// core's SendDirectBuffer, on a connected handle whose port discards what is
// written. Each benchmark also counts the heap allocations of one call.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "api/kinlet_internal.h"
#include "support/event_headers.h"
#include "support/fake_serial_port.h"
#include "support/handshake_answer.h"
#include "vetra/vetra.h"

namespace {

// Allocations made on the calling thread; the fake device's own threads do
// not count.
thread_local std::size_t t_allocations = 0;

void* allocate(std::size_t size) {
    ++t_allocations;
    if (void* p = std::malloc(size != 0 ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++t_allocations;
    return std::malloc(size != 0 ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    ++t_allocations;
    return std::malloc(size != 0 ? size : 1);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using vetra::test::FakeSerialPort;

// A Kinlet handle connected over the fake device. Once the handshake is
// done the port discards every byte written; a heartbeat each second keeps
// the device counting as connected.
class ConnectedHandle {
  public:
    ConnectedHandle() {
        vetra::test::answerHandshakes(m_port.device());
        vetra_serial_io table = m_port.table();
        s_portWrite = table.write_bytes;
        table.write_bytes = &ConnectedHandle::write;
        vetra_CreateKinlet(&m_handle);
        m_connected = vetra_ConnectIO_internal(&m_handle, &table) == VETRA_OK;
        s_discard = true;
        m_heartbeats = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            while (!m_stopping) {
                m_port.device().sendEvent(
                    vetra::test::heartbeatHeader(vetra::internal::Eventing::Status::Active));
                m_stop.wait_for(lock, std::chrono::seconds(1));
            }
        });
    }
    ~ConnectedHandle() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_stop.notify_all();
        m_heartbeats.join();
        vetra_DestroyKinlet(&m_handle);
    }

    kl_base_t* handle() { return &m_handle; }
    bool connected() const { return m_connected && vetra_IsConnected(&m_handle); }
    vetra::internal::KinletCore& core() {
        return dynamic_cast<vetra_c_sdk::internal::KinletInternal*>(m_handle.internal)->device();
    }

  private:
    static void write(void* context, const uint8_t* data, size_t length) {
        if (!s_discard.load(std::memory_order_relaxed)) {
            s_portWrite(context, data, length);
        }
    }

    static inline void (*s_portWrite)(void*, const uint8_t*, size_t) = nullptr;
    static inline std::atomic<bool> s_discard{false};

    FakeSerialPort m_port;
    mutable kl_base_t m_handle{};
    bool m_connected = false;
    std::mutex m_mutex;  // guards m_stopping
    std::condition_variable m_stop;
    bool m_stopping = false;
    std::thread m_heartbeats;
};

ConnectedHandle& connection() {
    static ConnectedHandle handle;
    return handle;
}

// Runs call once per iteration and reports the allocations per call.
template <typename Call>
void measure(benchmark::State& state, Call&& call) {
    if (!connection().connected()) {
        state.SkipWithError("the device did not connect");
        return;
    }
    call();  // anything made once goes before counting
    const std::size_t before = t_allocations;
    for (auto _ : state) {
        call();
    }
    state.counters["allocs/call"] = benchmark::Counter(static_cast<double>(t_allocations - before),
                                                       benchmark::Counter::kAvgIterations);
}

constexpr vetra_color kColor{255, 128, 0};

void BM_CoreSetColor(benchmark::State& state) {
    vetra::internal::KinletCore& core = connection().core();
    measure(state, [&] { core.SetColor("strip", kColor); });
}

void BM_CSetColor(benchmark::State& state) {
    kl_base_t* handle = connection().handle();
    measure(state, [&] { benchmark::DoNotOptimize(vetra_SetColor(handle, "strip", kColor)); });
}

std::vector<uint8_t> frame(std::size_t length) {
    std::vector<uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<uint8_t>(i * 7);
    }
    return bytes;
}

void BM_CoreSendDirectBuffer(benchmark::State& state) {
    vetra::internal::KinletCore& core = connection().core();
    const std::vector<uint8_t> data = frame(static_cast<std::size_t>(state.range(0)));
    measure(state, [&] {
        benchmark::DoNotOptimize(core.SendDirectBuffer("strip", data.data(), data.size(), false));
    });
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_CUpdateDirectBuffer(benchmark::State& state) {
    kl_base_t* handle = connection().handle();
    const std::vector<uint8_t> data = frame(static_cast<std::size_t>(state.range(0)));
    measure(state, [&] {
        benchmark::DoNotOptimize(
            vetra_UpdateDirectBuffer(handle, "strip", data.data(), data.size(), false));
    });
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_CoreSetColor);
BENCHMARK(BM_CSetColor);
// 300 LEDs, and the longest frame one transmission carries.
BENCHMARK(BM_CoreSendDirectBuffer)->Arg(900)->Arg(4077);
BENCHMARK(BM_CUpdateDirectBuffer)->Arg(900)->Arg(4077);

}  // namespace
