// The module-data cache of the C++ devices: payloads a poll delivers wait per
// module name until taken, oldest first; callbacks see them too; a
// disconnect drops them together with the registrations.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "device/id_creator.h"
#include "support/locked_list.h"
#include "support/stdout_capture.h"
#include "tests/api/borrowing_device.h"
#include "vetra/base_kinlet_variant.hpp"

namespace vetra::test {
namespace {

using vetra::device::BaseKinletVariant;

Bytes text(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

// Sends one record per text for the module and waits until the host has
// taken them in.
void sendRecords(BorrowingDevice& d, std::string_view module,
                 const std::vector<std::string>& texts) {
    for (const std::string& t : texts) {
        d.connected.device().sendModuleData(internal::IDCreator::createId(module), text(t));
    }
    ASSERT_TRUE(d.connected.device().waitUntilDelivered());
}

// Takes every cached payload of the module, as texts, until the cache says 4.
std::vector<std::string> takeAll(BaseKinletVariant& device, std::string_view module) {
    std::vector<std::string> taken;
    std::vector<uint8_t> payload;
    vetra_error result;
    while ((result = device.GetLatestModuleData(module, payload)) == VETRA_OK) {
        taken.emplace_back(payload.begin(), payload.end());
    }
    EXPECT_EQ(result, VETRA_ERR_TIMEOUT);
    return taken;
}

// Collects what a module-data callback receives, as texts.
struct Received : LockedList<std::string> {
    void add(const std::vector<uint8_t>& payload) {
        LockedList::add(std::string(payload.begin(), payload.end()));
    }
};

using Texts = std::vector<std::string>;

TEST(ModuleDataCache, EmptyNameOrMissingHandleIsRefused) {
    std::vector<uint8_t> out{9};
    BaseKinletVariant unattached;
    EXPECT_EQ(unattached.GetLatestModuleData("", out), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(unattached.GetLatestModuleData("temp", out), VETRA_ERR_INVALID_HANDLE);

    BorrowingDevice d;
    EXPECT_EQ(d.device.GetLatestModuleData("", out), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(out, std::vector<uint8_t>{9});
}

// "thermo\0x" would be registered, and its data cached, as "thermo".
TEST(ModuleDataCache, NamesWithANulAreRefusedAndRegisterNothing) {
    const std::string name("thermo\0x", 8);
    BorrowingDevice d;
    std::vector<uint8_t> out{9};
    EXPECT_EQ(d.device.GetLatestModuleData(name, out), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(out, std::vector<uint8_t>{9});
    Received received;
    d.device.RegisterModule(name, [&](const std::vector<uint8_t>& p) { received.add(p); });
    sendRecords(d, "thermo", {"a"});
    d.device.PollModules();
    EXPECT_TRUE(received.get().empty());
    EXPECT_EQ(vetra_UnregisterModule(d.connected.handle(), "thermo"), VETRA_ERR_INVALID_ARGUMENT);
}

TEST(ModuleDataCache, PayloadsOfAPollAreTakenOldestFirst) {
    BorrowingDevice d;
    std::vector<uint8_t> out{9};
    // The first request registers the name and finds nothing yet.
    EXPECT_EQ(d.device.GetLatestModuleData("temp", out), VETRA_ERR_TIMEOUT);
    EXPECT_EQ(out, std::vector<uint8_t>{9});

    sendRecords(d, "temp", {"one", "two", "three"});
    sendRecords(d, "other", {"x"});
    EXPECT_EQ(takeAll(d.device, "temp"), Texts{});  // nothing before a poll
    d.device.PollModules();
    EXPECT_EQ(takeAll(d.device, "temp"), (Texts{"one", "two", "three"}));
    // other was never asked for, so its record waits in the device.
    EXPECT_EQ(d.device.GetLatestModuleData("other", out), VETRA_ERR_TIMEOUT);
    d.device.PollModules();
    EXPECT_EQ(takeAll(d.device, "other"), Texts{"x"});
}

TEST(ModuleDataCache, CallbackAndCacheBothGetEachPayload) {
    BorrowingDevice d;
    Received first;
    Received second;
    d.device.RegisterModule("temp", [&](const std::vector<uint8_t>& p) { first.add(p); });
    sendRecords(d, "temp", {"a", "b"});
    d.device.PollModules();
    EXPECT_EQ(first.get(), (Texts{"a", "b"}));

    // A new callback replaces the first; an empty one keeps what is there.
    d.device.RegisterModule("temp", [&](const std::vector<uint8_t>& p) { second.add(p); });
    d.device.RegisterModule("temp", nullptr);
    sendRecords(d, "temp", {"c"});
    d.device.PollModules();
    EXPECT_EQ(first.get(), (Texts{"a", "b"}));
    EXPECT_EQ(second.get(), Texts{"c"});
    EXPECT_EQ(takeAll(d.device, "temp"), (Texts{"a", "b", "c"}));
}

TEST(ModuleDataCache, RecordsSentBeforeRegistrationReachTheCallback) {
    BorrowingDevice d;
    sendRecords(d, "temp", {"early"});
    Received received;
    d.device.RegisterModule("temp", [&](const std::vector<uint8_t>& p) { received.add(p); });
    d.device.PollModules();
    EXPECT_EQ(received.get(), Texts{"early"});
}

TEST(ModuleDataCache, EachNameKeepsItsNewestSixtyFourPayloads) {
    BorrowingDevice d;
    std::vector<uint8_t> out;
    ASSERT_EQ(d.device.GetLatestModuleData("temp", out), VETRA_ERR_TIMEOUT);
    // Two polls, so the device link's own bound (64 per module) is not what
    // drops them.
    Texts all;
    for (int poll = 0; poll < 2; ++poll) {
        Texts batch;
        for (int i = 0; i < 35; ++i) {
            batch.push_back(std::to_string(poll * 35 + i));
        }
        sendRecords(d, "temp", batch);
        d.device.PollModules();
        all.insert(all.end(), batch.begin(), batch.end());
    }
    EXPECT_EQ(takeAll(d.device, "temp"), Texts(all.begin() + 6, all.end()));
}

TEST(ModuleDataCache, AThrowingCallbackLosesNothing) {
    BorrowingDevice d;
    Received received;
    d.device.RegisterModule("temp", [&](const std::vector<uint8_t>& p) {
        received.add(p);
        if (p == text("bad")) {
            throw std::runtime_error("sensor says no");
        }
    });
    sendRecords(d, "temp", {"bad", "good"});
    StdoutCapture log;
    d.device.PollModules();
    const std::string lines = log.finish();
    EXPECT_EQ(received.get(), (Texts{"bad", "good"}));
    EXPECT_EQ(takeAll(d.device, "temp"), (Texts{"bad", "good"}));
    EXPECT_EQ(countOccurrences(lines, "sensor says no"), 1u) << lines;
}

TEST(ModuleDataCache, DisconnectDropsThePayloadsAndTheRegistrations) {
    BorrowingDevice d;
    Received received;
    d.device.RegisterModule("temp", [&](const std::vector<uint8_t>& p) { received.add(p); });
    sendRecords(d, "temp", {"kept until disconnect"});
    d.device.PollModules();

    d.device.Disconnect();
    // Nothing cached, and the C interface no longer knows the name.
    EXPECT_EQ(vetra_UnregisterModule(d.connected.handle(), "temp"), VETRA_ERR_INVALID_ARGUMENT);
    ASSERT_EQ(d.connected.connect(), VETRA_OK);
    std::vector<uint8_t> out;
    sendRecords(d, "temp", {"after"});
    d.device.PollModules();
    EXPECT_EQ(received.get(), Texts{"kept until disconnect"});

    // Asking again registers again; the callback was kept.
    EXPECT_EQ(d.device.GetLatestModuleData("temp", out), VETRA_ERR_TIMEOUT);
    d.device.PollModules();
    EXPECT_EQ(received.get(), (Texts{"kept until disconnect", "after"}));
    EXPECT_EQ(takeAll(d.device, "temp"), Texts{"after"});
}

// The C interface refuses to disconnect from inside the device's own
// callbacks; the C++ device then keeps its cache and registrations too.
TEST(ModuleDataCache, ADisconnectRefusedInsideAModuleCallbackChangesNothing) {
    BorrowingDevice d;
    Received received;
    d.device.RegisterModule("temp", [&](const std::vector<uint8_t>& p) {
        received.add(p);
        d.device.Disconnect();
    });
    sendRecords(d, "temp", {"one", "two"});
    d.device.PollModules();
    EXPECT_TRUE(d.device.IsConnected());
    EXPECT_EQ(takeAll(d.device, "temp"), (Texts{"one", "two"}));

    sendRecords(d, "temp", {"three"});
    d.device.PollModules();
    EXPECT_EQ(received.get(), (Texts{"one", "two", "three"}));
}

TEST(ModuleDataCache, ModuleDispatcherIsMadeOnceAndStopsWithoutBlocking) {
    BorrowingDevice d;
    vetra::modules::ModuleDataDispatcher& dispatcher = d.device.GetModuleDispatcher();
    EXPECT_EQ(&d.device.GetModuleDispatcher(), &dispatcher);
    d.device.Disconnect();
    dispatcher.Stop();
}

// The registrations of the cache stay in step with the C interface however
// requests and disconnects interleave: afterwards the name still gets its
// payloads.
TEST(ModuleDataCache, RequestsRacingDisconnectsLeaveTheNameDeliverable) {
    BorrowingDevice d;
    std::atomic<bool> stop{false};
    std::thread requester([&] {
        std::vector<uint8_t> out;
        while (!stop.load()) {
            d.device.GetLatestModuleData("temp", out);
        }
    });
    for (int i = 0; i < 40; ++i) {
        d.device.Disconnect();
        ASSERT_EQ(d.connected.connect(), VETRA_OK);
    }
    stop.store(true);
    requester.join();

    std::vector<uint8_t> out;
    EXPECT_EQ(d.device.GetLatestModuleData("temp", out), VETRA_ERR_TIMEOUT);
    sendRecords(d, "temp", {"still here"});
    d.device.PollModules();
    EXPECT_EQ(takeAll(d.device, "temp"), Texts{"still here"});
}

}  // namespace
}  // namespace vetra::test
