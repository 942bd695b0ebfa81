#pragma once

#include <stdexcept>

#include "vetra/vetra.h"

namespace vetra::device::detail {

// A handle made by create (one of the Alloc functions); throws
// std::runtime_error with the text of the error when there is none.
inline kl_base_t* createHandleOrThrow(vetra_error (*create)(kl_base_t**)) {
    kl_base_t* handle = nullptr;
    const vetra_error result = create(&handle);
    if (result != VETRA_OK) {
        throw std::runtime_error(Vetra_ErrorString(result));
    }
    return handle;
}

}  // namespace vetra::device::detail
