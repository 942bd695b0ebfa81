#pragma once

#include <string>

namespace vetra::test {

// Redirects a file descriptor into a temporary file for the lifetime of the
// object, so tests can read the library's lines back.
class OutputCapture {
  public:
    explicit OutputCapture(int fd);
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    // Everything written so far; the capture stays active.
    std::string text();
    // Stops capturing and returns everything written.
    std::string finish();

  private:
    int m_fd;
    int m_savedFd = -1;
    int m_fileFd = -1;
};

// Standard output: the log lines.
class StdoutCapture : public OutputCapture {
  public:
    StdoutCapture() : OutputCapture(1) {}
};

// Standard error: the C interface's failure lines.
class StderrCapture : public OutputCapture {
  public:
    StderrCapture() : OutputCapture(2) {}
};

// Counts the occurrences of needle in haystack.
std::size_t countOccurrences(const std::string& haystack, const std::string& needle);

}  // namespace vetra::test
