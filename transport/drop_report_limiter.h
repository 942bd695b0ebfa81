#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace vetra::internal {

// Decides when records that a receive path drops are worth a log line, so
// that a device sending faster than anyone collects cannot make the log grow
// at its data rate. Per key (a module id): the first drop is reported at once;
// later ones are counted and reported together, at most once per interval.
// Drops counted after the last report are reported with the next drop that
// comes an interval or more after it.
//
// Not locked: the owner guards it. Time comes from the caller, in
// milliseconds of a monotonic clock.
class DropReportLimiter {
  public:
    static constexpr int64_t kDefaultIntervalMs = 1000;

    explicit DropReportLimiter(int64_t intervalMs = kDefaultIntervalMs);

    // Counts one drop of key at nowMs. Returns how many drops to report now:
    // 0 to stay silent, otherwise the drops of the key since its last report,
    // this one included.
    std::size_t drop(uint16_t key, int64_t nowMs);

  private:
    struct KeyState {
        int64_t lastReportMs;
        std::size_t unreported;
    };

    // Beyond this many keys, those with nothing left to report and no report
    // within the interval go: they would be reported at once anyway. At most
    // one entry per key in any case (65536).
    static constexpr std::size_t kPruneAbove = 256;

    void prune(int64_t nowMs);

    int64_t m_intervalMs;
    std::unordered_map<uint16_t, KeyState> m_keys;
};

}  // namespace vetra::internal
