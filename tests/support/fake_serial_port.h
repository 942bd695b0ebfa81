#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "support/fake_device.h"
#include "vetra/vetra.h"

namespace vetra::test {

// A caller's own serial port in a vetra_serial_io table, with a FakeDevice on
// the far end: writes reach the device, the device's bytes go to the read
// callback on the fake device's delivery thread. It keeps the rules of a
// port: close waits for a delivery in flight (unless called from inside
// one), and nothing is delivered after close.
class FakeSerialPort {
  public:
    FakeSerialPort();
    ~FakeSerialPort() = default;
    FakeSerialPort(const FakeSerialPort&) = delete;
    FakeSerialPort& operator=(const FakeSerialPort&) = delete;

    // A table over this port; each connection that takes one closes it once.
    vetra_serial_io table();
    FakeDevice& device() { return m_device; }
    // How often a table's close function ran.
    int closeCount() const { return m_closes.load(); }
    // Bytes the host wrote after a close: a use of a closed port.
    std::size_t writesAfterClose() const { return m_writesAfterClose.load(); }

  private:
    static void write(void* context, const uint8_t* data, size_t length);
    static void setReadCallback(void* context, vetra_serial_read_callback callback, void* user);
    static void close(void* context);
    void deliver(const uint8_t* data, std::size_t length);

    // Guards m_callback, m_user, m_open, m_delivering and m_deliveringThread.
    std::mutex m_mutex;
    std::condition_variable m_idle;
    vetra_serial_read_callback m_callback = nullptr;
    void* m_user = nullptr;
    bool m_open = false;
    int m_delivering = 0;
    std::thread::id m_deliveringThread;
    std::atomic<int> m_closes{0};
    std::atomic<std::size_t> m_writesAfterClose{0};
    FakeDevice::HostWriter m_write;

    // Last: its delivery thread calls deliver, so it goes first.
    FakeDevice m_device;
};

}  // namespace vetra::test
