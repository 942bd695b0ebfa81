/*
 * Checks the wrappers that stand between C callers and the C++ code. guardResult, guardValue and
 * guardVoid turn anything thrown, including a value that is not an exception, into a result code,
 * a fallback value or nothing, and pass a normal result through. callUserCallback logs what a user
 * callback throws and carries on.
 */
#include "api/c_boundary.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "support/stdout_capture.h"

namespace vetra_c_sdk::internal {
namespace {

// One thrown kind, with what guardResult gives with the LengthError::InvalidArgument mapping and
// what it gives without it.
struct ThrowCase {
    const char* name;
    std::function<void()> thrower;
    vetra_error whenTextFunction;  // LengthError::InvalidArgument
    vetra_error otherwise;         // LengthError::Internal
};

const ThrowCase kThrowCases[] = {
    {"bad_alloc", [] { throw std::bad_alloc(); }, VETRA_ERR_INTERNAL, VETRA_ERR_INTERNAL},
    {"length_error", [] { throw std::length_error("too long"); }, VETRA_ERR_INVALID_ARGUMENT,
     VETRA_ERR_INTERNAL},
    {"runtime_error", [] { throw std::runtime_error("odd"); }, VETRA_ERR_INTERNAL,
     VETRA_ERR_INTERNAL},
    {"not an exception class", [] { throw 42; }, VETRA_ERR_INTERNAL, VETRA_ERR_INTERNAL},
};

TEST(CBoundary, ExceptionsBecomeResultCodes) {
    for (const ThrowCase& c : kThrowCases) {
        SCOPED_TRACE(c.name);
        auto body = [&]() -> vetra_error {
            c.thrower();
            return VETRA_OK;
        };
        // Only std::length_error reacts to the mapping; every other kind, bad_alloc included,
        // stays VETRA_ERR_INTERNAL either way.
        EXPECT_EQ(guardResult(body, LengthError::InvalidArgument), c.whenTextFunction);
        EXPECT_EQ(guardResult(body), c.otherwise);
        // A throwing body makes guardValue return the fallback given first, here -7.
        EXPECT_EQ(guardValue(-7,
                             [&] {
                                 c.thrower();
                                 return 1;
                             }),
                  -7);
        EXPECT_NO_THROW(guardVoid(c.thrower));
    }
}

TEST(CBoundary, ResultsPassThroughWhenNothingIsThrown) {
    EXPECT_EQ(guardResult([] { return VETRA_ERR_TIMEOUT; }), VETRA_ERR_TIMEOUT);
    // A body returning the plain int 3 comes back as VETRA_ERR_NOT_CONNECTED, so the returned
    // number is taken as the code.
    EXPECT_EQ(guardResult([] { return 3; }), VETRA_ERR_NOT_CONNECTED);
    EXPECT_EQ(guardValue(false, [] { return true; }), true);
}

TEST(CBoundary, ThrowingUserCallbackIsLoggedAndDropped) {
    vetra::test::StdoutCapture capture;
    int after = 0;
    callUserCallback("An event handler", [] { throw std::runtime_error("boom"); });
    callUserCallback("A module callback", [] { throw 5; });
    // Reaching this increment shows neither throwing callback ended the test.
    ++after;
    const std::string log = capture.finish();
    EXPECT_EQ(after, 1);
    EXPECT_NE(log.find("ERROR - KinletInternalBase: An event handler threw an exception: boom"),
              std::string::npos)
        << log;
    // A thrown value that is not a std::exception has no message, so the line ends right after
    // "exception".
    EXPECT_NE(log.find("ERROR - KinletInternalBase: A module callback threw an exception\n"),
              std::string::npos)
        << log;
}

}  // namespace
}  // namespace vetra_c_sdk::internal
