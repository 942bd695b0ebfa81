#pragma once

// Downloading the device's configuration from Python, shared by
// kinlet.KinletInternal and config.ConfigManager.

#include <pybind11/pybind11.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "python/binding_helpers.h"
#include "vetra/vetra.h"

namespace vetra::python {

// A wait in milliseconds as Python gives it. The parameter is a uint32, so
// pybind11's conversion refuses negative and larger ints with TypeError. The
// device waits at most INT_MAX ms; a longer wait is clamped to that, never
// read as a negative count, which would time out at once.
inline unsigned ClampTimeoutMs(uint32_t timeoutMs) {
    return std::min<uint32_t>(timeoutMs, INT_MAX);
}

// The text that source.RequestConfig(text, timeout) downloads, as str; None
// for any result but VETRA_OK. Text that is not UTF-8 raises
// UnicodeDecodeError. The interpreter lock stays held while it waits.
template <typename Source>
pybind11::object RequestConfigText(Source& source, uint32_t timeoutMs) {
    std::string text;
    if (source.RequestConfig(text, ClampTimeoutMs(timeoutMs)) != VETRA_OK) {
        return pybind11::none();
    }
    return StrFromBytes(text.data(), text.size());
}

}  // namespace vetra::python
