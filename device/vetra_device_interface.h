#pragma once

#include <string>

#include "device/response_handshake_info.h"
#include "device/serial_io.h"
#include "vetra/vetra.h"

namespace vetra::internal {

// One device connection as the layers above see it.
class IVetraDevice {
  public:
    virtual ~IVetraDevice() = default;

    // Takes ownership of io in all cases.
    virtual bool Connect(ISerialIO* io) = 0;
    virtual void Disconnect() = 0;
    virtual bool IsConnected() const = 0;
    virtual void Restart(unsigned delayMs) = 0;
    virtual kl_base_t* GetBasePtr() = 0;
    virtual const kl_base_t* GetBasePtr() const = 0;
    virtual const Response::ResponseHandshakeInfo* GetLatestHandshake() const = 0;
    virtual bool Initialize() = 0;
    virtual bool RequestConfig(std::string& out, int timeoutMs) = 0;
};

}  // namespace vetra::internal
