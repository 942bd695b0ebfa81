#pragma once

#include <cstdint>

namespace vetra::internal::util::timing {

class CurrentTimestamp {
  public:
    CurrentTimestamp() = delete;

    // The steady clock's time since its epoch in whole milliseconds.
    static int64_t GetCurrentTimestampMs();
};

}  // namespace vetra::internal::util::timing
