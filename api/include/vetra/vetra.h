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
 * to the device as one byte each (the low byte), unchecked: any value of the
 * enum's type may be passed. The flags byte vetra_matrix_text_flags comes
 * from matrix_text_flags.h.
 * ------------------------------------------------------------------------ */

/* An RGB colour. */
typedef struct vetra_color {
    uint8_t r;
    uint8_t g;
    uint8_t b;
} vetra_color;

/* In C these enums hold any value of their integer type (unsigned int with
 * GCC and Clang). C++ limits an enum without a fixed type to the range of its
 * enumerators, and any other value is undefined there: under C++ they name
 * unsigned int as their type, which keeps the C layout and holds every value
 * a C caller can pass. */
#ifdef __cplusplus
#define VETRA_UNCHECKED_ENUM_BASE : unsigned int
#else
#define VETRA_UNCHECKED_ENUM_BASE
#endif

typedef enum vetra_matrix_text_scroll_direction VETRA_UNCHECKED_ENUM_BASE {
    VETRA_MATRIX_TEXT_SCROLL_LEFT = 0,
    VETRA_MATRIX_TEXT_SCROLL_RIGHT = 1
} vetra_matrix_text_scroll_direction;

typedef enum vetra_matrix_text_align VETRA_UNCHECKED_ENUM_BASE {
    VETRA_MATRIX_TEXT_ALIGN_LEFT = 0,
    VETRA_MATRIX_TEXT_ALIGN_CENTER = 1,
    VETRA_MATRIX_TEXT_ALIGN_RIGHT = 2
} vetra_matrix_text_align;

/* Built-in fonts first; then six faces in four sizes, the tens digit giving
 * the size (9, 12, 18, 24 point) and the units digit the face. */
typedef enum vetra_matrix_text_font VETRA_UNCHECKED_ENUM_BASE {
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

#undef VETRA_UNCHECKED_ENUM_BASE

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
 * handler, connection-state callback, module callback), or from inside a
 * function of its serial table, it destroys nothing, leaves the handle as it
 * is and writes one line to standard error. */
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

/* A port may deliver received bytes from inside its own write functions, on
 * the writing thread, as a simulator or an in-process loopback answering at
 * once does; only delivery from inside set_read_callback is forbidden. What
 * an event handler sends from such a delivery goes out after the
 * transmission being written, in the order sent, before the outer call
 * returns; a request made there that waits for an answer fails at once.
 *
 * While the library is inside one of the table's functions on a thread
 * (write, set_read_callback or close, at connect, reconnect, disconnect and
 * destroy alike), that thread's connect, disconnect and destroy of the
 * handle the table serves are refused as from the handle's callbacks
 * (VETRA_ERR_NOT_SUPPORTED; destroy writes its line and leaves the handle as
 * it is), and configuration downloads made there fail at once with
 * VETRA_ERR_NOT_SUPPORTED whatever their timeout, writing no request; other
 * calls work, and what they send goes out after the transmission being
 * written. The call around them goes on as it would without them, and the
 * link keeps working afterwards.
 *
 * A write function written in C++ may throw (a port gone, say): the
 * transmission being written is lost, the call that sent it returns
 * VETRA_ERR_INTERNAL, and the link works again once the port does.
 * Transmissions that other calls queued behind it still go out.
 *
 * Two devices: a handler reached from inside a write of one device may send
 * on that device; sending on another device from there can deadlock when
 * that device's port also delivers inside its writes, and its handler sends
 * on the first device at the same time (each thread then waits for the link
 * the other one is writing on). */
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
 * own callbacks, which run on the thread they would have to stop, and from
 * inside the functions of its serial table (see vetra_serial_io).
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
 * nothing, when called from one of the handle's own callbacks or from inside
 * a function of its serial table;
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
 * the library installs with set_read_callback, on any one thread at a time,
 * also from inside its own write functions (see vetra_serial_io); it must
 * not call that callback from inside set_read_callback, and must stop
 * calling it before close returns. Otherwise as vetra_ConnectWithBaud.
 *
 * handle: in, a created handle.
 * io:     in, not NULL; copied. write_bytes is used when set, else write.
 * Returns VETRA_OK; VETRA_ERR_INVALID_ARGUMENT for a NULL or empty handle or
 * a NULL table; VETRA_ERR_IO when the handshake fails (nothing is written to
 * standard error; the table's close has run); VETRA_ERR_NOT_SUPPORTED, doing
 * nothing, when called from one of the handle's own callbacks or from inside
 * a function of its serial table; VETRA_ERR_INTERNAL when no memory is
 * available. Blocks for the handshake, at most about 5 s. */
VETRA_API vetra_error vetra_ConnectIO_internal(kl_base_t* handle, const vetra_serial_io* io);

/* Disconnects the device and closes its port, then calls the
 * connection-state callback with false (also when the device was not
 * connected). Events still queued stay readable.
 *
 * handle: in, a created handle.
 * Returns VETRA_OK; VETRA_ERR_INVALID_HANDLE for a NULL or empty handle;
 * VETRA_ERR_NOT_SUPPORTED, doing nothing, when called from one of the
 * handle's own callbacks (closing the port would make its reader thread wait
 * for itself) or from inside a function of its serial table. Waits for a
 * callback running on another thread and for the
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
 * Event handlers, queue and texts
 *
 * Receiving the device's events: through handlers called as each event
 * arrives, or by reading the latest event and draining the queue the device
 * keeps (at most 128 events; when it is full the oldest is dropped). And the
 * texts of the event enums and of a whole record.
 * ------------------------------------------------------------------------ */

/* Adds a handler that receives every event the device sends from now on.
 *
 * handle:  in, a created handle.
 * handler: in, not NULL.
 * user:    handed to the handler unchanged; may be NULL.
 * Returns VETRA_OK; VETRA_ERR_INVALID_ARGUMENT for a NULL or empty handle or
 * a NULL handler; VETRA_ERR_INTERNAL when no memory is available.
 *
 * Handlers are never removed; one added twice is called twice. They run on
 * the thread that delivers the port's bytes (the built-in port's reader
 * thread), one event at a time, in the order they were added, after the
 * connection-state callback. Each gets a record of its own, which it may
 * change; the record's extra text is the library's, freed when the handler
 * returns, so the handler must neither free nor keep it. A handler added
 * while an event is being delivered gets the next one. A handler may call
 * any function of its handle except connect, disconnect, destroy and the
 * configuration downloads, which wait for the thread the handler runs on
 * (those are refused). What it sends goes out in the order sent; when its
 * port delivered the event from inside a write, after the transmission
 * being written. Reached from inside a write, it may send on its own device;
 * sending on another device from there can deadlock (see vetra_serial_io).
 * Callable from any thread, also from a handler; waits only for a short
 * internal lock. */
VETRA_API vetra_error vetra_AddEventHandler(kl_base_t* handle, vetra_event_handler handler,
                                            void* user);

/* Fills *out with the latest event the device sent. It stays the latest,
 * and is returned again, until a newer event arrives.
 *
 * handle: in, a created handle.
 * out:    out, not NULL. out->extra points into a buffer of the library that
 *         belongs to the calling thread and stays valid until the next
 *         vetra_GetLatestEvent on that thread (vetra_GetEvents uses another);
 *         do not free it.
 * Returns VETRA_OK; VETRA_ERR_INVALID_ARGUMENT for a NULL or empty handle or
 * a NULL out; VETRA_ERR_NOT_CONNECTED when the device does not count as
 * connected; VETRA_ERR_TIMEOUT when no event has arrived since the device
 * connected; VETRA_ERR_INTERNAL when no memory is available. Callable from
 * any thread; does not block. */
VETRA_API vetra_error vetra_GetLatestEvent(kl_base_t* handle, vetra_event* out);

/* Takes EVERY event queued on the device and fills out with the oldest
 * maxCount of them. The events beyond maxCount are discarded: no later call
 * returns them. To lose nothing, call it often, with maxCount at least 128
 * (the length of the queue). There is no connection check: events queued
 * before a disconnect are returned after it. While automatic polling runs
 * (vetra_SetAutoPollEvents) the queue is almost always empty.
 *
 * handle:   in, a created handle.
 * out:      out, not NULL, room for maxCount records. The extra text of each
 *           record points into buffers of the library that belong to the
 *           calling thread and stay valid until the next vetra_GetEvents on
 *           that thread; do not free them.
 * maxCount: the number of records out holds; above 0.
 * count:    out, not NULL: the number of records filled (0 for an empty
 *           queue).
 * Returns VETRA_OK; VETRA_ERR_INVALID_ARGUMENT, leaving the queue as it is,
 * for a NULL or empty handle, a NULL out or count, or maxCount of 0 or less;
 * VETRA_ERR_INTERNAL when no memory is available (the events taken are
 * lost). Callable from any thread; does not block. */
VETRA_API vetra_error vetra_GetEvents(kl_base_t* handle, vetra_event* out, int maxCount,
                                      int* count);

/* Switches automatic polling: a thread of the library that empties the
 * device's event queue every 22 ms and DISCARDS the events, so that the
 * queue never fills. Switched on, it starts at once when the device counts
 * as connected (a later connect does not start it); it stops when switched
 * off and when the device disconnects. Handlers still receive every event.
 *
 * handle: in; NULL or an empty handle is ignored.
 * Switching off waits for the thread to end (at most about 22 ms). Must not
 * overlap another call of this function, connect, disconnect or destroy on
 * the same handle. */
VETRA_API void vetra_SetAutoPollEvents(kl_base_t* handle, bool enable);

/* The texts of the event enums: "HeartBeat" for 1024, and so on, "Unknown"
 * for any value not listed. The texts are constant and never freed.
 * Callable from any thread; do not block.
 *
 * vetra_EventTypeToString: the values of vetra_event.type, and 2048 "OTA",
 *   4096 "Module".
 * vetra_StatusToString: 0 "Booting", 1 "Active", 2 "Error", 3 "Fatal".
 * vetra_DisabledCauseToString: 0 "NoHeartbeat", 1 "Manual", 2 "EStop",
 *   3 "Restart".
 * vetra_ConnectionTypeToString: 0 "USB", 1 "WebUSB", 2 "I2C", 3 "CAN",
 *   4 "UART".
 * vetra_ErrorTypeToString: 0 "FileNotFound", 1 "InvalidFile",
 *   2 "EntityNotFound", 3 "DeviceMalfunction", 4 "QueueFull", 5 "LedStrip",
 *   6 "LedMatrix", 7 "InvalidAnimationSequence", 8 "InvalidChannel",
 *   9 "DuplicateID", 10 "InvalidConfigUpload", 11 "ModuleError".
 * vetra_FatalErrorTypeToString: 0 "InitError", 1 "BadConfig",
 *   2 "StartTask", 3 "CreateQueue".
 * vetra_ModuleConnectionTypeToString: 0 "I2C", 1 "SPI", 2 "UART", 3 "DIO",
 *   4 "AIO". */
VETRA_API const char* vetra_EventTypeToString(int type);
VETRA_API const char* vetra_StatusToString(int status);
VETRA_API const char* vetra_DisabledCauseToString(int cause);
VETRA_API const char* vetra_ConnectionTypeToString(int type);
VETRA_API const char* vetra_ErrorTypeToString(int type);
VETRA_API const char* vetra_FatalErrorTypeToString(int type);
VETRA_API const char* vetra_ModuleConnectionTypeToString(int type);

/* Prints an event on one line, as snprintf does: "Event: <type>", then the
 * details of the type (" cause=...", " connType=...",
 * " errorType=... msg=...", " fatalType=... msg=...", " id=...",
 * " pin=...", " status=... enabled=... usb=... can=..."; nothing more for
 * the other types), then " extra=\"<text>\"" when extra is not NULL.
 *
 * buffer: out, not NULL; always NUL-terminated.
 * size:   bytes of buffer, above 0.
 * event:  in, not NULL. The message of an error record is read at most to
 *         the end of its array, terminated or not; extra must be NULL or
 *         NUL-terminated.
 * Returns the length of the whole line when it fit (the NUL not counted);
 * when it was cut, a number not below size: the length of the pieces up to
 * the one that was cut; -1 for a NULL buffer or event or a size of 0;
 * snprintf's negative result when it fails. Callable from any thread; does
 * not block. */
VETRA_API int vetra_snprintf_event(char* buffer, size_t size, const vetra_event* event);

/* ------------------------------------------------------------------------
 * LED commands
 *
 * Solid colours, built-in animations, animation sequences, image sequences
 * and scrolling matrix text on a named zone of the device or, in the Group
 * forms, on a named group of zones. Names are NUL-terminated texts; they
 * travel as 16-bit ids.
 *
 * Every function checks in this order: VETRA_ERR_INVALID_ARGUMENT for a NULL
 * or empty handle or a NULL name or text (other arguments are not checked),
 * then VETRA_ERR_NOT_CONNECTED when the device does not count as connected,
 * then VETRA_ERR_NOT_SUPPORTED for a handle of neither model; otherwise the
 * command is sent and the result is VETRA_OK, also when the link drops it
 * after the port's write took it (the device does not answer commands).
 * Delays above 65535 ms are sent as 65535 ms. VETRA_ERR_INTERNAL when no
 * memory is available, and when the command did not reach the port's write
 * whole: the library's transmission pool (40 transmissions for the whole
 * process) had no room for it, or the write threw.
 *
 * They send on the calling thread and do not wait for the device. Several
 * threads may send on one device: each transmission goes out whole, one
 * after the other. An event handler may send too, also when its port
 * delivered the event from inside a write (see vetra_serial_io).
 * ------------------------------------------------------------------------ */

/* Sets every LED of the zone (group) to one colour. */
VETRA_API vetra_error vetra_SetColor(kl_base_t* handle, const char* zone, vetra_color color);
VETRA_API vetra_error vetra_SetGroupColor(kl_base_t* handle, const char* group, vetra_color color);

/* Runs a built-in animation on the zone (group).
 *
 * animation: a built-in animation (1 "Fill" to 26 "Heartbeat"); its low 16
 *            bits are used, and a value without a name runs "None".
 * color:     the animation's colour.
 * delayMs:   the animation's step, in milliseconds.
 * reversed:  run it backwards. oneShot: run it once instead of looping. */
VETRA_API vetra_error vetra_SetAnimation(kl_base_t* handle, const char* zone, int animation,
                                         vetra_color color, uint32_t delayMs, bool reversed,
                                         bool oneShot);
VETRA_API vetra_error vetra_SetGroupAnimation(kl_base_t* handle, const char* group, int animation,
                                              vetra_color color, uint32_t delayMs, bool reversed,
                                              bool oneShot);

/* Runs an animation sequence of the device's configuration, named by
 * sequence (not NULL), on the zone (group). */
VETRA_API vetra_error vetra_SetAnimationSequence(kl_base_t* handle, const char* zone,
                                                 const char* sequence);
VETRA_API vetra_error vetra_SetGroupAnimationSequence(kl_base_t* handle, const char* group,
                                                      const char* sequence);

/* Shows an image sequence of the device's configuration, named by sequence
 * (not NULL), on the matrix zone (group); with setColor the images are drawn
 * in color; oneShot shows the sequence once. */
VETRA_API vetra_error vetra_SetImageSequence(kl_base_t* handle, const char* zone,
                                             const char* sequence, vetra_color color, bool setColor,
                                             bool oneShot);
VETRA_API vetra_error vetra_SetGroupImageSequence(kl_base_t* handle, const char* group,
                                                  const char* sequence, vetra_color color,
                                                  bool setColor, bool oneShot);

/* Scrolls text (not NULL, at most 24 bytes) over the matrix zone (group) in
 * color, moving one step every delayMs; oneShot scrolls it once. Black
 * background, built-in font, left aligned. A longer text gives
 * VETRA_ERR_INVALID_ARGUMENT (after the connection check) and sends
 * nothing. */
VETRA_API vetra_error vetra_SetText(kl_base_t* handle, const char* zone, const char* text,
                                    vetra_color color, vetra_matrix_text_scroll_direction direction,
                                    uint32_t delayMs, bool oneShot);
VETRA_API vetra_error vetra_SetGroupText(kl_base_t* handle, const char* group, const char* text,
                                         vetra_color color,
                                         vetra_matrix_text_scroll_direction direction,
                                         uint32_t delayMs, bool oneShot);

/* As vetra_SetText, with the background colour, the font, the alignment,
 * the flags (bits 4 to 7 are sent as 0) and a vertical offset in pixels. */
VETRA_API vetra_error vetra_SetTextAdvanced(kl_base_t* handle, const char* zone, const char* text,
                                            vetra_color color,
                                            vetra_matrix_text_scroll_direction direction,
                                            uint32_t delayMs, bool oneShot, vetra_color background,
                                            vetra_matrix_text_font font,
                                            vetra_matrix_text_align align,
                                            vetra_matrix_text_flags flags, int8_t yOffset);
VETRA_API vetra_error vetra_SetGroupTextAdvanced(
    kl_base_t* handle, const char* group, const char* text, vetra_color color,
    vetra_matrix_text_scroll_direction direction, uint32_t delayMs, bool oneShot,
    vetra_color background, vetra_matrix_text_font font, vetra_matrix_text_align align,
    vetra_matrix_text_flags flags, int8_t yOffset);

/* ------------------------------------------------------------------------
 * Direct buffers
 *
 * Raw per-LED frames sent to a zone as they are: the caller pads them and,
 * for a delta, XORs them against the previous frame itself. A direct LED
 * handle (below) does that work.
 * ------------------------------------------------------------------------ */

/* Checks the arguments of a direct buffer; keeps nothing and sends nothing.
 *
 * Returns VETRA_OK when handle holds a device, zone is not NULL and length is
 * not 0, else VETRA_ERR_INVALID_ARGUMENT; no connection is needed.
 * fullRefreshInterval is not used. Callable from any thread. */
VETRA_API vetra_error vetra_CreateDirectBuffer(kl_base_t* handle, const char* zone, size_t length,
                                               int fullRefreshInterval);

/* Sends one frame to the zone named zone (vetra_UpdateDirectBufferByHash:
 * to the zone with the 16-bit id zoneId).
 *
 * data:   in, not NULL: length bytes, sent unchanged.
 * length: 1 to 4077 bytes (what one transmission carries after the command).
 * delta:  the frame is an XOR delta against the previous one.
 * Returns VETRA_OK once sent; VETRA_ERR_INVALID_ARGUMENT for a NULL or empty
 * handle, a NULL zone or data, or a length of 0 or above 4077, sending
 * nothing; then VETRA_ERR_NOT_CONNECTED when the device does not count as
 * connected; VETRA_ERR_NOT_SUPPORTED for a handle of neither model;
 * VETRA_ERR_INTERNAL when no memory is available or when the frame did not
 * reach the port's write whole (as for the LED commands). Sends on the
 * calling thread; does not wait for the device. */
VETRA_API vetra_error vetra_UpdateDirectBuffer(kl_base_t* handle, const char* zone,
                                               const uint8_t* data, size_t length, bool delta);
VETRA_API vetra_error vetra_UpdateDirectBufferByHash(kl_base_t* handle, uint16_t zoneId,
                                                     const uint8_t* data, size_t length,
                                                     bool delta);

/* ------------------------------------------------------------------------
 * Direct LED handles
 *
 * A direct LED handle streams whole frames to one zone: the caller hands it
 * the colours of all the zone's LEDs each time, and it sends most frames as
 * XOR deltas against the previous one, with a full frame first, after every
 * fullRefreshInterval deltas, after vetra_DirectLEDReset, after a failed
 * send and at the first frame of each new connection, so that the device
 * always has the frame a delta builds on.
 *
 * A handle is not locked: use it from one thread at a time. It sends on the
 * device handle it was made on, which must outlive it.
 * ------------------------------------------------------------------------ */

typedef struct vetra_direct_led_impl vetra_direct_led_impl;

/* Creates a direct LED handle for the zone. Needs no connection and sends
 * nothing.
 *
 * device:              in, a created handle; must outlive the new handle.
 * zone:                in, not NULL; the zone's name, copied.
 * ledCount:            the zone's LEDs, 1 to 21844 (a frame of 3 bytes per
 *                      LED must fit the command's 16-bit length; zones above
 *                      1358 LEDs make frames longer than the link carries,
 *                      whose updates give VETRA_ERR_INVALID_ARGUMENT).
 * fullRefreshInterval: deltas between full frames; 0 or less: full frames
 *                      only when needed.
 * out:                 out, not NULL; receives the handle on success.
 * Returns VETRA_OK; VETRA_ERR_INVALID_ARGUMENT for a NULL or empty device
 * handle, a NULL zone or out, or a ledCount outside the bounds;
 * VETRA_ERR_INTERNAL when no memory is available. Release with
 * vetra_DirectLEDDestroy. */
VETRA_API vetra_error vetra_DirectLEDCreate(kl_base_t* device, const char* zone, size_t ledCount,
                                            int fullRefreshInterval, vetra_direct_led_impl** out);

/* Destroys a direct LED handle; NULL is ignored. */
VETRA_API void vetra_DirectLEDDestroy(vetra_direct_led_impl* led);

/* Sends the zone's next frame: vetra_DirectLEDUpdate takes count colours,
 * vetra_DirectLEDUpdateRaw length bytes (r, g, b per LED). Input shorter
 * than the zone darkens the remaining LEDs; longer input is cut. The
 * ForceFull forms always send a full frame.
 *
 * led: in, not NULL. colors, data: in, not NULL. count, length: above 0.
 * Returns VETRA_OK once sent; VETRA_ERR_INVALID_ARGUMENT for a NULL handle
 * or input, a count or length of 0, an empty device handle, or a frame
 * longer than the link carries; VETRA_ERR_NOT_CONNECTED when the device does
 * not count as connected (the frame before stays the base of the next
 * delta); VETRA_ERR_NOT_SUPPORTED for a device of neither model;
 * VETRA_ERR_INTERNAL when no memory is available or when the frame did not
 * reach the port's write whole (as for the LED commands). When the send
 * itself fails (a frame too long included), the next frame goes out whole.
 * Sends on the calling thread; does not wait for the device. */
VETRA_API vetra_error vetra_DirectLEDUpdate(vetra_direct_led_impl* led, const vetra_color* colors,
                                            size_t count);
VETRA_API vetra_error vetra_DirectLEDUpdateRaw(vetra_direct_led_impl* led, const uint8_t* data,
                                               size_t length);
VETRA_API vetra_error vetra_DirectLEDForceFullUpdate(vetra_direct_led_impl* led,
                                                     const vetra_color* colors, size_t count);
VETRA_API vetra_error vetra_DirectLEDForceFullUpdateRaw(vetra_direct_led_impl* led,
                                                        const uint8_t* data, size_t length);

/* Forgets the previous frame: the next one goes out whole. NULL is
 * ignored. */
VETRA_API void vetra_DirectLEDReset(vetra_direct_led_impl* led);

/* Sets the number of deltas between full frames (0 or less: full frames only
 * when needed); deltas already sent count against it. NULL is ignored. */
VETRA_API void vetra_DirectLEDSetRefreshInterval(vetra_direct_led_impl* led, int interval);

/* The zone's LED count; 0 for NULL. */
VETRA_API size_t vetra_DirectLEDGetLength(const vetra_direct_led_impl* led);

/* The zone's name (not a number), valid while the handle lives; NULL for
 * NULL. */
VETRA_API const char* vetra_DirectLEDGetZoneId(const vetra_direct_led_impl* led);

/* Whether the handle holds its frame buffer (always, for a handle that
 * vetra_DirectLEDCreate returned); false for NULL. */
VETRA_API bool vetra_DirectLEDIsInitialized(const vetra_direct_led_impl* led);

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
 * was not a configuration, or the request could not be written, which a
 * device never connected or disconnected since reports at once (*ioLength
 * unchanged in all three); VETRA_ERR_NOT_SUPPORTED, without waiting or
 * writing anything, when called from an event handler or connection-state
 * callback of the same device, which run on the thread that would have to
 * deliver the answer, or from inside a function of the serial table that
 * serves the handle (write, set_read_callback, close), whose port would
 * have to bring the answer while it is busy with that call;
 * VETRA_ERR_INTERNAL when no memory is available. Blocks the calling thread
 * for up to timeoutMs once the request is written. */
VETRA_API vetra_error vetra_RequestConfig(kl_base_t* handle, char* buffer, size_t* ioLength,
                                          uint32_t timeoutMs);

/* Downloads the device's configuration into a buffer the library allocates.
 *
 * out: out, not NULL; receives the NUL-terminated text on success, free it
 *      with vetra_FreeString. Unchanged on failure, except that it is set to
 *      NULL with VETRA_ERR_INTERNAL.
 * Otherwise as vetra_RequestConfig: VETRA_ERR_INVALID_ARGUMENT,
 * VETRA_ERR_TIMEOUT, VETRA_ERR_NOT_SUPPORTED and VETRA_ERR_INTERNAL in the
 * same cases. Blocks the calling thread for up to timeoutMs once the request
 * is written. */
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
 * the device does not count as connected; VETRA_ERR_INTERNAL when the file
 * did not reach the port's write whole (as for the LED commands). Callable
 * from any thread; blocks only while the bytes are written to the port. */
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
 * 4084; VETRA_ERR_NOT_SUPPORTED for a device of neither model;
 * VETRA_ERR_INTERNAL when the command did not reach the port's write whole
 * (as for the LED commands). Callable from any thread; blocks only while the
 * bytes are written to the port. */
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
