/*
 * Checks NSException's fields, the uncaught-exception handler, and helpers that install and
 * restore signal handlers. The death tests throw out of a noexcept function so that std::terminate
 * runs. The handler must see an NSException but not a std::runtime_error, and once it is cleared
 * with nullptr it sees nothing. In each case the child process still ends with SIGABRT.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <stdexcept>

#include "NSException.h"

namespace {

void reportAndReturn(const NSException& exception) {
    std::fprintf(stderr, "handler <%s> <%s>\n", exception.name().c_str(),
                 exception.reason().c_str());
}

[[noreturn]] void throwIt(bool platformKind) {
    if (platformKind) throw NSException("NSGenericException", "broken");
    throw std::runtime_error("plain");
}

// Nothing catches what leaves a function that promises not to throw.
void throwUncaught(bool platformKind) noexcept {
    throwIt(platformKind);
}

}  // namespace

TEST(NSExceptionDeathTest, TheHandlerSeesOnlyUncaughtPlatformExceptions) {
    // The threadsafe style re-runs the test binary for each death test. In the first case the
    // expected output needs the handler's line first, followed by the terminate message naming the
    // NSException type.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A handler that returns: the process then ends as without it.
    EXPECT_EXIT(
        {
            NSSetUncaughtExceptionHandler(&reportAndReturn);
            throwUncaught(true);
        },
        ::testing::KilledBySignal(SIGABRT),
        "handler <NSGenericException> <broken>\n(.|\n)*instance of 'NSException'");
    // A plain C++ exception bypasses the handler, so the output starts directly with the terminate
    // message.
    EXPECT_EXIT(
        {
            NSSetUncaughtExceptionHandler(&reportAndReturn);
            throwUncaught(false);
        },
        ::testing::KilledBySignal(SIGABRT), "^terminate called after(.|\n)*plain");
    // Removed, it is not called.
    EXPECT_EXIT(
        {
            NSSetUncaughtExceptionHandler(&reportAndReturn);
            NSSetUncaughtExceptionHandler(nullptr);
            throwUncaught(true);
        },
        ::testing::KilledBySignal(SIGABRT), "^terminate called after(.|\n)*broken");
}

TEST(NSException, CarriesNameReasonAndUserInfo) {
    Dictionary info;
    // The userInfo dictionary travels with the exception and is read back below.
    info.set("k", Value(int64_t{7}));
    const NSException e("N", "why", info);
    EXPECT_EQ(e.name(), "N");
    // what() returns the reason, as std::exception callers expect.
    EXPECT_STREQ(e.what(), "why");
    EXPECT_EQ(e.userInfo()["k"].intValue(), 7);
}

TEST(NSException, SignalHandlersSetAndReset) {
    // SIGUSR2: a signal nothing else in the tests uses.
    ASSERT_TRUE(isDefaultSignalHandler(SIGUSR2));
    // Installing any handler, even an empty lambda, makes the signal non-default; resetting
    // restores the default handling.
    setSignalHandler(SIGUSR2, [](int) {});
    EXPECT_FALSE(isDefaultSignalHandler(SIGUSR2));
    resetSignalHandler(SIGUSR2);
    EXPECT_TRUE(isDefaultSignalHandler(SIGUSR2));
}
