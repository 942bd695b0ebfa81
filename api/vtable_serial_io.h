#pragma once

#include <cstddef>
#include <cstdint>

#include "device/serial_io_adapter.h"
#include "vetra/vetra.h"

namespace vetra_c_sdk::internal {

class DeviceInternalBase;

// The serial I/O object of a connection made through the C interface: a copy
// of the caller's (or the built-in port's) table, owned by the base device
// for one connection. Its destruction clears the table's read callback and
// then calls the table's close, once.
//
// Every call of a table function runs in a CallbackScope of the device: a
// table function that connects, disconnects or destroys the handle it serves
// would wait for its own thread (the send lock it writes under, the port it
// is closing), so those calls are refused as from the device's callbacks;
// and a configuration download there fails at once, its answer having no way
// in but through this table while the table is busy with the call.
class VTableSerialIO final : public vetra::internal::SerialIOAdapter {
  public:
    // device is the one served; it outlives this object.
    VTableSerialIO(const vetra_serial_io& io, const DeviceInternalBase* device);
    ~VTableSerialIO() override;

    void writeBytes(const uint8_t* data, size_t length) override;
    void setReadCallback(ReadCallback callback) override;

  private:
    const DeviceInternalBase* const m_device;
};

}  // namespace vetra_c_sdk::internal
