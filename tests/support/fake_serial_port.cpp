/*
 * Bridges a vetra_serial_io table to a FakeDevice. The table's write goes into the device's link,
 * and the device's delivery thread calls deliver, which forwards the bytes to the read callback
 * the host registered. One mutex guards the open flag, the callback and the count of deliveries in
 * flight, so close can wait for those to end and later deliveries see the port closed.
 */
#include "support/fake_serial_port.h"

namespace vetra::test {

FakeSerialPort::FakeSerialPort()
    : m_device([this](const uint8_t* data, std::size_t length) { deliver(data, length); }) {
    // The writer is fetched once here; write calls it only while the port is open.
    m_write = m_device.writer();
}

vetra_serial_io FakeSerialPort::table() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Until a table is handed out m_open is false, so write counts every earlier byte as
        // written after close.
        m_open = true;
    }
    vetra_serial_io io{};
    io.write_bytes = &FakeSerialPort::write;
    io.set_read_callback = &FakeSerialPort::setReadCallback;
    io.close = &FakeSerialPort::close;
    io.context = this;
    return io;
}

void FakeSerialPort::write(void* context, const uint8_t* data, size_t length) {
    auto* self = static_cast<FakeSerialPort*>(context);
    bool open = false;
    {
        std::lock_guard<std::mutex> lock(self->m_mutex);
        open = self->m_open;
    }
    // Bytes written to a closed port are counted, not sent, so a test can see the host use it
    // after close.
    if (!open) {
        self->m_writesAfterClose += length;
        return;
    }
    self->m_write(data, length);
}

void FakeSerialPort::setReadCallback(void* context, vetra_serial_read_callback callback,
                                     void* user) {
    auto* self = static_cast<FakeSerialPort*>(context);
    std::lock_guard<std::mutex> lock(self->m_mutex);
    self->m_callback = callback;
    self->m_user = user;
}

void FakeSerialPort::close(void* context) {
    auto* self = static_cast<FakeSerialPort*>(context);
    ++self->m_closes;
    std::unique_lock<std::mutex> lock(self->m_mutex);
    self->m_open = false;
    self->m_callback = nullptr;
    self->m_user = nullptr;
    // A close from inside the read callback runs on the delivering thread, and waiting there for
    // m_delivering to reach 0 would never end, because that delivery cannot finish until close
    // returns.
    if (self->m_deliveringThread != std::this_thread::get_id()) {
        self->m_idle.wait(lock, [self] { return self->m_delivering == 0; });
    }
}

void FakeSerialPort::deliver(const uint8_t* data, std::size_t length) {
    vetra_serial_read_callback callback = nullptr;
    void* user = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The callback is checked and copied under the lock, then called without it, so the
        // callback can itself call close or write.
        if (!m_open || m_callback == nullptr) {
            return;
        }
        callback = m_callback;
        user = m_user;
        ++m_delivering;
        m_deliveringThread = std::this_thread::get_id();
    }
    callback(data, length, user);
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the last delivery to finish clears the thread id and wakes a waiting close.
    if (--m_delivering == 0) {
        m_deliveringThread = std::thread::id();
        m_idle.notify_all();
    }
}

}  // namespace vetra::test
