/*
 * Captures stdout to pin ConsoleLogger's output. VERBOSE and INFO print nothing. The other levels
 * print "[  Vetra   ] LEVEL - tag: message" and a newline, with a null tag shown as empty. The
 * tests also check the integer and double overloads, the 511-character cut, and the level names.
 */
#include "transport/console_logger.h"

#include <gtest/gtest.h>

#include <string>

#include "support/stdout_capture.h"

namespace vetra::internal {
namespace {

using test::StdoutCapture;
using Level = Constants::Logging::Level;

// Covers both the formatted overloads and the plain value overloads. Per shouldLog, everything
// below WARNING is suppressed.
TEST(ConsoleLogger, SuppressedLevelsPrintNothing) {
    StdoutCapture capture;
    ConsoleLogger::getInstance()->logVerbose("Tag", "hidden %d", 1);
    ConsoleLogger::getInstance()->logInfo("Tag", "hidden %d", 2);
    ConsoleLogger::getInstance()->logInfo("Tag", 3);
    ConsoleLogger::getInstance()->logVerbose("Tag", 4.0);
    EXPECT_EQ(capture.finish(), "");
}

TEST(ConsoleLogger, LinesHaveThePrefixLevelTagAndMessage) {
    struct Case {
        void (*log)(ILogger*);
        std::string expected;
    };
    // Doubles print with three decimals, so 1.5 becomes "1.500".
    const Case cases[] = {
        {[](ILogger* l) { l->logWarning("T", "value %d", 5); },
         "[  Vetra   ] WARNING - T: value 5\n"},
        {[](ILogger* l) { l->logError("PacketSerial", "bad"); },
         "[  Vetra   ] ERROR - PacketSerial: bad\n"},
        {[](ILogger* l) { l->logFatal("X", "%s!", "boom"); }, "[  Vetra   ] FATAL - X: boom!\n"},
        {[](ILogger* l) { l->logWarning(nullptr, "no tag"); }, "[  Vetra   ] WARNING - : no tag\n"},
        {[](ILogger* l) { l->logError("T", 42); }, "[  Vetra   ] ERROR - T: 42\n"},
        {[](ILogger* l) { l->logWarning("T", 1.5); }, "[  Vetra   ] WARNING - T: 1.500\n"},
    };
    for (const Case& c : cases) {
        StdoutCapture capture;
        c.log(ConsoleLogger::getInstance());
        EXPECT_EQ(capture.finish(), c.expected);
    }
}

TEST(ConsoleLogger, LongMessagesAreCutTo511Characters) {
    const std::string message(600, 'm');
    StdoutCapture capture;
    ConsoleLogger::getInstance()->logWarning("T", "%s", message.c_str());
    // The newline is still added after a message cut from 600 characters down to 511.
    EXPECT_EQ(capture.finish(), "[  Vetra   ] WARNING - T: " + std::string(511, 'm') + "\n");
}

TEST(ConsoleLogger, LevelNames) {
    const ILogger* logger = ConsoleLogger::getInstance();
    EXPECT_STREQ(logger->levelToString(Level::VERBOSE), "VERBOSE");
    EXPECT_STREQ(logger->levelToString(Level::INFO), "INFO");
    EXPECT_STREQ(logger->levelToString(Level::WARNING), "WARNING");
    EXPECT_STREQ(logger->levelToString(Level::ERROR), "ERROR");
    EXPECT_STREQ(logger->levelToString(Level::FATAL), "FATAL");
    // 7 is not one of the levels and falls back to "UNKNOWN".
    EXPECT_STREQ(logger->levelToString(static_cast<Level>(7)), "UNKNOWN");
    EXPECT_FALSE(ILogger::shouldLog(Level::INFO));
    EXPECT_TRUE(ILogger::shouldLog(Level::WARNING));
}

}  // namespace
}  // namespace vetra::internal
