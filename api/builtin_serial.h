#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "vetra/vetra.h"

namespace vetra_c_sdk::serial {

// The library's own serial port on a POSIX terminal device, the context of a
// vetra_serial_io table filled by open_posix. Everything above it sees only
// the table.
class PosixSerial {
  public:
    PosixSerial() = default;
    // Stops the reader and closes the descriptor.
    ~PosixSerial();
    PosixSerial(const PosixSerial&) = delete;
    PosixSerial& operator=(const PosixSerial&) = delete;

    // Starts the reader thread unless it runs; false when no thread could be
    // started.
    bool start_thread();
    // Stops and joins the reader; the descriptor stays open. Must not run on
    // the reader thread.
    void stop_thread();
    // Stops the reader, then closes the descriptor.
    void close();
    // Switches between the reader thread and reading by hand with update.
    // 0, or VETRA_ERR_INTERNAL when the thread cannot be started.
    int set_threading(bool enable);
    // In non-threaded mode: one poll of timeoutMs and at most one read, with
    // the bytes delivered on the caller's thread. Always 0.
    int update(int timeoutMs);
    int update() { return update(0); }

    // Writes all bytes, waiting a bounded time whenever the output queue is
    // full; the rest is dropped on a failure or a stall.
    void write(const uint8_t* data, size_t length);
    void set_read_callback(vetra_serial_read_callback callback, void* user);

  private:
    friend int open_posix(const char* path, int baud, vetra_serial_io* out);

    void readerLoop(int descriptor);
    // Hands one chunk to the callback registered at this moment, if any.
    void deliver(const uint8_t* data, size_t length);

    int fd = -1;
    std::atomic<bool> running{false};
    std::thread reader;
    // Guards callback and user: the reader must never pair a callback with
    // another callback's user pointer. Held only to copy the pair, never
    // while the callback runs.
    std::mutex callbackMutex;
    vetra_serial_read_callback callback = nullptr;
    void* user = nullptr;
    bool threaded = true;
};

// Opens path as a raw terminal at baud and fills *out only on success:
// 0, 5 (cannot open or configure), 7 (unsupported rate), 6 (no memory or
// thread).
int open_posix(const char* path, int baud, vetra_serial_io* out);

// The termios speed constant of a supported rate; false for any other rate
// or a null speed.
bool baud_to_speed(int baud, unsigned* speed);

void posix_write(void* context, const uint8_t* data, size_t length);
void posix_set_read_cb(void* context, vetra_serial_read_callback callback, void* user);
void posix_close(void* context);

}  // namespace vetra_c_sdk::serial
