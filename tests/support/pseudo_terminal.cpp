/*
 * Wraps a POSIX pseudo-terminal pair. The constructor opens the master, grants and unlocks it,
 * opens the slave by name and makes it raw; any failure closes what is open and throws. The test
 * reads and writes the non-blocking master under a deadline, and uses poll to wait whenever a call
 * would block. The library opens the slave path as its port.
 */
#include "support/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace vetra::test {

namespace {

using Clock = std::chrono::steady_clock;

// Once the deadline has passed this is 0, so poll returns at once; a negative timeout would make
// poll wait forever.
int millisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for events on fd until the deadline; false on timeout.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd pfd{fd, events, 0};
        const int ready = ::poll(&pfd, 1, millisecondsLeft(deadline));
        // A signal that interrupts poll restarts it with the time still left.
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // A timeout (0) and a poll error both end the wait as false.
        return ready > 0;
    }
}

}  // namespace

PseudoTerminal::PseudoTerminal() {
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // hangUp closes the master if posix_openpt opened it, so a failed grantpt or unlockpt leaves
    // no descriptor open.
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        hangUp();
        throw std::runtime_error("cannot create a pseudo-terminal");
    }
    char name[128];
    // ptsname_r writes the slave's path into the local buffer instead of a shared static one.
    if (::ptsname_r(m_master, name, sizeof(name)) != 0) {
        hangUp();
        throw std::runtime_error("cannot name the pseudo-terminal");
    }
    m_slavePath = name;
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios options{};
    if (m_slave < 0 || ::tcgetattr(m_slave, &options) != 0) {
        hangUp();
        throw std::runtime_error("cannot open the pseudo-terminal");
    }
    // Raw before anyone writes: no echo back to the writer, no line editing.
    ::cfmakeraw(&options);
    ::tcsetattr(m_slave, TCSANOW, &options);
}

PseudoTerminal::~PseudoTerminal() {
    hangUp();
}

bool PseudoTerminal::write(const void* data, size_t length, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t written = 0;
    while (written < length) {
        const ssize_t n = ::write(m_master, bytes + written, length - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (!waitFor(m_master, POLLOUT, deadline)) {
                return false;
            }
        } else {
            // A write that returns 0 or fails with any other error ends the call with false; bytes
            // already written stay written.
            return false;
        }
    }
    return true;
}

std::vector<uint8_t> PseudoTerminal::read(size_t count, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<uint8_t> out;
    uint8_t buffer[4096];
    while (out.size() < count) {
        if (!waitFor(m_master, POLLIN, deadline)) {
            break;
        }
        // Never asks for more than the buffer holds or than count still needs, so out never grows
        // past count bytes.
        const size_t want = std::min(sizeof(buffer), count - out.size());
        const ssize_t n = ::read(m_master, buffer, want);
        if (n > 0) {
            out.insert(out.end(), buffer, buffer + n);
        } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        } else {
            // End of file or any other error stops reading and returns what arrived so far.
            break;
        }
    }
    return out;
}

std::vector<uint8_t> PseudoTerminal::readAvailable(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<uint8_t> out;
    uint8_t buffer[4096];
    // There is one fixed deadline for the whole call, so the loop ends the first time poll sees
    // nothing more before it.
    while (waitFor(m_master, POLLIN, deadline)) {
        const ssize_t n = ::read(m_master, buffer, sizeof(buffer));
        if (n > 0) {
            out.insert(out.end(), buffer, buffer + n);
        } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        } else {
            break;
        }
    }
    return out;
}

unsigned PseudoTerminal::outputSpeed() const {
    termios options{};
    // On the master side this reads the terminal settings of the slave.
    if (::tcgetattr(m_master, &options) != 0) {
        throw std::runtime_error("cannot read the terminal settings");
    }
    return ::cfgetospeed(&options);
}

void PseudoTerminal::hangUp() {
    if (m_master >= 0) {
        ::close(m_master);
        // Resetting to -1 means a second hangUp, such as the destructor's after a test's own call,
        // closes nothing twice.
        m_master = -1;
    }
    if (m_slave >= 0) {
        ::close(m_slave);
        m_slave = -1;
    }
}

}  // namespace vetra::test
