#ifndef VETRA_VETRA_H
#define VETRA_VETRA_H

/* C interface of libvetra_sdk_cpp, the host-side SDK for the Kinlet family of
 * addressable-LED controllers on a Linux serial port.
 *
 * Compiles as C11 and as C++. The layout of every record below is part of the
 * binary interface and must not change. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "matrix_text_flags.h" /* vetra_matrix_text_flags */
#include "vetra_export.h"

#ifdef __cplusplus
namespace vetra_c_sdk {
namespace internal {
class DeviceInternalBase;
}  // namespace internal
}  // namespace vetra_c_sdk
/* The device wrapper behind a handle; opaque to C callers. */
typedef vetra_c_sdk::internal::DeviceInternalBase vetra_device_internal;
extern "C" {
#else
typedef struct vetra_device_internal vetra_device_internal;
#endif

/* ------------------------------------------------------------------------
 * Result codes
 *
 * Most functions return one of these; Vetra_ErrorString gives its text.
 * ------------------------------------------------------------------------ */

typedef enum vetra_error {
    VETRA_OK = 0,
    VETRA_ERR_INVALID_ARGUMENT = 1,
    VETRA_ERR_INVALID_HANDLE = 2,
    VETRA_ERR_NOT_CONNECTED = 3,
    VETRA_ERR_TIMEOUT = 4,
    VETRA_ERR_IO = 5,
    VETRA_ERR_INTERNAL = 6,
    VETRA_ERR_NOT_SUPPORTED = 7,
    VETRA_ERR_PARSE = 8
} vetra_error;

/* Returns the text of a result code: "OK", "Invalid argument", ... and
 * "Unknown error" for any value that is not a vetra_error.
 *
 * code: in, any value.
 * The text is constant and never freed. Callable from any thread; does not
 * block. */
VETRA_API const char* Vetra_ErrorString(int code);

/* ------------------------------------------------------------------------
 * Library version
 *
 * The version of this library: "4.2.0". Nothing compares it with the
 * firmware of a device; the handshake checks the device's major version
 * against the protocol's own (4).
 * ------------------------------------------------------------------------ */

/* Returns the library version as text, "4.2.0". The text is constant and
 * never freed. Callable from any thread; does not block. */
VETRA_API const char* vetra_GetVersion(void);

/* Return the three parts of the library version: 4, 2 and 0. Callable from
 * any thread; do not block. */
VETRA_API int vetra_GetVersionMajor(void);
VETRA_API int vetra_GetVersionMinor(void);
VETRA_API int vetra_GetVersionPatch(void);

/* ------------------------------------------------------------------------
 * LED records
 *
 * Colours and the options of scrolling matrix text. The enum values are sent
 * to the device as one byte each, unchecked; the flags byte
 * vetra_matrix_text_flags comes from matrix_text_flags.h.
 * ------------------------------------------------------------------------ */

/* An RGB colour. */
typedef struct vetra_color {
    uint8_t r;
    uint8_t g;
    uint8_t b;
} vetra_color;

typedef enum vetra_matrix_text_scroll_direction {
    VETRA_MATRIX_TEXT_SCROLL_LEFT = 0,
    VETRA_MATRIX_TEXT_SCROLL_RIGHT = 1
} vetra_matrix_text_scroll_direction;

typedef enum vetra_matrix_text_align {
    VETRA_MATRIX_TEXT_ALIGN_LEFT = 0,
    VETRA_MATRIX_TEXT_ALIGN_CENTER = 1,
    VETRA_MATRIX_TEXT_ALIGN_RIGHT = 2
} vetra_matrix_text_align;

/* Built-in fonts first; then six faces in four sizes, the tens digit giving
 * the size (9, 12, 18, 24 point) and the units digit the face. */
typedef enum vetra_matrix_text_font {
    VETRA_MATRIX_TEXT_FONT_BUILTIN = 0,
    VETRA_MATRIX_TEXT_FONT_TINY_3X3 = 1,
    VETRA_MATRIX_TEXT_FONT_PICOPIXEL = 2,
    VETRA_MATRIX_TEXT_FONT_TOM_THUMB = 3,
    VETRA_MATRIX_TEXT_FONT_ORG_01 = 4,
    VETRA_MATRIX_TEXT_FONT_FREE_MONO_9 = 10,
    VETRA_MATRIX_TEXT_FONT_FREE_MONO_BOLD_9 = 11,
    VETRA_MATRIX_TEXT_FONT_FREE_SANS_9 = 12,
    VETRA_MATRIX_TEXT_FONT_FREE_SANS_BOLD_9 = 13,
    VETRA_MATRIX_TEXT_FONT_FREE_SERIF_9 = 14,
    VETRA_MATRIX_TEXT_FONT_FREE_SERIF_BOLD_9 = 15,
    VETRA_MATRIX_TEXT_FONT_FREE_MONO_12 = 20,
    VETRA_MATRIX_TEXT_FONT_FREE_MONO_BOLD_12 = 21,
    VETRA_MATRIX_TEXT_FONT_FREE_SANS_12 = 22,
    VETRA_MATRIX_TEXT_FONT_FREE_SANS_BOLD_12 = 23,
    VETRA_MATRIX_TEXT_FONT_FREE_SERIF_12 = 24,
    VETRA_MATRIX_TEXT_FONT_FREE_SERIF_BOLD_12 = 25,
    VETRA_MATRIX_TEXT_FONT_FREE_MONO_18 = 30,
    VETRA_MATRIX_TEXT_FONT_FREE_MONO_BOLD_18 = 31,
    VETRA_MATRIX_TEXT_FONT_FREE_SANS_18 = 32,
    VETRA_MATRIX_TEXT_FONT_FREE_SANS_BOLD_18 = 33,
    VETRA_MATRIX_TEXT_FONT_FREE_SERIF_18 = 34,
    VETRA_MATRIX_TEXT_FONT_FREE_SERIF_BOLD_18 = 35,
    VETRA_MATRIX_TEXT_FONT_FREE_MONO_24 = 40,
    VETRA_MATRIX_TEXT_FONT_FREE_MONO_BOLD_24 = 41,
    VETRA_MATRIX_TEXT_FONT_FREE_SANS_24 = 42,
    VETRA_MATRIX_TEXT_FONT_FREE_SANS_BOLD_24 = 43,
    VETRA_MATRIX_TEXT_FONT_FREE_SERIF_24 = 44,
    VETRA_MATRIX_TEXT_FONT_FREE_SERIF_BOLD_24 = 45
} vetra_matrix_text_font;

/* ------------------------------------------------------------------------
 * Device handles
 *
 * A kl_base_t is the handle of one device. An empty handle is all zero bytes;
 * the handle functions fill it and empty it again.
 * ------------------------------------------------------------------------ */

typedef struct kl_base_t kl_base_t;

/* Receives one record of a sensor module. module: the registered name;
 * data: valid only during the call. */
typedef void (*vetra_module_callback)(const char* module, const uint8_t* data, size_t length,
                                      void* user);

/* The module operations of one device model. */
typedef struct kl_module_ops {
    vetra_error (*register_module)(kl_base_t* handle, const char* module,
                                   vetra_module_callback callback, void* user);
    vetra_error (*unregister_module)(kl_base_t* handle, const char* module);
    vetra_error (*get_latest_data)(kl_base_t* handle, const char* module, void* destination,
                                   size_t destinationLength);
    vetra_error (*set_module_polling_enabled)(kl_base_t* handle, bool enabled);
    vetra_error (*poll_modules)(kl_base_t* handle);
} kl_module_ops;

struct kl_base_t {
    vetra_device_internal* internal; /* null in an empty handle */
    const kl_module_ops* ops;        /* null in an empty handle */
};

/* Creates a Kinlet device, not yet connected, in a handle the caller owns.
 *
 * handle: out, not NULL. Its earlier contents are not looked at: a handle
 *         that still holds a device loses it, so destroy first.
 * Returns VETRA_OK; VETRA_ERR_INVALID_ARGUMENT for NULL;
 * VETRA_ERR_INTERNAL when no memory is available (the handle is unchanged).
 * Release with vetra_DestroyKinlet. Does not block. */
VETRA_API vetra_error vetra_CreateKinlet(kl_base_t* handle);

/* As vetra_CreateKinlet, for a KinletAnimate device. Release with
 * vetra_DestroyKinletAnimate. */
VETRA_API vetra_error vetra_CreateKinletAnimate(kl_base_t* handle);

/* Allocates a handle (malloc) and creates a Kinlet device in it.
 *
 * out: out, not NULL; receives the handle on success, unchanged otherwise.
 * Returns VETRA_OK; VETRA_ERR_INVALID_ARGUMENT for NULL;
 * VETRA_ERR_INTERNAL when no memory is available (nothing stays allocated).
 * Release with vetra_DestroyKinletAlloc. Does not block. */
VETRA_API vetra_error vetra_CreateKinletAlloc(kl_base_t** out);

/* As vetra_CreateKinletAlloc, for a KinletAnimate device. Release with
 * vetra_DestroyKinletAnimateAlloc. */
VETRA_API vetra_error vetra_CreateKinletAnimateAlloc(kl_base_t** out);

/* Disconnects the device of a handle (closing its port), destroys it and
 * empties the handle. Either destroy function takes a device of either
 * model. The connection-state callback is not called.
 *
 * handle: in/out; NULL or an empty handle is ignored.
 * Once it returns, no handler or callback of the device runs any more. Waits
 * for a callback running on another thread and for the port's reader thread
 * to stop (about 50 ms for the built-in port). No other call on the handle
 * may overlap it. Called from one of the handle's own callbacks (event
 * handler, connection-state callback, module callback) it destroys nothing,
 * leaves the handle as it is and writes one line to standard error. */
VETRA_API void vetra_DestroyKinlet(kl_base_t* handle);
VETRA_API void vetra_DestroyKinletAnimate(kl_base_t* handle);

/* As vetra_DestroyKinlet, then frees the handle that vetra_CreateKinletAlloc
 * or vetra_CreateKinletAnimateAlloc allocated. NULL is ignored. Called from
 * one of the handle's own callbacks it frees nothing either. */
VETRA_API void vetra_DestroyKinletAlloc(kl_base_t* handle);
VETRA_API void vetra_DestroyKinletAnimateAlloc(kl_base_t* handle);

/* ------------------------------------------------------------------------
 * Connection state and device health
 * ------------------------------------------------------------------------ */

/* Device health as the last heartbeat reported it. */
typedef enum vetra_status {
    VETRA_STATUS_UNKNOWN = -1, /* no heartbeat or handshake answer is held */
    VETRA_STATUS_BOOTING = 0,
    VETRA_STATUS_ACTIVE = 1,
    VETRA_STATUS_ERROR = 2,
    VETRA_STATUS_FATAL = 3
} vetra_status;

typedef struct vetra_connection_status {
    bool connected; /* the device counts as connected */
    bool enabled;   /* the latest event is a heartbeat with its enabled flag set */
} vetra_connection_status;

/* Called with true when the device reports that it connected and with false
 * when it reports a disconnect or the caller disconnects. */
typedef void (*vetra_connection_state_callback)(bool connected, void* user);

/* ------------------------------------------------------------------------
 * Events
 *
 * The device's events as flat records. Every byte that the event's type does
 * not use is 0.
 * ------------------------------------------------------------------------ */

/* The details of an event; which member holds them follows from its type. */
typedef union vetra_event_data {
    int32_t cause;           /* Disabled: the cause */
    int32_t connection_type; /* Connected, Disconnected: how */
    struct {
        int32_t error_type; /* the error or fatal-error type */
        char message[32];   /* at most 16 characters, always NUL-terminated */
    } error;                /* Error, FatalError */
    int32_t id;             /* RegisteredEntity: the 16-bit entity id */
    struct {
        uint8_t type;
        uint8_t data[16];
        uint8_t length; /* bytes of data in use */
    } custom;           /* Custom: the device's bytes as they came */
    uint8_t pin;        /* PinInterrupt: the pin number */
    struct {
        int32_t status; /* a vetra_status */
        uint8_t enabled;
        uint8_t connected_usb;
        uint8_t can_ok;
    } heartbeat; /* HeartBeat */
} vetra_event_data;

typedef struct vetra_event {
    /* 0 BeginInitialization, 1 FinishInitialization, 2 Enabled, 4 Disabled,
     * 8 Connected, 16 Disconnected, 32 Error, 64 FatalError,
     * 128 RegisteredEntity, 256 Custom, 512 PinInterrupt, 1024 HeartBeat */
    int32_t type;
    vetra_event_data data;
    /* The event's extra message as NUL-terminated text, or null. Who owns it
     * depends on the function that filled the record. */
    char* extra;
} vetra_event;

/* Receives one event. The record and its extra text are valid only during
 * the call; the handler must neither free nor keep them. */
typedef void (*vetra_event_handler)(vetra_event* event, void* user);

/* ------------------------------------------------------------------------
 * Serial ports
 *
 * A device talks to the host through a vetra_serial_io table: byte-writing
 * functions, a way to install the function that receives incoming bytes, a
 * close function and the port object they work on. The library fills one
 * with its own POSIX serial port (vetra_serial_open); callers may fill one
 * with functions of their own.
 * ------------------------------------------------------------------------ */

/* Receives bytes from the port. data is valid only during the call. */
typedef void (*vetra_serial_read_callback)(const uint8_t* data, size_t length, void* user);

typedef struct vetra_serial_io {
    /* Writes bytes; used when write_bytes is null. */
    void (*write)(void* context, const uint8_t* data, size_t length);
    /* Writes bytes; preferred over write. */
    void (*write_bytes)(void* context, const uint8_t* data, size_t length);
    /* Installs the function that receives incoming bytes; a null callback
     * stops delivery. */
    void (*set_read_callback)(void* context, vetra_serial_read_callback callback, void* user);
    /* Stops and releases the port; the table must not be used afterwards. */
    void (*close)(void* context);
    /* The port object handed to the four functions. */
    void* context;
} vetra_serial_io;

typedef struct vetra_serial_config {
    const char* path;  /* terminal device, NUL-terminated */
    int32_t baud_rate; /* 0 or negative: 115200 */
    int32_t reserved0; /* not read; the library itself stores 100 */
    int32_t reserved1; /* not read; the library itself stores 1 */
} vetra_serial_config;

/* Opens a terminal device as the library's built-in serial port: raw mode
 * (8 data bits, no parity, no echo, no flow control) at one of the rates
 * 9600, 19200, 38400, 57600, 115200, 230400, 460800 and 921600, with a
 * reader thread that passes every received chunk (at most 512 bytes) to the
 * read callback, which the table's set_read_callback installs.
 *
 * config: in, not NULL; config->path not NULL. Only path and baud_rate are
 *         read.
 * out:    out, not NULL; filled only on success. The table owns the port:
 *         close it once, through vetra_serial_io_close or through a
 *         connection that took a copy of it, never both.
 * Returns VETRA_OK; VETRA_ERR_INVALID_ARGUMENT for a NULL argument;
 * VETRA_ERR_IO when the device cannot be opened or is not a terminal;
 * VETRA_ERR_NOT_SUPPORTED for a rate outside the list; VETRA_ERR_INTERNAL
 * when no memory or thread is available. On failure nothing stays open.
 *
 * The table's write functions may be called from one thread at a time while
 * the reader delivers; a write waits up to a second at a time for a full
 * output queue to drain and drops the rest of the bytes when it stays full
 * or the device fails. The table's set_read_callback may be called from any
 * thread, also from inside the read callback; the callback and its user
 * pointer take effect together. Once the far end hangs up, the reader
 * delivers nothing more. Does not block beyond opening the device. */
VETRA_API int vetra_serial_open(const vetra_serial_config* config, vetra_serial_io* out);

/* Closes the port of a table (its close function, when set) and sets all
 * five fields to null.
 *
 * io: in/out, may be NULL (then nothing happens).
 * Must not be called from inside the port's read callback: closing the
 * built-in port waits for its reader thread, at most about 50 ms plus the
 * callback that runs. */
VETRA_API void vetra_serial_io_close(vetra_serial_io* io);

/* Switches the built-in port between its reader thread (threaded, the mode
 * after opening) and reading by hand through vetra_serial_update. The port
 * stays open in both modes.
 *
 * io: in, a table filled by vetra_serial_open.
 * Returns VETRA_OK; VETRA_ERR_INVALID_ARGUMENT for NULL or a table that is
 * not the built-in port; VETRA_ERR_INTERNAL when the reader thread cannot be
 * started. Switching off waits for the reader thread to end (at most about
 * 50 ms plus the callback that runs); it must not be called from inside the
 * read callback. */
VETRA_API int vetra_serial_set_threaded(vetra_serial_io* io, bool threaded);

/* Reads the built-in port once without waiting: when bytes are waiting, at
 * most 512 of them go to the read callback on the calling thread. Does
 * nothing while the port runs its reader thread.
 *
 * io: in, a table filled by vetra_serial_open.
 * Returns VETRA_OK; VETRA_ERR_INVALID_ARGUMENT for NULL or a table that is
 * not the built-in port. Read failures are not reported. */
VETRA_API int vetra_serial_update(vetra_serial_io* io);

/* As vetra_serial_update, but waits up to timeoutMs milliseconds (a negative
 * value counts as 0) for bytes to arrive. Blocks the calling thread for at
 * most that long plus the read callback. */
VETRA_API int vetra_serial_update_timeout(vetra_serial_io* io, int timeoutMs);

/* ------------------------------------------------------------------------
 * Connection
 *
 * Connecting a device handle to a serial port (by path through the built-in
 * port, or over a table of the caller's), disconnecting it, and following
 * its connection state. Connect, disconnect and destroy must not overlap
 * other calls on the same handle, and are refused from inside the handle's
 * own callbacks, which run on the thread they would have to stop.
 * ------------------------------------------------------------------------ */

/* Opens the serial port at path at 115200 baud and connects the device over
 * it: vetra_ConnectWithBaud(handle, path, 115200). */
VETRA_API vetra_error vetra_Connect(kl_base_t* handle, const char* path);

/* Opens the serial port at path with the library's built-in port and
 * connects the device over it: the handshake asks the device for its
 * identity and checks that its firmware major version is 4. A device that
 * is still connected is disconnected first (its port closed). A successful
 * connect does not call the connection-state callback and starts no thread
 * that drains the event queue.
 *
 * handle: in, a created handle.
 * path:   in, not NULL; the terminal device, such as "/dev/ttyACM0".
 * baud:   one of 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600;
 *         0 or less means 115200.
 * Returns VETRA_OK; VETRA_ERR_INVALID_ARGUMENT for a NULL or empty handle or
 * a NULL path; VETRA_ERR_IO when the port cannot be opened or configured,
 * VETRA_ERR_NOT_SUPPORTED for another rate, both with the line
 * "[SDK] Failed to open serial port <path>: <error text>" on standard error;
 * VETRA_ERR_IO when the handshake fails (no answer within 5 s, or another
 * firmware major version), with "[SDK] Connection failure in Kinlet logic."
 * (or "KinletAnimate") on standard error; VETRA_ERR_NOT_SUPPORTED, doing
 * nothing, when called from one of the handle's own callbacks;
 * VETRA_ERR_INTERNAL when no memory or thread is available. On failure the
 * device is disconnected and no port stays open.
 *
 * Blocks for the handshake, at most about 5 s. No other call on the handle
 * may overlap it. */
VETRA_API vetra_error vetra_ConnectWithBaud(kl_base_t* handle, const char* path, int baud);

/* Connects the device over a serial port of the caller's: a copy of *io is
 * taken, and its close function runs, once, when that connection ends (a
 * failed handshake, vetra_Disconnect, the next connect or destruction of the
 * handle). Before close, the table's set_read_callback is called with a NULL
 * callback. The port delivers received bytes through the read callback that
 * the library installs with set_read_callback, on any one thread at a time;
 * it must not call that callback from inside set_read_callback, and must
 * stop calling it before close returns. Otherwise as vetra_ConnectWithBaud.
 *
 * handle: in, a created handle.
 * io:     in, not NULL; copied. write_bytes is used when set, else write.
 * Returns VETRA_OK; VETRA_ERR_INVALID_ARGUMENT for a NULL or empty handle or
 * a NULL table; VETRA_ERR_IO when the handshake fails (nothing is written to
 * standard error; the table's close has run); VETRA_ERR_NOT_SUPPORTED, doing
 * nothing, when called from one of the handle's own callbacks;
 * VETRA_ERR_INTERNAL when no memory is available. Blocks for the handshake,
 * at most about 5 s. */
VETRA_API vetra_error vetra_ConnectIO_internal(kl_base_t* handle, const vetra_serial_io* io);

/* Disconnects the device and closes its port, then calls the
 * connection-state callback with false (also when the device was not
 * connected). Events still queued stay readable.
 *
 * handle: in, a created handle.
 * Returns VETRA_OK; VETRA_ERR_INVALID_HANDLE for a NULL or empty handle;
 * VETRA_ERR_NOT_SUPPORTED, doing nothing, when called from one of the
 * handle's own callbacks (closing the port would make its reader thread wait
 * for itself). Waits for a callback running on another thread and for the
 * port's reader thread to stop. No other call on the handle may overlap
 * it. */
VETRA_API vetra_error vetra_Disconnect(kl_base_t* handle);

/* Whether the device counts as connected: its last handshake answer or
 * heartbeat is at most 5000 ms old. This can turn false without any call.
 * False for a NULL or empty handle. Callable from any thread, also from the
 * handle's callbacks; does not block. */
VETRA_API bool vetra_IsConnected(kl_base_t* handle);

/* connected as vetra_IsConnected; enabled when the latest event the device
 * sent is a heartbeat with its enabled flag set (any later event of another
 * type makes it false). {false, false} for a NULL or empty handle. Callable
 * from any thread; does not block. */
VETRA_API vetra_connection_status vetra_GetCurrentStatus(kl_base_t* handle);

/* The status of the device's last heartbeat, or of its handshake answer
 * before the first heartbeat; VETRA_STATUS_UNKNOWN (-1) when neither is held
 * (never connected, or disconnected) and for a NULL or empty handle.
 * Callable from any thread; does not block. */
VETRA_API vetra_status vetra_GetDeviceHealth(kl_base_t* handle);

/* Sets the function called with the device's connection state, replacing
 * the one before; a NULL callback switches it off. It is called with true
 * for a Connected event and with false for a Disconnected event from the
 * device (on the thread that delivers the port's bytes, before the event
 * handlers see the event), and with false by vetra_Disconnect (on its
 * caller's thread). Calls never overlap. A connect does not call it.
 *
 * handle: in; NULL or an empty handle is ignored.
 * callback, user: the function and the pointer handed to it.
 * Once it returns, the previous callback no longer runs (unless it is the
 * one calling). The callback may call this function for its own handle; it
 * must not connect, disconnect or destroy its handle (those return
 * VETRA_ERR_NOT_SUPPORTED or do nothing). Waits while the previous callback
 * runs on another thread. */
VETRA_API void vetra_SetConnectionStateCallback(kl_base_t* handle,
                                                vetra_connection_state_callback callback,
                                                void* user);

/* ------------------------------------------------------------------------
 * Sensor modules
 *
 * The device relays the records of its sensor modules; the library queues
 * them per module name (by the name's 16-bit id) until they are taken, by
 * polling (vetra_PollModules hands them to the callbacks registered here) or
 * directly (vetra_GetLatestData). Records of a module nobody takes stay
 * queued. Registrations belong to the handle: they survive disconnect and
 * reconnect and go with vetra_DestroyKinlet. Each function goes through the
 * handle's kl_module_ops table.
 * ------------------------------------------------------------------------ */

/* Registers the callback of a module name; a name registered before gets the
 * new callback and user pointer in place of the old (one entry per name).
 *
 * handle:   in, a created handle.
 * module:   in, not NULL; the module's name as configured, copied.
 * callback: not NULL; called by vetra_PollModules once per record, on the
 *           polling thread, with the registered name, the record (valid only
 *           during the call) and user.
 * Returns VETRA_OK; VETRA_ERR_INVALID_ARGUMENT for a NULL or empty handle, a
 * NULL name or a NULL callback; VETRA_ERR_NOT_SUPPORTED when the handle's
 * table is missing or not the one of its model; VETRA_ERR_INTERNAL when no
 * memory is available. Callable from any thread, also from a module
 * callback (the change applies from the next poll). Does not block beyond a
 * poll's copying of the list. */
VETRA_API vetra_error vetra_RegisterModule(kl_base_t* handle, const char* module,
                                           vetra_module_callback callback, void* user);

/* Removes the registration of a module name. Its records stay queued.
 *
 * Returns VETRA_OK; VETRA_ERR_INVALID_ARGUMENT for a NULL or empty handle, a
 * NULL name or a name that is not registered; VETRA_ERR_NOT_SUPPORTED as for
 * vetra_RegisterModule. Callable from any thread, also from a module
 * callback: a poll already running still calls the callback. */
VETRA_API vetra_error vetra_UnregisterModule(kl_base_t* handle, const char* module);

/* Takes the oldest record queued for a module and copies it to the start of
 * destination. Every other record queued for the module is discarded with
 * it. The record's length is not reported; bytes of destination past the
 * record are left as they were.
 *
 * handle:            in, a created handle.
 * module:            in, not NULL; the module's name.
 * destination:       out, not NULL; destinationLength bytes.
 * destinationLength: not 0.
 * Returns VETRA_OK; VETRA_ERR_INVALID_ARGUMENT for a NULL or empty handle, a
 * NULL name or destination, a length of 0, and when the record is longer
 * than destinationLength (the record is discarded all the same, nothing is
 * copied); VETRA_ERR_NOT_CONNECTED when the device does not count as
 * connected; VETRA_ERR_TIMEOUT when nothing is queued for the module (it
 * does not wait); VETRA_ERR_NOT_SUPPORTED as for vetra_RegisterModule.
 * Works also while polling is switched off. A record goes either to this
 * function or to a poll, never to both. Callable from any thread; does not
 * block. */
VETRA_API vetra_error vetra_GetLatestData(kl_base_t* handle, const char* module, void* destination,
                                          size_t destinationLength);

/* Switches polling on (as after creation) or off. While it is off
 * vetra_PollModules does nothing and records stay queued.
 *
 * Returns VETRA_OK; VETRA_ERR_INVALID_ARGUMENT for a NULL or empty handle;
 * VETRA_ERR_NOT_SUPPORTED as for vetra_RegisterModule. Callable from any
 * thread; a poll already under way completes. Does not block. */
VETRA_API vetra_error vetra_SetModulePollingEnabled(kl_base_t* handle, bool enabled);

/* While the device counts as connected and polling is on: for each
 * registered name in registration order, takes every record queued for it
 * and calls its callback once per record, oldest first, on the calling
 * thread, with no lock of the library held. Empty records are dropped
 * without a call. Otherwise does nothing and leaves the records queued.
 *
 * Returns VETRA_OK, also when nothing was delivered;
 * VETRA_ERR_INVALID_ARGUMENT for a NULL or empty handle;
 * VETRA_ERR_NOT_SUPPORTED as for vetra_RegisterModule; VETRA_ERR_INTERNAL
 * when no memory is available (records not yet taken stay queued). A C++
 * exception thrown by a callback is logged and dropped; the poll goes on
 * with the next record. A callback may register and unregister names and
 * take module data; it must not connect, disconnect or destroy its handle
 * (refused). Blocks for as long as the callbacks run. */
VETRA_API vetra_error vetra_PollModules(kl_base_t* handle);

/* ------------------------------------------------------------------------
 * Configuration, restart and raw commands
 *
 * The device's configuration is JSON text. It is downloaded whole in one
 * answer of at most 4079 bytes and uploaded whole in one file of at most
 * 4047 bytes; the device checks and applies what it receives.
 * ------------------------------------------------------------------------ */

/* Downloads the device's configuration into a caller's buffer, in two calls:
 * a size query with a NULL buffer, then a call with a buffer of that size.
 * Each call downloads the text anew, and it may change in between: retry
 * while the result is VETRA_ERR_INVALID_ARGUMENT and *ioLength grew.
 *
 * handle:    in, a created handle.
 * buffer:    out, may be NULL (a size query). Receives the text and a NUL
 *            when *ioLength is large enough; untouched otherwise.
 * ioLength:  in/out, not NULL. In: the size of buffer. Out: the text's
 *            length + 1, whenever the download succeeded.
 * timeoutMs: how long to wait for the answer; values above INT_MAX count as
 *            INT_MAX.
 * Returns VETRA_OK; VETRA_ERR_INVALID_ARGUMENT for a NULL or empty handle or
 * a NULL ioLength, and for a buffer too small (nothing copied, the needed
 * size stored); VETRA_ERR_TIMEOUT when no answer came in time, the answer
 * was not a configuration, or the device is not connected (*ioLength
 * unchanged); VETRA_ERR_NOT_SUPPORTED, without waiting, when called from an
 * event handler or connection-state callback of the same device, which run
 * on the thread that would have to deliver the answer; VETRA_ERR_INTERNAL
 * when no memory is available. Blocks the calling thread for up to
 * timeoutMs. */
VETRA_API vetra_error vetra_RequestConfig(kl_base_t* handle, char* buffer, size_t* ioLength,
                                          uint32_t timeoutMs);

/* Downloads the device's configuration into a buffer the library allocates.
 *
 * out: out, not NULL; receives the NUL-terminated text on success, free it
 *      with vetra_FreeString. Unchanged on failure, except that it is set to
 *      NULL with VETRA_ERR_INTERNAL.
 * Otherwise as vetra_RequestConfig: VETRA_ERR_INVALID_ARGUMENT,
 * VETRA_ERR_TIMEOUT, VETRA_ERR_NOT_SUPPORTED and VETRA_ERR_INTERNAL in the
 * same cases. Blocks the calling thread for up to timeoutMs. */
VETRA_API vetra_error vetra_RequestConfigAlloc(kl_base_t* handle, char** out, uint32_t timeoutMs);

/* Frees text that the library allocated for the caller
 * (vetra_RequestConfigAlloc). NULL is ignored. */
VETRA_API void vetra_FreeString(char* text);

/* Uploads a configuration to the device as one file. The result says that
 * the file went out, not that the device accepted it; the device reports
 * problems as events.
 *
 * handle: in, a created handle.
 * json:   in, not NULL; length bytes of JSON text, sent as they are.
 * length: 1 to 4047.
 * Returns VETRA_OK; VETRA_ERR_INVALID_ARGUMENT, sending nothing, for a NULL
 * or empty handle, a NULL text, a length of 0 or a length above 4047 (more
 * than one file can carry); VETRA_ERR_NOT_CONNECTED, sending nothing, when
 * the device does not count as connected. Callable from any thread; blocks
 * only while the bytes are written to the port. */
VETRA_API vetra_error vetra_ApplyConfig(kl_base_t* handle, const char* json, size_t length);

/* Asks the device to restart after delayMs milliseconds (at most 65535;
 * larger values send 65535). Nothing is reported: a NULL or empty handle is
 * ignored, and on a device without connection nothing is sent. Callable
 * from any thread; blocks only while the bytes are written to the port. */
VETRA_API void vetra_RestartDevice(kl_base_t* handle, uint32_t delayMs);

/* Sends bytes to the device unchanged as one command transmission; they must
 * begin with a command header (command type, then LED or system type).
 *
 * handle: in, a created handle.
 * data:   in, not NULL; length bytes.
 * length: 1 to 4084, what one transmission carries.
 * Returns VETRA_OK (also when the device has no connection: there is no
 * check, and nothing is sent); VETRA_ERR_INVALID_ARGUMENT, sending nothing,
 * for a NULL or empty handle, NULL data, a length of 0 or a length above
 * 4084; VETRA_ERR_NOT_SUPPORTED for a device of neither model. Callable from
 * any thread; blocks only while the bytes are written to the port. */
VETRA_API vetra_error vetra_SendRawCommand(kl_base_t* handle, const uint8_t* data, size_t length);

/* ------------------------------------------------------------------------
 * Parsed configuration
 *
 * vetra_ParseConfig reads configuration text into a read-only record whose
 * channels, zones and sensor modules the accessors walk. The records are
 * opaque. Every pointer an accessor returns, records and texts alike, points
 * into the parsed configuration and stays valid until vetra_FreeConfig. The
 * accessors may be called from any thread; none blocks. Each gives 0 or NULL
 * for a NULL argument.
 * ------------------------------------------------------------------------ */

typedef struct vetra_config_impl vetra_config_impl;
typedef struct vetra_channel_impl vetra_channel_impl;
typedef struct vetra_zone_impl vetra_zone_impl;
typedef struct vetra_module_impl vetra_module_impl;

/* Parses configuration text. Only channels (with their zones) and sensor
 * modules are kept; entries the device could not use are left out.
 *
 * json:   in, not NULL; length bytes of JSON text (no comments).
 * length: not 0.
 * out:    out, not NULL; receives the configuration on success, free it with
 *         vetra_FreeConfig. Unchanged on failure.
 * Returns VETRA_OK; VETRA_ERR_INVALID_ARGUMENT for a NULL text or out or a
 * length of 0; VETRA_ERR_PARSE when the text is not one JSON value or holds a
 * value of a type that cannot be read where it stands (such as a text where
 * a number belongs); VETRA_ERR_INTERNAL when no memory is available. Callable
 * from any thread. */
VETRA_API vetra_error vetra_ParseConfig(const char* json, size_t length, vetra_config_impl** out);

/* Frees a configuration from vetra_ParseConfig and everything in it. NULL is
 * ignored. */
VETRA_API void vetra_FreeConfig(vetra_config_impl* config);

/* The number of channels. */
VETRA_API int vetra_ConfigGetChannelCount(const vetra_config_impl* config);
/* A channel; NULL when index is negative or not below the count. Channels
 * come in the order of their keys in the text's "channels" object (byte
 * order of the keys). */
VETRA_API const vetra_channel_impl* vetra_ConfigGetChannel(const vetra_config_impl* config,
                                                           int index);
/* The channel's id (its "id", or its key when it has none). */
VETRA_API const char* vetra_ChannelGetId(const vetra_channel_impl* channel);
VETRA_API int vetra_ChannelGetZoneCount(const vetra_channel_impl* channel);
/* A zone, in text order; NULL when index is negative or not below the
 * count. */
VETRA_API const vetra_zone_impl* vetra_ChannelGetZone(const vetra_channel_impl* channel, int index);
VETRA_API const char* vetra_ZoneGetId(const vetra_zone_impl* zone);
/* The number of LEDs: a strip's length, or a matrix's rows x columns. */
VETRA_API uint32_t vetra_ZoneGetLedCount(const vetra_zone_impl* zone);

/* The number of sensor modules. */
VETRA_API int vetra_ConfigGetModuleCount(const vetra_config_impl* config);
/* A module, in text order; NULL when index is negative or not below the
 * count. */
VETRA_API const vetra_module_impl* vetra_ConfigGetModule(const vetra_config_impl* config,
                                                         int index);
VETRA_API const char* vetra_ModuleGetId(const vetra_module_impl* module);
/* The module's type text, such as a sensor's part name. */
VETRA_API const char* vetra_ModuleGetType(const vetra_module_impl* module);
VETRA_API uint16_t vetra_ModuleGetPollingRateMs(const vetra_module_impl* module);
/* How the module is wired: 0 I2C, 1 SPI, 2 UART, 3 DIO, 4 AIO. */
VETRA_API int vetra_ModuleGetConnectionType(const vetra_module_impl* module);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VETRA_VETRA_H */
