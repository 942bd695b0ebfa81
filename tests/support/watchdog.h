#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace vetra::test {

// Ends the test program when a scenario does not finish in time, so that a
// thread waiting for itself shows up as a failure naming the scenario rather
// than as a test that hangs until ctest kills it.
class Watchdog {
  public:
    Watchdog(std::chrono::milliseconds limit, std::string scenario);
    // Disarms the watchdog.
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

  private:
    std::mutex m_mutex;  // guards m_done
    std::condition_variable m_doneChanged;
    bool m_done = false;
    std::thread m_thread;
};

}  // namespace vetra::test
