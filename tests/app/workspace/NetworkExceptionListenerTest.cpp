// The transfer listener: which events set the failure flags, the status sets counted per type,
// registrations (twice is once, with one immediate call), and delegates told from transfer
// threads while the main thread registers and unregisters.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "CNetworkExceptionListener.h"
#include "Clock.h"
#include "RunLoop.h"

namespace {

// Counts each call and keeps the type and the listener's failure flag for that type as read inside
// the call; the fields are atomic because transfer threads may call in while the main thread reads
// them.
class ListenerCountingDelegate : public CNetworkExceptionListenerDelegate {
public:
    void networkExceptionListenerReceiveStatusChange(CNetworkExceptionListener& listener,
                                                     int type) override {
        ++calls;
        lastType = type;
        lastFail = listener.hasNewFailItemForType(type);
    }
    std::atomic<int> calls{0};
    std::atomic<int> lastType{-1};
    std::atomic<bool> lastFail{false};
};

// Unregisters itself while being told.
class ListenerLeavingDelegate : public CNetworkExceptionListenerDelegate {
public:
    void networkExceptionListenerReceiveStatusChange(CNetworkExceptionListener& listener,
                                                     int type) override {
        ++calls;
        // The weak self-pointer keeps the delegate from owning itself; once self is reset, lock()
        // fails and the call only counts.
        if (auto me = self.lock()) listener.removeDelegate(me, type);
    }
    std::weak_ptr<ListenerLeavingDelegate> self;
    int calls = 0;
};

// The expected status lists per type, in the listener's own order. Type 0 is the type that
// sendItemStatusChanged reports to, and type 1 is the type that downloadItemStatusChanged reports
// to, as the next test shows.
TEST(NetworkExceptionListener, StatusSetsOfEachType) {
    using L = CNetworkExceptionListener;
    EXPECT_EQ(L::inProgressStatus(0), (std::vector<int32_t>{4, 1, 3, 8, 9}));
    EXPECT_EQ(L::failedStatus(0), (std::vector<int32_t>{5, 6}));
    EXPECT_EQ(L::inProgressStatus(1), (std::vector<int32_t>{0, 1, 5, 6, 2}));
    EXPECT_EQ(L::failedStatus(1), (std::vector<int32_t>{3}));
}

// Each case uses a fresh listener, so no flag carries over between cases. Status 2 for sends and
// status 4 for downloads are in neither list above, and the cases expect them to leave the flag
// clear, like the in-progress values.
TEST(NetworkExceptionListener, EachEventSetsTheFailureFlagOfItsType) {
    struct Case {
        const char* what;
        std::function<void(CNetworkExceptionListener&)> event;
        int type;
        bool fail;
    };
    const std::vector<Case> cases = {
        {"send item failed", [](auto& l) { l.sendItemStatusChanged(5); }, 0, true},
        {"send item refused", [](auto& l) { l.sendItemStatusChanged(6); }, 0, true},
        {"send item sending", [](auto& l) { l.sendItemStatusChanged(4); }, 0, false},
        {"send item sent", [](auto& l) { l.sendItemStatusChanged(2); }, 0, false},
        {"all items to failed", [](auto& l) { l.allSendItemsMovedTo(5); }, 0, true},
        {"all items to waiting", [](auto& l) { l.allSendItemsMovedTo(1); }, 0, false},
        {"download failed", [](auto& l) { l.downloadItemStatusChanged(3); }, 1, true},
        {"download running", [](auto& l) { l.downloadItemStatusChanged(0); }, 1, false},
        {"download finished", [](auto& l) { l.downloadItemStatusChanged(4); }, 1, false},
    };
    for (const auto& c : cases) {
        auto listener = std::make_shared<CNetworkExceptionListener>();
        auto delegate = std::make_shared<ListenerCountingDelegate>();
        listener->addDelegate(delegate, c.type);
        // addDelegate tells the new delegate once before any event, so every count below starts
        // from 1.
        ASSERT_EQ(delegate->calls, 1) << c.what;
        c.event(*listener);
        EXPECT_EQ(delegate->calls, 2) << c.what;
        EXPECT_EQ(delegate->lastType, c.type) << c.what;
        EXPECT_EQ(listener->hasNewFailItemForType(c.type), c.fail) << c.what;
        // 1 - c.type gives the other type (0 becomes 1, 1 becomes 0), whose flag the event must
        // leave clear.
        EXPECT_FALSE(listener->hasNewFailItemForType(1 - c.type)) << c.what;
    }
}

TEST(NetworkExceptionListener, ADelegateRegisteredTwiceIsOneEntryToldOnce) {
    auto listener = std::make_shared<CNetworkExceptionListener>();
    auto delegate = std::make_shared<ListenerCountingDelegate>();
    listener->addDelegate(delegate, 0);
    // Adding the same delegate for the same type again neither stores a second entry nor makes a
    // second immediate call.
    listener->addDelegate(delegate, 0);
    EXPECT_EQ(delegate->calls, 1);
    EXPECT_EQ(listener->numberOfDelegatesForType(0), 1u);
    listener->sendItemStatusChanged(5);
    EXPECT_EQ(delegate->calls, 2);
    listener->removeDelegate(delegate, 0);
    EXPECT_EQ(listener->numberOfDelegatesForType(0), 0u);
    // Once removed, the delegate gets no further calls, so the count stays at 2.
    listener->sendItemStatusChanged(5);
    EXPECT_EQ(delegate->calls, 2);
}

TEST(NetworkExceptionListener, ADelegateMayLeaveWhileBeingTold) {
    auto listener = std::make_shared<CNetworkExceptionListener>();
    auto leaving = std::make_shared<ListenerLeavingDelegate>();
    leaving->self = leaving;
    auto staying = std::make_shared<ListenerCountingDelegate>();
    listener->addDelegate(staying, 1);
    // self is cleared while registering, so the immediate call does not remove the delegate. It is
    // set again before the event, so the failure makes the delegate leave. Each delegate ends with
    // 2 calls (registration plus event), and only the staying one remains.
    leaving->self.reset();
    listener->addDelegate(leaving, 1);
    leaving->self = leaving;
    listener->downloadItemStatusChanged(3);
    EXPECT_EQ(leaving->calls, 2);
    EXPECT_EQ(staying->calls, 2);
    EXPECT_EQ(listener->numberOfDelegatesForType(1), 1u);
}

TEST(NetworkExceptionListener, CountingWithoutTransferManagersGivesZero) {
    ManualClockScope clock;
    auto listener = std::make_shared<CNetworkExceptionListener>();
    std::atomic<int> normal{-1}, fail{-1};
    listener->numberOfExceptionItemForType(0, [&](int n, int f) {
        normal = n;
        fail = f;
    });
    // Nothing is counted without send or download managers. The answer comes through the callback,
    // so the main loop is run for up to 5 s until it arrives.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return fail != -1; }, 5));
    EXPECT_EQ(normal, 0);
    EXPECT_EQ(fail, 0);
}

// Thread 0 reports send failures and thread 1 reports download failures nonstop, while the main
// thread adds and removes 300 delegates, alternating between types. Events may add calls beyond
// the registration call, hence GE. Both lists must end empty.
TEST(NetworkExceptionListener, EventsFromTransferThreadsWhileTheMainThreadRegisters) {
    auto listener = std::make_shared<CNetworkExceptionListener>();
    std::atomic<bool> stop{false};
    std::vector<std::thread> transfer;
    for (int t = 0; t < 2; ++t)
        transfer.emplace_back([&, t] {
            while (!stop) {
                if (t == 0)
                    listener->sendItemStatusChanged(5);
                else
                    listener->downloadItemStatusChanged(3);
            }
        });
    for (int i = 0; i < 300; ++i) {
        auto delegate = std::make_shared<ListenerCountingDelegate>();
        listener->addDelegate(delegate, i % 2);
        EXPECT_GE(delegate->calls, 1);
        listener->removeDelegate(delegate, i % 2);
    }
    // The threads capture listener and stop by reference, so they are stopped and joined before
    // the checks and before either goes out of scope.
    stop = true;
    for (auto& thread : transfer) thread.join();
    EXPECT_EQ(listener->numberOfDelegatesForType(0), 0u);
    EXPECT_EQ(listener->numberOfDelegatesForType(1), 0u);
}

}  // namespace
