#pragma once

// What the three device builders share when they execute.

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "vetra/base_kinlet_variant.hpp"
#include "vetra/vetra.h"

namespace vetra::device::detail {

// The handle to send on at this moment; null without a device or handle.
inline kl_base_t* handleOf(const BaseKinletVariant* device) {
    return device != nullptr ? device->GetCBasePtr() : nullptr;
}

// The delay argument of the C functions: saturated to what 32 bits hold, so a
// long delay never wraps round to a short one. Negative delays are 0.
inline uint32_t toCDelayMs(std::chrono::milliseconds delay) {
    return static_cast<uint32_t>(
        std::clamp<std::chrono::milliseconds::rep>(delay.count(), 0, UINT32_MAX));
}

}  // namespace vetra::device::detail
