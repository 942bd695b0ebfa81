#ifndef VETRA_MATRIX_TEXT_FLAGS_H
#define VETRA_MATRIX_TEXT_FLAGS_H

/* Flags byte of a scrolling matrix text. It travels as one byte inside the
 * text command, bit 0 first, so its layout is part of the wire format. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vetra_matrix_text_flags {
    uint8_t smoothScroll : 1;   /* bit 0 */
    uint8_t showBackground : 1; /* bit 1 */
    uint8_t pingPong : 1;       /* bit 2 */
    uint8_t noScroll : 1;       /* bit 3 */
    uint8_t reserved : 4;       /* bits 4-7, cleared before sending */
} vetra_matrix_text_flags;

#ifdef __cplusplus
}
#endif

#endif /* VETRA_MATRIX_TEXT_FLAGS_H */
