#pragma once

#include <string>

namespace vetra::test {

// Redirects file descriptor 1 into a temporary file for the lifetime of the
// object, so tests can read the library's log lines back.
class StdoutCapture {
  public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Everything written so far; the capture stays active.
    std::string text();
    // Stops capturing and returns everything written.
    std::string finish();

  private:
    int m_savedFd = -1;
    int m_fileFd = -1;
};

// Counts the occurrences of needle in haystack.
std::size_t countOccurrences(const std::string& haystack, const std::string& needle);

}  // namespace vetra::test
