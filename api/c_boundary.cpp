/*
 * Turns the exception being handled into a C result code or a log line, which is where the guards
 * of the C interface end up; both functions rethrow it to learn its type.
 */
#include "api/c_boundary.h"

#include <exception>
#include <new>
#include <stdexcept>

#include "transport/console_logger.h"

namespace vetra_c_sdk::internal {

vetra_error resultOfCurrentException(LengthError lengthError) noexcept {
    try {
        // Rethrows the active exception to sort it by type; with no active exception this calls
        // std::terminate.
        throw;
    } catch (const std::length_error&) {
        // A length_error counts as an invalid argument only when the caller asked for that
        // mapping.
        return lengthError == LengthError::InvalidArgument ? VETRA_ERR_INVALID_ARGUMENT
                                                           : VETRA_ERR_INTERNAL;
    } catch (const std::bad_alloc&) {
        return VETRA_ERR_INTERNAL;
    } catch (...) {
        return VETRA_ERR_INTERNAL;
    }
}

void logCallbackException(const char* callbackKind) noexcept {
    constexpr const char* kTag = "KinletInternalBase";
    vetra::internal::ILogger* logger = vetra::internal::ConsoleLogger::getInstance();
    // Logging itself may fail for want of memory; that is dropped too.
    try {
        try {
            throw;
        } catch (const std::exception& e) {
            logger->logError(kTag, "%s threw an exception: %s", callbackKind, e.what());
        } catch (...) {
            logger->logError(kTag, "%s threw an exception", callbackKind);
        }
    } catch (...) {
    }
}

}  // namespace vetra_c_sdk::internal
