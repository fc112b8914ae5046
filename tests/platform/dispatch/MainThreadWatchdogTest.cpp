// A main thread that waits for work that waits for it stops the process and names the wait
// (Debug builds).

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Dispatch.h"
#include "Lock.h"
#include "MainThreadWatchdog.h"
#include "OperationQueue.h"

namespace {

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
    EXPECT_DEATH(GetParam().hold(), GetParam().message);
#endif
}

INSTANTIATE_TEST_SUITE_P(Waits, MainThreadWatchdog, testing::ValuesIn(kHeldWaits),
                         [](const testing::TestParamInfo<HeldWait>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
