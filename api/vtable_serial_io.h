#pragma once

#include "device/serial_io_adapter.h"
#include "vetra/vetra.h"

namespace vetra_c_sdk::internal {

// The serial I/O object of a connection made through the C interface: a copy
// of the caller's (or the built-in port's) table, owned by the base device
// for one connection. Its destruction clears the table's read callback and
// then calls the table's close, once.
class VTableSerialIO final : public vetra::internal::SerialIOAdapter {
  public:
    using SerialIOAdapter::SerialIOAdapter;
};

}  // namespace vetra_c_sdk::internal
