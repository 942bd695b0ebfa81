/*
 * Tests SerialIOAdapter over a vetra_serial_io table of function pointers and a context. FakePort
 * fills that table with static functions that log each call by name and keep the last written
 * bytes, the registered callback and its user pointer, so a test can deliver bytes as a port
 * would. The cases cover which write function is chosen, and what null table entries and the
 * destructor call, in that order. Delivery through the registered trampoline is checked, including
 * with the callback replaced from within delivery and from another thread. A round trip runs over
 * a pseudo terminal opened with vetra_serial_open.
 */
#include "device/serial_io_adapter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/open_descriptors.h"
#include "support/pseudo_terminal.h"

namespace {

using vetra::internal::SerialIOAdapter;
using namespace std::chrono_literals;

// A caller's port behind a vetra_serial_io table that records every call.
struct FakePort {
    std::vector<std::string> calls;
    std::vector<uint8_t> written;
    vetra_serial_read_callback callback = nullptr;
    void* user = nullptr;
    // Run inside set_read_callback, as a port that flushes buffered bytes
    // at registration would.
    std::function<void()> onRegister;

    // Every table function receives the context pointer, which table() sets to this FakePort.
    static FakePort* of(void* context) { return static_cast<FakePort*>(context); }
    static void write(void* context, const uint8_t* data, size_t length) {
        of(context)->calls.push_back("write");
        // assign replaces earlier bytes, so written holds only the last write.
        of(context)->written.assign(data, data + length);
    }
    static void writeBytes(void* context, const uint8_t* data, size_t length) {
        of(context)->calls.push_back("write_bytes");
        of(context)->written.assign(data, data + length);
    }
    static void setReadCallback(void* context, vetra_serial_read_callback callback, void* user) {
        FakePort* port = of(context);
        port->calls.push_back("set_read_callback");
        port->callback = callback;
        port->user = user;
        if (port->onRegister) {
            port->onRegister();
        }
    }
    static void close(void* context) { of(context)->calls.push_back("close"); }

    vetra_serial_io table() {
        // Aggregate initialization is positional, so these must stay in the order of
        // vetra_serial_io's fields, with the context last.
        return {&FakePort::write, &FakePort::writeBytes, &FakePort::setReadCallback,
                &FakePort::close, this};
    }
    // As a port does: nothing while no callback is installed.
    void deliver(const std::vector<uint8_t>& bytes) {
        if (callback != nullptr) {
            callback(bytes.data(), bytes.size(), user);
        }
    }
};

using Calls = std::vector<std::string>;

TEST(SerialIOAdapter, ConstructionCallsNothing) {
    FakePort port;
    SerialIOAdapter adapter(port.table());
    // Construction must neither register a callback nor write; registration happens only through
    // setReadCallback.
    EXPECT_TRUE(port.calls.empty());
}

TEST(SerialIOAdapter, PrefersWriteBytesOverWrite) {
    FakePort port;
    SerialIOAdapter adapter(port.table());
    const uint8_t frame[] = {1, 2, 0, 3};
    adapter.writeBytes(frame, sizeof(frame));
    EXPECT_EQ(port.calls, Calls{"write_bytes"});
    EXPECT_EQ(port.written, std::vector<uint8_t>(frame, frame + 4));
}

TEST(SerialIOAdapter, WritesThroughWriteWhenWriteBytesIsMissing) {
    FakePort port;
    vetra_serial_io table = port.table();
    // With write_bytes null the adapter must fall back to write and pass the same bytes.
    table.write_bytes = nullptr;
    SerialIOAdapter adapter(table);
    const uint8_t frame[] = {9, 8, 7};
    adapter.writeBytes(frame, sizeof(frame));
    EXPECT_EQ(port.calls, Calls{"write"});
    EXPECT_EQ(port.written, std::vector<uint8_t>(frame, frame + 3));
}

TEST(SerialIOAdapter, TableWithoutFunctionsIsSilentlyInert) {
    FakePort port;
    {
        // Value-initialized, so every function pointer is null and only the context is set;
        // writing and registering must then call nothing.
        vetra_serial_io table{};
        table.context = &port;
        SerialIOAdapter adapter(table);
        const uint8_t byte = 0;
        adapter.writeBytes(&byte, 1);
        adapter.setReadCallback([](const uint8_t*, size_t) {});
    }
    EXPECT_TRUE(port.calls.empty());
}

// The port is told to forget the adapter before it closes, so a port whose
// table has no close never calls back into a destroyed adapter.
TEST(SerialIOAdapter, DestructionClearsTheReadCallbackThenClosesThePortOnce) {
    struct Case {
        const char* name;
        bool withClose;
        Calls calls;
    };
    const Case cases[] = {
        {"with close", true, {"set_read_callback", "close"}},
        {"without close", false, {"set_read_callback"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePort port;
        {
            vetra_serial_io table = port.table();
            if (!c.withClose) {
                table.close = nullptr;
            }
            SerialIOAdapter adapter(table);
            adapter.setReadCallback([](const uint8_t*, size_t) {});
            // Cleared after registering so only what the destructor calls is compared.
            port.calls.clear();
        }
        EXPECT_EQ(port.calls, c.calls);
        // Both pointers are null after destruction, so a later delivery from the port reaches
        // nothing.
        EXPECT_EQ(port.callback, nullptr);
        EXPECT_EQ(port.user, nullptr);
    }
}

TEST(SerialIOAdapter, DeliversBytesThroughTheRegisteredTrampoline) {
    FakePort port;
    SerialIOAdapter adapter(port.table());
    std::vector<uint8_t> received;
    adapter.setReadCallback(
        [&](const uint8_t* data, size_t length) { received.assign(data, data + length); });
    EXPECT_EQ(port.calls, Calls{"set_read_callback"});
    ASSERT_NE(port.callback, nullptr);
    // The user pointer handed to the port is the adapter itself.
    EXPECT_EQ(port.user, &adapter);

    port.deliver({0xAA, 0x00, 0x55});
    EXPECT_EQ(received, (std::vector<uint8_t>{0xAA, 0x00, 0x55}));
}

TEST(SerialIOAdapter, EmptyCallbackStillRegistersAndDropsBytes) {
    FakePort port;
    SerialIOAdapter adapter(port.table());
    int deliveries = 0;
    adapter.setReadCallback([&](const uint8_t*, size_t) { ++deliveries; });
    // An empty std::function is still passed on and replaces the old one; bytes delivered
    // afterwards are dropped.
    adapter.setReadCallback({});
    EXPECT_EQ(port.calls, (Calls{"set_read_callback", "set_read_callback"}));
    port.deliver({1});
    EXPECT_EQ(deliveries, 0);
}

TEST(SerialIOAdapter, TrampolineIgnoresANullUser) {
    FakePort port;
    SerialIOAdapter adapter(port.table());
    int deliveries = 0;
    adapter.setReadCallback([&](const uint8_t*, size_t) { ++deliveries; });
    const uint8_t byte = 1;
    // Calls the trampoline directly with a null user; it must return without reaching the stored
    // callback.
    port.callback(&byte, 1, nullptr);
    EXPECT_EQ(deliveries, 0);
}

TEST(SerialIOAdapter, PortMayDeliverFromInsideRegistration) {
    FakePort port;
    SerialIOAdapter adapter(port.table());
    // The fake delivers synchronously inside set_read_callback, so the byte arrives while the
    // adapter is still registering.
    port.onRegister = [&] { port.deliver({42}); };
    std::vector<uint8_t> received;
    adapter.setReadCallback(
        [&](const uint8_t* data, size_t length) { received.assign(data, data + length); });
    // The new callback was in place before the port was told about it.
    EXPECT_EQ(received, std::vector<uint8_t>{42});
}

TEST(SerialIOAdapter, CallbackMayReplaceItselfWhileRunning) {
    FakePort port;
    SerialIOAdapter adapter(port.table());
    std::vector<std::string> seen;
    adapter.setReadCallback([&](const uint8_t*, size_t) {
        seen.push_back("first");
        // The replacement takes effect for the next delivery; the running call finishes as first.
        adapter.setReadCallback([&](const uint8_t*, size_t) { seen.push_back("second"); });
    });
    port.deliver({1});
    port.deliver({2});
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
}

TEST(SerialIOAdapter, ReplacingTheCallbackDuringDeliveryCallsOldOrNewWhole) {
    FakePort port;
    SerialIOAdapter adapter(port.table());
    std::vector<uint8_t> chunk(64);
    for (size_t i = 0; i < chunk.size(); ++i) {
        chunk[i] = static_cast<uint8_t>(i + 1);
    }
    std::atomic<int> calls{0};
    std::atomic<int> broken{0};
    // Each generation's callback counts calls and flags any delivery with the wrong length or
    // bytes, so a call reaching a half-replaced callback shows up in broken.
    auto makeCallback = [&](int generation) {
        return [&, generation](const uint8_t* data, size_t length) {
            ++calls;
            if (generation < 0 || length != chunk.size() ||
                !std::equal(chunk.begin(), chunk.end(), data)) {
                ++broken;
            }
        };
    };
    adapter.setReadCallback(makeCallback(0));

    // Re-registration rewrites the fake's fields with the same pair; the
    // delivering thread keeps its own copy, as a real port would.
    const vetra_serial_read_callback trampoline = port.callback;
    void* const user = port.user;
    constexpr int kDeliveries = 20000;
    // 20000 deliveries race with 2000 replacements; every delivery must reach one complete
    // callback, so calls equals kDeliveries and none is broken.
    std::thread reader([&] {
        for (int i = 0; i < kDeliveries; ++i) {
            trampoline(chunk.data(), chunk.size(), user);
        }
    });
    for (int generation = 1; generation <= 2000; ++generation) {
        adapter.setReadCallback(makeCallback(generation));
    }
    reader.join();
    EXPECT_EQ(calls.load(), kDeliveries);
    EXPECT_EQ(broken.load(), 0);
}

// Bytes from the library's own serial port, through the adapter, and back.
TEST(SerialIOAdapter, CarriesBytesBothWaysOverTheBuiltinPort) {
    vetra::test::PseudoTerminal pty;
    // Counted before the port opens, so the final check shows that destroying the adapter releases
    // every descriptor the port opened.
    const std::size_t before = vetra::test::countOpenDescriptors();
    vetra_serial_config config{};
    // The builtin port opens the slave side; the test writes to and reads from the other end
    // through pty.
    config.path = pty.slavePath().c_str();
    vetra_serial_io io{};
    ASSERT_EQ(vetra_serial_open(&config, &io), VETRA_OK);

    auto adapter = std::make_unique<SerialIOAdapter>(io);
    std::mutex mutex;  // guards received
    std::condition_variable arrived;
    std::vector<uint8_t> received;
    // Runs on whatever thread the port delivers from, so received is touched only under mutex, and
    // the waiter is woken after the lock is released.
    adapter->setReadCallback([&](const uint8_t* data, size_t length) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            received.insert(received.end(), data, data + length);
        }
        arrived.notify_all();
    });

    const std::vector<uint8_t> fromDevice = {0x10, 0x00, 0x20, 0x0A};
    ASSERT_TRUE(pty.write(fromDevice));
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Waits up to 5 s for all four bytes; they may arrive in several deliveries, so the
        // predicate checks the total, and a timeout fails the comparison instead of hanging.
        arrived.wait_for(lock, 5s, [&] { return received.size() >= fromDevice.size(); });
        EXPECT_EQ(received, fromDevice);
    }

    const std::vector<uint8_t> toDevice = {0x03, 0x01, 0x02, 0x00};
    adapter->writeBytes(toDevice.data(), toDevice.size());
    // The adapter's write must reach the other end unchanged, zero byte included.
    EXPECT_EQ(pty.read(toDevice.size()), toDevice);

    // Destroying the adapter clears the read callback and closes the port, as the destruction test
    // shows with the fake.
    adapter.reset();
    EXPECT_EQ(vetra::test::countOpenDescriptors(), before);
}

}  // namespace
