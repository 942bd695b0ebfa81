/*
 * Maps each C error code to a fixed English message. The results are string literals, so callers
 * may keep the pointer and must not free it. Any code not listed gives "Unknown error".
 */
#include "vetra/vetra.h"

extern "C" VETRA_API const char* Vetra_ErrorString(int code) {
    switch (code) {
        case VETRA_OK:
            return "OK";
        case VETRA_ERR_INVALID_ARGUMENT:
            return "Invalid argument";
        case VETRA_ERR_INVALID_HANDLE:
            return "Invalid handle";
        case VETRA_ERR_NOT_CONNECTED:
            return "Not connected";
        case VETRA_ERR_TIMEOUT:
            return "Timeout";
        case VETRA_ERR_IO:
            return "I/O error";
        case VETRA_ERR_INTERNAL:
            return "Internal error";
        case VETRA_ERR_NOT_SUPPORTED:
            return "Not supported";
        case VETRA_ERR_PARSE:
            return "Parse error";
        default:
            return "Unknown error";
    }
}
