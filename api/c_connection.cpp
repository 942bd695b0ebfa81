/*
 * Opens serial ports, hands them to the device's model wrapper, and reports connection state and
 * health. vetra_Connect fills in the default baud for vetra_ConnectWithBaud. That function opens
 * the port through vetra_serial_open, wraps the resulting vetra_serial_io table in a
 * VTableSerialIO owned by a unique_ptr, and moves it into the wrapper's ConnectWithAdapter, which
 * visit_model selects. vetra_ConnectIO_internal skips the open and wraps a table the caller
 * already has. Connecting and disconnecting are refused while running inside the handle's own
 * callback, and open and connection failures are also printed to stderr.
 */
#include <cstdio>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "api/c_boundary.h"
#include "api/c_interface_internal.h"
#include "api/vtable_serial_io.h"
#include "transport/constants.h"

namespace vetra_c_sdk::internal {
namespace {

// The serial object of a new connection of device over a copy of io; null
// without memory.
std::unique_ptr<VTableSerialIO> makeSerial(const vetra_serial_io& io,
                                           const DeviceInternalBase* device) {
    // The nothrow form turns a lack of memory into null rather than std::bad_alloc, and both
    // callers map null to VETRA_ERR_INTERNAL.
    return std::unique_ptr<VTableSerialIO>(new (std::nothrow) VTableSerialIO(io, device));
}

// The port's open code is printed as text, and stderr is flushed at once so the line appears even
// if the process stops soon after.
void reportOpenFailure(const char* path, int code) {
    std::fprintf(stderr, "[SDK] Failed to open serial port %s: %s\n", path,
                 Vetra_ErrorString(code));
    std::fflush(stderr);
}

void reportConnectionFailure(const char* model) {
    std::fprintf(stderr, "[SDK] Connection failure in %s logic.\n", model);
    std::fflush(stderr);
}

}  // namespace
}  // namespace vetra_c_sdk::internal

namespace c = vetra_c_sdk::internal;

extern "C" {

VETRA_API vetra_error vetra_Connect(kl_base_t* handle, const char* path) {
    return vetra_ConnectWithBaud(handle, path,
                                 vetra::internal::Constants::Serial::kDefaultBaudRate);
}

// Steps run in order: validate, refuse re-entry from the handle's own callback, open the port,
// wrap it, then connect through the model.
VETRA_API vetra_error vetra_ConnectWithBaud(kl_base_t* handle, const char* path, int baud) {
    return c::guardResult([&] {
        c::DeviceInternalBase* device = c::device_of(handle);
        if (device == nullptr || path == nullptr) {
            return VETRA_ERR_INVALID_ARGUMENT;
        }
        if (c::runs_inside_own_callback(handle)) {
            return VETRA_ERR_NOT_SUPPORTED;
        }
        vetra_serial_config config{};
        config.path = path;
        config.baud_rate = baud;
        config.reserved0 = 100;
        config.reserved1 = 1;
        vetra_serial_io io{};
        const int opened = vetra_serial_open(&config, &io);
        if (opened != VETRA_OK) {
            c::reportOpenFailure(path, opened);
            // The open function's code is passed back to the caller unchanged as the result.
            return static_cast<vetra_error>(opened);
        }
        // From here the serial object owns the port: whatever happens next,
        // its release closes it.
        std::unique_ptr<c::VTableSerialIO> serial = c::makeSerial(io, device);
        // No object owns the port yet, so it must be closed here by hand.
        if (!serial) {
            vetra_serial_io_close(&io);
            return VETRA_ERR_INTERNAL;
        }
        // VETRA_ERR_INVALID_ARGUMENT is visit_model's fallback result. If the lambda never runs,
        // serial still owns the port and closes it when the function returns.
        return c::visit_model(device, VETRA_ERR_INVALID_ARGUMENT, [&](auto& wrapper) {
            using Wrapper = std::remove_reference_t<decltype(wrapper)>;
            if (wrapper.ConnectWithAdapter(std::move(serial))) {
                return VETRA_OK;
            }
            c::reportConnectionFailure(Wrapper::kModelName);
            return VETRA_ERR_IO;
        });
    });
}

// Unlike vetra_ConnectWithBaud, nothing is opened here, and no close of the caller's io happens on
// any failure path. The wrapper object is built only once visit_model has found a model.
VETRA_API vetra_error vetra_ConnectIO_internal(kl_base_t* handle, const vetra_serial_io* io) {
    return c::guardResult([&] {
        c::DeviceInternalBase* device = c::device_of(handle);
        if (device == nullptr || io == nullptr) {
            return VETRA_ERR_INVALID_ARGUMENT;
        }
        if (c::runs_inside_own_callback(handle)) {
            return VETRA_ERR_NOT_SUPPORTED;
        }
        return c::visit_model(device, VETRA_ERR_INVALID_ARGUMENT, [&](auto& wrapper) {
            std::unique_ptr<c::VTableSerialIO> serial = c::makeSerial(*io, device);
            if (!serial) {
                return VETRA_ERR_INTERNAL;
            }
            return wrapper.ConnectWithAdapter(std::move(serial)) ? VETRA_OK : VETRA_ERR_IO;
        });
    });
}

// A null handle yields VETRA_ERR_INVALID_HANDLE here, where the connect calls give
// VETRA_ERR_INVALID_ARGUMENT. The disconnect happens before the state change to false is
// announced.
VETRA_API vetra_error vetra_Disconnect(kl_base_t* handle) {
    return c::guardResult([&] {
        c::DeviceInternalBase* device = c::device_of(handle);
        if (device == nullptr) {
            return VETRA_ERR_INVALID_HANDLE;
        }
        if (c::runs_inside_own_callback(handle)) {
            return VETRA_ERR_NOT_SUPPORTED;
        }
        device->Disconnect();
        device->NotifyConnectionState(false);
        return VETRA_OK;
    });
}

VETRA_API bool vetra_IsConnected(kl_base_t* handle) {
    // If is_connected throws, guardValue turns the exception into false.
    return c::guardValue(false, [&] { return c::is_connected(handle); });
}

VETRA_API vetra_connection_status vetra_GetCurrentStatus(kl_base_t* handle) {
    // Both flags stay false for a null handle and when an exception is caught.
    return c::guardValue(vetra_connection_status{false, false}, [&] {
        vetra_connection_status status{false, false};
        if (c::DeviceInternalBase* device = c::device_of(handle)) {
            device->GetConnectionStatus(&status.connected, &status.enabled);
        }
        return status;
    });
}

VETRA_API vetra_status vetra_GetDeviceHealth(kl_base_t* handle) {
    // A null handle or a caught exception yields VETRA_STATUS_UNKNOWN.
    return c::guardValue(VETRA_STATUS_UNKNOWN, [&] {
        vetra_status status = VETRA_STATUS_UNKNOWN;
        if (c::DeviceInternalBase* device = c::device_of(handle)) {
            device->GetDeviceHealth(&status);
        }
        return status;
    });
}

VETRA_API void vetra_SetConnectionStateCallback(kl_base_t* handle,
                                                vetra_connection_state_callback callback,
                                                void* user) {
    c::guardVoid([&] {
        // A null handle makes this a silent no-op. Otherwise the callback and user pointer pass to
        // the device as given.
        if (c::DeviceInternalBase* device = c::device_of(handle)) {
            device->SetConnectionStateCallback(callback, user);
        }
    });
}

}  // extern "C"
