/* The binary layout of the public records, checked at compile time by the C
 * and the C++ test programs alike. */
#ifndef VETRA_TESTS_API_PUBLIC_LAYOUT_H
#define VETRA_TESTS_API_PUBLIC_LAYOUT_H

#include <stddef.h>

#include "vetra/vetra.h"

#ifdef __cplusplus
/* Under C++ the check is static_assert, and the condition's own text becomes the message, so a
   failing build names the exact expression that broke. */
#define VETRA_LAYOUT(condition) static_assert(condition, #condition)
#else
/* The C11 spelling of the same check, so the C and C++ test programs stop on the same condition
   with the same text. */
#define VETRA_LAYOUT(condition) _Static_assert(condition, #condition)
#endif

/* Gives the size of a member reached through a null pointer of the record type. sizeof does not
   evaluate its operand, so nothing is dereferenced, and the member may be a nested path such as
   data.error.message. */
#define VETRA_MEMBER_SIZE(type, member) sizeof(((type*)0)->member)

/* The error codes are fixed numbers. 0 through 8 are the codes the error-string test expects text
   for, and 9 already falls outside them. */
VETRA_LAYOUT(VETRA_OK == 0 && VETRA_ERR_INVALID_ARGUMENT == 1 && VETRA_ERR_INVALID_HANDLE == 2);
VETRA_LAYOUT(VETRA_ERR_NOT_CONNECTED == 3 && VETRA_ERR_TIMEOUT == 4 && VETRA_ERR_IO == 5);
VETRA_LAYOUT(VETRA_ERR_INTERNAL == 6 && VETRA_ERR_NOT_SUPPORTED == 7 && VETRA_ERR_PARSE == 8);
/* Enum types checked at 4 bytes keep one width under both compilers, so a value passes between C
   and C++ code unchanged. */
VETRA_LAYOUT(sizeof(vetra_error) == 4);

/* Two 8-byte slots, internal first and ops at 8, with no bytes before, between or after them. */
VETRA_LAYOUT(sizeof(kl_base_t) == 16);
VETRA_LAYOUT(offsetof(kl_base_t, internal) == 0);
VETRA_LAYOUT(offsetof(kl_base_t, ops) == 8);

/* Five 8-byte slots in declaration order. Moving or inserting a member shifts every offset after
   it and fails one of these lines. */
VETRA_LAYOUT(sizeof(kl_module_ops) == 40);
VETRA_LAYOUT(offsetof(kl_module_ops, register_module) == 0);
VETRA_LAYOUT(offsetof(kl_module_ops, unregister_module) == 8);
VETRA_LAYOUT(offsetof(kl_module_ops, get_latest_data) == 16);
VETRA_LAYOUT(offsetof(kl_module_ops, set_module_polling_enabled) == 24);
VETRA_LAYOUT(offsetof(kl_module_ops, poll_modules) == 32);

/* Three bytes with no padding, so an array of colours is a plain run of r, g, b bytes. */
VETRA_LAYOUT(sizeof(vetra_color) == 3);
VETRA_LAYOUT(offsetof(vetra_color, r) == 0);
VETRA_LAYOUT(offsetof(vetra_color, g) == 1);
VETRA_LAYOUT(offsetof(vetra_color, b) == 2);

/* All four flags share one byte. offsetof cannot show which bit each flag takes, so the flag-byte
   test checks that at run time through both compilers. */
VETRA_LAYOUT(sizeof(vetra_matrix_text_flags) == 1);
VETRA_LAYOUT(sizeof(vetra_matrix_text_scroll_direction) == 4);
/* Enumerators are pinned by value because a C caller may pass them as plain numbers. */
VETRA_LAYOUT(VETRA_MATRIX_TEXT_SCROLL_LEFT == 0 && VETRA_MATRIX_TEXT_SCROLL_RIGHT == 1);
VETRA_LAYOUT(sizeof(vetra_matrix_text_align) == 4);
VETRA_LAYOUT(VETRA_MATRIX_TEXT_ALIGN_LEFT == 0 && VETRA_MATRIX_TEXT_ALIGN_CENTER == 1 &&
             VETRA_MATRIX_TEXT_ALIGN_RIGHT == 2);
VETRA_LAYOUT(sizeof(vetra_matrix_text_font) == 4);
/* Fonts are numbered in groups. The bitmap fonts take 0 to 4, and each of the six other faces sits
   at 10 plus its place for size 9, 20 for 12, 30 for 18 and 40 for 24. The numbers between groups
   name no font. */
VETRA_LAYOUT(VETRA_MATRIX_TEXT_FONT_BUILTIN == 0 && VETRA_MATRIX_TEXT_FONT_TINY_3X3 == 1 &&
             VETRA_MATRIX_TEXT_FONT_PICOPIXEL == 2 && VETRA_MATRIX_TEXT_FONT_TOM_THUMB == 3 &&
             VETRA_MATRIX_TEXT_FONT_ORG_01 == 4);
VETRA_LAYOUT(VETRA_MATRIX_TEXT_FONT_FREE_MONO_9 == 10 &&
             VETRA_MATRIX_TEXT_FONT_FREE_MONO_BOLD_9 == 11 &&
             VETRA_MATRIX_TEXT_FONT_FREE_SANS_9 == 12 &&
             VETRA_MATRIX_TEXT_FONT_FREE_SANS_BOLD_9 == 13 &&
             VETRA_MATRIX_TEXT_FONT_FREE_SERIF_9 == 14 &&
             VETRA_MATRIX_TEXT_FONT_FREE_SERIF_BOLD_9 == 15);
VETRA_LAYOUT(VETRA_MATRIX_TEXT_FONT_FREE_MONO_12 == 20 &&
             VETRA_MATRIX_TEXT_FONT_FREE_MONO_BOLD_12 == 21 &&
             VETRA_MATRIX_TEXT_FONT_FREE_SANS_12 == 22 &&
             VETRA_MATRIX_TEXT_FONT_FREE_SANS_BOLD_12 == 23 &&
             VETRA_MATRIX_TEXT_FONT_FREE_SERIF_12 == 24 &&
             VETRA_MATRIX_TEXT_FONT_FREE_SERIF_BOLD_12 == 25);
VETRA_LAYOUT(VETRA_MATRIX_TEXT_FONT_FREE_MONO_18 == 30 &&
             VETRA_MATRIX_TEXT_FONT_FREE_MONO_BOLD_18 == 31 &&
             VETRA_MATRIX_TEXT_FONT_FREE_SANS_18 == 32 &&
             VETRA_MATRIX_TEXT_FONT_FREE_SANS_BOLD_18 == 33 &&
             VETRA_MATRIX_TEXT_FONT_FREE_SERIF_18 == 34 &&
             VETRA_MATRIX_TEXT_FONT_FREE_SERIF_BOLD_18 == 35);
VETRA_LAYOUT(VETRA_MATRIX_TEXT_FONT_FREE_MONO_24 == 40 &&
             VETRA_MATRIX_TEXT_FONT_FREE_MONO_BOLD_24 == 41 &&
             VETRA_MATRIX_TEXT_FONT_FREE_SANS_24 == 42 &&
             VETRA_MATRIX_TEXT_FONT_FREE_SANS_BOLD_24 == 43 &&
             VETRA_MATRIX_TEXT_FONT_FREE_SERIF_24 == 44 &&
             VETRA_MATRIX_TEXT_FONT_FREE_SERIF_BOLD_24 == 45);

VETRA_LAYOUT(sizeof(vetra_status) == 4);
/* Unknown is -1, so this enum must hold a negative value; the heartbeat test reads -1 back from
   the status field. */
VETRA_LAYOUT(VETRA_STATUS_UNKNOWN == -1 && VETRA_STATUS_BOOTING == 0 && VETRA_STATUS_ACTIVE == 1 &&
             VETRA_STATUS_ERROR == 2 && VETRA_STATUS_FATAL == 3);

/* Two one-byte fields, connected then enabled. */
VETRA_LAYOUT(sizeof(vetra_connection_status) == 2);
VETRA_LAYOUT(offsetof(vetra_connection_status, connected) == 0);
VETRA_LAYOUT(offsetof(vetra_connection_status, enabled) == 1);

/* 48 bytes: a 4-byte type, the 36-byte union right after it at 4, and extra at 40 where the union
   ends, so nothing pads between them. */
VETRA_LAYOUT(sizeof(vetra_event) == 48);
VETRA_LAYOUT(sizeof(vetra_event_data) == 36);
VETRA_LAYOUT(offsetof(vetra_event, type) == 0);
VETRA_LAYOUT(offsetof(vetra_event, data) == 4);
VETRA_LAYOUT(offsetof(vetra_event, extra) == 40);
/* Every union member starts at 4, the union's own offset. The error member is the largest, 4 bytes
   of type plus a 32-byte message, and that sets the union's 36 bytes. */
VETRA_LAYOUT(offsetof(vetra_event, data.cause) == 4);
VETRA_LAYOUT(offsetof(vetra_event, data.connection_type) == 4);
VETRA_LAYOUT(offsetof(vetra_event, data.error.error_type) == 4);
VETRA_LAYOUT(offsetof(vetra_event, data.error.message) == 8);
VETRA_LAYOUT(VETRA_MEMBER_SIZE(vetra_event, data.error.message) == 32);
VETRA_LAYOUT(offsetof(vetra_event, data.id) == 4);
VETRA_LAYOUT(offsetof(vetra_event, data.custom.type) == 4);
/* The custom member holds a one-byte type, 16 bytes of data from 5 to 20, and length at 21, with
   no gaps. */
VETRA_LAYOUT(offsetof(vetra_event, data.custom.data) == 5);
VETRA_LAYOUT(VETRA_MEMBER_SIZE(vetra_event, data.custom.data) == 16);
VETRA_LAYOUT(offsetof(vetra_event, data.custom.length) == 21);
VETRA_LAYOUT(offsetof(vetra_event, data.pin) == 4);
/* The heartbeat member holds a 4-byte status and then three one-byte flags at 8, 9 and 10. */
VETRA_LAYOUT(offsetof(vetra_event, data.heartbeat.status) == 4);
VETRA_LAYOUT(offsetof(vetra_event, data.heartbeat.enabled) == 8);
VETRA_LAYOUT(offsetof(vetra_event, data.heartbeat.connected_usb) == 9);
VETRA_LAYOUT(offsetof(vetra_event, data.heartbeat.can_ok) == 10);

/* Four 8-byte slots and then context at 32, 40 bytes in all. */
VETRA_LAYOUT(sizeof(vetra_serial_io) == 40);
VETRA_LAYOUT(offsetof(vetra_serial_io, write) == 0);
VETRA_LAYOUT(offsetof(vetra_serial_io, write_bytes) == 8);
VETRA_LAYOUT(offsetof(vetra_serial_io, set_read_callback) == 16);
VETRA_LAYOUT(offsetof(vetra_serial_io, close) == 24);
VETRA_LAYOUT(offsetof(vetra_serial_io, context) == 32);

/* path takes 8 bytes, baud_rate 4 at 8, reserved0 sits at 12, and reserved1 runs from 16 to the
   end at 24. */
VETRA_LAYOUT(sizeof(vetra_serial_config) == 24);
VETRA_LAYOUT(offsetof(vetra_serial_config, path) == 0);
VETRA_LAYOUT(offsetof(vetra_serial_config, baud_rate) == 8);
VETRA_LAYOUT(offsetof(vetra_serial_config, reserved0) == 12);
VETRA_LAYOUT(offsetof(vetra_serial_config, reserved1) == 16);

#endif /* VETRA_TESTS_API_PUBLIC_LAYOUT_H */
