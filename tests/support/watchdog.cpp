/*
 * A background thread waits up to the limit for m_done. If it is still unset, the thread prints
 * the scenario to stderr and aborts. The destructor sets m_done under the mutex, notifies the
 * thread and joins it.
 */
#include "support/watchdog.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace vetra::test {

Watchdog::Watchdog(std::chrono::milliseconds limit, std::string scenario) {
    m_thread = std::thread([this, limit, scenario = std::move(scenario)] {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate form ignores spurious wakeups. It returns false only when the limit passed
        // with m_done still unset.
        if (!m_doneChanged.wait_for(lock, limit, [this] { return m_done; })) {
            std::fprintf(stderr, "Watchdog: \"%s\" did not finish within %lld ms\n",
                         scenario.c_str(), static_cast<long long>(limit.count()));
            std::fflush(stderr);
            std::abort();
        }
    });
}

Watchdog::~Watchdog() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
    }
    m_doneChanged.notify_all();
    m_thread.join();
}

}  // namespace vetra::test
