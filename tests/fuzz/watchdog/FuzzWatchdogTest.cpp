// The watchdog of the threaded fuzz targets: a run whose work hangs on another thread is
// aborted with its message once the limit passes (real time: a fuzzer's limit is a real
// one); runs that end in time are not.

#include <gtest/gtest.h>

#include <future>

#include "Dispatch.h"
#include "FuzzWatchdog.h"

namespace {

// A run that hands its work to a queue's thread and waits for it, as the stream and store
// targets do; the work waits for something that never comes.
void hangingRun(double limit) {
    FuzzRunGuard guard(limit);
    auto queue = DispatchQueue::createSerial("fuzz.worker");
    auto never = std::make_shared<std::promise<void>>();
    std::promise<void> finished;
    queue->async([never, &finished] {
        never->get_future().wait();
        finished.set_value();
    });
    finished.get_future().wait();
}

TEST(FuzzWatchdogDeathTest, ARunThatHangsOnAnotherThreadIsAborted) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(hangingRun(0.2), "fuzz run over its limit \\(0\\.2 s\\)");
}

TEST(FuzzWatchdogTest, RunsThatEndInTimeGoOn) {
    for (int i = 0; i < 3; ++i) {
        FuzzRunGuard guard(5);
        auto queue = DispatchQueue::createSerial("fuzz.worker");
        std::promise<void> finished;
        queue->async([&finished] { finished.set_value(); });
        finished.get_future().wait();
    }
    SUCCEED();
}

}  // namespace
