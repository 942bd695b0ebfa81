/*
 * Turns the library's event numbers into names and formats an event record into a caller's buffer.
 * Each name lookup scans a fixed table of value and name pairs, and gives "Unknown" for any value
 * the table lacks. vetra_snprintf_event builds its text from appendPiece calls that share a
 * running length. The first piece that fails or fills the buffer ends the output, so the result is
 * a negative code, the length written, or a length at or above size when the text was cut.
 */
#include <climits>
#include <cstdio>
#include <cstring>

#include "vetra/vetra.h"

namespace {

struct NamedValue {
    int value;
    const char* text;
};

// A linear scan for an exact match, with the first match winning. The returned texts are string
// literals and must not be freed.
template <std::size_t N>
const char* textOf(const NamedValue (&table)[N], int value) {
    for (const NamedValue& entry : table) {
        if (entry.value == value) {
            return entry.text;
        }
    }
    return "Unknown";
}

// Matching is exact, so a combination of values such as 12, which is 4 and 8, finds no entry and
// gives "Unknown".
constexpr NamedValue kEventTypes[] = {
    {0, "BeginInitialization"},
    {1, "FinishInitialization"},
    {2, "Enabled"},
    {4, "Disabled"},
    {8, "Connected"},
    {16, "Disconnected"},
    {32, "Error"},
    {64, "FatalError"},
    {128, "RegisteredEntity"},
    {256, "Custom"},
    {512, "PinInterrupt"},
    {1024, "HeartBeat"},
    {2048, "OTA"},
    {4096, "Module"},
};
constexpr NamedValue kStatuses[] = {{0, "Booting"}, {1, "Active"}, {2, "Error"}, {3, "Fatal"}};
constexpr NamedValue kDisabledCauses[] = {
    {0, "NoHeartbeat"}, {1, "Manual"}, {2, "EStop"}, {3, "Restart"}};
constexpr NamedValue kConnectionTypes[] = {
    {0, "USB"}, {1, "WebUSB"}, {2, "I2C"}, {3, "CAN"}, {4, "UART"}};
constexpr NamedValue kErrorTypes[] = {
    {0, "FileNotFound"},
    {1, "InvalidFile"},
    {2, "EntityNotFound"},
    {3, "DeviceMalfunction"},
    {4, "QueueFull"},
    {5, "LedStrip"},
    {6, "LedMatrix"},
    {7, "InvalidAnimationSequence"},
    {8, "InvalidChannel"},
    {9, "DuplicateID"},
    {10, "InvalidConfigUpload"},
    {11, "ModuleError"},
};
constexpr NamedValue kFatalErrorTypes[] = {
    {0, "InitError"}, {1, "BadConfig"}, {2, "StartTask"}, {3, "CreateQueue"}};
constexpr NamedValue kModuleConnectionTypes[] = {
    {0, "I2C"}, {1, "SPI"}, {2, "UART"}, {3, "DIO"}, {4, "AIO"}};

// The record's message as far as its array goes: a caller's record need not
// hold the terminator that the library's records always have.
int messageLength(const vetra_event& event) {
    // The length is at most the array's size, so the int cast cannot overflow and %.*s never reads
    // past the array.
    return static_cast<int>(strnlen(event.data.error.message, sizeof(event.data.error.message)));
}

// Appends one snprintf piece at *written. False when printing stops: the
// piece failed (*result its negative code) or the buffer is full (*result
// the length counted so far).
template <typename... Args>
bool appendPiece(char* buffer, size_t size, int* written, int* result, const char* format,
                 Args... args) {
    // Earlier pieces returned true only while *written < size, so the offset is inside the buffer
    // and at least one byte remains for snprintf.
    const size_t offset = static_cast<size_t>(*written);
    const int n = std::snprintf(buffer + offset, size - offset, format, args...);
    if (n < 0) {
        *result = n;
        return false;
    }
    // A check before the addition keeps *written + n from overflowing int.
    if (n > INT_MAX - *written) {
        // The length no longer fits the result.
        *result = -1;
        return false;
    }
    *written += n;
    *result = *written;
    // snprintf reports the full piece length even when it writes fewer bytes. For size 8 and
    // "Event: Enabled", it writes 7 characters and the terminator and returns 14. *written becomes
    // 14, which is not below 8, so printing stops and 14 is the result.
    return static_cast<size_t>(*written) < size;
}

}  // namespace

extern "C" {

VETRA_API const char* vetra_EventTypeToString(int type) {
    return textOf(kEventTypes, type);
}

VETRA_API const char* vetra_StatusToString(int status) {
    return textOf(kStatuses, status);
}

VETRA_API const char* vetra_DisabledCauseToString(int cause) {
    return textOf(kDisabledCauses, cause);
}

VETRA_API const char* vetra_ConnectionTypeToString(int type) {
    return textOf(kConnectionTypes, type);
}

VETRA_API const char* vetra_ErrorTypeToString(int type) {
    return textOf(kErrorTypes, type);
}

VETRA_API const char* vetra_FatalErrorTypeToString(int type) {
    return textOf(kFatalErrorTypes, type);
}

VETRA_API const char* vetra_ModuleConnectionTypeToString(int type) {
    return textOf(kModuleConnectionTypes, type);
}

// No exception can arise here: snprintf and the tables are all C.
VETRA_API int vetra_snprintf_event(char* buffer, size_t size, const vetra_event* event) {
    // Without a buffer, a size, or an event, nothing is written and the result is -1.
    if (buffer == nullptr || size == 0 || event == nullptr) {
        return -1;
    }
    int written = 0;
    int result = 0;
    if (!appendPiece(buffer, size, &written, &result, "Event: %s",
                     vetra_EventTypeToString(event->type))) {
        return result;
    }
    const vetra_event_data& data = event->data;
    bool more = true;
    // The cases are the raw values of kEventTypes. Types without a case, such as 0, 256, or
    // unknown values, print only their name before any extra.
    switch (event->type) {
        case 4:
            more = appendPiece(buffer, size, &written, &result, " cause=%s",
                               vetra_DisabledCauseToString(data.cause));
            break;
        case 8:
        case 16:
            more = appendPiece(buffer, size, &written, &result, " connType=%s",
                               vetra_ConnectionTypeToString(data.connection_type));
            break;
        case 32:
            more = appendPiece(buffer, size, &written, &result, " errorType=%s msg=%.*s",
                               vetra_ErrorTypeToString(data.error.error_type),
                               messageLength(*event), data.error.message);
            break;
        case 64:
            more = appendPiece(buffer, size, &written, &result, " fatalType=%s msg=%.*s",
                               vetra_FatalErrorTypeToString(data.error.error_type),
                               messageLength(*event), data.error.message);
            break;
        case 128:
            more = appendPiece(buffer, size, &written, &result, " id=%d", data.id);
            break;
        case 512:
            // The braces widen the field to int for the variadic %d without a narrowing
            // conversion.
            more = appendPiece(buffer, size, &written, &result, " pin=%d", int{data.pin});
            break;
        case 1024:
            more = appendPiece(
                buffer, size, &written, &result, " status=%s enabled=%d usb=%d can=%d",
                vetra_StatusToString(data.heartbeat.status), int{data.heartbeat.enabled},
                int{data.heartbeat.connected_usb}, int{data.heartbeat.can_ok});
            break;
        default:
            break;
    }
    if (!more) {
        return result;
    }
    // The result of this last piece is returned as it stands, so a cut extra still shows as a
    // length at or above size.
    if (event->extra != nullptr) {
        appendPiece(buffer, size, &written, &result, " extra=\"%s\"", event->extra);
    }
    return result;
}

}  // extern "C"
