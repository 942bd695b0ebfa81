/*
 * Implements the library's built-in serial port on POSIX. open_posix opens and configures a raw
 * terminal, creates a PosixSerial and fills a vetra_serial_io table with free functions that cast
 * the context back to it. Incoming bytes reach the registered read callback from a reader thread
 * started at open or, after set_threading(false), from update on the caller's thread. Writes go
 * straight to the non-blocking descriptor and wait a bounded time when its queue is full. The
 * extern "C" functions check that a table was filled here before they touch its context.
 */
#include "api/builtin_serial.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <system_error>

#include "transport/constants.h"

namespace vetra_c_sdk::serial {

namespace {

// The reader wakes at least this often to notice that it shall stop.
constexpr int kReaderPollTimeoutMs = 50;
// Bytes taken by one read; each chunk is delivered as soon as it is read.
constexpr size_t kReadChunkSize = 512;
// How long a write waits for a full output queue to accept more bytes before
// it gives up on the rest of the frame.
constexpr int kWriteStallTimeoutMs = 1000;

// Waits until fd accepts bytes; false on timeout, error or hang-up.
bool waitWritable(int fd, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    // One total deadline rather than one per poll, so retries after EINTR cannot stretch the wait.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return false;
        }
        pollfd pfd{fd, POLLOUT, 0};
        const int ready = ::poll(&pfd, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // POLLOUT must be among the returned events; an error or hang-up alone gives false.
        return ready > 0 && (pfd.revents & POLLOUT) != 0;
    }
}

}  // namespace

PosixSerial::~PosixSerial() {
    close();
}

bool PosixSerial::start_thread() {
    // exchange turns a second call into a no-op while running is set, so at most one reader is
    // started.
    if (running.exchange(true)) {
        return true;
    }
    try {
        reader = std::thread([this, descriptor = fd] { readerLoop(descriptor); });
    } catch (const std::system_error&) {
        // Reset so that a later call can try again.
        running = false;
        return false;
    }
    return true;
}

void PosixSerial::stop_thread() {
    // Once running is cleared, the loop exits within kReaderPollTimeoutMs, which bounds how long
    // join waits.
    running = false;
    if (reader.joinable()) {
        reader.join();
    }
}

void PosixSerial::close() {
    stop_thread();
    if (fd >= 0) {
        ::close(fd);
        // -1 marks the port closed, so a second close does nothing.
        fd = -1;
    }
}

int PosixSerial::set_threading(bool enable) {
    // threaded starts true because open_posix starts the reader. A request for the current mode
    // returns 0 without touching the thread.
    if (enable == threaded) {
        return VETRA_OK;
    }
    if (enable) {
        if (!start_thread()) {
            return VETRA_ERR_INTERNAL;
        }
    } else {
        stop_thread();
    }
    // Recorded only after the switch succeeds, so a failed start leaves the mode as it was.
    threaded = enable;
    return VETRA_OK;
}

void PosixSerial::readerLoop(int descriptor) {
    pollfd pfd{descriptor, POLLIN, 0};
    uint8_t buffer[kReadChunkSize];
    while (running) {
        pfd.revents = 0;
        const int ready = ::poll(&pfd, 1, kReaderPollTimeoutMs);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Any other poll error ends the reader thread.
            return;
        }
        if (ready == 0) {
            continue;
        }
        if ((pfd.revents & POLLIN) == 0) {
            // Hang-up or error without data: poll would report it at once
            // forever, so the stream has ended.
            return;
        }
        const ssize_t n = ::read(descriptor, buffer, sizeof(buffer));
        if (n > 0) {
            deliver(buffer, static_cast<size_t>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            // End of file or a dead device (a hung-up terminal reads 0 or
            // fails with EIO at once, forever). Stop here rather than spin;
            // stop_thread still joins this thread.
            return;
        }
    }
}

int PosixSerial::update(int timeoutMs) {
    // In threaded mode the reader owns the descriptor, so update reads nothing and still returns
    // 0. A closed port also returns 0.
    if (threaded || fd < 0) {
        return VETRA_OK;
    }
    pollfd pfd{fd, POLLIN, 0};
    // At most one read of kReadChunkSize bytes per call; any further pending bytes wait for the
    // next update.
    if (::poll(&pfd, 1, timeoutMs) > 0 && (pfd.revents & POLLIN) != 0) {
        uint8_t buffer[kReadChunkSize];
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n > 0) {
            deliver(buffer, static_cast<size_t>(n));
        }
    }
    return VETRA_OK;
}

void PosixSerial::deliver(const uint8_t* data, size_t length) {
    vetra_serial_read_callback currentCallback;
    void* currentUser;
    {
        std::lock_guard<std::mutex> lock(callbackMutex);
        currentCallback = callback;
        currentUser = user;
    }
    // The callback runs outside the lock, so it may call set_read_callback without deadlocking on
    // the non-recursive mutex.
    if (currentCallback != nullptr) {
        currentCallback(data, length, currentUser);
    }
}

void PosixSerial::set_read_callback(vetra_serial_read_callback newCallback, void* newUser) {
    std::lock_guard<std::mutex> lock(callbackMutex);
    callback = newCallback;
    user = newUser;
}

void PosixSerial::write(const uint8_t* data, size_t length) {
    size_t written = 0;
    while (written < length) {
        // A partial write advances written, and the loop sends the rest.
        const ssize_t n = ::write(fd, data + written, length - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
        } else if (n == 0) {
            // A write that takes no bytes ends the attempt rather than looping forever.
            return;
        } else if (errno == EINTR) {
            continue;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // The output queue is full (a slow link): wait for room rather
            // than drop the rest of the frame.
            if (!waitWritable(fd, kWriteStallTimeoutMs)) {
                return;
            }
        } else {
            // Any other error drops the rest of the frame without reporting it.
            return;
        }
    }
}

bool baud_to_speed(int baud, unsigned* speed) {
    if (speed == nullptr) {
        return false;
    }
    switch (baud) {
        case 9600:
            *speed = B9600;
            return true;
        case 19200:
            *speed = B19200;
            return true;
        case 38400:
            *speed = B38400;
            return true;
        case 57600:
            *speed = B57600;
            return true;
        case 115200:
            *speed = B115200;
            return true;
        case 230400:
            *speed = B230400;
            return true;
        case 460800:
            *speed = B460800;
            return true;
        case 921600:
            *speed = B921600;
            return true;
        // open_posix turns any rate outside this list into VETRA_ERR_NOT_SUPPORTED.
        default:
            return false;
    }
}

int open_posix(const char* path, int baud, vetra_serial_io* out) {
    auto* port = new (std::nothrow) PosixSerial();
    if (port == nullptr) {
        return VETRA_ERR_INTERNAL;
    }
    // O_NOCTTY keeps the port from becoming the controlling terminal. O_NONBLOCK makes reads and
    // writes return EAGAIN instead of blocking, which readerLoop and write expect.
    port->fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (port->fd < 0) {
        delete port;
        return VETRA_ERR_IO;
    }
    termios options;
    std::memset(&options, 0, sizeof(options));
    if (::tcgetattr(port->fd, &options) != 0) {
        delete port;
        return VETRA_ERR_IO;
    }
    ::cfmakeraw(&options);
    unsigned speed = 0;
    if (!baud_to_speed(baud, &speed)) {
        delete port;
        return VETRA_ERR_NOT_SUPPORTED;
    }
    if (::cfsetispeed(&options, speed) != 0 || ::cfsetospeed(&options, speed) != 0 ||
        ::tcsetattr(port->fd, TCSANOW, &options) != 0) {
        delete port;
        return VETRA_ERR_IO;
    }
    // The reader starts only after the port is configured. Each failure path deletes port, whose
    // destructor closes fd.
    if (!port->start_thread()) {
        delete port;
        return VETRA_ERR_INTERNAL;
    }
    // out is written only here, so a failed open leaves the caller's table untouched; write and
    // write_bytes share posix_write.
    out->write = posix_write;
    out->write_bytes = posix_write;
    out->set_read_callback = posix_set_read_cb;
    out->close = posix_close;
    out->context = port;
    return VETRA_OK;
}

void posix_write(void* context, const uint8_t* data, size_t length) {
    // A null data pointer is accepted only with length 0.
    if (context == nullptr || (data == nullptr && length != 0)) {
        return;
    }
    static_cast<PosixSerial*>(context)->write(data, length);
}

void posix_set_read_cb(void* context, vetra_serial_read_callback callback, void* user) {
    if (context != nullptr) {
        static_cast<PosixSerial*>(context)->set_read_callback(callback, user);
    }
}

void posix_close(void* context) {
    // The destructor joins the reader before it closes fd.
    delete static_cast<PosixSerial*>(context);
}

}  // namespace vetra_c_sdk::serial

namespace serial = vetra_c_sdk::serial;

extern "C" {

// Whether io is a table that vetra_serial_open filled (write_bytes aside).
static bool is_builtin_io(const vetra_serial_io* io) {
    // Comparing the function pointers guards the casts of context below against tables built by
    // other code.
    return io != nullptr && io->context != nullptr && io->write == serial::posix_write &&
           io->set_read_callback == serial::posix_set_read_cb && io->close == serial::posix_close;
}

VETRA_API int vetra_serial_open(const vetra_serial_config* config, vetra_serial_io* out) {
    if (config == nullptr || config->path == nullptr || out == nullptr) {
        return VETRA_ERR_INVALID_ARGUMENT;
    }
    // A zero or negative rate selects the library default.
    const int baud = config->baud_rate > 0 ? config->baud_rate
                                           : vetra::internal::Constants::Serial::kDefaultBaudRate;
    return serial::open_posix(config->path, baud, out);
}

VETRA_API void vetra_serial_io_close(vetra_serial_io* io) {
    if (io == nullptr) {
        return;
    }
    if (io->close != nullptr) {
        io->close(io->context);
    }
    // Cleared after closing, so the table cannot be used again; a second call finds close null and
    // only clears again.
    io->write = nullptr;
    io->write_bytes = nullptr;
    io->set_read_callback = nullptr;
    io->close = nullptr;
    io->context = nullptr;
}

VETRA_API int vetra_serial_set_threaded(vetra_serial_io* io, bool threaded) {
    if (!is_builtin_io(io)) {
        return VETRA_ERR_INVALID_ARGUMENT;
    }
    return static_cast<serial::PosixSerial*>(io->context)->set_threading(threaded);
}

VETRA_API int vetra_serial_update(vetra_serial_io* io) {
    if (!is_builtin_io(io)) {
        return VETRA_ERR_INVALID_ARGUMENT;
    }
    return static_cast<serial::PosixSerial*>(io->context)->update();
}

VETRA_API int vetra_serial_update_timeout(vetra_serial_io* io, int timeoutMs) {
    if (!is_builtin_io(io)) {
        return VETRA_ERR_INVALID_ARGUMENT;
    }
    // A negative timeout becomes 0, because poll would wait forever on a negative value.
    return static_cast<serial::PosixSerial*>(io->context)->update(timeoutMs < 0 ? 0 : timeoutMs);
}

}  // extern "C"
