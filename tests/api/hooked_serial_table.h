#pragma once

// A caller's serial table over a loopback port whose functions first run a
// hook of the test's, on the calling thread: a port that finds itself gone
// and throws, or that calls the library on the handle it serves.

#include <functional>

#include "support/loopback_serial_port.h"
#include "vetra/vetra.h"

namespace vetra::test {

class HookedSerialTable {
  public:
    explicit HookedSerialTable(LoopbackSerialPort& port) : m_port(port.table()) {}
    HookedSerialTable(const HookedSerialTable&) = delete;
    HookedSerialTable& operator=(const HookedSerialTable&) = delete;

    vetra_serial_io table() {
        vetra_serial_io io{};
        io.write_bytes = &HookedSerialTable::write;
        io.set_read_callback = &HookedSerialTable::setReadCallback;
        io.close = &HookedSerialTable::close;
        io.context = this;
        return io;
    }

    // Each runs before the port's own function; one that throws keeps the
    // port's function from running.
    std::function<void()> onWrite;
    std::function<void()> onSetReadCallback;
    std::function<void()> onClose;

  private:
    static void run(const std::function<void()>& hook) {
        if (hook) {
            hook();
        }
    }
    static void write(void* context, const uint8_t* data, size_t length) {
        auto* self = static_cast<HookedSerialTable*>(context);
        run(self->onWrite);
        self->m_port.write_bytes(self->m_port.context, data, length);
    }
    static void setReadCallback(void* context, vetra_serial_read_callback callback, void* user) {
        auto* self = static_cast<HookedSerialTable*>(context);
        run(self->onSetReadCallback);
        self->m_port.set_read_callback(self->m_port.context, callback, user);
    }
    static void close(void* context) {
        auto* self = static_cast<HookedSerialTable*>(context);
        run(self->onClose);
        self->m_port.close(self->m_port.context);
    }

    const vetra_serial_io m_port;
};

}  // namespace vetra::test
