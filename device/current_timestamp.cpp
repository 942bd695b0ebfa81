/*
 * Reads the steady clock and converts its time since epoch to whole milliseconds, dropping any
 * fraction of a millisecond.
 */
#include "device/current_timestamp.h"

#include <chrono>

namespace vetra::internal::util::timing {

int64_t CurrentTimestamp::GetCurrentTimestampMs() {
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    using std::chrono::steady_clock;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace vetra::internal::util::timing
