/*
 * Reports the library version to C callers as a string and as its three numeric parts.
 */
#include "vetra/vetra.h"

namespace {
// The string and the three numbers are separate constants, so a version change touches all four.
constexpr const char* kVersion = "4.2.0";
constexpr int kVersionMajor = 4;
constexpr int kVersionMinor = 2;
constexpr int kVersionPatch = 0;
}  // namespace

extern "C" {

VETRA_API const char* vetra_GetVersion(void) {
    return kVersion;
}

VETRA_API int vetra_GetVersionMajor(void) {
    return kVersionMajor;
}

VETRA_API int vetra_GetVersionMinor(void) {
    return kVersionMinor;
}

VETRA_API int vetra_GetVersionPatch(void) {
    return kVersionPatch;
}

}  // extern "C"
