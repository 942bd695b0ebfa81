/*
 * Redirects a file descriptor into a temporary file and reads back what was written to it. The
 * constructor flushes stdio, creates the file and unlinks it, keeps a duplicate of the original
 * descriptor and points the target at the file. text() rereads the file from the start, and
 * finish() restores the original descriptor and closes both. The destructor calls finish(), so a
 * capture already finished by hand is not undone twice.
 */
#include "support/stdout_capture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace vetra::test {

OutputCapture::OutputCapture(int fd) : m_fd(fd) {
    // Output buffered before the capture starts goes to the original destination, not into the
    // file.
    std::fflush(nullptr);
    char name[] = "/tmp/vetra-output-XXXXXX";
    m_fileFd = mkstemp(name);
    if (m_fileFd < 0) {
        throw std::runtime_error("mkstemp failed");
    }
    // Once unlinked, the file is reachable only through the descriptor and disappears when it is
    // closed.
    unlink(name);
    m_savedFd = dup(m_fd);
    dup2(m_fileFd, m_fd);
}

OutputCapture::~OutputCapture() {
    finish();
}

std::string OutputCapture::text() {
    std::fflush(nullptr);
    std::string out;
    if (m_fileFd < 0) {
        return out;
    }
    char buffer[4096];
    off_t offset = 0;
    ssize_t n;
    // pread reads at its own offset without moving the offset that the redirected descriptor
    // writes at, so later output still appends at the end.
    while ((n = pread(m_fileFd, buffer, sizeof(buffer), offset)) > 0) {
        out.append(buffer, static_cast<std::size_t>(n));
        offset += n;
    }
    return out;
}

std::string OutputCapture::finish() {
    // A negative saved descriptor means finish() has already run, so a second call returns an
    // empty string.
    if (m_savedFd < 0) {
        return {};
    }
    std::string out = text();
    dup2(m_savedFd, m_fd);
    close(m_savedFd);
    close(m_fileFd);
    m_savedFd = -1;
    m_fileFd = -1;
    return out;
}

// Matches do not overlap: searching "aaa" for "aa" counts 1. An empty needle gives 0 instead of
// looping forever.
std::size_t countOccurrences(const std::string& haystack, const std::string& needle) {
    if (needle.empty()) {
        return 0;
    }
    std::size_t count = 0;
    for (std::size_t pos = haystack.find(needle); pos != std::string::npos;
         pos = haystack.find(needle, pos + needle.size())) {
        ++count;
    }
    return count;
}

}  // namespace vetra::test
