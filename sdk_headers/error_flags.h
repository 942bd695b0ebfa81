#pragma once

#include <cstdint>

#include "device/event_header.h"

namespace vetra::internal::Eventing {

// One bit per error type: the low half of the word holds the non-fatal types,
// the high half the fatal ones (fatal type t is bit 16 + t of `errors`). A
// type of 16 or more has no bit in its half: raising or clearing it does
// nothing and it never reads as set.
union ErrorFlags {
    struct {
        uint16_t nonFatalErrors;
        uint16_t fatalErrors;
    };
    uint32_t errors = 0;

    void raiseError(ErrorType type) { nonFatalErrors |= bitOf(static_cast<unsigned>(type)); }
    void raiseError(FatalErrorType type) { fatalErrors |= bitOf(static_cast<unsigned>(type)); }

    void clearError(ErrorType type) {
        nonFatalErrors &= static_cast<uint16_t>(~bitOf(static_cast<unsigned>(type)));
    }
    void clearError(FatalErrorType type) {
        fatalErrors &= static_cast<uint16_t>(~bitOf(static_cast<unsigned>(type)));
    }
    // Clears bits of both halves at once.
    void clearError(uint32_t mask) { errors &= ~mask; }

    bool isErrorSet(ErrorType type) const {
        return (nonFatalErrors & bitOf(static_cast<unsigned>(type))) != 0;
    }
    bool isErrorSet(FatalErrorType type) const {
        return (fatalErrors & bitOf(static_cast<unsigned>(type))) != 0;
    }

  private:
    static constexpr unsigned kBitsPerHalf = 16;

    // Shifting by the half's width or more is undefined; such types get no bit.
    static constexpr uint16_t bitOf(unsigned type) {
        return type < kBitsPerHalf ? static_cast<uint16_t>(1u << type) : 0;
    }
};

static_assert(sizeof(ErrorFlags) == 4, "the two halves share one 32-bit word");
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "ErrorFlags puts the non-fatal half in the low-order bits only on little-endian hosts"
#endif

}  // namespace vetra::internal::Eventing
