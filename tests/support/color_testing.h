#pragma once

#include <ostream>

#include "vetra/color.hpp"

// Comparison and printing of colours for tests; the library's colour is a
// bare RGB triple with neither.
namespace vetra::internal::domain {

inline bool operator==(const Color& a, const Color& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

inline bool operator!=(const Color& a, const Color& b) {
    return !(a == b);
}

inline void PrintTo(const Color& c, std::ostream* os) {
    *os << '(' << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ')';
}

inline std::ostream& operator<<(std::ostream& os, const Color& c) {
    PrintTo(c, &os);
    return os;
}

}  // namespace vetra::internal::domain
