// The new-affair counts: pushes of type 15 through the real push dispatch, the counts in
// "affairNewMessage.plist" of a temporary user folder, the notification after each push, the
// application's icon badge, restarts, a corrupt file, a change of enterprise and pushes from
// two threads while the screen clears a count.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "CAffairNewMessageManager.h"
#include "CContext.h"
#include "CHeartBeatEngine.h"
#include "CMessageInstanceObj.h"
#include "Dispatch.h"
#include "NotificationCenter.h"
#include "PropertyList.h"
#include "RunLoop.h"
#include "TempDir.h"
#include "UIApplication.h"

namespace fs = std::filesystem;

namespace {

// The enterprise every test starts in; stored(), file() and push() default to it, and the
// enterprise test switches between it and 2002.
constexpr int32_t kNewAffairEnterprise = 1007607;

// Builds a bare push carrying only a type and content. Type 15 is the one the tests expect to be
// counted, and the content serves as the affair id, so nullopt or empty content tests a push
// without an id.
std::shared_ptr<CMessageInstanceObj> newAffairPush(const std::optional<std::string>& content,
                                                   int32_t type = 15) {
    auto message = std::make_shared<CMessageInstanceObj>();
    message->setNMessagetype(type);
    message->setSzContent(content);
    return message;
}

class AffairNewMessageTest : public ::testing::Test {
protected:
    // The context and the enterprise folder are set up before the manager is released and the
    // services installed, so a manager created later finds its folder ready. The observer stores
    // each notification's affair id and count under m_noteMutex, because the threaded tests push
    // from global-queue threads.
    void SetUp() override {
        CContext::clearContext();
        useEnterprise(kNewAffairEnterprise);
        CAffairNewMessageManager::releaseDefMagager();
        CAffairNewMessageManager::installAffairServices();
        UIApplication::sharedApplication()->reset();
        NotificationCenter::defaultCenter().addObserver(
            this,
            [this](const Notification& note) {
                std::lock_guard lock(m_noteMutex);
                notes.emplace_back(
                    note.userInfo[CAffairNewMessageManager::kAffairIdKey].stringValue(),
                    note.userInfo[CAffairNewMessageManager::kValueKey].integerValue());
            },
            CAffairNewMessageManager::kNotification);
    }
    // Observing stops first so no notification reaches a fixture being destroyed. Running the main
    // queue's pending work before resetting the application means a badge total queued by a worker
    // lands before the reset, not in the next test.
    void TearDown() override {
        NotificationCenter::defaultCenter().removeObserver(this);
        CAffairNewMessageManager::releaseDefMagager();
        CAffairServices::setShared(nullptr);
        RunLoop::main().runPending();
        UIApplication::sharedApplication()->reset();
        CContext::releaseContext();
    }

    // Points the context at the user folder under the temporary home with the given enterprise,
    // and creates that enterprise's infodir for the counts file. Called mid-test, it switches the
    // enterprise the manager reads from.
    void useEnterprise(int32_t enterprise) {
        CContext::GetContext()->update([&](CContextFields& f) {
            f.m_szUserpath = home.str() + "/5201001";
            f.m_nEnterprisenumber = enterprise;
        });
        // The login prepares the folder.
        fs::create_directories(infodir(enterprise));
    }
    fs::path infodir(int32_t enterprise) const {
        return home.path() / "5201001" / "ent" / std::to_string(enterprise) / "infodir";
    }
    fs::path file(int32_t enterprise = kNewAffairEnterprise) const {
        return infodir(enterprise) / CAffairNewMessageManager::kFileName;
    }
    // A missing or unreadable file reads as an empty dictionary, so an empty result does not tell
    // an absent file from an empty one.
    Dictionary stored(int32_t enterprise = kNewAffairEnterprise) const {
        return PropertyList::readDictionary(file(enterprise).string()).value_or(Dictionary{});
    }
    // Through the push engine's dispatch, as a delivered push goes.
    void push(const std::optional<std::string>& content, int32_t type = 15) {
        // sound starts true so the check below proves the dispatch turned it off for type 15;
        // other types leave it unchecked.
        bool sound = true;
        engine->NewMessageDeliverCategoryOpeateion(newAffairPush(content, type), &sound);
        if (type == 15) {
            EXPECT_FALSE(sound) << "a new affair plays no sound";
        }
    }
    static long badge() { return UIApplication::sharedApplication()->applicationIconBadgeNumber(); }

    TempDir home;
    std::shared_ptr<CHeartBeatEngine> engine = std::make_shared<CHeartBeatEngine>();
    std::mutex m_noteMutex;
    std::vector<std::pair<std::string, int64_t>> notes;
};

// Each push posts the running count for its affair, so three pushes give notifications 1, 2 and 3,
// and the badge and the file both end at 3.
TEST_F(AffairNewMessageTest, ThreePushesCountThreeWithANotificationEachAndTheBadge) {
    for (int i = 0; i < 3; ++i) push("a1b2");
    auto manager = CAffairNewMessageManager::defMagager();
    EXPECT_EQ(manager->newMessageNumForAffairId("a1b2"), 3);
    EXPECT_EQ(notes, (std::vector<std::pair<std::string, int64_t>>{
                         {"a1b2", 1}, {"a1b2", 2}, {"a1b2", 3}}));
    EXPECT_EQ(badge(), 3);
    EXPECT_EQ(stored()["a1b2"].integerValue(), 3);
}

// The badge is the sum over affairs: 2 for first plus 1 for second is 3, and clearing first drops
// it to 1. A cleared affair leaves the file rather than being stored as 0, and clearing posts no
// notification.
TEST_F(AffairNewMessageTest, TwoAffairsSumInTheBadgeAndClearingOneLeavesTheOther) {
    push("first");
    push("first");
    push("second");
    auto manager = CAffairNewMessageManager::defMagager();
    EXPECT_EQ(manager->newMessageNum(), 3);
    EXPECT_EQ(badge(), 3);
    notes.clear();
    manager->clearNewTagForAffairId("first");
    EXPECT_EQ(badge(), 1);
    EXPECT_EQ(manager->newMessageNumForAffairId("first"), 0);
    EXPECT_TRUE(notes.empty()) << "clearing posts nothing";
    EXPECT_EQ(stored(), (Dictionary{{"second", Value(1)}}));
}

// The first defMagager call creates the file, so the test deletes it and sets a badge of 7 to show
// that clearing an id with no count neither recreates the file nor recomputes the badge.
TEST_F(AffairNewMessageTest, ClearingAnUnknownIdWritesNothingAndKeepsTheBadge) {
    auto manager = CAffairNewMessageManager::defMagager();
    ASSERT_TRUE(fs::exists(file())) << "a missing file is replaced by an empty one";
    fs::remove(file());
    UIApplication::sharedApplication()->setApplicationIconBadgeNumber(7);
    manager->clearNewTagForAffairId("nobody");
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_EQ(badge(), 7);
}

// Types 1, 2 and 16 through the dispatch, type 15 with no content or empty content, and type 14 or
// a null message handed straight to reciveNewMessage all leave the count at 0, post nothing and
// keep the file empty.
TEST_F(AffairNewMessageTest, OtherTypesAndPushesWithoutContentCountNothing) {
    struct Row {
        std::optional<std::string> content;
        int32_t type;
    };
    const Row rows[] = {{"a", 1}, {"a", 2}, {"a", 16}, {std::nullopt, 15}, {"", 15}};
    for (const auto& row : rows) push(row.content, row.type);
    // Straight to the manager, too.
    CAffairNewMessageManager::defMagager()->reciveNewMessage(newAffairPush("a", 14));
    CAffairNewMessageManager::defMagager()->reciveNewMessage(nullptr);
    EXPECT_EQ(CAffairNewMessageManager::defMagager()->newMessageNum(), 0);
    EXPECT_TRUE(notes.empty());
    EXPECT_TRUE(stored().empty());
}

// Releasing the manager and setting the badge back to 0 models a restart; the new manager reads x
// = 1 and y = 2 back from the file and sets the badge to their sum, 3.
TEST_F(AffairNewMessageTest, ARestartReadsTheCountsBackAndSetsTheBadge) {
    push("x");
    push("y");
    push("y");
    CAffairNewMessageManager::releaseDefMagager();
    UIApplication::sharedApplication()->reset();
    EXPECT_EQ(badge(), 0);
    auto again = CAffairNewMessageManager::defMagager();
    EXPECT_EQ(again->newMessageNumForAffairId("y"), 2);
    EXPECT_EQ(badge(), 3);
}

TEST_F(AffairNewMessageTest, ACorruptFileStartsEmptyAndIsRewritten) {
    struct Row {
        const char* label;
        const char* bytes;
    };
    const Row rows[] = {
        {"not a plist", "garbage <plist"},
        {"empty", ""},
        {"an array", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>"},
    };
    // Each row writes its bytes over the file while no manager exists, then checks that the next
    // manager starts with no counts, rewrites the file as a readable dictionary and counts a new
    // push from 1. The file is removed so every row starts alike.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        CAffairNewMessageManager::releaseDefMagager();
        std::ofstream(file(), std::ios::trunc) << row.bytes;
        auto manager = CAffairNewMessageManager::defMagager();
        EXPECT_EQ(manager->newMessageNum(), 0);
        EXPECT_TRUE(PropertyList::readDictionary(file().string()).has_value());
        push("z");
        EXPECT_EQ(stored()["z"].integerValue(), 1);
        fs::remove(file());
    }
    // Counts that are not positive integers are not counts.
    CAffairNewMessageManager::releaseDefMagager();
    ASSERT_TRUE(PropertyList::writeDictionary(
        Dictionary{{"ok", Value(2)}, {"text", Value("x")}, {"zero", Value(0)}}, file().string(),
        true));
    // dicNewTag holds what the manager loaded, so of the three entries only ok with 2 remains: the
    // text value and the zero are dropped.
    EXPECT_EQ(CAffairNewMessageManager::defMagager()->dicNewTag(), (Dictionary{{"ok", Value(2)}}));
}

// The manager follows the context's current enterprise: after the switch to 2002 it reports 0 for
// one, each enterprise's file holds only its own push, and switching back shows one at 1 again
// while two stays unseen.
TEST_F(AffairNewMessageTest, CountsStayWithTheEnterpriseTheyCameFor) {
    push("one");
    useEnterprise(2002);
    push("two");
    auto manager = CAffairNewMessageManager::defMagager();
    EXPECT_EQ(manager->newMessageNumForAffairId("one"), 0);
    EXPECT_EQ(stored(kNewAffairEnterprise), (Dictionary{{"one", Value(1)}}));
    EXPECT_EQ(stored(2002), (Dictionary{{"two", Value(1)}}));
    useEnterprise(kNewAffairEnterprise);
    EXPECT_EQ(manager->newMessageNumForAffairId("one"), 1);
    EXPECT_EQ(manager->newMessageNumForAffairId("two"), 0);
}

// A total queued to the main thread by a worker's push lands after a newer total the screen set
// on the main thread meanwhile: it must not replace it.
TEST_F(AffairNewMessageTest, ABadgeQueuedByAWorkerNeverReplacesANewerOne) {
    auto manager = CAffairNewMessageManager::defMagager();
    push("kept");
    ASSERT_EQ(badge(), 1);
    std::atomic<bool> pushed{false};
    // The worker's push raises the total to 2 and queues that badge on the main queue, which
    // nothing runs until runPending below.
    DispatchQueue::global()->async([&] {
        push("queued");
        pushed = true;
    });
    while (!pushed.load()) std::this_thread::yield();
    EXPECT_EQ(badge(), 1) << "the worker's total waits for the main queue";
    // The screen clears queued on the main thread, which sets the badge straight to the newer
    // total of 1.
    manager->clearNewTagForAffairId("queued");
    EXPECT_EQ(badge(), 1);
    // Runs the stale total of 2 queued earlier; the badge must stay at 1.
    RunLoop::main().runPending();
    EXPECT_EQ(badge(), 1) << "the older total of 2 came too late";

    // Totals queued in order all land, the last one last.
    std::atomic<int> done{0};
    // The worker's three pushes queue totals of 2, 3 and 4; run in order they end at 4, which is 1
    // for kept plus 3 for later.
    DispatchQueue::global()->async([&] {
        for (int i = 0; i < 3; ++i) push("later");
        ++done;
    });
    while (done.load() < 1) std::this_thread::yield();
    RunLoop::main().runPending();
    EXPECT_EQ(badge(), 4);
}

TEST_F(AffairNewMessageTest, PushesFromTwoThreadsWhileTheScreenClearsLoseNothing) {
    constexpr int kPushes = 200;
    auto manager = CAffairNewMessageManager::defMagager();
    std::atomic<int> finished{0};
    // Two workers each push 200 times to their own affair while the main thread keeps pushing and
    // clearing tapped and draining the main queue; no worker count may be lost.
    for (const char* id : {"left", "right"}) {
        DispatchQueue::global()->async([&, id] {
            for (int i = 0; i < kPushes; ++i) push(std::string(id));
            ++finished;
        });
    }
    // The screen clears another affair's count on the main thread meanwhile.
    while (finished.load() < 2) {
        push("tapped");
        manager->clearNewTagForAffairId("tapped");
        RunLoop::main().runPending();
    }
    RunLoop::main().runPending();
    EXPECT_EQ(manager->newMessageNumForAffairId("left"), kPushes);
    EXPECT_EQ(manager->newMessageNumForAffairId("right"), kPushes);
    EXPECT_EQ(manager->newMessageNumForAffairId("tapped"), 0);
    // The file ends with only the two worker affairs at 200 each, since the last clear removed
    // tapped.
    const Dictionary file = stored();
    EXPECT_EQ(file.size(), 2u);
    EXPECT_EQ(file["left"].integerValue(), kPushes);
    EXPECT_EQ(file["right"].integerValue(), kPushes);
    // Once the queued totals are drained, clearing left leaves the badge at 200, the count for
    // right.
    manager->clearNewTagForAffairId("left");
    RunLoop::main().runPending();
    EXPECT_EQ(badge(), kPushes);
}

}  // namespace
