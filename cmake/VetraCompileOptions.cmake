# Flags shared by every target of the project.

add_compile_options(-Wall -Wextra)
if(VETRA_WERROR)
    add_compile_options(-Werror)
endif()

# The animation renderers promise bit-exact results: no fused multiply-add
# contraction and never fast-math, whatever the compiler's default.
add_compile_options(-ffp-contract=off -fno-fast-math)

if(VETRA_SANITIZE)
    add_compile_options(-fsanitize=${VETRA_SANITIZE} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${VETRA_SANITIZE})
    if(VETRA_SANITIZE MATCHES "undefined")
        # A UB report must fail the test that caused it.
        add_compile_options(-fno-sanitize-recover=all)
        # GCC leaves the float-to-integer overflow check out of "undefined";
        # configuration values and renderer levels go through such casts.
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
            add_compile_options(-fsanitize=float-cast-overflow)
            add_link_options(-fsanitize=float-cast-overflow)
        endif()
    endif()
    if(VETRA_SANITIZE MATCHES "thread" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # GCC expands a memcpy of bounded length inline, where ThreadSanitizer
        # does not see it; as calls they reach its interceptors, so a race
        # on bytes shared through a buffer (the receive ring) is reported.
        add_compile_options(-fno-builtin-memcpy -fno-builtin-memmove -fno-builtin-memset)
    endif()
endif()

if(VETRA_BUILD_FUZZERS)
    # Coverage instrumentation for the library code the fuzzers drive.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
