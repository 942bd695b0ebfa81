#pragma once

#include "vetra/vetra.h"

// No C++ exception may leave a function of the C interface, nor one that a
// user callback throws reach the thread that delivers it. Every C entry point
// runs its body through one of the guards below; they all map exceptions in
// one place, resultOfCurrentException.
namespace vetra_c_sdk::internal {

// What a std::length_error means. The text functions report a text longer
// than the device takes as an invalid argument; anywhere else it is a fault.
enum class LengthError { Internal, InvalidArgument };

// The result code of the exception being handled: std::length_error as asked,
// std::bad_alloc and anything else VETRA_ERR_INTERNAL. Call only from inside
// a catch block.
vetra_error resultOfCurrentException(LengthError lengthError) noexcept;

// Logs the exception being handled, which a user callback of the given kind
// threw, and drops it. Call only from inside a catch block.
void logCallbackException(const char* callbackKind) noexcept;

// Runs body, which returns a vetra_error (or an int holding one), and maps an
// exception to its result code.
template <typename Body>
vetra_error guardResult(Body&& body, LengthError lengthError = LengthError::Internal) noexcept {
    try {
        return static_cast<vetra_error>(body());
    } catch (...) {
        return resultOfCurrentException(lengthError);
    }
}

// Runs body, which returns a value of type Result; onException when it throws.
template <typename Result, typename Body>
Result guardValue(Result onException, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        resultOfCurrentException(LengthError::Internal);
        return onException;
    }
}

// Runs body, which returns nothing; an exception is dropped.
template <typename Body>
void guardVoid(Body&& body) noexcept {
    try {
        body();
    } catch (...) {
        resultOfCurrentException(LengthError::Internal);
    }
}

// Calls a user callback; an exception it throws is logged and dropped, so the
// callbacks after it still run.
template <typename Call>
void callUserCallback(const char* callbackKind, Call&& call) noexcept {
    try {
        call();
    } catch (...) {
        logCallbackException(callbackKind);
    }
}

}  // namespace vetra_c_sdk::internal
