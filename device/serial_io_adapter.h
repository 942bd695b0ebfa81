#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "device/serial_io.h"
#include "vetra/vetra.h"

namespace vetra::internal {

// ISerialIO over a copy of a vetra_serial_io table, filled by the built-in
// serial port or by a caller. The adapter owns the port: destroying it clears
// the table's read callback (null function and user) and then calls the
// table's close exactly once. This is the one mechanism over a serial table;
// other ISerialIO types over a table derive from it.
//
// The table's owner must stop calling the read callback before close
// returns, since the adapter itself is the callback's user pointer.
class SerialIOAdapter : public ISerialIO {
  public:
    explicit SerialIOAdapter(const vetra_serial_io& io);
    ~SerialIOAdapter() override;

    SerialIOAdapter(const SerialIOAdapter&) = delete;
    SerialIOAdapter& operator=(const SerialIOAdapter&) = delete;
    SerialIOAdapter(SerialIOAdapter&&) = delete;
    SerialIOAdapter& operator=(SerialIOAdapter&&) = delete;

    // Calls write_bytes when set, else write, else nothing. Takes no lock.
    void writeBytes(const uint8_t* data, size_t length) override;
    // Stores the callback, then registers the trampoline with the table.
    void setReadCallback(ReadCallback callback) override;

  protected:
    // What the destructor does: clears the table's read callback, then calls
    // its close. Only the first call does anything, so a derived class may
    // run it earlier, in its own destructor.
    void closeTable();

  private:
    // The C read callback handed to the table; user is the adapter.
    static void trampoline(const uint8_t* data, size_t length, void* user);

    const vetra_serial_io m_io;
    bool m_closed = false;
    // Guards m_readCallback. Held only to copy or swap it: never while the
    // callback runs nor while the table's set_read_callback runs, so a port
    // may hold its own lock while delivering or deliver from inside that call.
    std::mutex m_readCallbackMutex;
    ReadCallback m_readCallback;
};

}  // namespace vetra::internal
