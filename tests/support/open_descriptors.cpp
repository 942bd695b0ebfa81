/*
 * Counts the entries of /proc/self/fd, skipping the dot entries. It returns 0 when the directory
 * cannot be opened.
 */
#include "support/open_descriptors.h"

#include <dirent.h>

#include <cstring>

namespace vetra::test {

std::size_t countOpenDescriptors() {
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) {
        return 0;
    }
    std::size_t count = 0;
    while (const dirent* entry = ::readdir(dir)) {
        // Each remaining entry names one open descriptor.
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            ++count;
        }
    }
    ::closedir(dir);
    // Not counting the descriptor of the listing itself.
    return count - 1;
}

}  // namespace vetra::test
