// The progress panel: hold counts, fades on the manual clock, delayed and forced releases,
// the box's layout by its parts, touches, calls from worker threads and the global panel.

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "CProgressViewPanelHelper.h"
#include "Dispatch.h"
#include "NSStringExtend.h"
#include "ScreenTestSupport.h"
#include "UIButton.h"
#include "UIFont.h"
#include "UIWindow.h"

namespace {

// An owner that records what its panels tell it, and may force the release on a touch.
class PanelOwner : public CProgressViewPanelDelegate {
public:
    // The parent and cover rect are fixed for the owner's life, so every panel that asks this
    // owner gets the same parent view and the same frame; a test that needs another cover makes
    // its own owner.
    PanelOwner(std::shared_ptr<UIView> parent, CGRect cover)
        : parent(std::move(parent)), cover(cover) {}

    // Every touch is counted, even when nothing is forced; the release is forced only if
    // forceOnTouch is set and the helper still exists.
    void touchProgressViewPanel(CProgressViewPanel& /*panel*/) override {
        ++touches;
        if (auto h = helper.lock(); h && forceOnTouch) h->forceReleaseProgressViewPanel();
    }
    std::shared_ptr<UIView> getProgressViewPanelParent(CProgressViewPanel&) override {
        return parent;
    }
    CGRect getProgressViewPanelCoverRect(CProgressViewPanel&) override { return cover; }
    // Each removal appends to all three vectors at once, so index i in removed, shownAtRemoval and
    // stillInParent always describes the same removal, in the order the removals happened.
    void progressViewPanelDidRemove(CProgressViewPanel& panel) override {
        removed.push_back(&panel);
        auto h = helper.lock();
        shownAtRemoval.push_back(h ? h->pvpanel().get() : nullptr);
        stillInParent.push_back(panel.superview() != nullptr);
    }

    std::shared_ptr<UIView> parent;
    CGRect cover;
    // Held weakly, so the owner never keeps the helper alive; SetUp links it after both objects
    // exist.
    std::weak_ptr<CProgressViewPanelHelper> helper;
    bool forceOnTouch = false;
    int touches = 0;
    // These pointers serve only for identity checks against pvpanel().get(); the tests never
    // dereference them.
    std::vector<const CProgressViewPanel*> removed;
    std::vector<const CProgressViewPanel*> shownAtRemoval;
    std::vector<bool> stillInParent;
};

class ProgressPanelTest : public ScreenTest {
protected:
    // The cover starts at y 64 and is 416 high, so it ends at 480, the bottom of the 320 by 480
    // window and parent.
    void SetUp() override {
        ScreenTest::SetUp();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        window->makeKeyAndVisible();
        parent = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
        window->addSubview(parent);
        owner = std::make_shared<PanelOwner>(parent, CGRectMake(0, 64, 320, 416));
        helper = std::make_shared<CProgressViewPanelHelper>();
        owner->helper = helper;
    }
    // Forcing the release and then advancing a full second, longer than the 0.3 s fade, lets any
    // panel left by a test be removed before the window is hidden.
    void TearDown() override {
        helper->forceReleaseProgressViewPanel();
        AnimationEngine::advance(1);
        window->setHidden(true);
        ScreenTest::TearDown();
    }

    // The fixture's owner is passed on every call, so all panels shown through this helper report
    // to the same owner.
    void show(bool activity, const std::string& title, const std::string& text) {
        helper->progressViewPanelHelperWithActivity(activity, title, text, owner);
    }
    // Opacity animations started on the panel's layer since the log was cleared.
    size_t fadesOf(const UIView& panel) {
        size_t n = 0;
        for (const auto& e : AnimationEngine::log()) {
            if (e.layer == panel.layer().get() && e.keyPath == "opacity") ++n;
        }
        return n;
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIView> parent;
    std::shared_ptr<PanelOwner> owner;
    std::shared_ptr<CProgressViewPanelHelper> helper;
};

// Hold count trace: the first show gives 1, the second show 2, the retain 3; two releases bring it
// back to 1, and the third release drops it to 0.
TEST_F(ProgressPanelTest, HoldsAreCountedAndTheLastReleaseFadesThePanelOut) {
    show(true, "数据更新中", "");
    auto panel = helper->pvpanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->superview(), parent.get());
    EXPECT_EQ(panel->frame(), CGRectMake(0, 64, 320, 416));
    EXPECT_EQ(panel->nCount(), 1);
    // 0.3 s is the full fade-in, so the alpha checked next is the settled value.
    AnimationEngine::advance(0.3);
    EXPECT_DOUBLE_EQ(panel->alpha(), 1);

    show(true, "数据更新中", "");
    helper->retainProgressViewPanel();
    EXPECT_EQ(panel->nCount(), 3);
    helper->releaseProgressViewPanel();
    helper->releaseProgressViewPanel();
    EXPECT_EQ(helper->pvpanel(), panel);
    EXPECT_EQ(panel->nCount(), 1);

    helper->releaseProgressViewPanel();
    // Gone from the helper at once, from the screen after the 0.3 s fade.
    EXPECT_FALSE(helper->pvpanel());
    EXPECT_EQ(panel->superview(), parent.get());
    // 0.29 s stops just short of the 0.3 s fade-out; the further 0.02 s crosses its end, so the
    // removal is reported exactly once and only then.
    AnimationEngine::advance(0.29);
    EXPECT_TRUE(owner->removed.empty());
    AnimationEngine::advance(0.02);
    ASSERT_EQ(owner->removed.size(), 1u);
    EXPECT_EQ(owner->removed[0], panel.get());
    EXPECT_FALSE(owner->stillInParent[0]);
    EXPECT_FALSE(panel->superview());
    EXPECT_FALSE(panel->delegate());  // the owner is let go of once told

    // Without a panel every operation does nothing.
    helper->releaseProgressViewPanel();
    helper->retainProgressViewPanel();
    helper->forceReleaseProgressViewPanel();
    helper->setText("x");
    AnimationEngine::advance(1);
    EXPECT_FALSE(helper->pvpanel());
    EXPECT_EQ(owner->removed.size(), 1u);
}

// The first panel is released and 0.1 s into its fade when the second show arrives; because the
// helper already dropped it, the show builds a second panel instead of reviving the first.
TEST_F(ProgressPanelTest, AShowWhileFadingMakesANewPanelAndTheOldOneStillReports) {
    show(true, "第一", "");
    auto first = helper->pvpanel();
    helper->releaseProgressViewPanel();
    AnimationEngine::advance(0.1);
    show(true, "第二", "");
    auto second = helper->pvpanel();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->nCount(), 1);

    // 0.1 + 0.25 = 0.35 s passes the end of the first panel's 0.3 s fade, so only the first panel
    // is reported removed here.
    AnimationEngine::advance(0.25);
    ASSERT_EQ(owner->removed.size(), 1u);
    EXPECT_EQ(owner->removed[0], first.get());
    // At the removal the helper already shows the newer panel, never the removed one.
    EXPECT_EQ(owner->shownAtRemoval[0], second.get());
    EXPECT_EQ(second->superview(), parent.get());

    helper->releaseProgressViewPanel();
    // The second panel was dropped from the helper at its release, so at its removal the helper
    // shows nothing and the recorded value is null.
    AnimationEngine::advance(0.31);
    ASSERT_EQ(owner->removed.size(), 2u);
    EXPECT_EQ(owner->removed[1], second.get());
    EXPECT_EQ(owner->shownAtRemoval[1], nullptr);
}

TEST_F(ProgressPanelTest, ADelayedReleaseWaitsAndATouchOnTheBoxForcesItAndCancelsIt) {
    // With a delay of 1.5 s, the release that brings the count to 0 keeps the panel in the helper
    // until the delay runs out, and only then starts the fade.
    helper->setDelayReleaseTime(1.5);
    show(false, "已保存", "");
    helper->releaseProgressViewPanel();
    auto panel = helper->pvpanel();
    ASSERT_TRUE(panel);
    // 1.49 s is just before the delay ends; after the further 0.02 s the helper has let the panel
    // go, and 0.31 s more finishes its fade.
    AnimationEngine::advance(1.49);
    EXPECT_EQ(helper->pvpanel(), panel);
    AnimationEngine::advance(0.02);
    EXPECT_FALSE(helper->pvpanel());
    AnimationEngine::advance(0.31);
    EXPECT_EQ(owner->removed.size(), 1u);

    // Again, but the user touches the box: the owner forces the release.
    owner->forceOnTouch = true;
    show(false, "已保存", "");
    helper->releaseProgressViewPanel();
    RunLoop::main().runPending();  // the delayed release is scheduled from the main queue
    panel = helper->pvpanel();
    AnimationEngine::advance(0.5);
    // tapView reports whether the tap reached the box; the owner's handler then forces the release
    // at once, without waiting for the remaining 1 s of the delay.
    ASSERT_TRUE(HeadlessHost::tapView(*panel->progressView()));
    EXPECT_EQ(owner->touches, 1);
    EXPECT_FALSE(helper->pvpanel());
    AnimationEngine::advance(0.31);
    EXPECT_EQ(owner->removed.size(), 2u);

    // The cancelled release does not take a hold of the next panel.
    helper->setDelayReleaseTime(0);
    show(true, "下一个", "");
    auto next = helper->pvpanel();
    // Two seconds pass the 1.5 s point where the cancelled delayed release would have fired, so a
    // count still at 1 shows it never ran against this panel.
    AnimationEngine::advance(2);
    EXPECT_EQ(helper->pvpanel(), next);
    EXPECT_EQ(next->nCount(), 1);
}

TEST_F(ProgressPanelTest, ASecondShowAddsAHoldAndRelaysOutWithoutFadingInAgain) {
    show(true, "数据更新中", "请稍候");
    auto panel = helper->pvpanel();
    // The show that creates the panel starts one opacity animation, its fade-in; a repeated show
    // must add none.
    EXPECT_EQ(fadesOf(*panel), 1u);
    const CGRect box = panel->progressView()->frame();
    AnimationEngine::advance(0.3);
    show(true, "数据更新中", "请稍候");
    EXPECT_EQ(panel->nCount(), 2);
    EXPECT_EQ(fadesOf(*panel), 1u);
    // The same title and text measure the same, so the relayout leaves the box frame exactly as it
    // was.
    EXPECT_EQ(panel->progressView()->frame(), box);
    // A different show changes the parts of the same box.
    show(false, "", "只有说明");
    EXPECT_EQ(panel->nCount(), 3);
    EXPECT_FALSE(panel->progressView()->activity());
    EXPECT_FALSE(panel->progressView()->title());
    ASSERT_TRUE(panel->progressView()->text());
    EXPECT_EQ(panel->progressView()->subviews().size(), 1u);
}

// The frames a row expects for the indicator, title and text, and the size of the box; a frame is
// only checked when its part exists.
struct Frames {
    CGRect indicator;
    CGRect title;
    CGRect text;
    CGSize box;
};

struct LayoutRow {
    const char* name;
    bool activity;
    std::string title;
    std::string text;
    // The widths the title and the text are measured within (cover width 320).
    CGFloat titleLimit;
    CGFloat textLimit;
    // Builds the expected frames from the measured title size t and text size x, so the
    // expectations follow the font metrics instead of fixed numbers.
    std::function<Frames(CGSize t, CGSize x)> expected;
};

TEST_F(ProgressPanelTest, TheBoxIsLaidOutByItsParts) {
    const std::string title = "正在同步门店数据";
    const std::string text = "同步可能需要几分钟，完成后会自动关闭这个提示，请不要离开当前页面";
    auto wide = [](CGSize a, CGSize b) { return std::max(a.width, b.width); };
    const std::vector<LayoutRow> rows = {
        {"indicator, title and text", true, title, text, 290, 250,
         [&](CGSize t, CGSize x) {
             const CGFloat w = wide(t, x);
             // With the indicator, parts start at x 40 (10 margin, 20 indicator, 10 gap) and the
             // box is w + 50 wide; the indicator is centred on the content, so title height 20 and
             // text height 36 give y (20 + 36 + 5 - 20) / 2 + 10 = 30.5.
             return Frames{CGRectMake(10, (t.height + x.height + 5 - 20) / 2 + 10, 20, 20),
                           CGRectMake(40, 10, w, t.height),
                           CGRectMake(40, t.height + 10, w, x.height + 5),
                           CGSizeMake(w + 50, t.height + x.height + 25)};
         }},
        {"indicator and title", true, title, "", 250, 0,
         [](CGSize t, CGSize) {
             return Frames{CGRectMake(10, 10, 20, 20),
                           CGRectMake(40, 10, t.width, t.height),
                           {},
                           CGSizeMake(t.width + 50, t.height + 20)};
         }},
        {"title and text", false, title, text, 280, 280,
         [&](CGSize t, CGSize x) {
             const CGFloat w = wide(t, x);
             return Frames{{},
                           CGRectMake(10, 10, w, t.height),
                           CGRectMake(10, t.height + 10, w, x.height + 5),
                           CGSizeMake(w + 20, t.height + x.height + 20)};
         }},
        {"title", false, title, "", 280, 0,
         [](CGSize t, CGSize) {
             return Frames{{},
                           CGRectMake(10, 10, t.width, t.height),
                           {},
                           CGSizeMake(t.width + 20, t.height + 20)};
         }},
        {"text", false, "", text, 0, 280,
         [](CGSize, CGSize x) {
             return Frames{{},
                           {},
                           CGRectMake(10, 5, x.width, x.height),
                           CGSizeMake(x.width + 20, x.height + 10)};
         }},
        // Without a title: the indicator alone in a square, or beside the text as in the
        // first row with an empty title.
        {"indicator", true, "", "", 0, 0,
         [](CGSize, CGSize) {
             // With neither title nor text, the 20 point indicator sits in a 50 by 50 square, 15
             // points from each edge.
             return Frames{CGRectMake(15, 15, 20, 20), {}, {}, CGSizeMake(50, 50)};
         }},
        {"indicator and text", true, "", text, 0, 250,
         [](CGSize, CGSize x) {
             // With no title, t is zero, so this is the first row's formula: the text starts at y
             // 10 and the indicator is centred on the text's height plus 5.
             return Frames{CGRectMake(10, (x.height + 5 - 20) / 2 + 10, 20, 20),
                           {},
                           CGRectMake(40, 10, x.width, x.height + 5),
                           CGSizeMake(x.width + 50, x.height + 25)};
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto h = std::make_shared<CProgressViewPanelHelper>();
        auto o = std::make_shared<PanelOwner>(parent, CGRectMake(0, 0, 320, 480));
        h->progressViewPanelHelperWithActivity(row.activity, row.title, row.text, o);
        auto panel = h->pvpanel();
        ASSERT_TRUE(panel);
        auto box = panel->progressView();
        // An empty string is measured as CGSizeZero; otherwise the title is measured on one line
        // in the 17 point system font and the text is wrapped in the 15 point font, each within
        // the row's limit.
        const CGSize t = row.title.empty()
                             ? CGSizeZero
                             : NSStringExtend::stringSizeWithFont(
                                   row.title, UIFont::systemFontOfSize(17), row.titleLimit);
        const CGSize x = row.text.empty() ? CGSizeZero
                                          : NSStringExtend::wrapStringSizeWithFont(
                                                row.text, UIFont::systemFontOfSize(15),
                                                CGSizeMake(row.textLimit, 280));
        const Frames want = row.expected(t, x);
        EXPECT_EQ(box->frame().size, want.box);
        // The box is centred in the 320 by 480 cover, which here starts at the origin, so its
        // centre is (160, 240).
        EXPECT_EQ(box->center(), CGPointMake(160, 240));
        EXPECT_EQ(static_cast<bool>(box->activity()), row.activity);
        if (box->activity()) {
            EXPECT_EQ(box->activity()->frame(), want.indicator);
            EXPECT_TRUE(box->activity()->isAnimating());
        }
        ASSERT_EQ(static_cast<bool>(box->title()), !row.title.empty());
        if (box->title()) {
            EXPECT_EQ(box->title()->frame(), want.title);
        }
        ASSERT_EQ(static_cast<bool>(box->text()), !row.text.empty());
        if (box->text()) {
            EXPECT_EQ(box->text()->frame(), want.text);
        }
        // Each row has its own helper and owner and is released and faded out before the next, so
        // rows never stack panels in the shared parent.
        h->forceReleaseProgressViewPanel();
        AnimationEngine::advance(0.31);
    }
    // The long text did wrap within its limit.
    EXPECT_GT(NSStringExtend::wrapStringSizeWithFont(text, UIFont::systemFontOfSize(15),
                                                     CGSizeMake(250, 280))
                  .height,
              NSStringExtend::stringSizeWithFont(text, UIFont::systemFontOfSize(15)).height);
}

TEST_F(ProgressPanelTest, SetTextRelaysOutOnlyForAWidthChangeAboveFivePoints) {
    show(true, "上传照片", "第 1 张，共 9 张");
    auto panel = helper->pvpanel();
    auto box = panel->progressView();
    const CGRect boxFrame = box->frame();
    const CGRect textFrame = box->text()->frame();

    // Same width: every frame stays, only the text changes.
    helper->setText("第 2 张，共 9 张");
    EXPECT_EQ(box->text()->text(), "第 2 张，共 9 张");
    EXPECT_EQ(box->frame(), boxFrame);
    EXPECT_EQ(box->text()->frame(), textFrame);

    // Much wider: the box grows in the indicator layout within 280.
    const std::string longer = "第 3 张照片较大，正在压缩后上传";
    helper->setText(longer);
    // After the relayout both the title and the text are measured within 280, which differs from
    // the limits used when the box was first shown.
    const CGSize t =
        NSStringExtend::stringSizeWithFont("上传照片", UIFont::systemFontOfSize(17), 280);
    const CGSize x = NSStringExtend::wrapStringSizeWithFont(longer, UIFont::systemFontOfSize(15),
                                                            CGSizeMake(280, 280));
    const CGFloat w = std::max(t.width, x.width);
    EXPECT_EQ(box->frame().size, CGSizeMake(w + 50, t.height + x.height + 25));
    EXPECT_EQ(box->text()->frame(), CGRectMake(40, t.height + 10, w, x.height + 5));
    // The centre is in the panel's own coordinates: the fixture's cover is 416 high, so the box
    // centre's y is 416 / 2 = 208, not 240.
    EXPECT_EQ(box->center(), CGPointMake(160, 208));

    // A box without a text gets one and is laid out.
    helper->forceReleaseProgressViewPanel();
    show(false, "只有标题", "");
    box = helper->pvpanel()->progressView();
    helper->setText("补充说明");
    ASSERT_TRUE(box->text());
    EXPECT_EQ(box->text()->text(), "补充说明");
    // The added text label is placed at x 40, directly under the title, 10 points below the
    // title's height.
    EXPECT_EQ(box->text()->frame().origin, CGPointMake(40, box->title()->frame().size.height + 10));
}

TEST_F(ProgressPanelTest, ThePanelSwallowsTouchesAndOnlyTheBoxReachesTheOwner) {
    // The button fills the bottom 80 points of the parent, which the panel's cover also overlaps
    // once shown.
    auto button = std::make_shared<UIButton>(CGRectMake(0, 400, 320, 80));
    int taps = 0;
    button->addTarget(nullptr, UIControlAction{"tap", [&](UIControl&, UIEvent*) { ++taps; }},
                      UIControlEventTouchUpInside);
    parent->addSubview(button);
    HeadlessHost::tap({160, 440});
    EXPECT_EQ(taps, 1);

    show(true, "数据更新中", "");
    AnimationEngine::advance(0.3);
    // The panel covers the parent from y 64 down, so this tap lands on the panel outside the box;
    // it neither reaches the button nor counts as a touch for the owner.
    HeadlessHost::tap({160, 440});  // outside the box, over the button
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(owner->touches, 0);
    ASSERT_TRUE(HeadlessHost::tapView(*helper->pvpanel()->progressView()));
    EXPECT_EQ(owner->touches, 1);
    EXPECT_EQ(taps, 1);

    helper->releaseProgressViewPanel();
    AnimationEngine::advance(0.31);
    // Once the panel has faded and been removed, the same point reaches the button again.
    HeadlessHost::tap({160, 440});
    EXPECT_EQ(taps, 2);
}

TEST_F(ProgressPanelTest, WorkerThreadsShowAndReleaseInTheOrderTheyCalled) {
    std::atomic<bool> returned{false};
    // Every helper call runs on a worker thread; the count goes 1, 2, back to 1, then 0, so
    // exactly one removal must follow.
    DispatchQueue::global()->async([&] {
        helper->progressViewPanelHelperWithActivity(true, "后台", "", owner);
        helper->retainProgressViewPanel();
        helper->setText("进行中");
        helper->releaseProgressViewPanel();
        helper->releaseProgressViewPanel();
        returned = true;
    });
    ASSERT_TRUE(
        RunLoop::main().runUntil([&] { return returned && owner->removed.size() == 1; }, 5));
    EXPECT_FALSE(helper->pvpanel());

    // A nil delegate: a panel without frame or parent, shown and released without harm.
    helper->progressViewPanelHelperWithActivity(true, "无主", "", nullptr);
    ASSERT_TRUE(helper->pvpanel());
    EXPECT_EQ(helper->pvpanel()->frame(), CGRectZero);
    EXPECT_FALSE(helper->pvpanel()->superview());
    helper->releaseProgressViewPanel();
    AnimationEngine::advance(0.31);
    EXPECT_FALSE(helper->pvpanel());
}

TEST_F(ProgressPanelTest, TheGlobalPanelCoversTheRootScreenAndForgetsItsHelper) {
    auto root = screen("root");
    window->setRootViewController(root);
    // A global panel without an indicator covers the root screen's whole bounds and gets a 1.5 s
    // delayed release without being released.
    CGlobalProgressViewPanelHelper::initWithTitle("已发送");
    auto shared = CGlobalProgressViewPanelHelper::sharedHelper();
    ASSERT_TRUE(shared);
    auto panel = shared->pvpanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->superview(), root->view().get());
    EXPECT_EQ(panel->frame(), root->view()->bounds());
    EXPECT_FALSE(panel->progressView()->activity());
    EXPECT_DOUBLE_EQ(shared->delayReleaseTime(), 1.5);

    AnimationEngine::advance(1.49);
    EXPECT_EQ(shared->pvpanel(), panel);
    // 1.49 + 0.35 = 1.84 s is past the 1.5 s delay plus the 0.3 s fade, so the panel is gone and
    // the shared helper has been cleared.
    AnimationEngine::advance(0.35);
    EXPECT_FALSE(panel->superview());
    EXPECT_FALSE(CGlobalProgressViewPanelHelper::sharedHelper());

    // The next call makes a new helper; release closes its panel.
    CGlobalProgressViewPanelHelper::initWithActivity(true, "请稍候", "");
    auto next = CGlobalProgressViewPanelHelper::sharedHelper();
    ASSERT_TRUE(next);
    EXPECT_NE(next, shared);
    CGlobalProgressViewPanelHelper::release();
    AnimationEngine::advance(0.31);
    EXPECT_FALSE(CGlobalProgressViewPanelHelper::sharedHelper());
    window->setRootViewController(nullptr);
}

TEST_F(ProgressPanelTest, AGlobalPanelAskedByAWorkerWhileTheLastOneFadesCanStillBeClosed) {
    auto root = screen("root");
    window->setRootViewController(root);
    CGlobalProgressViewPanelHelper::initWithActivity(true, "正在登录", "");
    CGlobalProgressViewPanelHelper::release();
    AnimationEngine::advance(0.1);  // fading

    // A worker asks for a panel; its show is still queued for the main thread when the
    // first panel's fade ends.
    std::promise<void> asked;
    DispatchQueue::global()->async([&asked] {
        CGlobalProgressViewPanelHelper::initWithActivity(true, "正在同步", "");
        asked.set_value();
    });
    // Waiting here guarantees the worker's call has returned and its show is queued before the
    // first fade is ended.
    asked.get_future().wait();
    AnimationEngine::completeAll();  // the fade ends before the queued show runs
    RunLoop::main().runPending();
    // The first panel's removal ran before the queued show, yet the shared helper must belong to
    // the newer panel, and release must reach it.
    auto shared = CGlobalProgressViewPanelHelper::sharedHelper();
    ASSERT_TRUE(shared);
    auto second = shared->pvpanel();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->superview(), root->view().get());

    CGlobalProgressViewPanelHelper::release();
    AnimationEngine::advance(0.31);
    EXPECT_FALSE(second->superview());
    EXPECT_FALSE(CGlobalProgressViewPanelHelper::sharedHelper());
    window->setRootViewController(nullptr);
}

TEST_F(ProgressPanelTest, AGlobalPanelShownWhileTheLastOneFadesCanStillBeClosed) {
    auto root = screen("root");
    window->setRootViewController(root);
    CGlobalProgressViewPanelHelper::initWithActivity(true, "正在登录", "");
    CGlobalProgressViewPanelHelper::release();
    AnimationEngine::advance(0.1);  // the first panel is fading out
    // The second panel is shown on the main thread while the first is 0.1 s into its fade.
    CGlobalProgressViewPanelHelper::initWithActivity(true, "正在同步", "");
    auto shared = CGlobalProgressViewPanelHelper::sharedHelper();
    ASSERT_TRUE(shared);
    auto second = shared->pvpanel();
    ASSERT_TRUE(second);
    // 0.1 + 0.25 = 0.35 s ends the first fade while the second panel is up, so its removal must
    // leave the shared helper in place.
    AnimationEngine::advance(0.25);  // the first fade ends while the second panel shows

    // The panel over the whole screen must still answer to release, or nothing under it
    // could ever be touched again.
    ASSERT_EQ(CGlobalProgressViewPanelHelper::sharedHelper(), shared);
    CGlobalProgressViewPanelHelper::release();
    AnimationEngine::advance(0.31);
    EXPECT_FALSE(second->superview());
    EXPECT_FALSE(CGlobalProgressViewPanelHelper::sharedHelper());
    window->setRootViewController(nullptr);
}

}  // namespace
