// vetra::managers::EventManager: std::function handlers fed by one C handler
// per manager, polling, and a manager that goes away while events stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/event_headers.h"
#include "support/locked_list.h"
#include "support/stdout_capture.h"
#include "support/wait_until.h"
#include "support/watchdog.h"
#include "tests/api/borrowing_device.h"
#include "vetra/event_manager.hpp"

namespace vetra::test {
namespace {

using namespace std::chrono_literals;
using internal::Eventing::EventType;
using vetra::managers::EventManager;

// What handlers saw, as "<handler>:<entity id>".
using Seen = LockedList<std::string>;
using Entries = std::vector<std::string>;

// Sends one registered-entity event per id, each with the same extra bytes, then waits until the
// device reports them delivered. An ASSERT failing inside this void helper only returns from the
// helper, so the calling test keeps running and its own checks also fail.
void sendEntities(BorrowingDevice& d, std::initializer_list<uint16_t> ids,
                  const Bytes& extra = {}) {
    for (const uint16_t id : ids) {
        d.connected.device().sendEvent(registeredEntityHeader(id), extra);
    }
    ASSERT_TRUE(d.connected.device().waitUntilDelivered());
}

TEST(EventManager, WithoutAHandleNothingIsRegistered) {
    // With a null handle the manager registers nothing. Each call reports invalid argument or
    // returns an empty result instead of failing later.
    EventManager manager(nullptr);
    EXPECT_EQ(manager.AddEventHandler([](const vetra_event&) {}), VETRA_ERR_INVALID_ARGUMENT);
    vetra_event record{};
    EXPECT_EQ(manager.GetLatestEvent(record), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_FALSE(manager.GetLatestEvent().has_value());
    EXPECT_TRUE(manager.GetEvents().empty());
}

// The expected order a:1, b:1, a:2, b:2 means each event goes through every handler, in the order
// they were added, before the next event starts.
TEST(EventManager, EveryEventReachesEveryHandlerOnceInOrder) {
    BorrowingDevice d;
    EventManager manager(d.connected.handle());
    Seen seen;
    for (const char* name : {"a", "b"}) {
        ASSERT_EQ(manager.AddEventHandler([&seen, name](const vetra_event& e) {
            seen.add(std::string(name) + ":" + std::to_string(e.data.id));
        }),
                  VETRA_OK);
    }
    sendEntities(d, {1, 2});
    EXPECT_EQ(seen.get(), (Entries{"a:1", "b:1", "a:2", "b:2"}));
}

TEST(EventManager, AThrowingHandlerDoesNotStopTheNext) {
    BorrowingDevice d;
    EventManager manager(d.connected.handle());
    Seen seen;
    manager.AddEventHandler([](const vetra_event&) { throw std::runtime_error("handler broke"); });
    // A null handler between the two others. Its result is not checked; dispatch only has to
    // survive it.
    manager.AddEventHandler(nullptr);
    manager.AddEventHandler([&](const vetra_event& e) { seen.add(std::to_string(e.data.id)); });
    // Capture starts before sending so the messages written while dispatching are caught. finish
    // ends the capture and returns the text.
    StdoutCapture output;
    sendEntities(d, {5, 6});
    const std::string lines = output.finish();
    EXPECT_EQ(seen.get(), (Entries{"5", "6"}));
    // Two occurrences: one logged per event for the throwing handler, and the handlers after it
    // still run.
    EXPECT_EQ(countOccurrences(lines, "handler broke"), 2u) << lines;
}

TEST(EventManager, ExtraTextIsTheSameForEveryHandlerDuringItsCall) {
    BorrowingDevice d;
    EventManager manager(d.connected.handle());
    Seen seen;
    for (int i = 0; i < 3; ++i) {
        manager.AddEventHandler(
            [&](const vetra_event& e) { seen.add(e.extra != nullptr ? e.extra : "(none)"); });
    }
    sendEntities(d, {1}, Bytes{'d', 'e', 's', 'k'});
    sendEntities(d, {2});
    // The first event's four extra bytes reach all three handlers as "desk". The second event is
    // sent with no extra bytes and must arrive with a null extra, not an empty string, since only
    // null maps to "(none)".
    EXPECT_EQ(seen.get(), (Entries{"desk", "desk", "desk", "(none)", "(none)", "(none)"}));
}

TEST(EventManager, PollingTakesTheOldestSixtyFourAndDropsTheRest) {
    BorrowingDevice d;
    EventManager manager(d.connected.handle());
    // Drains whatever connecting queued, so the 70 events below are the only ones polled.
    manager.GetEvents();  // whatever connecting queued
    for (uint16_t id = 1; id <= 70; ++id) {
        d.connected.device().sendEvent(registeredEntityHeader(id));
    }
    ASSERT_TRUE(d.connected.device().waitUntilDelivered());
    const std::vector<vetra_event> events = manager.GetEvents();
    // 70 sent, 64 returned, ids 1 to 64 in order: the queue keeps the oldest and drops 65 to 70.
    ASSERT_EQ(events.size(), 64u);
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].data.id, static_cast<int32_t>(i + 1));
    }
    // A poll empties the queue, so a second one straight after finds nothing.
    EXPECT_TRUE(manager.GetEvents().empty());
    const std::optional<vetra_event> latest = manager.GetLatestEvent();
    ASSERT_TRUE(latest.has_value());
    // The latest event is still id 70, one the bounded queue dropped, so it is kept apart from the
    // queue.
    EXPECT_EQ(latest->data.id, 70);

    d.device.Disconnect();
    // Disconnecting clears the latest event as well.
    EXPECT_FALSE(manager.GetLatestEvent().has_value());
}

// Handlers added from two threads while events stream: the manager registers
// once, so every later event reaches each handler exactly once.
TEST(EventManager, RegistersOnceWhileEventsArriveDuringTheFirstAdd) {
    BorrowingDevice d;
    std::atomic<bool> stop{false};
    // Streams Enabled events without pause, so events arrive while the first handler is being
    // added.
    std::thread stream([&] {
        while (!stop.load()) {
            d.connected.device().sendEvent(eventHeader(EventType::Enabled));
            d.connected.device().waitUntilDelivered();
        }
    });
    for (int round = 0; round < 30; ++round) {
        // A fresh manager each round, so each of the 30 rounds races its own first registration.
        EventManager manager(d.connected.handle());
        Seen seen;
        // The two AddEventHandler calls run concurrently on two threads. Only type-128 events are
        // recorded, so the streamed events stay out of the list.
        std::thread first([&] {
            manager.AddEventHandler([&](const vetra_event& e) {
                if (e.type == 128) {
                    seen.add("first:" + std::to_string(e.data.id));
                }
            });
        });
        manager.AddEventHandler([&](const vetra_event& e) {
            if (e.type == 128) {
                seen.add("second:" + std::to_string(e.data.id));
            }
        });
        // Joins before sending, so both handlers are in place when the entity arrives.
        first.join();
        sendEntities(d, {static_cast<uint16_t>(round)});
        const std::string id = std::to_string(round);
        Entries entries = seen.get();
        // Sorted, because which handler comes first depends on which add won the race.
        std::sort(entries.begin(), entries.end());
        // Exactly one entry per handler; a second C registration would show a duplicate.
        ASSERT_EQ(entries, (Entries{"first:" + id, "second:" + id})) << "round " << round;
    }
    // The stream checks stop once per delivered event, so the join waits at most for one more
    // delivery.
    stop.store(true);
    stream.join();
}

// Managers come and go while the device streams events: once the destructor
// has returned, none of the manager's handlers runs.
TEST(EventManager, DestroyedWhileEventsStreamIsNeverCalledBack) {
    BorrowingDevice d;
    const Watchdog watchdog(60s, "EventManager destroyed while events stream");
    std::atomic<bool> stop{false};
    std::thread stream([&] {
        uint16_t id = 0;
        while (!stop.load()) {
            d.connected.device().sendEvent(registeredEntityHeader(++id), Bytes{'x', 'y'});
            d.connected.device().waitUntilDelivered();
        }
    });
    std::atomic<int> calls{0};
    std::atomic<int> lateCalls{0};
    for (int round = 0; round < 100; ++round) {
        // Shared and captured by value, so the flag outlives the manager and its handlers. It
        // becomes true only after the destructor has returned, so a handler that sees it true ran
        // late.
        auto gone = std::make_shared<std::atomic<bool>>(false);
        {
            EventManager manager(d.connected.handle());
            for (int i = 0; i < 2; ++i) {
                manager.AddEventHandler([&, gone](const vetra_event& e) {
                    // Every streamed event carries "xy", so other extra text also counts as a
                    // wrong call.
                    if (gone->load() || std::string(e.extra) != "xy") {
                        ++lateCalls;
                    }
                    ++calls;
                    // Yielding inside the handler widens the window in which a dispatch is still
                    // running when the destructor starts.
                    std::this_thread::yield();
                });
            }
            // Sleeps 0, 200, 400, 600 or 800 microseconds by round % 5, so destruction lands at
            // different points of the stream.
            std::this_thread::sleep_for(std::chrono::microseconds(200 * (round % 5)));
        }
        gone->store(true);
    }
    // Makes sure handlers did run at some point, so a zero lateCalls below is not met by a manager
    // that never received events.
    EXPECT_TRUE(waitUntil([&] { return calls.load() > 0; }));
    stop.store(true);
    stream.join();
    EXPECT_EQ(lateCalls.load(), 0);
}

TEST(EventManager, AHandlerMayDestroyItsOwnManager) {
    BorrowingDevice d;
    auto manager = std::make_unique<EventManager>(d.connected.handle());
    Seen seen;
    manager->AddEventHandler([&](const vetra_event& e) {
        seen.add("first:" + std::to_string(e.data.id));
        // Destroys the manager from inside its own dispatch, before the second handler of the same
        // event has run.
        manager.reset();
    });
    manager->AddEventHandler(
        [&](const vetra_event& e) { seen.add("second:" + std::to_string(e.data.id)); });
    sendEntities(d, {1, 2});
    EXPECT_EQ(manager, nullptr);
    // The event under way finishes with the handlers it had; the next one
    // finds the manager gone.
    EXPECT_EQ(seen.get(), (Entries{"first:1", "second:1"}));
}

TEST(EventManager, AManagerDestroyedByAnotherHandlerIsSkippedAtOnce) {
    BorrowingDevice d;
    auto victim = std::make_unique<EventManager>(d.connected.handle());
    EventManager killer(d.connected.handle());
    Seen seen;
    // Both managers use the same handle, and the killer was added first, so its handler runs first
    // for each event.
    killer.AddEventHandler([&](const vetra_event&) { victim.reset(); });
    victim->AddEventHandler([&](const vetra_event& e) { seen.add(std::to_string(e.data.id)); });
    // The victim registered after the killer, so the event under way reaches
    // the killer first; the victim is skipped, not called after its end.
    sendEntities(d, {1, 2});
    EXPECT_EQ(victim, nullptr);
    EXPECT_TRUE(seen.get().empty());
}

}  // namespace
}  // namespace vetra::test
