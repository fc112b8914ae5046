#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <string>

#include "CDispatchHelpers.h"
#include "Clock.h"
#include "UIAlertView.h"
#include "UncaughtExceptionHandler.h"

namespace {

// The user's tap, scripted: queued before the crash, it runs in the alert's modal wait,
// reports what the alert showed on stderr (where the death test reads it) and taps "退出".
void tapTheCrashAlertWhenShown() {
    dispatchMainQueueAsync([] {
        const auto alerts = UIAlertView::visibleAlerts();
        if (alerts.empty()) return;
        std::fprintf(stderr, "alert <%s> <%s> <%s>\n", alerts.back()->title().c_str(),
                     alerts.back()->message().c_str(),
                     alerts.back()->buttonTitleAtIndex(0).c_str());
        alerts.back()->tapButtonAtIndex(0);
    });
}

[[noreturn]] void throwRangeException() {
    throw NSException("NSRangeException", "index 3 beyond bounds");
}

// An exception that leaves a function that promises not to throw is not caught by anything
// (not even the test framework): the process's terminate path takes it.
void throwUncaught() noexcept {
    throwRangeException();
}

const char* const kAlertShown = "alert <异常错误> <“Obrin 1.0.0 1”发生异常错误！> <退出>";

#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif

// The alert of a fatal signal is shown from inside the signal handler, which allocates and
// locks: the thread sanitizer rightly reports that as signal-unsafe and ends the process
// with its own status, so those cases run in the other builds only.
#define SKIP_SIGNAL_ALERT_UNDER_THREAD_SANITIZER()                      \
    if (kThreadSanitizer)                                               \
    GTEST_SKIP() << "the thread sanitizer ends a process whose signal " \
                    "handler is not async-signal-safe"

class UncaughtExceptionHandlerDeathTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

}  // namespace

TEST_F(UncaughtExceptionHandlerDeathTest, UncaughtExceptionShowsTheAlertThenIsThrownAgain) {
    EXPECT_EXIT(
        {
            ManualClockScope clock;
            UncaughtExceptionHandler::install();
            UncaughtExceptionHandler::setExceptionBlock([](const NSException& e) {
                std::fprintf(stderr, "block <%s>\n", e.name().c_str());
            });
            tapTheCrashAlertWhenShown();
            throwUncaught();
        },
        ::testing::KilledBySignal(SIGABRT),
        std::string("block <NSRangeException>\n") + kAlertShown +
            "\n(.|\n)*terminate called after throwing an instance of 'NSException'"
            "(.|\n)*index 3 beyond bounds");
}

TEST_F(UncaughtExceptionHandlerDeathTest, FatalSignalShowsTheAlertThenEndsByTheSameSignal) {
    SKIP_SIGNAL_ALERT_UNDER_THREAD_SANITIZER();
    for (int signal : {SIGSEGV, SIGFPE, SIGPIPE, SIGABRT, SIGBUS}) {
        SCOPED_TRACE(signal);
        EXPECT_EXIT(
            {
                ManualClockScope clock;
                UncaughtExceptionHandler::install();
                tapTheCrashAlertWhenShown();
                ::raise(signal);
                std::fprintf(stderr, "survived\n");
                std::exit(0);
            },
            ::testing::KilledBySignal(signal), kAlertShown);
    }
}

TEST_F(UncaughtExceptionHandlerDeathTest, TheProcessWaitsForTheTap) {
    SKIP_SIGNAL_ALERT_UNDER_THREAD_SANITIZER();
    // Until the user taps, the process keeps running the loop (here the clock runs on and
    // the tap comes late).
    EXPECT_EXIT(
        {
            ManualClockScope clock;
            UncaughtExceptionHandler::install();
            dispatchMainThreadAfterDelay(30, [] {
                std::fprintf(stderr, "half a minute later\n");
                tapTheCrashAlertWhenShown();
            });
            ::raise(SIGILL);
        },
        ::testing::KilledBySignal(SIGILL), "half a minute later\nalert <");
}

TEST_F(UncaughtExceptionHandlerDeathTest, UninstallGivesTheSignalsTheirDefaultBack) {
    EXPECT_EXIT(
        {
            UncaughtExceptionHandler::install();
            UncaughtExceptionHandler::setExceptionBlock([](const NSException&) {});
            bool allHooked = NSGetUncaughtExceptionHandler() != nullptr;
            for (int signal : {SIGABRT, SIGILL, SIGSEGV, SIGFPE, SIGBUS, SIGPIPE})
                allHooked = allHooked && !isDefaultSignalHandler(signal);
            UncaughtExceptionHandler::uninstall();
            bool allDefault = NSGetUncaughtExceptionHandler() == nullptr;
            for (int signal : {SIGABRT, SIGILL, SIGSEGV, SIGFPE, SIGBUS, SIGPIPE})
                allDefault = allDefault && isDefaultSignalHandler(signal);
            std::fprintf(stderr, "hooked %d default %d\n", allHooked, allDefault);
            std::exit(allHooked && allDefault ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "hooked 1 default 1");
}

TEST(UncaughtExceptionHandler, BacktraceGivesAtMostFiveFramesAfterTheFirstFour) {
    const auto frames = UncaughtExceptionHandler::backtrace();
    EXPECT_EQ(frames.size(), 5u);  // a test runs many frames deep
    for (const auto& frame : frames) EXPECT_FALSE(frame.empty());
    const auto all = callStackSymbols();
    ASSERT_GT(all.size(), 9u);
    EXPECT_LE(callStackSymbols(3).size(), 3u);
}
