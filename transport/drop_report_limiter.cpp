/*
 * Keeps a report time and an unreported count for each key. drop updates them to decide what to
 * report, and prune runs only when a new key arrives while 256 or more are stored.
 */
#include "transport/drop_report_limiter.h"

namespace vetra::internal {

DropReportLimiter::DropReportLimiter(int64_t intervalMs) : m_intervalMs(intervalMs) {}

std::size_t DropReportLimiter::drop(uint16_t key, int64_t nowMs) {
    const auto found = m_keys.find(key);
    if (found == m_keys.end()) {
        if (m_keys.size() >= kPruneAbove) {
            prune(nowMs);
        }
        m_keys.emplace(key, KeyState{nowMs, 0});
        return 1;
    }
    KeyState& state = found->second;
    ++state.unreported;
    // With an interval of 1000, drops at 0, 400 and 900 return 1, 0 and 0, and a drop at 1000
    // returns 3.
    if (nowMs - state.lastReportMs < m_intervalMs) {
        return 0;
    }
    state.lastReportMs = nowMs;
    const std::size_t reported = state.unreported;
    state.unreported = 0;
    return reported;
}

void DropReportLimiter::prune(int64_t nowMs) {
    for (auto it = m_keys.begin(); it != m_keys.end();) {
        const KeyState& state = it->second;
        if (state.unreported == 0 && nowMs - state.lastReportMs >= m_intervalMs) {
            it = m_keys.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace vetra::internal
