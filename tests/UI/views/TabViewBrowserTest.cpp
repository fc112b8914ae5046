// The tab strip and the tab browser: tab sizes, titles and heads, taps, disabled tabs, pages
// asked of the delegate, and the highlight following dragged pages.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CTabViewBrowser.h"
#include "NSStringExtend.h"
#include "Snapshot.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "ViewsTestSupport.h"

namespace {

// Builds count items whose titles carry the 1-based tab number, so tab i shows number i + 1. With
// count 0 the vector is empty.
std::vector<std::shared_ptr<CTabItem>> tabItems(size_t count) {
    std::vector<std::shared_ptr<CTabItem>> items;
    for (size_t i = 0; i < count; ++i)
        items.push_back(CTabItem::tabItemWithTitle("第" + std::to_string(i + 1) + "页"));
    return items;
}

// Geometry read back through layers may differ in the last bits.
bool rectNear(CGRect a, CGRect b) {
    // An absolute tolerance of 1e-6 points. Every frame compared in these tests is a few hundred
    // points at most, so this only absorbs rounding from fractional tab widths such as 320 / 3.
    const auto near = [](CGFloat x, CGFloat y) { return std::abs(x - y) < 1e-6; };
    return near(a.origin.x, b.origin.x) && near(a.origin.y, b.origin.y) &&
           near(a.size.width, b.size.width) && near(a.size.height, b.size.height);
}

// Each callback appends one entry to log, so tests can check both which calls were made and their
// order. Pages are built on request and can be refused for one chosen index.
class RecordingBrowserDelegate : public CTabViewBrowserDelegate {
public:
    RecordingBrowserDelegate() {
        // Only these three optional callbacks are declared as answered. The content request is
        // overridden without being listed here.
        setResponds({CTabViewBrowserDelegateOp::ContentWillMove,
                     CTabViewBrowserDelegateOp::WillMoveToIndex,
                     CTabViewBrowserDelegateOp::DidMoveToIndex});
    }
    std::shared_ptr<UIView> tabViewBorwserContentViewAtIndex(CTabViewBrowser&,
                                                             unsigned index) override {
        log.push_back("content " + std::to_string(index));
        // Asking for nilIndex yields no page. The default of 99 is above every tab index these
        // tests use, so by default every page is given.
        if (index == nilIndex) return nullptr;
        auto page = std::make_shared<UIView>();
        // Each page's tag is 100 plus its index, so a page found in the browser can be traced back
        // to the request that built it.
        page->setTag(static_cast<long>(100 + index));
        page->setBackgroundColor(UIColorExtend::colorWithHex(0x3498DB + index * 0x101010));
        return page;
    }
    void tabViewBorwserContentWillMove(CTabViewBrowser&) override { log.push_back("willDrag"); }
    void tabViewBorwserWillMoveToIndex(CTabViewBrowser&, unsigned index) override {
        log.push_back("will " + std::to_string(index));
    }
    void tabViewBorwserDidMoveToIndex(CTabViewBrowser&, unsigned index) override {
        log.push_back("did " + std::to_string(index));
    }
    std::vector<std::string> log;
    // The index for which no page is returned. Tests change it to exercise a refused page.
    unsigned nilIndex = 99;
};

class TabViewBrowserTest : public ViewsTest {
protected:
    // The browser is 320 by 400 points at y 20 and is added to the fixture's window, so host taps
    // can reach it. Any earlier browser must be removed by the caller first, because this only
    // replaces the pointer.
    std::shared_ptr<CTabViewBrowser> makeBrowser(size_t count) {
        browser = CTabViewBrowser::initWithFrame(CGRectMake(0, 20, 320, 400), tabItems(count));
        browser->setDelegate(delegate);
        window->addSubview(browser);
        return browser;
    }
    void TearDown() override {
        // The browser is detached here so the shared window holds no views from one test into the
        // next.
        if (browser) browser->removeFromSuperview();
        ViewsTest::TearDown();
    }
    // Takes the tab's centre in its titles view and converts it out of the strip's scroll view. A
    // tap therefore hits the tab even after the strip has scrolled.
    CGPoint tabCenter(unsigned index) {
        const auto& strip = browser->tabView();
        const CGRect f = strip->titlesView()->itemViews()[index]->frame();
        return strip->scrollView()->convertPointToView(
            CGPointMake(CGRectGetMidX(f), CGRectGetMidY(f)), nullptr);
    }
    std::shared_ptr<CTabViewBrowser> browser;
    std::shared_ptr<RecordingBrowserDelegate> delegate =
        std::make_shared<RecordingBrowserDelegate>();
};

// The strip fits one to three tabs exactly: 320, 160 and 320 / 3 ≈ 106.67 points. From four tabs
// on, each tab is 320 / 3.5 ≈ 91.43 points, so three and a half show and the strip scrolls.
TEST_F(TabViewBrowserTest, UpToThreeTabsShareTheStripAndMoreScroll) {
    struct Case {
        size_t count;
        CGFloat width;
        bool scrolls;
    };
    for (const Case& c : {Case{1, 320, false}, Case{2, 160, false}, Case{3, 320.0 / 3, false},
                          Case{4, 320 / 3.5, true}, Case{7, 320 / 3.5, true}}) {
        // Each pass builds a new browser, so the trace names the tab count of a failing pass.
        SCOPED_TRACE(c.count);
        makeBrowser(c.count);
        const auto& strip = browser->tabView();
        EXPECT_EQ(strip->frame().size.height, CTabViewBrowser::kTabHeight);
        EXPECT_DOUBLE_EQ(strip->itemSize().width, c.width);
        EXPECT_EQ(strip->itemNum(), c.count);
        EXPECT_EQ(strip->scrollView()->isScrollEnabled(), c.scrolls);
        // The page area is the 400-point browser minus the strip: 400 − 364 gives a strip height
        // of 36.
        EXPECT_TRUE(rectNear(browser->contentViewBounds(), CGRectMake(0, 0, 320, 364)));
        // One 320-point page per tab, side by side; for example, 7 tabs give 2240 points.
        EXPECT_NEAR(browser->scrollView()->contentSize().width, 320.0 * c.count, 1e-6);
        // The highlight window stands on tab 0 in the selected colour.
        EXPECT_TRUE(
            rectNear(strip->maskView()->frame(), strip->titlesView()->itemViews()[0]->frame()));
        EXPECT_TRUE(
            strip->maskView()->titlesView()->itemViews()[0]->titleLable()->textColor()->isEqual(
                *UIColor::whiteColor()));
        // Removed at the end of each pass because makeBrowser adds a new browser on every pass.
        browser->removeFromSuperview();
    }
}

TEST_F(TabViewBrowserTest, TitlesAreCutToTheTabAndHeadsStandBesideThem) {
    const std::string wide = "一个很长很长很长很长很长的标题";
    auto head = std::make_shared<UIView>(CGRectMake(0, 0, 12, 12));
    // A browser outside the window is enough here, since the test only reads frames.
    browser = CTabViewBrowser::initWithFrame(
        CGRectMake(0, 0, 320, 400),
        {CTabItem::tabItemWithTitle(wide), CTabItem::tabItemWithTitle(wide, head),
         CTabItem::tabItemWithTitle("短", std::make_shared<UIView>(CGRectMake(0, 0, 10, 10)))});
    const auto& views = browser->tabView()->titlesView()->itemViews();
    // Three tabs share 320 points, so each tab, W, is about 106.67 points wide.
    const CGFloat W = 320.0 / 3;
    // Without a head, the title leaves a 5-point margin on each side: width W − 10 at x 5.
    EXPECT_DOUBLE_EQ(views[0]->titleLable()->frame().size.width, W - 10);
    EXPECT_DOUBLE_EQ(views[0]->titleLable()->frame().origin.x, 5);
    // A title wider than its tab wraps onto a second line rather than widening the tab.
    EXPECT_EQ(views[0]->titleLable()->numberOfLines(), 2);
    // The 12-point head, plus 5 points before it, 5 after it and 5 at the right edge, gives width
    // W − 27 starting at x 22.
    EXPECT_DOUBLE_EQ(views[1]->titleLable()->frame().size.width, W - 15 - 12);
    EXPECT_DOUBLE_EQ(views[1]->titleLable()->frame().origin.x, 12 + 5 + 5);
    // A short title with its head: one block centred in the tab.
    const CGFloat t = NSStringExtend::stringSizeWithFont("短", UIFont::systemFontOfSize(14)).width;
    const CGRect label = views[2]->titleLable()->frame();
    EXPECT_DOUBLE_EQ(label.size.width, t);
    const auto& heads = browser->tabView()->headsView()->dicHeadViews();
    // Only tabs 1 and 2 have heads. The map is keyed by tab index, so heads.at(2) is the short
    // title's head.
    ASSERT_EQ(heads.size(), 2u);
    const CGRect headFrame = heads.at(2)->frame();
    // The block is head (10) + gap (5) + title width t. Centring it in the third tab puts the head
    // at 2W + (W − t − 15) / 2.
    EXPECT_DOUBLE_EQ(headFrame.origin.x, 2 * W + (W - t - 5 - 10) / 2);
    // The 10-point head is centred in the 36-point strip, at y 13.
    EXPECT_DOUBLE_EQ(headFrame.origin.y, (36 - 10) / 2.0);
    // Head, a 5-point gap and the title: the block has as much room left as right.
    EXPECT_NEAR(label.origin.x + 2 * W - CGRectGetMaxX(headFrame), 5, 1e-9);
    EXPECT_NEAR(headFrame.origin.x - 2 * W, W - CGRectGetMaxX(label), 1e-9);
}

// Five tabs make the strip scroll. Loading page 0 first means the later log shows only what the
// taps cause.
TEST_F(TabViewBrowserTest, TapsSelectEnabledTabsAndPageTheContent) {
    makeBrowser(5);
    browser->reloadViewAtIndex(0);
    delegate->log.clear();
    HeadlessHost::tap(tabCenter(0));
    EXPECT_TRUE(delegate->log.empty()) << "the selected tab again calls nothing";
    HeadlessHost::tap(tabCenter(2));
    // A tap announces the move, asks for the page that is not yet built, then reports the move, in
    // that order.
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"will 2", "content 2", "did 2"}));
    EXPECT_EQ(browser->currentViewIndex(), 2u);
    // One second of clock time lets the page scroll and the highlight slide finish before the
    // offset is read.
    Clock::advance(1);
    RunLoop::main().runPending();
    // Page 2 starts at 2 × 320 = 640.
    EXPECT_EQ(browser->scrollView()->contentOffset().x, 640);
    EXPECT_TRUE(rectNear(browser->tabView()->maskView()->frame(),
                         browser->tabView()->titlesView()->itemViews()[2]->frame()));
    // The page is kept: a second visit asks nothing.
    HeadlessHost::tap(tabCenter(1));
    HeadlessHost::tap(tabCenter(2));
    EXPECT_EQ(delegate->log.back(), "did 2");
    // Going back to tab 2 after tab 1 reuses the kept page, so its content is asked for only once.
    EXPECT_EQ(std::count(delegate->log.begin(), delegate->log.end(), "content 2"), 1);

    // Disabled from 2 on: greyed titles, taps there do nothing, two pages to drag.
    browser->moveToViewIndex(0);
    browser->disableItemFromIndex(2);
    // Disabling from index 2 leaves tabs 0 and 1 pageable, and the paging area shrinks to 2 × 320
    // = 640.
    EXPECT_NEAR(browser->scrollView()->contentSize().width, 640, 1e-6);
    const auto& views = browser->tabView()->titlesView()->itemViews();
    EXPECT_TRUE(views[3]->titleLable()->textColor()->isEqual(
        *UIColorExtend::colorWithHex(CTabView::kDisabledTitleColor)));
    EXPECT_TRUE(views[1]->titleLable()->textColor()->isEqual(
        *UIColorExtend::colorWithHex(CTabView::kTitleColor)));
    Clock::advance(1);
    RunLoop::main().runPending();
    delegate->log.clear();
    // Tab 3 is disabled: the tap reaches no callback and the current index stays 0.
    HeadlessHost::tap(tabCenter(3));
    EXPECT_TRUE(delegate->log.empty());
    EXPECT_EQ(browser->currentViewIndex(), 0u);
}

// Loading page 0 and clearing the log first means only drag callbacks are recorded.
TEST_F(TabViewBrowserTest, DraggedPagesSlideTheHighlightAndBecomeCurrentWhenTheyStop) {
    makeBrowser(3);
    browser->reloadViewAtIndex(0);
    delegate->log.clear();
    const auto& mask = browser->tabView()->maskView();
    // The finger moves left from x 300 to x 140, a 160-point drag in 16 moves with 0.01 s each,
    // which pulls the pages towards page 1.
    HeadlessHost::touchDown(CGPointMake(300, 200));
    for (int x = 290; x >= 140; x -= 10) {
        HeadlessHost::touchMove(CGPointMake(x, 200));
        Clock::advance(0.01);
        RunLoop::main().runPending();
    }
    ASSERT_FALSE(delegate->log.empty());
    // The first callback of a drag is the content-will-move notice, not a tab change.
    EXPECT_EQ(delegate->log.front(), "willDrag");
    // The window follows the pages: a third of the strip per page.
    const CGFloat offset = browser->scrollView()->contentOffset().x;
    EXPECT_GT(offset, 0);
    // The strip shows three tabs across 320 points while the pages span 960. The highlight
    // therefore moves offset / 3: a full 320-point page moves it one tab width of about 106.67.
    EXPECT_NEAR(mask->frame().origin.x, offset / (3 * 320) * 320, 0.01);
    // The titles inside the highlight are shifted back by its own x, so they stay aligned with the
    // strip's titles beneath while the highlight slides.
    EXPECT_NEAR(mask->titlesView()->frame().origin.x, -mask->frame().origin.x, 0.01);
    EXPECT_EQ(std::count(delegate->log.begin(), delegate->log.end(), "did 1"), 0)
        << "not while moving";
    HeadlessHost::touchUp();
    // Thirty steps of 0.1 s give the released pages three seconds to settle on a page boundary.
    for (int i = 0; i < 30; ++i) {
        Clock::advance(0.1);
        RunLoop::main().runPending();
    }
    // The pages come to rest at page 1 (offset 320), which becomes current only once they stop.
    EXPECT_EQ(browser->scrollView()->contentOffset().x, 320);
    EXPECT_EQ(browser->currentViewIndex(), 1u);
    EXPECT_EQ(delegate->log.back(), "did 1");
    EXPECT_EQ(std::count_if(delegate->log.begin(), delegate->log.end(),
                            [](const std::string& s) { return s.rfind("will ", 0) == 0; }),
              0)
        << "a drag never announces a tab change";
    Snapshot::save(*window, "tabview_dragged");
}

// Three tabs; page 1 is refused through nilIndex.
TEST_F(TabViewBrowserTest, APageTheDelegateDoesNotGiveIsAskedForAgain) {
    makeBrowser(3);
    delegate->nilIndex = 1;
    browser->moveToViewIndex(1);
    // A refused page leaves no entry, so the browser keeps nothing for index 1.
    EXPECT_FALSE(browser->dicContentView().count(1));
    browser->moveToViewIndex(0);
    delegate->log.clear();
    browser->moveToViewIndex(1);
    // With no page kept, the next visit to tab 1 asks the delegate for its content again.
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"will 1", "content 1", "did 1"}));

    // Reloading replaces the page and the old one leaves the paging area.
    delegate->nilIndex = 99;
    // Pages are given again, so each reload builds a fresh page for tab 0.
    browser->reloadViewAtIndex(0);
    const auto first = browser->dicContentView().at(0);
    browser->reloadViewAtIndex(0);
    const auto second = browser->dicContentView().at(0);
    EXPECT_NE(first, second);
    // The replaced page is taken out of the view tree, not merely dropped from the map.
    EXPECT_FALSE(first->superview());
    EXPECT_EQ(second->superview(), browser->scrollView().get());
    // Page 0 fills the first 320 by 364 slot of the paging area.
    EXPECT_TRUE(rectNear(second->frame(), CGRectMake(0, 0, 320, 364)));
}

TEST_F(TabViewBrowserTest, NewItemsKeepTheSelectionWithinThemAndHighlightIt) {
    makeBrowser(5);
    // Select the last of five tabs and let the move finish before the items are replaced.
    browser->moveToViewIndex(4);
    Clock::advance(1);
    RunLoop::main().runPending();
    browser->setTabItems(tabItems(2));
    // With only two items, index 4 no longer exists, and the selection is clamped to the last tab,
    // index 1.
    EXPECT_EQ(browser->currentViewIndex(), 1u);
    const auto& strip = browser->tabView();
    EXPECT_TRUE(rectNear(strip->maskView()->frame(), strip->titlesView()->itemViews()[1]->frame()));
    browser->setTabItems({});
    // An empty list is ignored: the strip keeps its two tabs.
    EXPECT_EQ(strip->itemNum(), 2u) << "no items change nothing";
}

// The head is set with animation on tab 1 of three. Its model frame is final at once, while the
// presentation layer starts from nothing.
TEST_F(TabViewBrowserTest, AHeadGrowsFromItsCentreAndShrinksIntoIt) {
    makeBrowser(3);
    const auto& strip = browser->tabView();
    auto mark = std::make_shared<UIView>(CGRectMake(0, 0, 14, 14));
    strip->setTabItem(CTabItem::tabItemWithTitle("完成", mark), 1, true);
    // The frame read right after the call is already the final 14-point frame, which serves as the
    // reference for the shrink later.
    const CGRect target = mark->frame();
    EXPECT_EQ(mark->superview(), strip->headsView().get());
    const auto presentation = mark->layer()->presentationLayer();
    ASSERT_TRUE(presentation);
    EXPECT_NEAR(presentation->bounds().size.width, 0, 1e-6) << "starts as a point";
    EXPECT_EQ(mark->alpha(), 1);
    // 0.3 s is the length of the head animation these tests wait out.
    Clock::advance(0.3);
    RunLoop::main().runPending();
    EXPECT_EQ(strip->headsView()->dicHeadViews().at(1), mark);
    EXPECT_EQ(target.size.width, 14);
    // Taking the head away shrinks it into its own centre and removes it.
    strip->setTabItem(CTabItem::tabItemWithTitle("完成"), 1, true);
    // Removing the head sets its model frame to zero width about the same centre, so it shrinks
    // into its middle.
    EXPECT_EQ(mark->frame().size.width, 0);
    EXPECT_DOUBLE_EQ(CGRectGetMidX(mark->frame()), CGRectGetMidX(target));
    Clock::advance(0.3);
    RunLoop::main().runPending();
    // Once the shrink ends, the head leaves the heads view and its map entry is gone.
    EXPECT_FALSE(mark->superview());
    EXPECT_FALSE(strip->headsView()->dicHeadViews().count(1));
}

TEST_F(TabViewBrowserTest, AHeadShownOrTakenAwayWhileAnotherIsAnimatingReplacesIt) {
    // Each step is one setTabItem on tab 1, animated; "wait" lets the 0.3 s pass first.
    struct Step {
        // A negative value sets the item without a head.
        int head;   // index into the marks, or -1 for none
        bool wait;  // the earlier animation ends before this step
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        // Compared for each of the two marks after the last step's animation has ended.
        int shown;  // the one mark left in the heads view afterwards, or -1
    };
    const Case cases[] = {
        {"a second badge while the first grows", {{0, false}, {1, false}}, 1},
        {"a removal while the badge grows", {{0, false}, {-1, false}}, -1},
        {"a badge again while the old one shrinks away", {{0, true}, {-1, false}, {1, false}}, 1},
        {"the same badge again while it grows", {{0, false}, {0, false}}, 0},
        {"one badge replacing another shown", {{0, true}, {1, true}}, 1},
    };
    // Each case builds its own browser and removes it at the end, so cases do not share heads.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeBrowser(3);
        const auto& strip = browser->tabView();
        // Two distinct heads of different sizes, so frames and identities can tell them apart.
        const std::vector<std::shared_ptr<UIView>> marks = {
            std::make_shared<UIView>(CGRectMake(0, 0, 14, 14)),
            std::make_shared<UIView>(CGRectMake(0, 0, 10, 10))};
        for (const auto& step : c.steps) {
            if (step.wait) {
                Clock::advance(0.3);
                RunLoop::main().runPending();
            }
            // Tab 1 of three gets the title with the chosen mark, or no head, animated every time.
            strip->setTabItem(step.head < 0 ? CTabItem::tabItemWithTitle("完成")
                                            : CTabItem::tabItemWithTitle("完成", marks[step.head]),
                              1, true);
            // The strip knows the head at once, not when its animation ends.
            const auto& heads = strip->headsView()->dicHeadViews();
            if (step.head < 0) {
                EXPECT_FALSE(heads.count(1));
            } else {
                // ASSERT, so a missing entry stops the case before at() would throw.
                ASSERT_TRUE(heads.count(1));
                EXPECT_EQ(heads.at(1), marks[step.head]);
            }
        }
        // Wait out the last step's animation so only the final state is compared.
        Clock::advance(0.3);
        RunLoop::main().runPending();
        for (int i = 0; i < 2; ++i) {
            // Exactly one mark, the expected one, may remain in the heads view; with -1, none may.
            EXPECT_EQ(marks[i]->superview() == strip->headsView().get(), i == c.shown) << i;
        }
        if (c.shown >= 0) {
            // The mark that stays ends fully visible, even when it replaced one that was fading.
            EXPECT_EQ(marks[c.shown]->alpha(), 1);
            EXPECT_EQ(strip->headsView()->dicHeadViews().at(1), marks[c.shown]);
        } else {
            EXPECT_FALSE(strip->headsView()->dicHeadViews().count(1));
        }
        browser->removeFromSuperview();
    }
}

TEST_F(TabViewBrowserTest, ABadgeCrossFadesAndMovesBothTitlesAside) {
    makeBrowser(3);
    const auto& strip = browser->tabView();
    const CGFloat W = 320.0 / 3;
    // t is the title's width in the 14-point system font, used to predict where it sits.
    const CGFloat t =
        NSStringExtend::stringSizeWithFont("完成", UIFont::systemFontOfSize(14)).width;
    auto first = std::make_shared<UIView>(CGRectMake(0, 0, 14, 14));
    strip->setTabItem(CTabItem::tabItemWithTitle("完成", first), 1, true);
    Clock::advance(0.3);
    RunLoop::main().runPending();
    // Both title views take the new title beside the head, in their own colours.
    for (const auto& views :
         {strip->titlesView()->itemViews(), strip->maskView()->titlesView()->itemViews()}) {
        const auto& label = views[1]->titleLable();
        EXPECT_EQ(label->text(), "完成");
        // Head x in tab is (W − t − 5 − 14) / 2. The title starts after the head's 14 points and
        // the 5-point gap.
        EXPECT_NEAR(label->frame().origin.x, 14 + (W - t - 5 - 14) / 2 + 5, 1e-9);
        EXPECT_NEAR(label->frame().size.width, t, 1e-9);
    }
    EXPECT_TRUE(strip->titlesView()->itemViews()[1]->titleLable()->textColor()->isEqual(
        *UIColorExtend::colorWithHex(CTabView::kTitleColor)));
    EXPECT_TRUE(strip->maskView()->titlesView()->itemViews()[1]->titleLable()->textColor()->isEqual(
        *UIColor::whiteColor()));

    // A smaller badge starts where the old one is, invisible, and both move to the new place.
    const CGRect old = first->frame();
    auto second = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    strip->setTabItem(CTabItem::tabItemWithTitle("完成", second), 1, true);
    const auto start = second->layer()->presentationLayer();
    ASSERT_TRUE(start);
    // The replacement appears at the old badge's place, fully transparent, before moving.
    EXPECT_TRUE(rectNear(start->frame(), old));
    EXPECT_NEAR(start->opacity(), 0, 1e-9);
    // The new block is 10 + 5 + t, centred in tab 1, starting at W, with the 10-point head at y
    // 13.
    const CGRect target = CGRectMake(W + (W - t - 5 - 10) / 2, (36 - 10) / 2.0, 10, 10);
    EXPECT_TRUE(rectNear(second->frame(), target));
    // The old badge moves to the same target while fading to alpha 0, so both travel together.
    EXPECT_TRUE(rectNear(first->frame(), target));
    EXPECT_EQ(first->alpha(), 0);
    Clock::advance(0.3);
    RunLoop::main().runPending();
    // After the cross-fade, the old badge is removed and only the new one stays in the heads view.
    EXPECT_FALSE(first->superview());
    EXPECT_EQ(second->superview(), strip->headsView().get());
    EXPECT_NEAR(strip->titlesView()->itemViews()[1]->titleLable()->frame().origin.x,
                10 + (W - t - 5 - 10) / 2 + 5, 1e-9);
}

// Seven tabs of w = 320 / 3.5 ≈ 91.43 points give a 640-point strip. Its offset therefore runs
// from 0 to 320.
TEST_F(TabViewBrowserTest, TheStripKeepsHalfATabOfRoomTowardsTheHiddenTabs) {
    makeBrowser(7);
    const auto& strip = browser->tabView();
    const CGFloat w = 320 / 3.5;
    // The strip itself is its scroll view's delegate.
    EXPECT_EQ(strip->scrollView()->delegate().lock().get(),
              static_cast<UIScrollViewDelegate*>(strip.get()));
    struct Case {
        unsigned index;
        CGFloat offset;
    };
    const Case cases[] = {
        {3, w},        // to the right: its right edge plus half a tab in sight
        {6, 320},      // never past the end
        {3, 2.5 * w},  // back to the left: half a tab before it
        {0, 0},        // never before the start
        {1, 0},        // in sight with room: no scroll
    };
    // The cases run in order on one strip, and each starts from the offset the previous one left.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        strip->moveToIndex(c.index);
        Clock::advance(1);
        RunLoop::main().runPending();
        EXPECT_NEAR(strip->scrollView()->contentOffset().x, c.offset, 1e-6);
        EXPECT_NEAR(strip->scrollView()->contentOffset().y, 0, 1e-9);
    }
}

}  // namespace
