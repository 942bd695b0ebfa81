#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vetra::test {

// A pseudo-terminal pair in raw mode. The library opens slavePath() as its
// serial port; the test plays the device on the master side.
class PseudoTerminal {
  public:
    // Throws std::runtime_error when no pseudo-terminal can be made.
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& slavePath() const { return m_slavePath; }
    int masterFd() const { return m_master; }

    // Sends bytes towards the port; false when they could not all be written
    // within timeoutMs.
    bool write(const void* data, size_t length, int timeoutMs = 5000);
    bool write(const std::vector<uint8_t>& bytes, int timeoutMs = 5000) {
        return write(bytes.data(), bytes.size(), timeoutMs);
    }
    // Reads what the port wrote until count bytes arrived or timeoutMs
    // passed without them; returns what arrived.
    std::vector<uint8_t> read(size_t count, int timeoutMs = 5000);
    // Reads whatever arrives within timeoutMs.
    std::vector<uint8_t> readAvailable(int timeoutMs);

    // The output speed the port was set to (a B... constant of termios).
    unsigned outputSpeed() const;

    // Closes the master side: whoever holds the port sees a hang-up.
    void hangUp();

  private:
    int m_master = -1;
    // Held open so that the master never sees a hang-up while the library
    // has the port closed, and so that the raw mode set here persists.
    int m_slave = -1;
    std::string m_slavePath;
};

}  // namespace vetra::test
