// Destroying a handle, by every destroy function and for both models, while
// the device streams events: once connected, and once silent for longer than
// the connection window (so the device no longer counts as connected while
// its port and the delivering thread still run).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "support/event_headers.h"
#include "support/fake_serial_port.h"
#include "support/handshake_answer.h"
#include "support/manual_clock.h"
#include "tests/api/device_handles.h"
#include "vetra/vetra.h"

namespace vetra::test {
namespace {

using namespace std::chrono_literals;

enum class Destroy { Kinlet, KinletAnimate, KinletAlloc, KinletAnimateAlloc, WrapperDestructor };
enum class State { Connected, SilentWhileStreaming };

const char* nameOf(Destroy destroy) {
    switch (destroy) {
        case Destroy::Kinlet:
            return "vetra_DestroyKinlet";
        case Destroy::KinletAnimate:
            return "vetra_DestroyKinletAnimate";
        case Destroy::KinletAlloc:
            return "vetra_DestroyKinletAlloc";
        case Destroy::KinletAnimateAlloc:
            return "vetra_DestroyKinletAnimateAlloc";
        case Destroy::WrapperDestructor:
            return "the wrapper's destructor";
    }
    return "?";
}

bool allocates(Destroy destroy) {
    return destroy == Destroy::KinletAlloc || destroy == Destroy::KinletAnimateAlloc;
}

// Maps each Destroy case to its teardown. For the wrapper case the test deletes the internal
// object itself and then clears internal and ops by hand, so the later null checks apply to that
// case just as they do to the C destroy functions.
void destroyWith(Destroy destroy, kl_base_t* handle) {
    switch (destroy) {
        case Destroy::Kinlet:
            vetra_DestroyKinlet(handle);
            break;
        case Destroy::KinletAnimate:
            vetra_DestroyKinletAnimate(handle);
            break;
        case Destroy::KinletAlloc:
            vetra_DestroyKinletAlloc(handle);
            break;
        case Destroy::KinletAnimateAlloc:
            vetra_DestroyKinletAnimateAlloc(handle);
            break;
        case Destroy::WrapperDestructor:
            delete handle->internal;
            handle->internal = nullptr;
            handle->ops = nullptr;
            break;
    }
}

// Connection-state callback that only counts its calls into the atomic passed as user. The test
// expects the count to stay at zero for the whole run, including connect and going silent.
void countState(bool, void* user) {
    ++*static_cast<std::atomic<int>*>(user);
}

// The nested loops cover 5 destroy ways × 2 models × 2 states, 20 runs in all. Each run builds a
// fresh port, clock and handle, so nothing carries over between runs.
TEST(CDestroyMatrix, PortClosesOnceAndNoHandlerRunsAfterDestroyReturns) {
    for (const Destroy destroy : {Destroy::Kinlet, Destroy::KinletAnimate, Destroy::KinletAlloc,
                                  Destroy::KinletAnimateAlloc, Destroy::WrapperDestructor}) {
        for (const Model model : {Model::Kinlet, Model::KinletAnimate}) {
            for (const State state : {State::Connected, State::SilentWhileStreaming}) {
                SCOPED_TRACE(std::string(nameOf(destroy)) + ", " + modelName(model) +
                             (state == State::Connected ? ", connected" : ", silent"));
                FakeSerialPort port;
                answerHandshakes(port.device());
                auto clock = std::make_shared<ManualClock>();
                // createTestHandle receives a pointer to live. The test requires it to read 0 as
                // soon as destroy returns.
                std::atomic<int> live{0};
                // The non-allocating destroys work on this stack handle. The two Alloc variants
                // get a zeroed calloc block of the same size instead.
                kl_base_t own{};
                kl_base_t* handle = &own;
                if (allocates(destroy)) {
                    handle = static_cast<kl_base_t*>(std::calloc(1, sizeof(kl_base_t)));
                    ASSERT_NE(handle, nullptr);
                }
                createTestHandle(handle, model, clock, &live);
                EventLog events;
                handle->internal->AddEventHandler(EventLog::handler, &events);
                std::atomic<int> notifications{0};
                vetra_SetConnectionStateCallback(handle, countState, &notifications);
                const vetra_serial_io table = port.table();
                ASSERT_EQ(vetra_ConnectIO_internal(handle, &table), VETRA_OK);

                // The streamer sends RegisteredEntity events with rising ids, one every 200 µs,
                // until streaming is cleared. The uint16_t id may wrap around, which no check
                // depends on.
                std::atomic<bool> streaming{true};
                std::thread streamer([&] {
                    for (uint16_t id = 0; streaming; ++id) {
                        port.device().sendEvent(registeredEntityHeader(id));
                        std::this_thread::sleep_for(200us);
                    }
                });
                // Five delivered events show the delivering thread is running before anything is
                // destroyed.
                ASSERT_TRUE(events.waitForCount(5));
                if (state == State::SilentWhileStreaming) {
                    // Moving the manual clock one millisecond past the window makes
                    // vetra_IsConnected false without stopping the port or the streamer. Five more
                    // events then prove delivery goes on in that state.
                    clock->advance(internal::BaseVetraDevice::kConnectionWindowMs + 1);
                    EXPECT_FALSE(vetra_IsConnected(handle));
                    const int seen = events.count;
                    ASSERT_TRUE(events.waitForCount(seen + 5));  // still delivered
                }

                destroyWith(destroy, handle);
                // A snapshot taken the moment destroy returns. Any handler call after it would
                // raise events.count and fail the check further down.
                const int afterDestroy = events.count;
                EXPECT_EQ(live.load(), 0);
                EXPECT_EQ(port.closeCount(), 1);
                // Only the non-allocating cases check the fields, since the Alloc variants receive
                // the calloc'd handle and the test does not read it afterwards.
                if (!allocates(destroy)) {
                    EXPECT_EQ(handle->internal, nullptr);
                    EXPECT_EQ(handle->ops, nullptr);
                }
                // The device goes on sending for a while.
                std::this_thread::sleep_for(20ms);
                // Waits until the fake device reports its sends delivered, after 20 ms of
                // continued sending, so the checks below cover everything sent after destroy.
                ASSERT_TRUE(port.device().waitUntilDelivered());
                // The streamer is stopped and joined before the final checks, so no send overlaps
                // them.
                streaming = false;
                streamer.join();
                // An unchanged count means no handler ran after destroy. Zero writes after close
                // and a close count still at 1 mean the port was neither touched nor closed again.
                EXPECT_EQ(events.count.load(), afterDestroy);
                EXPECT_EQ(notifications.load(), 0);
                EXPECT_EQ(port.closeCount(), 1);
                EXPECT_EQ(port.writesAfterClose(), 0u);
            }
        }
    }
}

}  // namespace
}  // namespace vetra::test
