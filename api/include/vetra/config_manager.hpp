#pragma once

#include <string>

#include "vetra/vetra.h"
#include "vetra/vetra_export.h"

namespace vetra::managers {

// The device's JSON configuration, read and written through a device handle
// that it does not own and that must outlive it.
class VETRA_API ConfigManager {
  public:
    explicit ConfigManager(kl_base_t* handle);
    ConfigManager(const ConfigManager&) = delete;
    ConfigManager& operator=(const ConfigManager&) = delete;

    // Downloads the configuration into out, blocking up to timeoutMs (at most
    // INT_MAX). VETRA_ERR_INVALID_ARGUMENT for an empty handle or one of
    // neither model; VETRA_ERR_NOT_SUPPORTED at once on the thread that
    // delivers the device's bytes and inside a function of the handle's
    // serial table, which would wait for themselves; VETRA_ERR_TIMEOUT when no
    // answer came, at once when the request could not be written (never
    // connected, or disconnected); out is then untouched.
    vetra_error RequestConfig(std::string& out, unsigned timeoutMs);
    // As RequestConfig, into *out: a text to free with vetra_FreeString.
    // VETRA_ERR_INVALID_ARGUMENT also for a null out; VETRA_ERR_INTERNAL
    // when no memory is available.
    vetra_error RequestConfigAlloc(char** out, unsigned timeoutMs);
    // Uploads json; VETRA_ERR_INVALID_ARGUMENT for an empty handle or text,
    // otherwise see vetra_ApplyConfig.
    vetra_error SetConfig(const std::string& json);

  private:
    kl_base_t* const m_handle;
};

}  // namespace vetra::managers
