/*
 * Tests NotificationCenter in several areas. These are matching observers to posts by name and
 * sender object, removal by observer with optional name and object filters, changes made to the
 * observer list during a post, and token-based block observers that deliver on the main queue.
 * Concurrent add, post and remove are also covered. The tests use the addresses of plain ints as
 * observer identities. The main-thread cases drive RunLoop::main() from the test thread to run
 * queued deliveries.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "Dispatch.h"
#include "NotificationCenter.h"
#include "RunLoop.h"

namespace {

// A minimal Object subclass whose instances give distinct sender addresses.
struct Sender : Object {};

// Multiple inheritance: the Object part and the whole differ in address.
struct Mixin {
    virtual ~Mixin() = default;
    int pad = 0;
};
// The test below registers through the Mixin base and posts the shared Composite, and expects them
// to match as one sender.
struct Composite : Mixin, Object {};

}  // namespace

TEST(NotificationCenter, DeliversByNameAndObject) {
    Sender a, b;
    // Each row registers one observer with a name and object filter, posts once, and says whether
    // it fires. An empty observed name matches any name and a null observed object matches any
    // sender, but a wanted object is not matched by a post that has none.
    struct Case {
        const char* name;
        std::string observedName;
        const void* observedObject;
        std::string postedName;
        const void* postedObject;
        bool delivered;
    } cases[] = {
        {"same name, any object", "N", nullptr, "N", &a, true},
        {"same name, no object", "N", nullptr, "N", nullptr, true},
        {"other name", "N", nullptr, "M", nullptr, false},
        {"same object", "N", &a, "N", &a, true},
        {"other object", "N", &a, "N", &b, false},
        {"object wanted, none posted", "N", &a, "N", nullptr, false},
        {"every name, same object", "", &a, "X", &a, true},
        {"every name, other object", "", &a, "X", &b, false},
        {"names are case-sensitive", "N", nullptr, "n", nullptr, false},
    };
    for (const auto& c : cases) {
        // A fresh center for each row keeps rows from seeing each other's observers.
        NotificationCenter center;
        int calls = 0;
        int observer = 0;
        center.addObserver(
            &observer, [&](const Notification&) { ++calls; }, c.observedName, c.observedObject);
        center.postNotificationName(c.postedName, c.postedObject);
        EXPECT_EQ(calls, c.delivered ? 1 : 0) << c.name;
    }
}

TEST(NotificationCenter, CarriesTheObjectAndUserInfo) {
    NotificationCenter center;
    auto sender = std::make_shared<Composite>();
    Notification seen;
    int observer = 0;
    // Registered with a pointer to one base, posted with the shared object: the same object.
    center.addObserver(
        &observer, [&](const Notification& n) { seen = n; }, "Changed",
        static_cast<const Mixin*>(sender.get()));
    // The post passes the shared_ptr itself, so the notification holds an owning reference that
    // can be compared with sender.
    center.postNotificationName("Changed", sender, Dictionary{{"state", Value(2)}});
    EXPECT_EQ(seen.name, "Changed");
    EXPECT_EQ(seen.object.object(), sender);
    EXPECT_EQ(seen.userInfo.get("state"), Value(2));
}

TEST(NotificationCenter, RemovesByObserverNameAndObject) {
    Sender a, b;
    NotificationCenter center;
    int o1 = 0, o2 = 0;
    std::vector<std::string> log;
    // record builds an observer that logs tag:name. tag is captured by value because the factory's
    // argument ends when it returns.
    auto record = [&](std::string tag) {
        return [&log, tag](const Notification& n) { log.push_back(tag + ":" + n.name); };
    };
    // setUp re-registers o1 for N from a, N from b and M from anyone, and o2 for N from anyone.
    // postAll then gives five deliveries, in registration order within each post: 1:N 2:N, 1:N
    // 2:N, 1:M.
    auto setUp = [&] {
        center.removeObserver(&o1);
        center.removeObserver(&o2);
        center.addObserver(&o1, record("1"), "N", &a);
        center.addObserver(&o1, record("1"), "N", &b);
        center.addObserver(&o1, record("1"), "M");
        center.addObserver(&o2, record("2"), "N");
        log.clear();
    };
    auto postAll = [&] {
        center.postNotificationName("N", &a);
        center.postNotificationName("N", &b);
        center.postNotificationName("M");
    };

    setUp();
    center.removeObserver(&o1);
    postAll();
    EXPECT_EQ(log, (std::vector<std::string>{"2:N", "2:N"}));

    setUp();
    center.removeObserver(&o1, "N", &a);  // one name, one object
    postAll();
    EXPECT_EQ(log, (std::vector<std::string>{"2:N", "1:N", "2:N", "1:M"}));

    setUp();
    // Removes both of o1's N registrations whatever their object; its M registration stays.
    center.removeObserver(&o1, "N");  // one name, any object
    postAll();
    EXPECT_EQ(log, (std::vector<std::string>{"2:N", "2:N", "1:M"}));

    setUp();
    // An empty name with object b removes only o1's registration for b. The M registration, made
    // with no object, stays.
    center.removeObserver(&o1, "", &b);  // any name, one object
    postAll();
    EXPECT_EQ(log, (std::vector<std::string>{"1:N", "2:N", "2:N", "1:M"}));
}

// The first callback removes the second observer and adds a third during the post. The second must
// not fire in this post, and the third appears only on the next post, after first is gone.
TEST(NotificationCenter, ObserversRemovedDuringAPostAreNotCalled) {
    NotificationCenter center;
    int first = 0, second = 0, third = 0;
    std::vector<std::string> log;
    center.addObserver(
        &first,
        [&](const Notification&) {
            log.push_back("first");
            center.removeObserver(&second);
            // Added during the post: not part of this post.
            center.addObserver(
                &third, [&](const Notification&) { log.push_back("third"); }, "N");
        },
        "N");
    center.addObserver(
        &second, [&](const Notification&) { log.push_back("second"); }, "N");
    center.postNotificationName("N");
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
    log.clear();
    center.removeObserver(&first);
    center.postNotificationName("N");
    EXPECT_EQ(log, (std::vector<std::string>{"third"}));
}

TEST(NotificationCenter, BlockObserversEndWithTheirToken) {
    NotificationCenter center;
    int calls = 0;
    // The returned token is the handle for removal; removeObserver(token) ends the block observer.
    auto token = center.addObserverForName("N", nullptr, [&](const Notification&) { ++calls; });
    ASSERT_NE(token, nullptr);
    center.postNotificationName("N");  // posted on the main thread: delivered at once
    EXPECT_EQ(calls, 1);
    center.removeObserver(token);
    center.postNotificationName("N");
    EXPECT_EQ(calls, 1);
}

// When the post comes from a global-queue thread, the plain observer runs there synchronously,
// while the block observer is expected to run on the main thread only when the main run loop runs.
TEST(NotificationCenter, BlockObserversRunOnTheMainQueueWhenPostedElsewhere) {
    NotificationCenter center;
    std::atomic<int> onMain{0}, elsewhere{0};
    std::atomic<int> syncCalls{0};
    int observer = 0;
    auto token = center.addObserverForName("N", nullptr, [&](const Notification& n) {
        (isMainThread() ? onMain : elsewhere)++;
        EXPECT_EQ(n.userInfo.get("k"), Value(1));
    });
    center.addObserver(
        &observer,
        [&](const Notification&) {
            EXPECT_FALSE(isMainThread());  // plain observers run on the posting thread
            ++syncCalls;
        },
        "N");
    std::atomic<bool> posted{false};
    DispatchQueue::global()->async([&] {
        center.postNotificationName("N", nullptr, Dictionary{{"k", Value(1)}});
        posted = true;
    });
    // runUntil pumps the main loop until the post has finished and the block has run once on the
    // main thread. elsewhere staying 0 shows the block never ran on the posting thread.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return posted.load() && onMain.load() == 1; }));
    EXPECT_EQ(elsewhere.load(), 0);
    EXPECT_EQ(syncCalls.load(), 1);

    // Removed after the post but before the main queue ran it: not called.
    DispatchGroup group;
    group.async(DispatchQueue::global(), [&] {
        center.postNotificationName("N", nullptr, Dictionary{{"k", Value(1)}});
    });
    // The post finishes and queues the block for the main thread, but nothing runs it until
    // runPending. Removing the token in between must drop that queued delivery, so onMain stays 1.
    group.wait();  // the main loop does not run meanwhile
    center.removeObserver(token);
    RunLoop::main().runPending();
    EXPECT_EQ(onMain.load(), 1);
    // The plain observer captures locals by reference, so it is removed before they go out of
    // scope.
    center.removeObserver(&observer);
}

// Four threads each add an observer on their own name, post to it and remove it, 200 times. Each
// post reaches only that thread's observer, so exactly 4 × 200 = 800 calls are expected.
TEST(NotificationCenter, ThreadsAddRemoveAndPostTogether) {
    NotificationCenter center;
    std::atomic<int> calls{0};
    DispatchGroup group;
    for (int t = 0; t < 4; ++t) {
        group.async(DispatchQueue::global(), [&, t] {
            // self is on each thread's own stack, so the four observer identities differ.
            int self = 0;
            for (int i = 0; i < 200; ++i) {
                center.addObserver(
                    &self, [&](const Notification&) { ++calls; }, "N" + std::to_string(t));
                center.postNotificationName("N" + std::to_string(t));
                center.removeObserver(&self);
            }
        });
    }
    group.wait();
    EXPECT_EQ(calls.load(), 800);
}
