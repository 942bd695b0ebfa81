#pragma once

#include "transport/constants.h"

namespace vetra::internal {

#define VETRA_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))

// Every diagnostic line of the library goes through one of these. The slot
// order of the virtual operations is fixed; the interface has no virtual
// destructor because the one instance lives until process exit.
class ILogger {
  public:
    using Level = Constants::Logging::Level;

    virtual void logVerbose(const char* tag, const char* format, ...) VETRA_PRINTF_FORMAT(3, 4) = 0;
    virtual void logInfo(const char* tag, const char* format, ...) VETRA_PRINTF_FORMAT(3, 4) = 0;
    virtual void logWarning(const char* tag, const char* format, ...) VETRA_PRINTF_FORMAT(3, 4) = 0;
    virtual void logError(const char* tag, const char* format, ...) VETRA_PRINTF_FORMAT(3, 4) = 0;
    virtual void logFatal(const char* tag, const char* format, ...) VETRA_PRINTF_FORMAT(3, 4) = 0;

    virtual void logVerbose(const char* tag, int value) = 0;
    virtual void logInfo(const char* tag, int value) = 0;
    virtual void logWarning(const char* tag, int value) = 0;
    virtual void logError(const char* tag, int value) = 0;
    virtual void logFatal(const char* tag, int value) = 0;

    virtual void logVerbose(const char* tag, double value) = 0;
    virtual void logInfo(const char* tag, double value) = 0;
    virtual void logWarning(const char* tag, double value) = 0;
    virtual void logError(const char* tag, double value) = 0;
    virtual void logFatal(const char* tag, double value) = 0;

    const char* levelToString(Level level) const;
    static bool shouldLog(Level level) { return level >= Constants::Logging::kMinLogLevel; }

  protected:
    ILogger() = default;
    ~ILogger() = default;
};

}  // namespace vetra::internal
