// A main thread that waits for work that waits for it stops the process and names the wait
// (Debug builds); a stop of the whole process is no such wait, and the environment may turn
// the watchdog off.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <thread>

#include "Dispatch.h"
#include "Lock.h"
#include "MainThreadWatchdog.h"
#include "OperationQueue.h"
#include "TestSupport.h"

namespace {

constexpr const char* kSwitch = "OBRIN_MAIN_THREAD_WATCHDOG";

// Work on another thread that cannot finish until the main thread runs a block.
void waitForMain() {
    DispatchQueue::main()->sync([] {});
}

// Lowers the limit just before the wait that hangs, so that the waits that lead up to it may
// take what they take.
void lowerLimit() {
    setMainThreadWaitLimit(0.2);
}

struct HeldWait {
    const char* name;
    std::function<void()> hold;  // runs on the main thread and never returns by itself
    const char* message;         // what the process says before it stops
};

const HeldWait kHeldWaits[] = {
    {"SerialQueueSync",
     [] {
         auto q = DispatchQueue::createSerial("held-by-main");
         q->async(waitForMain);
         lowerLimit();
         q->sync([] {});
     },
     "main thread held 0\\.2 s in DispatchQueue::sync on queue \"held-by-main\""},
    {"Semaphore",
     [] {
         DispatchSemaphore done;
         DispatchQueue::global()->async([&] {
             waitForMain();
             done.signal();
         });
         lowerLimit();
         done.wait();
     },
     "main thread held 0\\.2 s in DispatchSemaphore::wait"},
    {"Group",
     [] {
         DispatchGroup group;
         group.async(DispatchQueue::global(), waitForMain);
         lowerLimit();
         group.wait();
     },
     "main thread held 0\\.2 s in DispatchGroup::wait"},
    {"Condition",
     [] {
         Condition condition;
         bool done = false;
         DispatchQueue::global()->async([&] {
             waitForMain();
             LockGuard guard(condition);
             done = true;
             condition.signal();
         });
         LockGuard guard(condition);
         lowerLimit();
         while (!done) condition.wait();
     },
     "main thread held 0\\.2 s in Condition::wait"},
    {"Lock",
     [] {
         Lock lock;
         DispatchSemaphore locked;
         DispatchQueue::global()->async([&] {
             LockGuard guard(lock);
             locked.signal();
             waitForMain();
         });
         locked.wait();
         lowerLimit();
         lock.lock();
     },
     "main thread held 0\\.2 s in Lock::lock"},
    {"OperationQueue",
     [] {
         OperationQueue queue;
         queue.setName("operations-held-by-main");
         queue.addOperationWithBlock(waitForMain);
         lowerLimit();
         queue.waitUntilAllOperationsAreFinished();
     },
     "main thread held 0\\.2 s in OperationQueue::waitUntilAllOperationsAreFinished on queue "
     "\"operations-held-by-main\""},
    {"Operation",
     [] {
         OperationQueue queue;
         lowerLimit();
         queue.addOperations({Operation::block(waitForMain)}, true);
     },
     "main thread held 0\\.2 s in Operation::waitUntilFinished"},
};

class MainThreadWatchdog : public testing::TestWithParam<HeldWait> {};

TEST_P(MainThreadWatchdog, StopsTheProcessAndNamesTheWait) {
#ifdef NDEBUG
    GTEST_SKIP() << "Release builds never stop a waiting main thread";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EnvironmentScope on(kSwitch, std::nullopt);
    EXPECT_DEATH(GetParam().hold(), GetParam().message);
#endif
}

INSTANTIATE_TEST_SUITE_P(Waits, MainThreadWatchdog, testing::ValuesIn(kHeldWaits),
                         [](const testing::TestParamInfo<HeldWait>& info) {
                             return std::string(info.param.name);
                         });

// ---- what the watchdog counts ------------------------------------------------------------------

constexpr double kLimit = 0.3;

// Real time, in the process forked below, where only calls that are safe after a fork may run.
void sleepReal(double seconds) {
    const auto whole = static_cast<time_t>(seconds);
    timespec left{whole, static_cast<long>((seconds - static_cast<double>(whole)) * 1e9)};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// The main thread waits on a condition until a byte arrives on `release`; a byte goes out on
// `parked` once it waits.
void waitOnTheMainThreadUntilReleased(int parked, int release) {
    auto* condition = new Condition;  // the process ends without unwinding
    auto* released = new bool(false);
    DispatchQueue::global()->async([=] {
        {
            // The main thread gives the lock up only inside its wait.
            LockGuard guard(*condition);
            (void)!::write(parked, "p", 1);
        }
        char byte;
        (void)!::read(release, &byte, 1);
        LockGuard guard(*condition);
        *released = true;
        condition->signal();
    });
    setMainThreadWaitLimit(kLimit);
    LockGuard guard(*condition);
    while (!*released) condition->wait();
}

// A debugger's breakpoint, Ctrl-Z or SIGSTOP holds every thread of the process: while it lasts
// nobody runs, so the main thread's wait is not what holds it. A process forked here stops this
// one during the wait for twice the limit, continues it and releases the wait a little later.
[[noreturn]] void waitThroughAStopOfTheProcess() {
    int parked[2];
    int release[2];
    if (::pipe(parked) != 0 || ::pipe(release) != 0) std::_Exit(3);
    const pid_t waiting = ::getpid();
    const pid_t stopper = ::fork();
    if (stopper < 0) std::_Exit(3);
    if (stopper == 0) {
        ::close(parked[1]);
        ::close(release[0]);
        char byte;
        if (::read(parked[0], &byte, 1) == 1) {
            ::kill(waiting, SIGSTOP);
            sleepReal(2 * kLimit);
            ::kill(waiting, SIGCONT);
            // Time enough to stop the process, had the stop counted.
            sleepReal(kLimit / 3);
        }
        (void)!::write(release[1], "r", 1);
        ::_exit(0);
    }
    ::close(parked[0]);
    ::close(release[1]);
    waitOnTheMainThreadUntilReleased(parked[1], release[0]);
    ::waitpid(stopper, nullptr, 0);
    std::_Exit(0);
}

// The main thread held twice the limit, then released.
[[noreturn]] void holdTheMainThreadPastTheLimit() {
    int release[2];
    if (::pipe(release) != 0) std::_Exit(3);
    DispatchQueue::global()->async([=] {
        // Real time: the hang that the watchdog stops when it is on.
        std::this_thread::sleep_for(std::chrono::duration<double>(2 * kLimit));
        (void)!::write(release[1], "r", 1);
    });
    int parked[2];
    if (::pipe(parked) != 0) std::_Exit(3);
    waitOnTheMainThreadUntilReleased(parked[1], release[0]);
    std::_Exit(0);
}

TEST(MainThreadWatchdogDeathTest, AStopOfTheWholeProcessIsNotTimeTheMainThreadWasHeld) {
#ifdef NDEBUG
    GTEST_SKIP() << "Release builds never stop a waiting main thread";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EnvironmentScope on(kSwitch, std::nullopt);
    EXPECT_EXIT(waitThroughAStopOfTheProcess(), testing::ExitedWithCode(0), "");
}

TEST(MainThreadWatchdogDeathTest, ZeroInTheEnvironmentTurnsItOff) {
#ifdef NDEBUG
    GTEST_SKIP() << "Release builds never stop a waiting main thread";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A process reads the switch once; the one the death test starts reads it afresh.
    EnvironmentScope off(kSwitch, "0");
    EXPECT_EXIT(holdTheMainThreadPastTheLimit(), testing::ExitedWithCode(0), "");
}

}  // namespace
