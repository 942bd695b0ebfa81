/*
 * Every call from the device into the caller's serial table goes through here: each method opens a
 * CallbackScope of the served device and then does SerialIOAdapter's work. The destructor closes
 * the table inside a scope too, so close runs under the same rule.
 */
#include "api/vtable_serial_io.h"

#include <utility>

#include "api/callback_scope.h"

namespace vetra_c_sdk::internal {

VTableSerialIO::VTableSerialIO(const vetra_serial_io& io, const DeviceInternalBase* device)
    : SerialIOAdapter(io), m_device(device) {}

VTableSerialIO::~VTableSerialIO() {
    const CallbackScope scope(m_device, CallbackScope::Kind::SerialTable);
    closeTable();
}

void VTableSerialIO::writeBytes(const uint8_t* data, size_t length) {
    const CallbackScope scope(m_device, CallbackScope::Kind::SerialTable);
    SerialIOAdapter::writeBytes(data, length);
}

void VTableSerialIO::setReadCallback(ReadCallback callback) {
    const CallbackScope scope(m_device, CallbackScope::Kind::SerialTable);
    SerialIOAdapter::setReadCallback(std::move(callback));
}

}  // namespace vetra_c_sdk::internal
