/*
 * Writes log lines to standard output for the one ConsoleLogger instance. Formatted messages go
 * from the per-level entry points, which a macro generates, into vlog. vlog filters by level,
 * formats into a fixed stack buffer and joins prefix, level name, tag and message into one string,
 * written with fputs and fputc. Integer and double values take a shorter path through logValue,
 * with one printf call per line. Every path drops levels below the minimum before it does any
 * formatting.
 */
#include "transport/console_logger.h"

#include <cstdio>
#include <string>

namespace vetra::internal {

namespace {
// Messages are formatted into a stack buffer of this size, and anything longer than 511 characters
// is cut, since vsnprintf always keeps one byte for the terminator.
constexpr std::size_t kMessageBufferSize = 512;
}

const char* ILogger::levelToString(Level level) const {
    switch (level) {
        case Constants::Logging::VERBOSE:
            return "VERBOSE";
        case Constants::Logging::INFO:
            return "INFO";
        case Constants::Logging::WARNING:
            return "WARNING";
        case Constants::Logging::ERROR:
            return "ERROR";
        case Constants::Logging::FATAL:
            return "FATAL";
    }
    // Level is a plain int-based enum, so a value cast from outside 0 to 4 falls through the
    // switch and lands here.
    return "UNKNOWN";
}

ConsoleLogger* ConsoleLogger::getInstance() {
    // A function-local static is built on the first call, with initialization the language makes
    // thread-safe, and lives until process exit.
    static ConsoleLogger instance;
    return &instance;
}

void ConsoleLogger::vlog(Level level, const char* tag, const char* format, va_list args) {
    if (!shouldLog(level)) {
        return;
    }
    char message[kMessageBufferSize];
    std::vsnprintf(message, sizeof(message), format, args);

    std::string line;
    line.reserve(sizeof(Constants::Logging::kLogPrefix) + 16 + kMessageBufferSize);
    line += Constants::Logging::kLogPrefix;
    line += levelToString(level);
    line += " - ";
    // A null tag leaves the tag empty, which gives "LEVEL - : message".
    if (tag != nullptr) {
        line += tag;
    }
    line += ": ";
    line += message;
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
}

#define VETRA_DEFINE_FORMAT_LOG(name, level)                             \
    void ConsoleLogger::name(const char* tag, const char* format, ...) { \
        if (!shouldLog(level)) {                                         \
            return;                                                      \
        }                                                                \
        va_list args;                                                    \
        va_start(args, format);                                          \
        vlog(level, tag, format, args);                                  \
        va_end(args);                                                    \
    }                                                                    \
    void ConsoleLogger::name(const char* tag, int value) {               \
        logValue(level, tag, value);                                     \
    }                                                                    \
    void ConsoleLogger::name(const char* tag, double value) {            \
        logValue(level, tag, value);                                     \
    }

VETRA_DEFINE_FORMAT_LOG(logVerbose, Constants::Logging::VERBOSE)
VETRA_DEFINE_FORMAT_LOG(logInfo, Constants::Logging::INFO)
VETRA_DEFINE_FORMAT_LOG(logWarning, Constants::Logging::WARNING)
VETRA_DEFINE_FORMAT_LOG(logError, Constants::Logging::ERROR)
VETRA_DEFINE_FORMAT_LOG(logFatal, Constants::Logging::FATAL)

#undef VETRA_DEFINE_FORMAT_LOG

void ConsoleLogger::logValue(Level level, const char* tag, int value) {
    if (shouldLog(level)) {
        std::printf("%s%s - %s: %d\n", Constants::Logging::kLogPrefix, levelToString(level), tag,
                    value);
    }
}

void ConsoleLogger::logValue(Level level, const char* tag, double value) {
    if (shouldLog(level)) {
        std::printf("%s%s - %s: %.3f\n", Constants::Logging::kLogPrefix, levelToString(level), tag,
                    value);
    }
}

}  // namespace vetra::internal
