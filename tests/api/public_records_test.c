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

/* vetra_SetTextAdvanced with the three enums given as numbers, as a C caller
 * may pass them whether or not they name an enumerator. */
vetra_error c_set_text_advanced(kl_base_t* handle, unsigned direction, unsigned font,
                                unsigned align) {
    const vetra_color color = {1, 2, 3};
    const vetra_color background = {4, 5, 6};
    vetra_matrix_text_flags flags;
    memset(&flags, 0, sizeof(flags));
    return vetra_SetTextAdvanced(
        handle, "matrix", "abc", color, (vetra_matrix_text_scroll_direction)direction, 100, false,
        background, (vetra_matrix_text_font)font, (vetra_matrix_text_align)align, flags, 0);
}
