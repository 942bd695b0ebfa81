#ifndef VETRA_VETRA_EXPORT_H
#define VETRA_VETRA_EXPORT_H

/* Marks a declaration as part of the library's public interface. The library
 * is built with hidden visibility, so everything without this mark stays
 * private to it. */
#if defined(__GNUC__) || defined(__clang__)
#define VETRA_API __attribute__((visibility("default")))
#else
#define VETRA_API
#endif

#endif /* VETRA_VETRA_EXPORT_H */
