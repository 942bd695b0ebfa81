#pragma once

#include <cstddef>

namespace vetra::test {

// The number of file descriptors the process has open, from /proc/self/fd.
std::size_t countOpenDescriptors();

}  // namespace vetra::test
