#pragma once

#include <cstdarg>

#include "transport/logger.h"

namespace vetra::internal {

// Writes one line per message to standard output:
// "[  Vetra   ] LEVEL - Tag: message". Takes no lock; the two stdio calls per
// line mean lines of two threads can only interleave at the newline.
class ConsoleLogger final : public ILogger {
  public:
    static ConsoleLogger* getInstance();

    void logVerbose(const char* tag, const char* format, ...) override VETRA_PRINTF_FORMAT(3, 4);
    void logInfo(const char* tag, const char* format, ...) override VETRA_PRINTF_FORMAT(3, 4);
    void logWarning(const char* tag, const char* format, ...) override VETRA_PRINTF_FORMAT(3, 4);
    void logError(const char* tag, const char* format, ...) override VETRA_PRINTF_FORMAT(3, 4);
    void logFatal(const char* tag, const char* format, ...) override VETRA_PRINTF_FORMAT(3, 4);

    void logVerbose(const char* tag, int value) override;
    void logInfo(const char* tag, int value) override;
    void logWarning(const char* tag, int value) override;
    void logError(const char* tag, int value) override;
    void logFatal(const char* tag, int value) override;

    void logVerbose(const char* tag, double value) override;
    void logInfo(const char* tag, double value) override;
    void logWarning(const char* tag, double value) override;
    void logError(const char* tag, double value) override;
    void logFatal(const char* tag, double value) override;

    void vlog(Level level, const char* tag, const char* format, va_list args);

  private:
    ConsoleLogger() = default;
    void logValue(Level level, const char* tag, int value);
    void logValue(Level level, const char* tag, double value);
};

}  // namespace vetra::internal
