/*
 * Implements the module-callback list and its withdrawal handshake. Each Poll copies the entries
 * and registers itself in the state under one lock. Before each call it checks its withdrawn list
 * and records the running pair, then clears that pair afterwards and wakes waiters. Withdraw
 * removes matching entries, tells every live poll, then waits until no poll on another thread is
 * running that pair.
 */
#include "api/module_state.h"

#include <algorithm>

namespace vetra_c_sdk::internal {

ModuleState::Poll::Poll(ModuleState& state) : m_state(state) {
    // The copy and the registration happen together, so a withdrawal either
    // removed the entry before the copy or reaches this poll.
    std::lock_guard<std::mutex> lock(state.m_mutex);
    m_entries = state.m_entries;
    state.m_polls.push_back(this);
}

ModuleState::Poll::~Poll() {
    std::lock_guard<std::mutex> lock(m_state.m_mutex);
    auto& polls = m_state.m_polls;
    // The constructor pushed this poll, so the search finds it.
    polls.erase(std::find(polls.begin(), polls.end(), this));
}

bool ModuleState::Poll::begin(const CallbackPair& pair) {
    std::lock_guard<std::mutex> lock(m_state.m_mutex);
    if (std::find(m_withdrawn.begin(), m_withdrawn.end(), pair) != m_withdrawn.end()) {
        return false;
    }
    // Set under the same lock as the withdrawn check, so a Withdraw either lands first and the
    // call is skipped, or sees the pair running and waits.
    m_running = pair;
    return true;
}

void ModuleState::Poll::end() {
    {
        std::lock_guard<std::mutex> lock(m_state.m_mutex);
        m_running = CallbackPair(nullptr, nullptr);
    }
    // Notified after the lock is released, so a woken Withdraw can take it at once.
    m_state.m_callEnded.notify_all();
}

void ModuleState::Register(const char* module, vetra_module_callback callback, void* user) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (ModuleCallbackEntry& entry : m_entries) {
        // Comparison is by content, so registering "temp" twice keeps one entry holding the latest
        // callback and user.
        if (entry.module == module) {
            entry.callback = callback;
            entry.user = user;
            return;
        }
    }
    m_entries.push_back(ModuleCallbackEntry{module, callback, user});
}

bool ModuleState::Unregister(const char* module) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // remove_if moves the kept entries forward, so found says whether any entry matched.
    const auto removed = std::remove_if(
        m_entries.begin(), m_entries.end(),
        [module](const ModuleCallbackEntry& entry) { return entry.module == module; });
    const bool found = removed != m_entries.end();
    m_entries.erase(removed, m_entries.end());
    return found;
}

void ModuleState::Withdraw(vetra_module_callback callback, void* user) {
    const CallbackPair pair(callback, user);
    std::unique_lock<std::mutex> lock(m_mutex);
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&](const ModuleCallbackEntry& entry) {
                                       return CallbackPair(entry.callback, entry.user) == pair;
                                   }),
                    m_entries.end());
    // Only polls alive now can hold the pair; later ones copy entries with it already removed.
    for (Poll* poll : m_polls) {
        poll->m_withdrawn.push_back(pair);
    }
    const std::thread::id self = std::this_thread::get_id();
    // A call on this thread is excluded, or else a callback withdrawing itself would wait forever;
    // the predicate is checked again on each end() notification.
    m_callEnded.wait(lock, [&] {
        return std::none_of(m_polls.begin(), m_polls.end(), [&](const Poll* poll) {
            return poll->m_thread != self && poll->m_running == pair;
        });
    });
}

}  // namespace vetra_c_sdk::internal
