#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "CDispatchQueueWrapper.h"
#include "CStaticVariableQueue.h"
#include "CWaitingSemaphore.h"
#include "Clock.h"
#include "RunLoop.h"

TEST(CDispatchQueueWrapper, NamedWrapperIsReentrant) {
    ManualClockScope clock;
    auto wrapper = CDispatchQueueWrapper::DispatchQueueWrapperWithName("state");
    EXPECT_EQ(wrapper->queue()->label(), "state");
    EXPECT_EQ(wrapper->key(), wrapper->queue().get());
    std::vector<int> order;
    wrapper->dispatchThreadSync([&] {
        order.push_back(1);
        wrapper->dispatchThreadSync([&] {
            order.push_back(2);
            wrapper->dispatchThreadSync([&] { order.push_back(3); });
        });
        order.push_back(4);
    });
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST(CDispatchQueueWrapper, KeysOfTheThreeForms) {
    static const char explicitKey = 0;
    struct Case {
        const char* name;
        std::shared_ptr<CDispatchQueueWrapper> wrapper;
        bool reentrant;
    };
    const Case cases[] = {
        {"init", CDispatchQueueWrapper::DispatchQueueWrapper(), false},
        {"name", CDispatchQueueWrapper::DispatchQueueWrapperWithName("n"), true},
        {"name and key", CDispatchQueueWrapper::DispatchQueueWrapperWithName("k", &explicitKey),
         true},
        {"name and no key", CDispatchQueueWrapper::DispatchQueueWrapperWithName("z", nullptr),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.wrapper->key() != nullptr, c.reentrant);
        // Code on the queue finds the queue's mark exactly when it is re-entrant; only then
        // does a nested synchronous run take the inline path instead of deadlocking.
        void* seen = nullptr;
        c.wrapper->dispatchThreadSync([&] {
            seen = c.wrapper->key() ? DispatchQueue::getSpecific(c.wrapper->key()) : nullptr;
        });
        EXPECT_EQ(seen != nullptr, c.reentrant);
        if (c.reentrant) {
            EXPECT_EQ(seen, c.wrapper->queue().get());
        }
    }
    EXPECT_EQ(CDispatchQueueWrapper::DispatchQueueWrapper()->queue()->label(), "");
}

TEST(CDispatchQueueWrapper, AsyncRunsInOrderOnTheQueue) {
    ManualClockScope clock;
    CDispatchQueueWrapper wrapper("ordered");
    std::vector<int> order;  // touched only on the serial queue, read after a sync run
    for (int i = 0; i < 10; ++i)
        wrapper.dispatchThreadAsync([&, i] {
            EXPECT_FALSE(isMainThread());
            order.push_back(i);
        });
    size_t seen = 0;
    // From the main thread, a sync run is not inline: it waits for the queued ones.
    wrapper.dispatchThreadSync([&] { seen = order.size(); });
    EXPECT_EQ(seen, 10u);
}

TEST(CStaticVariableQueue, GuardsSharedTablesReentrantly) {
    ManualClockScope clock;
    EXPECT_EQ(&CStaticVariableQueue::shared(), &CStaticVariableQueue::shared());
    EXPECT_EQ(CStaticVariableQueue::shared().wapper()->queue()->label(), "StaticVariableQueue");
    long counter = 0;
    DispatchGroup group;
    for (int i = 0; i < 8; ++i)
        group.async(DispatchQueue::global(), [&] {
            for (int k = 0; k < 200; ++k)
                CStaticVariableQueue::accessVariable(
                    [&] { CStaticVariableQueue::syncAccessVariable([&] { ++counter; }); });
        });
    group.wait();
    CStaticVariableQueue::accessVariable([&] { EXPECT_EQ(counter, 1600); });
    std::atomic<bool> ran{false};
    CStaticVariableQueue::asyncAccessVariable([&] { ran = true; });
    CStaticVariableQueue::accessVariable([] {});
    EXPECT_TRUE(ran.load());
}

TEST(CWaitingSemaphore, ReturnsOnceDoneIsCalled) {
    ManualClockScope clock;
    // Done before the block returns: no wait at all.
    int calls = 0;
    CWaitingSemaphore::waitUntilSignal([&](std::function<void()> done) {
        ++calls;
        done();
    });
    EXPECT_EQ(calls, 1);
    // Done later, from another thread.
    std::atomic<bool> signalled{false};
    CWaitingSemaphore::waitUntilSignal([&](std::function<void()> done) {
        DispatchQueue::global()->async([&signalled, done] {
            signalled = true;
            done();
            done();  // a second call does no harm
        });
    });
    EXPECT_TRUE(signalled.load());
    // The object form: a signal before the wait is not lost.
    CWaitingSemaphore semaphore;
    semaphore.stopWaiting();
    semaphore.waitingFinish();
}
