#include "vetra/config_manager.hpp"

#include <cstdlib>
#include <cstring>

#include "api/c_interface_internal.h"

namespace vetra::managers {

ConfigManager::ConfigManager(kl_base_t* handle) : m_handle(handle) {}

vetra_error ConfigManager::RequestConfig(std::string& out, unsigned timeoutMs) {
    std::string text;
    const vetra_error result =
        vetra_c_sdk::internal::download_configuration(m_handle, timeoutMs, text);
    if (result == VETRA_OK) {
        out = std::move(text);
    }
    return result;
}

vetra_error ConfigManager::RequestConfigAlloc(char** out, unsigned timeoutMs) {
    if (m_handle == nullptr || out == nullptr) {
        return VETRA_ERR_INVALID_ARGUMENT;
    }
    std::string text;
    const vetra_error result = RequestConfig(text, timeoutMs);
    if (result != VETRA_OK) {
        return result;
    }
    auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy == nullptr) {
        return VETRA_ERR_INTERNAL;
    }
    std::memcpy(copy, text.c_str(), text.size() + 1);
    *out = copy;
    return VETRA_OK;
}

vetra_error ConfigManager::SetConfig(const std::string& json) {
    if (m_handle == nullptr || json.empty()) {
        return VETRA_ERR_INVALID_ARGUMENT;
    }
    return vetra_ApplyConfig(m_handle, json.data(), json.size());
}

}  // namespace vetra::managers
