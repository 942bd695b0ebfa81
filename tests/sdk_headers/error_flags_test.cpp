#include "sdk_headers/error_flags.h"

#include <gtest/gtest.h>

#include <vector>

namespace vetra::internal::Eventing {
namespace {

// Raising, testing and clearing one type of each kind, including type values
// with no bit in their half: those must neither touch the word nor shift past
// its width (the sanitizer build stops on an oversized shift).
TEST(ErrorFlags, EachTypeOwnsOneBitOfItsHalf) {
    struct Case {
        unsigned type;
        uint32_t nonFatalWord;  // errors after raising the type as ErrorType
        uint32_t fatalWord;     // errors after raising it as FatalErrorType
    };
    const std::vector<Case> cases = {
        {0, 0x00000001, 0x00010000},
        {1, 0x00000002, 0x00020000},
        {4, 0x00000010, 0x00100000},
        {15, 0x00008000, 0x80000000},
        {16, 0, 0},
        {31, 0, 0},
        {32, 0, 0},
        {40, 0, 0},
        {255, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const auto nonFatal = static_cast<ErrorType>(c.type);
        const auto fatal = static_cast<FatalErrorType>(c.type);

        ErrorFlags flags{};
        flags.raiseError(nonFatal);
        EXPECT_EQ(flags.errors, c.nonFatalWord);
        EXPECT_EQ(flags.isErrorSet(nonFatal), c.nonFatalWord != 0);
        EXPECT_FALSE(flags.isErrorSet(fatal));
        flags.raiseError(fatal);
        EXPECT_EQ(flags.errors, c.nonFatalWord | c.fatalWord);
        EXPECT_EQ(flags.isErrorSet(fatal), c.fatalWord != 0);

        flags.clearError(nonFatal);
        EXPECT_EQ(flags.errors, c.fatalWord);
        flags.clearError(fatal);
        EXPECT_EQ(flags.errors, 0u);

        // A type without a bit leaves a full set as it is.
        ErrorFlags full{};
        full.errors = 0xFFFFFFFF;
        full.clearError(nonFatal);
        full.clearError(fatal);
        EXPECT_EQ(full.errors, ~(c.nonFatalWord | c.fatalWord));
    }
}

TEST(ErrorFlags, HalvesAreViewsOfTheWord) {
    ErrorFlags flags{};
    EXPECT_EQ(flags.errors, 0u);
    flags.raiseError(ErrorType::QueueFull);
    EXPECT_EQ(flags.nonFatalErrors, 16);
    EXPECT_EQ(flags.fatalErrors, 0);
    EXPECT_EQ(flags.errors, 16u);

    flags.clearError(0xFFFFFFFFu);
    flags.raiseError(FatalErrorType::BadConfig);
    EXPECT_EQ(flags.fatalErrors, 2);
    EXPECT_EQ(flags.nonFatalErrors, 0);
    EXPECT_EQ(flags.errors, 131072u);
}

TEST(ErrorFlags, MaskClearsBitsOfBothHalves) {
    struct Case {
        uint32_t mask;
        uint32_t left;
    };
    const std::vector<Case> cases = {
        {0xFFFFFFFF, 0},
        {0x0000FFFF, 0x00060000},
        {0x00040000, 0x00020011},  // fatal StartTask is bit 18
        {0, 0x00060011},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        ErrorFlags flags{};
        flags.raiseError(ErrorType::FileNotFound);
        flags.raiseError(ErrorType::QueueFull);
        flags.raiseError(FatalErrorType::BadConfig);
        flags.raiseError(FatalErrorType::StartTask);
        flags.clearError(c.mask);
        EXPECT_EQ(flags.errors, c.left);
    }
}

TEST(ErrorFlags, RaisingTwiceThenClearingOnceLeavesTheBitClear) {
    ErrorFlags flags{};
    flags.raiseError(ErrorType::ModuleError);
    flags.raiseError(ErrorType::ModuleError);
    flags.clearError(ErrorType::ModuleError);
    EXPECT_FALSE(flags.isErrorSet(ErrorType::ModuleError));
    flags.raiseError(ErrorType::LedStrip);
    flags.clearError(ErrorType::LedMatrix);
    EXPECT_EQ(flags.errors, 1u << 5);
}

}  // namespace
}  // namespace vetra::internal::Eventing
