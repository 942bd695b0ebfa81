/*
 * Keeps a device handle and exposes configuration exchange through it. Reads download the
 * configuration text, and writes reject a null handle or empty JSON before passing the text's
 * bytes and length to the C apply call.
 */
#include "vetra/config_manager.hpp"

#include <utility>

#include "api/c_interface_internal.h"

namespace vetra::managers {

ConfigManager::ConfigManager(kl_base_t* handle) : m_handle(handle) {}

vetra_error ConfigManager::RequestConfig(std::string& out, unsigned timeoutMs) {
    std::string text;
    const vetra_error result =
        vetra_c_sdk::internal::download_configuration(m_handle, timeoutMs, text);
    // out keeps its previous content on any failure, including a timeout.
    if (result == VETRA_OK) {
        out = std::move(text);
    }
    return result;
}

vetra_error ConfigManager::RequestConfigAlloc(char** out, unsigned timeoutMs) {
    return vetra_RequestConfigAlloc(m_handle, out, timeoutMs);
}

vetra_error ConfigManager::SetConfig(const std::string& json) {
    if (m_handle == nullptr || json.empty()) {
        return VETRA_ERR_INVALID_ARGUMENT;
    }
    return vetra_ApplyConfig(m_handle, json.data(), json.size());
}

}  // namespace vetra::managers
