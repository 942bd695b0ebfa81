/* The public header as a C11 caller sees it: the layout checks compiled by
 * the C compiler, and helpers that the C++ tests call to compare the two
 * compilers' views. */
#include <string.h>

#include "public_layout.h"

uint8_t c_matrix_text_flags_byte(bool smoothScroll, bool showBackground, bool pingPong,
                                 bool noScroll) {
    vetra_matrix_text_flags flags;
    memset(&flags, 0, sizeof(flags));
    flags.smoothScroll = smoothScroll;
    flags.showBackground = showBackground;
    flags.pingPong = pingPong;
    flags.noScroll = noScroll;
    uint8_t byte;
    memcpy(&byte, &flags, sizeof(byte));
    return byte;
}

const char* c_error_string(int code) {
    return Vetra_ErrorString(code);
}
