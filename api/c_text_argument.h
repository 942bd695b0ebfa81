#pragma once

// Sized texts of the C++ API that go on to C functions as NUL-terminated
// strings.

#include <string_view>

namespace vetra::device::detail {

// A NUL inside the text would end it early on the C side, which would then
// act on another name or path (a zone "a\0b" would light zone "a"): such a
// text is refused before anything is sent.
inline bool holdsNul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

}  // namespace vetra::device::detail
