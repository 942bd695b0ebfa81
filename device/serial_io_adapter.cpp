#include "device/serial_io_adapter.h"

#include <utility>

namespace vetra::internal {

SerialIOAdapter::SerialIOAdapter(const vetra_serial_io& io) : m_io(io) {}

SerialIOAdapter::~SerialIOAdapter() {
    closeTable();
}

void SerialIOAdapter::closeTable() {
    if (m_closed) {
        return;
    }
    m_closed = true;
    // The trampoline's user pointer is this object: a table without close
    // must not keep it past this point.
    if (m_io.set_read_callback != nullptr) {
        m_io.set_read_callback(m_io.context, nullptr, nullptr);
    }
    // The port stops delivering before close returns; only then may the
    // callback go.
    if (m_io.close != nullptr) {
        m_io.close(m_io.context);
    }
}

void SerialIOAdapter::writeBytes(const uint8_t* data, size_t length) {
    if (m_io.write_bytes != nullptr) {
        m_io.write_bytes(m_io.context, data, length);
    } else if (m_io.write != nullptr) {
        m_io.write(m_io.context, data, length);
    }
}

void SerialIOAdapter::setReadCallback(ReadCallback callback) {
    ReadCallback previous;
    {
        std::lock_guard<std::mutex> lock(m_readCallbackMutex);
        previous = std::exchange(m_readCallback, std::move(callback));
    }
    // Every registration installs the same pair, so concurrent calls cannot
    // leave a wrong one behind. An empty callback still registers: the
    // trampoline then finds nothing to call.
    if (m_io.set_read_callback != nullptr) {
        m_io.set_read_callback(m_io.context, &SerialIOAdapter::trampoline, this);
    }
}

void SerialIOAdapter::trampoline(const uint8_t* data, size_t length, void* user) {
    if (user == nullptr) {
        return;
    }
    auto* self = static_cast<SerialIOAdapter*>(user);
    ReadCallback callback;
    {
        std::lock_guard<std::mutex> lock(self->m_readCallbackMutex);
        callback = self->m_readCallback;
    }
    // Runs unlocked, so the callback may itself replace the callback.
    if (callback) {
        callback(data, length);
    }
}

}  // namespace vetra::internal
