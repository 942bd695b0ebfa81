/*
 * Exercises the library's built-in serial port. vetra_serial_open fills a vetra_serial_io table of
 * function pointers plus a context for the slave end of a pseudo-terminal, and the test drives the
 * other end through PseudoTerminal. Received gathers delivered bytes together with the thread each
 * delivery ran on, so the tests can tell the port's own reader thread from delivery through
 * vetra_serial_update on the caller's thread. Other checks use descriptor counts and a 0xAB-filled
 * table to show that failed opens leave nothing behind and write nothing. The remaining tests
 * cover rate and raw termios settings, foreign tables, close, writes, hang-up and callback
 * pairing.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/open_descriptors.h"
#include "support/pseudo_terminal.h"
#include "vetra/vetra.h"

namespace {

using vetra::test::countOpenDescriptors;
using vetra::test::PseudoTerminal;
using namespace std::chrono_literals;

// Collects what the port delivers, with the threads it was delivered on.
class Received {
  public:
    // Has the vetra_serial_read_callback shape. The user pointer must be the Received passed to
    // set_read_callback, so this shows the port hands it back unchanged.
    static void callback(const uint8_t* data, size_t length, void* user) {
        static_cast<Received*>(user)->add(data, length);
    }

    // Records one thread id per delivery, not per byte. Notifying after the lock is released lets
    // a waiter wake without blocking straight away on the mutex.
    void add(const uint8_t* data, size_t length) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bytes.insert(m_bytes.end(), data, data + length);
            m_threads.push_back(std::this_thread::get_id());
        }
        m_changed.notify_all();
    }

    // Waits until at least count bytes arrived; returns all bytes so far.
    std::vector<uint8_t> waitFor(size_t count, std::chrono::milliseconds timeout = 5000ms) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate wait also returns on timeout, so a short delivery shows up as a failed
        // comparison by the caller rather than a hang.
        m_changed.wait_for(lock, timeout, [&] { return m_bytes.size() >= count; });
        return m_bytes;
    }

    // Returns a copy, so the caller can inspect the bytes while the reader thread keeps appending
    // under the lock.
    std::vector<uint8_t> bytes() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_bytes;
    }

    std::vector<std::thread::id> threads() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_threads;
    }

  private:
    std::mutex m_mutex;  // guards m_bytes and m_threads
    // Signalled on every add; waitFor rechecks the byte count on each wake.
    std::condition_variable m_changed;
    std::vector<uint8_t> m_bytes;
    std::vector<std::thread::id> m_threads;
};

// Takes the characters without a terminator; for example "hello device" gives the 12 bytes waited
// for below.
std::vector<uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

// Fills the table with a pattern, to see whether a call wrote it.
vetra_serial_io patternTable() {
    vetra_serial_io io;
    // Every byte, pointer fields included, is set to 0xAB, so isPattern notices a write by the
    // call to any single field.
    std::memset(&io, 0xAB, sizeof(io));
    return io;
}

bool isPattern(const vetra_serial_io& io) {
    const vetra_serial_io pattern = patternTable();
    return std::memcmp(&io, &pattern, sizeof(io)) == 0;
}

bool isZero(const vetra_serial_io& io) {
    const vetra_serial_io zero{};
    return std::memcmp(&io, &zero, sizeof(io)) == 0;
}

// Fills a zeroed config with the path, the rate and fixed values for the two reserved fields, the
// same for every test that opens a terminal. config.path points into path, which stays alive for
// the whole call.
int openPort(const std::string& path, int baud, vetra_serial_io* io) {
    vetra_serial_config config{};
    config.path = path.c_str();
    config.baud_rate = baud;
    config.reserved0 = 100;
    config.reserved1 = 1;
    return vetra_serial_open(&config, io);
}

// The terminal settings as a second descriptor of the same terminal sees
// them.
termios settingsOf(const std::string& path) {
    termios options{};
    // Terminal settings belong to the terminal, not the descriptor, so this second descriptor sees
    // what the port applied. O_NONBLOCK keeps the open from waiting, and O_NOCTTY keeps the
    // terminal from becoming the process's controlling terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::tcgetattr(fd, &options), 0);
    ::close(fd);
    return options;
}

double processCpuSeconds() {
    // Process-wide CPU time covers every thread, so a spinning reader thread counts toward it.
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// One row per failure: whether the config or output pointer is null, the path, the rate, and the
// code expected.
struct OpenFailure {
    const char* name;
    bool nullConfig;
    const char* path;
    bool nullOut;
    int baud;
    int expected;
};

TEST(BuiltinSerial, OpenFailuresReturnTheirCodeAndLeaveNothingOpen) {
    // /dev/null opens but is not a terminal. Its bad-rate row still expects VETRA_ERR_IO, whereas
    // 12345 on a real terminal gives VETRA_ERR_NOT_SUPPORTED, so the not-a-terminal failure is
    // reported over the rate.
    const OpenFailure cases[] = {
        {"null config", true, "/dev/null", false, 115200, VETRA_ERR_INVALID_ARGUMENT},
        {"null path", false, nullptr, false, 115200, VETRA_ERR_INVALID_ARGUMENT},
        {"null output", false, "/dev/null", true, 115200, VETRA_ERR_INVALID_ARGUMENT},
        {"missing path", false, "/nonexistent/vetra-serial", false, 115200, VETRA_ERR_IO},
        {"not a terminal", false, "/dev/null", false, 115200, VETRA_ERR_IO},
        {"not a terminal, bad rate", false, "/dev/null", false, 12345, VETRA_ERR_IO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vetra_serial_config config{};
        config.path = c.path;
        config.baud_rate = c.baud;
        vetra_serial_io io = patternTable();
        // Counted right before each call, so a descriptor leaked by the failing open shows up as a
        // difference.
        const std::size_t before = countOpenDescriptors();
        EXPECT_EQ(vetra_serial_open(c.nullConfig ? nullptr : &config, c.nullOut ? nullptr : &io),
                  c.expected);
        EXPECT_EQ(countOpenDescriptors(), before);
        // In the null-output row io was never passed, so this holds trivially there; in the other
        // rows it shows a failed open wrote no field.
        EXPECT_TRUE(isPattern(io));
    }
}

TEST(BuiltinSerial, UnsupportedRateIsNotSupportedAndLeavesNoDescriptorOpen) {
    PseudoTerminal pty;
    // None of these rates is among the eight accepted in EveryRate. On a real terminal they are
    // refused as unsupported, not as an I/O error, and the descriptor opened to check them is
    // released again.
    for (const int baud : {110, 12345, 1000000, 4000000}) {
        SCOPED_TRACE(baud);
        vetra_serial_io io = patternTable();
        const std::size_t before = countOpenDescriptors();
        EXPECT_EQ(openPort(pty.slavePath(), baud, &io), VETRA_ERR_NOT_SUPPORTED);
        EXPECT_EQ(countOpenDescriptors(), before);
        EXPECT_TRUE(isPattern(io));
    }
}

TEST(BuiltinSerial, ZeroOrNegativeRateOpensRawAt115200) {
    for (const int baud : {0, -9600}) {
        SCOPED_TRACE(baud);
        // Each rate gets a fresh terminal, so settings left by the previous iteration cannot hide
        // a missing fallback to 115200.
        PseudoTerminal pty;
        vetra_serial_io io{};
        ASSERT_EQ(openPort(pty.slavePath(), baud, &io), VETRA_OK);

        const termios options = settingsOf(pty.slavePath());
        EXPECT_EQ(::cfgetispeed(&options), static_cast<speed_t>(B115200));
        EXPECT_EQ(::cfgetospeed(&options), static_cast<speed_t>(B115200));
        // Raw mode means no line editing, echo or signal characters. It also means no CR/NL
        // translation, no XON/XOFF and no output processing, with 8 data bits and no parity.
        EXPECT_EQ(options.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u);
        EXPECT_EQ(options.c_iflag & (IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT), 0u);
        EXPECT_EQ(options.c_oflag & OPOST, 0u);
        EXPECT_EQ(options.c_cflag & (CSIZE | PARENB), static_cast<tcflag_t>(CS8));
        vetra_serial_io_close(&io);
    }
}

class BuiltinSerialRate : public ::testing::TestWithParam<std::pair<int, speed_t>> {};

TEST_P(BuiltinSerialRate, IsAppliedToBothDirections) {
    // The integer rate passed to open, and the termios speed constant expected for both input and
    // output.
    const auto [baud, speed] = GetParam();
    PseudoTerminal pty;
    vetra_serial_io io{};
    ASSERT_EQ(openPort(pty.slavePath(), baud, &io), VETRA_OK);
    const termios options = settingsOf(pty.slavePath());
    EXPECT_EQ(::cfgetispeed(&options), speed);
    EXPECT_EQ(::cfgetospeed(&options), speed);
    vetra_serial_io_close(&io);
}

INSTANTIATE_TEST_SUITE_P(EveryRate, BuiltinSerialRate,
                         ::testing::Values(std::pair<int, speed_t>{9600, B9600},
                                           std::pair<int, speed_t>{19200, B19200},
                                           std::pair<int, speed_t>{38400, B38400},
                                           std::pair<int, speed_t>{57600, B57600},
                                           std::pair<int, speed_t>{115200, B115200},
                                           std::pair<int, speed_t>{230400, B230400},
                                           std::pair<int, speed_t>{460800, B460800},
                                           std::pair<int, speed_t>{921600, B921600}));

TEST(BuiltinSerial, ThreadedPortDeliversOnItsReaderThread) {
    PseudoTerminal pty;
    vetra_serial_io io{};
    ASSERT_EQ(openPort(pty.slavePath(), 115200, &io), VETRA_OK);
    Received received;
    // The callback and its user pointer are set in one call, on the context the open filled in.
    io.set_read_callback(io.context, &Received::callback, &received);

    ASSERT_TRUE(pty.write(bytesOf("hello device")));
    EXPECT_EQ(received.waitFor(12), bytesOf("hello device"));
    for (const auto& id : received.threads()) {
        // Every delivery must come from a thread other than the test's, showing the port reads on
        // its own thread.
        EXPECT_NE(id, std::this_thread::get_id());
    }
    vetra_serial_io_close(&io);
}

TEST(BuiltinSerial, NullCallbackStopsDelivery) {
    PseudoTerminal pty;
    vetra_serial_io io{};
    ASSERT_EQ(openPort(pty.slavePath(), 115200, &io), VETRA_OK);
    Received received;
    io.set_read_callback(io.context, &Received::callback, &received);
    ASSERT_TRUE(pty.write(bytesOf("a")));
    ASSERT_EQ(received.waitFor(1).size(), 1u);

    // A null callback with a null user stops delivery. The 200 ms sleep gives a reader time to
    // deliver "b" if it still would, so its absence is not just lateness.
    io.set_read_callback(io.context, nullptr, nullptr);
    ASSERT_TRUE(pty.write(bytesOf("b")));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(received.bytes(), bytesOf("a"));
    vetra_serial_io_close(&io);
}

TEST(BuiltinSerial, UpdateOnAThreadedPortReadsNothing) {
    PseudoTerminal pty;
    vetra_serial_io io{};
    ASSERT_EQ(openPort(pty.slavePath(), 115200, &io), VETRA_OK);
    Received received;
    io.set_read_callback(io.context, &Received::callback, &received);

    ASSERT_TRUE(pty.write(bytesOf("xyz")));
    // On a threaded port both update calls return OK without reading. The bytes still arrive, and
    // only on another thread.
    EXPECT_EQ(vetra_serial_update(&io), VETRA_OK);
    EXPECT_EQ(vetra_serial_update_timeout(&io, 50), VETRA_OK);
    EXPECT_EQ(received.waitFor(3), bytesOf("xyz"));
    for (const auto& id : received.threads()) {
        EXPECT_NE(id, std::this_thread::get_id());
    }
    vetra_serial_io_close(&io);
}

TEST(BuiltinSerial, NonThreadedPortDeliversThroughUpdateOnTheCallersThread) {
    PseudoTerminal pty;
    vetra_serial_io io{};
    ASSERT_EQ(openPort(pty.slavePath(), 115200, &io), VETRA_OK);
    Received received;
    io.set_read_callback(io.context, &Received::callback, &received);
    ASSERT_EQ(vetra_serial_set_threaded(&io, false), VETRA_OK);
    // Setting the same mode twice also returns VETRA_OK.
    EXPECT_EQ(vetra_serial_set_threaded(&io, false), VETRA_OK);

    // Nothing reads the port until the caller asks.
    ASSERT_TRUE(pty.write(bytesOf("pumped")));
    // With no reader running, "pumped" stays queued in the terminal.
    std::this_thread::sleep_for(150ms);
    EXPECT_TRUE(received.bytes().empty());

    // Waits up to 1000 ms for input and delivers all six bytes in a single call on the caller's
    // thread, as the one recorded thread id shows.
    EXPECT_EQ(vetra_serial_update_timeout(&io, 1000), VETRA_OK);
    EXPECT_EQ(received.bytes(), bytesOf("pumped"));
    ASSERT_EQ(received.threads().size(), 1u);
    EXPECT_EQ(received.threads()[0], std::this_thread::get_id());

    // Nothing waiting: a negative timeout polls once and returns.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(vetra_serial_update_timeout(&io, -5), VETRA_OK);
    EXPECT_EQ(vetra_serial_update(&io), VETRA_OK);
    // Both calls together finish in under a second, showing neither waited for input that never
    // came.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ(received.bytes(), bytesOf("pumped"));

    // Back to threaded: a new reader delivers without help.
    ASSERT_EQ(vetra_serial_set_threaded(&io, true), VETRA_OK);
    ASSERT_TRUE(pty.write(bytesOf("!")));
    EXPECT_EQ(received.waitFor(7), bytesOf("pumped!"));
    EXPECT_NE(received.threads().back(), std::this_thread::get_id());
    vetra_serial_io_close(&io);
}

// Caller-made table functions that do nothing, except that callerClose counts its calls.
void callerWrite(void*, const uint8_t*, size_t) {}
void callerSetReadCallback(void*, vetra_serial_read_callback, void*) {}
int callerCloseCount = 0;
void callerClose(void*) {
    ++callerCloseCount;
}

TEST(BuiltinSerial, SerialFunctionsRejectATableThatIsNotTheBuiltinPort) {
    int context = 0;
    // A table made of the caller's functions is not the built-in port, and the three serial
    // functions refuse it, as they refuse null.
    vetra_serial_io caller{callerWrite, callerWrite, callerSetReadCallback, callerClose, &context};
    EXPECT_EQ(vetra_serial_set_threaded(&caller, false), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vetra_serial_update(&caller), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vetra_serial_update_timeout(&caller, 10), VETRA_ERR_INVALID_ARGUMENT);

    EXPECT_EQ(vetra_serial_set_threaded(nullptr, false), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vetra_serial_update(nullptr), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vetra_serial_update_timeout(nullptr, 10), VETRA_ERR_INVALID_ARGUMENT);

    // A built-in table whose port has been taken away is no port either.
    PseudoTerminal pty;
    vetra_serial_io io{};
    ASSERT_EQ(openPort(pty.slavePath(), 115200, &io), VETRA_OK);
    // Changing only the context, or only the close pointer, of a copy of the built-in table is
    // enough to have it refused, so both must match the opened port.
    vetra_serial_io borrowed = io;
    borrowed.context = nullptr;
    EXPECT_EQ(vetra_serial_update(&borrowed), VETRA_ERR_INVALID_ARGUMENT);
    borrowed = io;
    borrowed.close = callerClose;
    EXPECT_EQ(vetra_serial_update(&borrowed), VETRA_ERR_INVALID_ARGUMENT);
    // The original table still closes normally after its copies were refused.
    vetra_serial_io_close(&io);
}

TEST(BuiltinSerial, IoCloseClosesOnceAndZeroesTheTable) {
    int context = 0;
    // The count is a global shared by tests, so it is reset first.
    callerCloseCount = 0;
    vetra_serial_io caller{callerWrite, callerWrite, callerSetReadCallback, callerClose, &context};
    // Close calls the table's close function once and zeroes the table. A second close on the
    // zeroed table calls nothing, and a null table is accepted.
    vetra_serial_io_close(&caller);
    EXPECT_EQ(callerCloseCount, 1);
    EXPECT_TRUE(isZero(caller));
    vetra_serial_io_close(&caller);
    EXPECT_EQ(callerCloseCount, 1);
    vetra_serial_io_close(nullptr);

    PseudoTerminal pty;
    const std::size_t before = countOpenDescriptors();
    vetra_serial_io io{};
    ASSERT_EQ(openPort(pty.slavePath(), 115200, &io), VETRA_OK);
    // The open adds exactly one descriptor, and close releases exactly that one.
    EXPECT_EQ(countOpenDescriptors(), before + 1);
    vetra_serial_io_close(&io);
    EXPECT_TRUE(isZero(io));
    EXPECT_EQ(countOpenDescriptors(), before);
}

TEST(BuiltinSerial, BothWriteFunctionsReachTheFarEnd) {
    PseudoTerminal pty;
    vetra_serial_io io{};
    ASSERT_EQ(openPort(pty.slavePath(), 115200, &io), VETRA_OK);
    // LF, CR, XON (0x11) and XOFF (0x13) would be translated or acted on by a non-raw terminal, so
    // their arrival unchanged shows raw mode on the data path.
    const std::vector<uint8_t> frame = {0x01, 0x00, 0x0A, 0x0D, 0xFF, 0x11, 0x13};
    io.write_bytes(io.context, frame.data(), frame.size());
    io.write(io.context, frame.data(), frame.size());
    std::vector<uint8_t> expected = frame;
    expected.insert(expected.end(), frame.begin(), frame.end());
    // Both write functions send the frame in call order, so the far end reads it twice back to
    // back.
    EXPECT_EQ(pty.read(expected.size()), expected);
    vetra_serial_io_close(&io);
}

TEST(BuiltinSerial, WriteWithNullDataWritesNothing) {
    PseudoTerminal pty;
    vetra_serial_io io{};
    ASSERT_EQ(openPort(pty.slavePath(), 115200, &io), VETRA_OK);
    // Null data with a nonzero length, and a null context with valid data, each put no bytes on
    // the line.
    io.write_bytes(io.context, nullptr, 3);
    io.write_bytes(nullptr, reinterpret_cast<const uint8_t*>("abc"), 3);
    EXPECT_TRUE(pty.readAvailable(100).empty());
    vetra_serial_io_close(&io);
}

TEST(BuiltinSerial, LargeFrameReachesASlowReaderWhole) {
    PseudoTerminal pty;
    vetra_serial_io io{};
    ASSERT_EQ(openPort(pty.slavePath(), 115200, &io), VETRA_OK);

    // Far more than a terminal's output queue holds, so the write meets a
    // full queue many times over.
    std::vector<uint8_t> frame(256 * 1024);
    for (size_t i = 0; i < frame.size(); ++i) {
        // The value depends on position, so a lost, repeated or reordered chunk breaks the
        // comparison. For example, i = 251 gives 1757 + 1 = 1758, truncated to 222.
        frame[i] = static_cast<uint8_t>(i * 7 + i / 251);
    }
    std::vector<uint8_t> arrived;
    std::thread slowReader([&] {
        // The reader starts 200 ms late, so the writer fills the queue before anything is drained.
        std::this_thread::sleep_for(200ms);
        while (arrived.size() < frame.size()) {
            const auto chunk = pty.read(std::min<size_t>(4096, frame.size() - arrived.size()));
            // An empty read ends the reader early; the size check below then fails instead of
            // hanging.
            if (chunk.empty()) {
                return;
            }
            arrived.insert(arrived.end(), chunk.begin(), chunk.end());
            std::this_thread::sleep_for(1ms);
        }
    });
    // Expected to deliver the whole frame through repeated partial writes while the reader drains
    // the queue slowly.
    io.write_bytes(io.context, frame.data(), frame.size());
    slowReader.join();
    EXPECT_EQ(arrived.size(), frame.size());
    EXPECT_TRUE(arrived == frame);
    vetra_serial_io_close(&io);
}

TEST(BuiltinSerial, HangUpStopsTheReaderWithoutSpinning) {
    auto pty = std::make_unique<PseudoTerminal>();
    vetra_serial_io io{};
    ASSERT_EQ(openPort(pty->slavePath(), 115200, &io), VETRA_OK);
    Received received;
    io.set_read_callback(io.context, &Received::callback, &received);
    ASSERT_TRUE(pty->write(bytesOf("last words")));
    ASSERT_EQ(received.waitFor(10).size(), 10u);

    // Hangs up the far end. The 100 ms wait lets the reader see the hang-up before CPU time is
    // measured.
    pty->hangUp();
    std::this_thread::sleep_for(100ms);
    const double cpuBefore = processCpuSeconds();
    std::this_thread::sleep_for(500ms);
    const double cpuUsed = processCpuSeconds() - cpuBefore;
    // A reader that spins on the hung-up descriptor burns the whole 500 ms.
    EXPECT_LT(cpuUsed, 0.15);
    // Nothing beyond what arrived before the hang-up is delivered.
    EXPECT_EQ(received.bytes(), bytesOf("last words"));

    // Writing to a hung-up port fails quietly; closing still works.
    io.write_bytes(io.context, reinterpret_cast<const uint8_t*>("x"), 1);
    vetra_serial_io_close(&io);
    // Close zeroes the table even on a port whose far end hung up.
    EXPECT_TRUE(isZero(io));
}

// Two callbacks, each of which must only ever see its own user pointer.
struct PairCheck {
    // Atomic because the callbacks run on the reader thread while the test reads the counts.
    std::atomic<int> deliveries{0};
    std::atomic<int> mismatches{0};
};
// Globals, because the callbacks are plain functions and get only the user pointer.
PairCheck pairCheck;
int tokenA = 0;
int tokenB = 0;
void callbackA(const uint8_t*, size_t, void* user) {
    ++pairCheck.deliveries;
    if (user != &tokenA) {
        ++pairCheck.mismatches;
    }
}
void callbackB(const uint8_t*, size_t, void* user) {
    ++pairCheck.deliveries;
    if (user != &tokenB) {
        ++pairCheck.mismatches;
    }
}

TEST(BuiltinSerial, CallbackAndUserPointerArriveAsOnePair) {
    PseudoTerminal pty;
    vetra_serial_io io{};
    ASSERT_EQ(openPort(pty.slavePath(), 115200, &io), VETRA_OK);
    io.set_read_callback(io.context, callbackA, &tokenA);

    std::atomic<bool> writing{true};
    // Writes one byte every 20 µs, so deliveries keep happening throughout the 300 ms of swapping.
    std::thread device([&] {
        const uint8_t byte = 0x55;
        while (writing) {
            pty.write(&byte, 1);
            std::this_thread::sleep_for(20us);
        }
    });
    const auto end = std::chrono::steady_clock::now() + 300ms;
    // Alternates the two pairs as fast as possible. A delivery that combined one pair's callback
    // with the other's pointer counts as a mismatch.
    for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
        if (i % 2 == 0) {
            io.set_read_callback(io.context, callbackB, &tokenB);
        } else {
            io.set_read_callback(io.context, callbackA, &tokenA);
        }
    }
    writing = false;
    device.join();
    vetra_serial_io_close(&io);
    // At least one delivery must have happened, so zero mismatches is not vacuous.
    EXPECT_GT(pairCheck.deliveries.load(), 0);
    EXPECT_EQ(pairCheck.mismatches.load(), 0);
}

}  // namespace
