#pragma once

// Downloading the device's configuration from Python, shared by
// kinlet.KinletInternal and config.ConfigManager.

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>

#include "python/binding_helpers.h"
#include "vetra/vetra.h"

namespace vetra::python {

// The text that source.RequestConfig(text, timeout) downloads, as str; None
// for any result but VETRA_OK. Text that is not UTF-8 raises
// UnicodeDecodeError. The interpreter lock stays held while it waits.
//
// The wait is a uint32, so pybind11's conversion refuses negative and larger
// ints with TypeError; the library itself caps a wait above INT_MAX ms.
template <typename Source>
pybind11::object RequestConfigText(Source& source, uint32_t timeoutMs) {
    std::string text;
    if (source.RequestConfig(text, timeoutMs) != VETRA_OK) {
        return pybind11::none();
    }
    return StrFromBytes(text.data(), text.size());
}

}  // namespace vetra::python
