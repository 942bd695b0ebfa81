#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

// The shared library exports its public C and C++ interface and nothing of
// its internals, which the Python module carries copies of.
TEST(SharedLibrary, ExportsThePublicInterfaceAndHidesTheRest) {
    void* library = ::dlopen(VETRA_SHARED_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();

    const char* exported[] = {
        "Vetra_ErrorString",
        "vetra_serial_open",
        "vetra_serial_io_close",
        "vetra_serial_set_threaded",
        "vetra_serial_update",
        "vetra_serial_update_timeout",
        "_ZNK5vetra5Event7getTypeEv",
        "_ZNK5vetra5Event7getDataEv",
        "_ZNK5vetra5Event15getExtraMessageEv",
    };
    for (const char* name : exported) {
        EXPECT_NE(::dlsym(library, name), nullptr) << name;
    }
    const char* hidden[] = {
        "is_builtin_io",
        "_ZN10vetra_c_sdk6serial13baud_to_speedEiPj",
        "_ZN10vetra_c_sdk6serial10open_posixEPKciP15vetra_serial_io",
        "_ZN10vetra_c_sdk6serial11posix_writeEPvPKhm",
        "_ZN5vetra8internal15SerialIOAdapter10writeBytesEPKhm",
    };
    for (const char* name : hidden) {
        EXPECT_EQ(::dlsym(library, name), nullptr) << name;
    }
    ::dlclose(library);
}

}  // namespace
