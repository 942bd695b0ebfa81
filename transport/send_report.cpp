/*
 * Keeps a per-thread chain of open reports through each report's m_outer link, so noteFailure
 * marks only the innermost one.
 */
#include "transport/send_report.h"

namespace vetra::internal {

namespace {
thread_local SendReport* t_innermost = nullptr;
}  // namespace

SendReport::SendReport() noexcept : m_outer(t_innermost) {
    t_innermost = this;
}

SendReport::~SendReport() {
    t_innermost = m_outer;
}

void SendReport::noteFailure() noexcept {
    if (t_innermost != nullptr) {
        t_innermost->m_failed = true;
    }
}

}  // namespace vetra::internal
