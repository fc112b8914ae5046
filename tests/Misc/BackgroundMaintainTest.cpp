/*
 * Tests the background keep-alive object. Services are registered as key/delegate pairs, and each
 * one is polled through isNeedBackgroundMaintain when the keep-alive decides whether to go on.
 * While the application is in the background, a silent, endlessly looping audio player keeps it
 * running under a playback session that mixes with others. The fixture resets the shared
 * application and audio-session fakes around every test and drives time with a manual clock, so
 * queued work runs only when settle or Clock::advance is called.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "AVAudioSession.h"
#include "CBackgroundMaintain.h"
#include "Clock.h"
#include "Dispatch.h"
#include "UIApplication.h"

namespace {

// A transfer queue as the keep-alive sees it: a service that needs keep-alive or not.
class FakeService : public Object, public CBackgroundMaintainDelegate {
public:
    explicit FakeService(bool needs) : needs(needs) {}
    // Counts every poll, so a test can check how often the keep-alive asked;
    // NoServiceInNeedStopsTheSilentAudio expects exactly one poll after entering the background
    // and settling.
    bool isNeedBackgroundMaintain() override {
        ++asked;
        return needs;
    }
    std::string className() const override { return "FakeService"; }
    std::atomic<bool> needs;
    std::atomic<int> asked{0};
};

class BackgroundMaintainTest : public ::testing::Test {
protected:
    // The application and audio session are process-wide singletons, so they are reset before the
    // keep-alive under test is built; a fresh instance per test keeps registered services from
    // carrying over.
    void SetUp() override {
        UIApplication::sharedApplication()->reset();
        AVAudioSession::sharedInstance().reset();
        maintain = std::make_shared<CBackgroundMaintain>();
    }
    // The local instance is dropped and the shared one released before the singletons are reset,
    // so no keep-alive from this test outlives it into the next.
    void TearDown() override {
        maintain.reset();
        CBackgroundMaintain::releaseBackgroundMaintain();
        UIApplication::sharedApplication()->reset();
        AVAudioSession::sharedInstance().reset();
    }
    // Lets queued work (the lock queue, the main queue) run.
    static void settle() { Clock::advance(0); }

    // Registers one service per call; calling it twice with the same key gives two entries rather
    // than replacing the first.
    void add(const std::string& key, const std::shared_ptr<FakeService>& service) {
        Dictionary services;
        services.set(key, Value(service));
        maintain->addBackgroundService(services);
    }

    // Declared before maintain, so virtual time is held for as long as the keep-alive exists and
    // is destroyed after it.
    ManualClockScope clock;
    std::shared_ptr<CBackgroundMaintain> maintain;
};

}  // namespace

// Before initBackgroundMaintain, the class-level queries answer no and finishing a task does
// nothing, even in the background. A second init returns the same instance, and after release the
// key lookup answers no again.
TEST_F(BackgroundMaintainTest, ClassLevelFormsDoNothingWithoutTheSharedInstance) {
    UIApplication::sharedApplication()->enterBackground();
    ASSERT_FALSE(CBackgroundMaintain::sharedBackgroundMaintain());
    EXPECT_FALSE(CBackgroundMaintain::sharedIsBackgrounsService("download"));
    CBackgroundMaintain::sharedBackgroundTaskIsFinished("download");
    settle();

    CBackgroundMaintain::initBackgroundMaintain();
    const auto shared = CBackgroundMaintain::sharedBackgroundMaintain();
    ASSERT_TRUE(shared);
    CBackgroundMaintain::initBackgroundMaintain();
    EXPECT_EQ(CBackgroundMaintain::sharedBackgroundMaintain(), shared);
    Dictionary services;
    services.set("download", Value(std::make_shared<FakeService>(true)));
    shared->addBackgroundService(services);
    EXPECT_TRUE(CBackgroundMaintain::sharedIsBackgrounsService("download"));
    EXPECT_FALSE(CBackgroundMaintain::sharedIsBackgrounsService("send"));
    CBackgroundMaintain::releaseBackgroundMaintain();
    EXPECT_FALSE(CBackgroundMaintain::sharedIsBackgrounsService("download"));
}

// Entries keep insertion order. isNeedMaintain polls each entry and stores "1" for the first,
// which needs keep-alive, and "0" for the second. stateOfService reads the first match, so
// removing the first entry exposes the second entry's "0".
TEST_F(BackgroundMaintainTest, ARepeatedKeyAddsASecondEntryAndLookupFindsTheFirst) {
    const auto first = std::make_shared<FakeService>(true);
    const auto second = std::make_shared<FakeService>(false);
    add("download", first);
    add("download", second);
    const auto entries = maintain->backgroundServices();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(maintain->isBackgrounsService("download"));
    EXPECT_FALSE(maintain->isBackgrounsService("send"));

    EXPECT_TRUE(maintain->isNeedMaintain());
    // Only the first answers YES; the lookup by key sees the first entry.
    EXPECT_EQ(maintain->stateOfService("download"), "1");
    // Each entry's value is itself a key/value pair whose value holds the stored state text.
    EXPECT_EQ(*entries[1]->idValue().objectAs<CKvPair>()->idValue().string(), "0");

    maintain->removeBackgroundService({entries[0]});
    EXPECT_EQ(maintain->stateOfService("download"), "0");
    maintain->removeAllBackgroundService();
    EXPECT_FALSE(maintain->isBackgrounsService("download"));
}

// Entering the background starts a zero-volume player with a negative loop count under a playback
// session that mixes with others. Entering the foreground drops and stops the player and
// deactivates the session, but the mix option stays set.
TEST_F(BackgroundMaintainTest, ResigningActivePlaysSilenceAndBecomingActiveStopsIt) {
    auto& app = *UIApplication::sharedApplication();
    auto& session = AVAudioSession::sharedInstance();
    app.enterBackground();
    const auto player = maintain->player();
    ASSERT_TRUE(player);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(player->volume(), 0.0f);
    EXPECT_LT(player->numberOfLoops(), 0);
    EXPECT_EQ(session.category(), AVAudioSessionCategoryPlayback);
    EXPECT_EQ(session.categoryOptions(), AVAudioSessionCategoryOptionMixWithOthers);
    EXPECT_TRUE(session.isActive());
    Clock::advance(600);  // loops for as long as the application stays in the background
    EXPECT_TRUE(player->isPlaying());

    app.enterForeground();
    EXPECT_FALSE(maintain->player());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(session.categoryOptions(), AVAudioSessionCategoryOptionMixWithOthers);
    EXPECT_FALSE(session.isActive());
}

// With only a service that answers no, the player exists right after entering the background but
// is gone once queued work runs. That service was polled exactly once, and its state is recorded
// as "0".
TEST_F(BackgroundMaintainTest, NoServiceInNeedStopsTheSilentAudio) {
    const auto idle = std::make_shared<FakeService>(false);
    add("send", idle);
    UIApplication::sharedApplication()->enterBackground();
    ASSERT_TRUE(maintain->player());
    EXPECT_FALSE(maintain->isNeedMaintain());
    settle();
    EXPECT_FALSE(maintain->player());
    EXPECT_EQ(idle->asked, 1);
    EXPECT_EQ(maintain->stateOfService("send"), "0");
}

// A finish clears a key's "1" only while in the background. The suspend block runs once, when no
// "1" is left, and then maintaining ends and the player goes. The block is dropped with the
// keep-alive, so a later finish calls nothing.
TEST_F(BackgroundMaintainTest, FinishedTasksEndTheKeepAliveWhenNoneIsLeft) {
    const auto download = std::make_shared<FakeService>(true);
    const auto send = std::make_shared<FakeService>(true);
    add("download", download);
    add("send", send);
    int suspended = 0;
    maintain->startMaintainWithSuspendBlock([&] { ++suspended; });
    // This poll sets both states to "1" before any finish.
    ASSERT_TRUE(maintain->isNeedMaintain());

    // While active a finished task changes nothing.
    maintain->backgroundTaskIsFinished("download");
    settle();
    EXPECT_EQ(maintain->stateOfService("download"), "1");

    UIApplication::sharedApplication()->enterBackground();
    ASSERT_TRUE(maintain->player());
    maintain->backgroundTaskIsFinished("download");
    settle();
    EXPECT_EQ(maintain->stateOfService("download"), "0");
    EXPECT_EQ(maintain->stateOfService("send"), "1");
    EXPECT_EQ(suspended, 0);
    EXPECT_TRUE(maintain->isMaintaining());

    maintain->backgroundTaskIsFinished("unknown");  // no entry: only the "1" check
    settle();
    EXPECT_EQ(suspended, 0);

    maintain->backgroundTaskIsFinished("send");
    settle();
    EXPECT_EQ(suspended, 1);
    EXPECT_FALSE(maintain->isMaintaining());
    EXPECT_FALSE(maintain->player());
    EXPECT_EQ(maintain->stateOfService("send"), "0");

    maintain->backgroundTaskIsFinished("send");  // the block was dropped with the keep-alive
    settle();
    EXPECT_EQ(suspended, 1);
}

// An audio interruption on its own ends maintaining and calls the suspend block as it begins;
// ending the interruption neither restarts the keep-alive nor calls the block again.
TEST_F(BackgroundMaintainTest, InterruptionEndsMaintainingAndCallsTheSuspendBlock) {
    int suspended = 0;
    maintain->startMaintainWithSuspendBlock([&] { ++suspended; });
    UIApplication::sharedApplication()->enterBackground();
    const auto player = maintain->player();
    ASSERT_TRUE(player);
    player->beginInterruption();
    EXPECT_EQ(suspended, 1);
    EXPECT_FALSE(maintain->isMaintaining());
    player->endInterruption();
    EXPECT_EQ(suspended, 1);
}

// stopMaintainIfMaintaining returns false before any start and true after one, resets the states
// to "0" and does not call the suspend block. terminateMaintain does call the block, once queued
// work runs, and removes the player.
TEST_F(BackgroundMaintainTest, StopAndTerminate) {
    add("download", std::make_shared<FakeService>(true));
    EXPECT_FALSE(maintain->stopMaintainIfMaintaining());
    int suspended = 0;
    maintain->startMaintainWithSuspendBlock([&] { ++suspended; });
    // Polls the service so its state is "1" before the stop; the "0" checked afterwards shows that
    // the stop reset it.
    maintain->isNeedMaintain();
    EXPECT_TRUE(maintain->stopMaintainIfMaintaining());
    EXPECT_FALSE(maintain->isMaintaining());
    EXPECT_EQ(maintain->stateOfService("download"), "0");
    EXPECT_EQ(suspended, 0);

    maintain->startMaintainWithSuspendBlock([&] { ++suspended; });
    UIApplication::sharedApplication()->enterBackground();
    maintain->terminateMaintain();
    settle();
    EXPECT_EQ(suspended, 1);
    EXPECT_FALSE(maintain->isMaintaining());
    EXPECT_FALSE(maintain->player());
}

// Releasing the shared instance from a global queue still stops the player and deactivates the
// session once settle has run the queued work.
TEST_F(BackgroundMaintainTest, ReleasedFromAWorkerItStillStopsItsAudioOnTheMainThread) {
    auto& session = AVAudioSession::sharedInstance();
    CBackgroundMaintain::initBackgroundMaintain();
    UIApplication::sharedApplication()->enterBackground();
    // Kept as a separate owner so the player can still be inspected after the shared instance is
    // gone.
    std::shared_ptr<AVAudioPlayer> player =
        CBackgroundMaintain::sharedBackgroundMaintain()->player();
    ASSERT_TRUE(player);
    ASSERT_TRUE(player->isPlaying());
    ASSERT_TRUE(session.isActive());

    // The transfer queues' workers are the ones that may let go of it.
    DispatchQueue::global()->async([] { CBackgroundMaintain::releaseBackgroundMaintain(); });
    settle();
    EXPECT_FALSE(CBackgroundMaintain::sharedBackgroundMaintain());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(session.isActive());
}
