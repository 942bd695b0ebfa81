// Configuration download and upload, restart and raw commands: the device
// operations of the configuration family.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "api/c_boundary.h"
#include "api/c_interface_internal.h"
#include "device/base_kinlet_core.h"
#include "device/base_vetra_device.h"
#include "transport/transmission_header.h"
#include "transport/transmission_port_listener_interface.h"

namespace vetra_c_sdk::internal {

// Only devices of the BaseVetraDevice kind can answer a configuration request; any other handle,
// null included, gets VETRA_ERR_INVALID_ARGUMENT. On success the device's answer is left in text.
// A false return from RequestConfig is always reported as VETRA_ERR_TIMEOUT.
vetra_error download_configuration(kl_base_t* handle, uint32_t timeoutMs, std::string& text) {
    auto* device = dynamic_cast<vetra::internal::BaseVetraDevice*>(device_of(handle));
    if (device == nullptr) {
        return VETRA_ERR_INVALID_ARGUMENT;
    }
    // When may_await_answer refuses the handle, the call returns VETRA_ERR_NOT_SUPPORTED before
    // any request reaches the device.
    if (!may_await_answer(handle)) {
        return VETRA_ERR_NOT_SUPPORTED;
    }
    // An unsigned timeout above INT_MAX must not become a negative one, which
    // would not wait at all.
    const int timeout = vetra::internal::clampTimeoutMs(timeoutMs);
    return device->RequestConfig(text, timeout) ? VETRA_OK : VETRA_ERR_TIMEOUT;
}

}  // namespace vetra_c_sdk::internal

namespace c = vetra_c_sdk::internal;

extern "C" {

// Follows the size-query pattern. When the download succeeds, *ioLength always receives the size
// needed, text plus terminator, whether or not a buffer was given. A null buffer only measures. A
// buffer that is too small is left untouched and gets VETRA_ERR_INVALID_ARGUMENT. Each call
// downloads anew, so the measuring call and the filling call each send their own request.
VETRA_API vetra_error vetra_RequestConfig(kl_base_t* handle, char* buffer, size_t* ioLength,
                                          uint32_t timeoutMs) {
    return c::guardResult([&] {
        if (ioLength == nullptr) {
            return VETRA_ERR_INVALID_ARGUMENT;
        }
        std::string text;
        const vetra_error downloaded = c::download_configuration(handle, timeoutMs, text);
        if (downloaded != VETRA_OK) {
            return downloaded;
        }
        const size_t needed = text.size() + 1;
        vetra_error result = VETRA_OK;
        if (buffer != nullptr) {
            // For a 10-character configuration, needed is 11: an *ioLength of 10 fails and is set
            // to 11, while 11 or more copies the text and its terminator.
            if (*ioLength >= needed) {
                std::memcpy(buffer, text.data(), text.size());
                buffer[text.size()] = '\0';
            } else {
                result = VETRA_ERR_INVALID_ARGUMENT;
            }
        }
        *ioLength = needed;
        return result;
    });
}

// The copy comes from malloc and belongs to the caller, who releases it with vetra_FreeString.
// *out is written before the null check, so it holds null when allocation fails. It is left
// untouched on earlier failures.
VETRA_API vetra_error vetra_RequestConfigAlloc(kl_base_t* handle, char** out, uint32_t timeoutMs) {
    return c::guardResult([&] {
        if (out == nullptr) {
            return VETRA_ERR_INVALID_ARGUMENT;
        }
        std::string text;
        const vetra_error downloaded = c::download_configuration(handle, timeoutMs, text);
        if (downloaded != VETRA_OK) {
            return downloaded;
        }
        auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
        *out = copy;
        if (copy == nullptr) {
            return VETRA_ERR_INTERNAL;
        }
        std::memcpy(copy, text.data(), text.size());
        copy[text.size()] = '\0';
        return VETRA_OK;
    });
}

// free accepts null, so releasing an unset result does nothing.
VETRA_API void vetra_FreeString(char* text) {
    std::free(text);
}

VETRA_API vetra_error vetra_ApplyConfig(kl_base_t* handle, const char* json, size_t length) {
    return c::guardResult([&] {
        c::DeviceInternalBase* device = c::device_of(handle);
        // The length is checked whole, before the upload narrows it to 32
        // bits: a file carries at most this much after its header.
        if (device == nullptr || json == nullptr || length == 0 ||
            length > vetra::internal::BaseKinletCore::kMaxConfigurationLength) {
            return VETRA_ERR_INVALID_ARGUMENT;
        }
        // The connection is checked first. The upload itself runs inside report_unsent, whose
        // result is what the caller receives.
        if (!device->IsConnected()) {
            return VETRA_ERR_NOT_CONNECTED;
        }
        return c::report_unsent([&] {
            device->SendConfigurationInternal(reinterpret_cast<const uint8_t*>(json),
                                              static_cast<uint32_t>(length));
            return VETRA_OK;
        });
    });
}

// Returns nothing. A null handle or one that is not a BaseVetraDevice is ignored without any
// report, and delayMs is passed on unchanged.
VETRA_API void vetra_RestartDevice(kl_base_t* handle, uint32_t delayMs) {
    c::guardVoid([&] {
        if (auto* device = dynamic_cast<vetra::internal::BaseVetraDevice*>(c::device_of(handle))) {
            device->Restart(delayMs);
        }
    });
}

VETRA_API vetra_error vetra_SendRawCommand(kl_base_t* handle, const uint8_t* data, size_t length) {
    return c::guardResult([&] {
        // More than one transmission carries would be refused by the
        // transport after the fact.
        if (c::device_of(handle) == nullptr || data == nullptr || length == 0 ||
            length > vetra::internal::Transmission::kMaxPayloadSize) {
            return VETRA_ERR_INVALID_ARGUMENT;
        }
        // The generic lambda is handed whichever core dispatch_device_command selects for the
        // handle, so one body serves every model.
        return c::dispatch_device_command(handle, [&](auto& core) {
            core.SendRawCommand(data, length);
            return VETRA_OK;
        });
    });
}

}  // extern "C"
