// The transient views as a person meets them: the popup menu sized by its titles, placed
// at its anchor with the arrow pointing at it, choosing a row and tapping outside; the
// bubble around a callout's text; the action sheet sliding up, its choices, its cancel
// button and a tap on the dimmed area. Outlines are compared as path points, and each
// view is written as a snapshot.

#include <gtest/gtest.h>

#include <cmath>

#include "CActionSheetView.h"
#include "CBubbleView.h"
#include "CDropViewController.h"
#include "CPopupView.h"
#include "CPresentSwitchViewController.h"
#include "NSStringExtend.h"
#include "RWTabBar.h"
#include "ScreenTestSupport.h"
#include "Snapshot.h"
#include "UIButton.h"
#include "UIFont.h"
#include "UILabel.h"
#include "UIWindow.h"

namespace {

// Hands the test window to the shared application, so code that asks the application delegate for
// its window finds this one.
class AppWindowDelegate : public UIApplicationDelegate {
public:
    std::shared_ptr<UIWindow> window() const override { return m_window; }
    std::shared_ptr<UIWindow> m_window;
};

// The points a path passes through: each element's end, closes left out, a point equal to
// the one before it dropped (an arc starting where the line before it ended).
std::vector<CGPoint> pathPoints(const CGPath& path) {
    // Only the point where each element ends is kept. Curve control points are dropped because the
    // expected outlines list just the corner and arrow points.
    std::vector<CGPoint> out;
    for (const auto& e : path.elements()) {
        CGPoint p;
        switch (e.type) {
            case CGPathElementType::MoveToPoint:
            case CGPathElementType::AddLineToPoint:
                p = e.points[0];
                break;
            // A quadratic curve stores its control point first and its end second.
            case CGPathElementType::AddQuadCurveToPoint:
                p = e.points[1];
                break;
            // A cubic curve stores two control points before its end.
            case CGPathElementType::AddCurveToPoint:
                p = e.points[2];
                break;
            case CGPathElementType::CloseSubpath:
                continue;
        }
        // Rounding to a thousandth lets points computed through arcs, such as 4.9999997, match the
        // exact values in the expectations.
        p = CGPointMake(std::round(p.x * 1000) / 1000, std::round(p.y * 1000) / 1000);
        // A repeat is dropped, so a corner arc that begins where the line before it ended is
        // listed once.
        if (!out.empty() && out.back() == p) continue;
        out.push_back(p);
    }
    return out;
}

class PopupTest : public ScreenTest {
protected:
    // A key window, the application delegate's, whose root screen fills it.
    void showRoot(CGRect frame = CGRectMake(0, 0, 320, 480)) {
        window = std::make_shared<UIWindow>(frame);
        window->makeKeyAndVisible();
        auto delegate = std::make_shared<AppWindowDelegate>();
        delegate->m_window = window;
        UIApplication::sharedApplication()->setDelegate(delegate);
        root = std::make_shared<RecordingScreen>("root", trace, frame);
        window->setRootViewController(root);
    }
    // A plain view at the frame on the root screen.
    std::shared_ptr<UIView> anchorAt(CGRect frame) {
        // The anchor is added to the root's view, so a popup anchored to it finds its parent
        // there.
        auto anchor = std::make_shared<UIView>(frame);
        root->view()->addSubview(anchor);
        return anchor;
    }
    void TearDown() override {
        // A test may never call showRoot, so the window can be empty here.
        if (window) window->setRootViewController(nullptr);
        window.reset();
        root.reset();
        ScreenTest::TearDown();
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<RecordingScreen> root;
};

// --- Popup outline and placement ----------------------------------------------------------

TEST_F(PopupTest, TheOutlineRunsRoundTheBubbleAndItsArrow) {
    struct Case {
        unsigned direction;
        std::vector<CGPoint> points;
    };
    // 100 × 60, the arrow's tip at x 30.
    const Case cases[] = {
        {CPopupView::CPopupArrowTop,
         {{0, 12},
          {5, 7},
          {23, 7},
          {30, 0},
          {37, 7},
          {95, 7},
          {100, 12},
          {100, 55},
          {95, 60},
          {5, 60},
          {0, 55},
          {0, 12}}},
        {CPopupView::CPopupArrowBottom,
         {{0, 5},
          {5, 0},
          {95, 0},
          {100, 5},
          {100, 48},
          {95, 53},
          {37, 53},
          {30, 60},
          {23, 53},
          {5, 53},
          {0, 48},
          {0, 5}}},
        // Any other direction draws the arrow at the bottom.
        {7,
         {{0, 5},
          {5, 0},
          {95, 0},
          {100, 5},
          {100, 48},
          {95, 53},
          {37, 53},
          {30, 60},
          {23, 53},
          {5, 53},
          {0, 48},
          {0, 5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction);
        // In the top case the arrow is 7 high and 14 wide: its base runs from 23 to 37 at y 7,
        // with the tip at (30, 0). The corners span 5 points, so the left side starts at 12, which
        // is 7 for the arrow plus 5. The bottom case mirrors this, with the body ending at 53, 7
        // above 60.
        auto path = CPopupView::bezierPathWithContentSize(CGSizeMake(100, 60), c.direction, 30);
        EXPECT_EQ(pathPoints(path->cgPath()), c.points);
        // The outline is closed, so it can be filled and hit-tested as one region.
        EXPECT_EQ(path->cgPath().elements().back().type, CGPathElementType::CloseSubpath);
        // The corners bulge outward: the top-left arc passes near (1.46, 1.46) from its
        // corner's centre, inside the bubble.
        EXPECT_TRUE(path->containsPoint(CGPointMake(50, 30)));
        // When the direction is 1, the probe moves down to y 7.5, past a 7-point arrow band at the
        // top, so it tests the body's own rounded corner.
        EXPECT_FALSE(path->containsPoint(CGPointMake(0.5, c.direction == 1 ? 7.5 : 0.5)));
    }
}

TEST_F(PopupTest, TheBubbleSitsAtTheAnchorKeepingClearOfTheEdges) {
    // Placement needs the root screen, because the bubble is kept inside it.
    showRoot();
    struct Case {
        const char* what;
        CGRect anchor;
        unsigned direction;
        CGRect bubble;
        CGFloat arrowX;  // within the bubble
    };
    // A 100 × 60 view.
    const Case cases[] = {
        {"upper half: below the anchor", {110, 100, 100, 40}, 1, {110, 140, 100, 60}, 50},
        {"lower half: above the anchor", {110, 360, 100, 40}, 2, {110, 300, 100, 60}, 50},
        {"near the left edge", {0, 100, 20, 40}, 1, {15, 140, 100, 60}, -5},
        {"near the right edge", {290, 100, 30, 40}, 1, {205, 140, 100, 60}, 100},
        {"near the bottom", {110, 440, 100, 40}, 2, {110, 380, 100, 60}, 50},
        {"anchor on top of the screen: kept 15 down",
         {110, -30, 100, 40},
         1,
         {110, 15, 100, 60},
         50},
    };
    // In the upper-half case the anchor's mid x is 160, so the 100-wide bubble starts at 110, the
    // arrow sits 50 in, and the bubble hangs from the anchor's bottom at y 140. Near the left edge
    // the mid x is 10, so the bubble would start at -40; it is kept 15 from the edge, which makes
    // the arrow x 10 - 15 = -5. Near the right edge the mid x 305 would end the bubble at 355, so
    // it moves to 205 and the arrow sits at 100.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh popup each round, so no direction carries over. Above the anchor, the bubble's y
        // is the anchor's y less 60: 360 gives 300 and 440 gives 380. The anchor reaching above
        // the screen would put the bubble at y 10, which is raised to the 15 margin.
        auto popup = std::make_shared<CPopupView>();
        popup->setAnchorView(anchorAt(c.anchor));
        auto shown = std::make_shared<UIView>(CGRectMake(0, 0, 100, 60));
        popup->setView(shown);
        // The direction is chosen from the anchor's place: 1 in the upper half, where the bubble
        // hangs below, and 2 in the lower half.
        EXPECT_EQ(popup->arrorDirection(), c.direction);
        EXPECT_EQ(popup->contentView()->frame(), c.bubble);
        // The given view is tagged and placed inside the mask view, whose clip follows the
        // outline.
        EXPECT_EQ(shown->tag(), CPopupView::kContentTag);
        EXPECT_EQ(shown->superview(), popup->maskView().get());
        // The shadow and the clip follow the outline, whose tip is at the anchor's mid x.
        ASSERT_EQ(popup->shadowView()->layer()->sublayers().size(), 1u);
        const auto& shadow = popup->shadowView()->layer()->sublayers()[0];
        ASSERT_TRUE(shadow->shadowPath());
        EXPECT_DOUBLE_EQ(shadow->shadowOpacity(), 0.3);
        EXPECT_DOUBLE_EQ(shadow->shadowRadius(), 3);
        EXPECT_EQ(shadow->shadowOffset(), CGSizeMake(0, 0));
        const auto expected =
            CPopupView::bezierPathWithContentSize(CGSizeMake(100, 60), c.direction, c.arrowX);
        // The shadow and the clip both equal an outline built from the size, direction and arrow x
        // alone.
        EXPECT_EQ(*shadow->shadowPath(), expected->cgPath());
        auto mask = std::dynamic_pointer_cast<CAShapeLayer>(popup->maskView()->layer()->mask());
        ASSERT_TRUE(mask && mask->path());
        EXPECT_EQ(*mask->path(), expected->cgPath());
        // Placing again keeps the direction found the first time.
        popup->setView(std::make_shared<UIView>(CGRectMake(0, 0, 100, 60)));
        EXPECT_EQ(popup->arrorDirection(), c.direction);
        EXPECT_EQ(popup->maskView()->subviews().size(), 1u);
    }
    // No anchor: placed against the top-left corner, no crash; no view: nothing.
    auto loose = std::make_shared<CPopupView>();
    loose->setView(std::make_shared<UIView>(CGRectMake(0, 0, 50, 50)));
    // With no anchor, the 50 × 50 view goes to (15, 15), the same margin from the edges.
    EXPECT_EQ(loose->contentView()->frame(), CGRectMake(15, 15, 50, 50));
    loose->setView(nullptr);
}

// --- Popup menu -----------------------------------------------------------------------------

class RecordingMenuDelegate : public CPopupMenuViewDelegate {
public:
    // The delegate answers only the operations it lists, so the menu can tell which calls it may
    // make.
    explicit RecordingMenuDelegate(Trace& trace) : m_trace(trace) {
        setResponds(
            {CPopupViewDelegateOp::ClickMaskWillClose, CPopupViewDelegateOp::DidSelectTitle});
    }
    void clickMaskPopupViewWillClose(CPopupView& popup) override {
        // Records whether the menu is still attached when told, which shows the notice comes
        // before the close.
        m_trace.push_back(std::string("will close, shown ") + (popup.superview() ? "yes" : "no"));
    }
    void popupMenuViewDidSelectTitleAtIndex(CPopupMenuView& menu, unsigned row) override {
        m_trace.push_back("selected " + std::to_string(row));
        // Closing from inside the selection call is how a choice removes the menu in these tests.
        if (closeOnChoice) menu.dismiss();
    }
    // Switches the menu to asking the delegate for its rows and their texts instead of using
    // titles.
    void supplyRows(int count) {
        rows = count;
        setResponds({CPopupViewDelegateOp::NumberOfRows, CPopupViewDelegateOp::TextForRow});
    }
    int popupMenuViewNumberOfRowsInSection(CPopupMenuView&, int) override { return rows; }
    std::string popupMenuViewTextForRowAtIndexPath(CPopupMenuView&,
                                                   const NSIndexPath& path) override {
        // The text names the row index, so a test can find a given row by its text.
        return "Row " + std::to_string(path.row());
    }

    // A test clears this when it wants the menu to stay open after a choice.
    bool closeOnChoice = true;
    int rows = 0;

private:
    Trace& m_trace;
};

TEST_F(PopupTest, AMenuIsSizedByItsTitles) {
    showRoot();
    const std::string wide(60, 'W');
    struct Case {
        const char* what;
        std::vector<std::string> titles;
        CGSize size;  // of the menu
        bool scrolls;
    };
    // Short titles give half the 320 window, and the width is capped at 290, the window less 15 on
    // each side. The height grows by 40 per title up to four and reaches its most, 220, at five.
    // With six titles the height stays at 220 and the list scrolls.
    const Case cases[] = {
        {"no titles", {}, {160, 40}, false},
        {"short titles: half the window", {"Copy", "Share"}, {160, 80}, false},
        {"four titles", {"a", "b", "c", "d"}, {160, 160}, false},
        {"five titles: the most rows", {"a", "b", "c", "d", "e"}, {160, 220}, false},
        {"six titles scroll", {"a", "b", "c", "d", "e", "f"}, {160, 220}, true},
        {"a title wider than the window", {"a", wide}, {290, 80}, false},
    };
    // The same anchor serves every case, so only the titles change.
    auto anchor = anchorAt(CGRectMake(140, 100, 40, 30));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto menu = std::make_shared<CPopupMenuView>(c.titles, anchor);
        EXPECT_EQ(menu->menuSizeWithTitles(c.titles, 5), c.size);
        menu->initialize();
        ASSERT_TRUE(menu->tableView());
        // The table is the menu's size plus the arrow room. For example, four titles give 160 ×
        // (160 + kArrowRoom).
        EXPECT_EQ(menu->tableView()->frame().size,
                  CGSizeMake(c.size.width, c.size.height + CPopupMenuView::kArrowRoom));
        EXPECT_EQ(menu->tableView()->isScrollEnabled(), c.scrolls);
        // The rows keep clear of the arrow on top.
        EXPECT_EQ(menu->tableView()->contentInset().top, 7);
        EXPECT_EQ(menu->tableView()->contentInset().bottom, 0);
    }
    // A title between the bounds: measured plus 30.
    auto menu = std::make_shared<CPopupMenuView>(std::vector<std::string>{}, anchor);
    const std::string mid(18, 'M');
    // Measured with the 14-point system font. The asserts make sure this title really falls
    // between the 160 floor and the 290 cap, so the expectation tests the in-between rule.
    const CGFloat measured =
        NSStringExtend::stringSizeWithFont(mid, UIFont::systemFontOfSize(14)).width + 30;
    ASSERT_GT(measured, 160);
    ASSERT_LT(measured, 290);
    EXPECT_EQ(menu->menuSizeWithTitles({"a", mid, "b"}, 5).width, measured);
    // The longest by characters, not by width.
    EXPECT_EQ(menu->menuSizeWithTitles({mid, std::string(19, 'i')}, 5).width, 160);
}

TEST_F(PopupTest, RowsFromTheDelegateDecideTheSizeAndTheScrolling) {
    showRoot();
    auto delegate = std::make_shared<RecordingMenuDelegate>(trace);
    delegate->supplyRows(8);
    auto anchor = anchorAt(CGRectMake(140, 400, 40, 30));
    auto menu = std::make_shared<CPopupMenuView>(delegate, anchor);
    menu->initialize();
    // 227 is the 220 cap plus 7 of arrow room. With more rows than fit, the list scrolls.
    EXPECT_EQ(menu->tableView()->frame().size, CGSizeMake(160, 227));
    EXPECT_TRUE(menu->tableView()->isScrollEnabled());
    // Arrow at the bottom: the room is at the bottom.
    EXPECT_EQ(menu->arrorDirection(), CPopupView::CPopupArrowBottom);
    EXPECT_EQ(menu->tableView()->contentInset().bottom, 7);
    // Fewer rows stop the scrolling; more bring it back.
    delegate->rows = 3;
    menu->initialize();
    EXPECT_EQ(menu->tableView()->frame().size, CGSizeMake(160, 127));
    EXPECT_FALSE(menu->tableView()->isScrollEnabled());
    delegate->rows = 9;
    menu->initialize();
    EXPECT_TRUE(menu->tableView()->isScrollEnabled());
    // The delegate's texts show in the rows.
    menu->tableView()->reloadData();
    menu->tableView()->layoutIfNeeded();
    EXPECT_TRUE(HeadlessHost::findByText(*menu->tableView(), "Row 0"));
}

TEST_F(PopupTest, AMenuReportsTheChosenRowAndClosesOnAnOutsideTap) {
    showRoot();
    auto delegate = std::make_shared<RecordingMenuDelegate>(trace);
    auto anchor = anchorAt(CGRectMake(20, 60, 120, 36));
    auto menu = std::make_shared<CPopupMenuView>(
        std::vector<std::string>{"Visit plan", "Order", "Payment", "Stock check"}, anchor);
    menu->setDelegate(delegate);
    menu->show();
    EXPECT_EQ(menu->superview(), root->view().get());
    // Touches are off while the menu fades in, sliding down from the anchor.
    EXPECT_FALSE(menu->isUserInteractionEnabled());
    AnimationEngine::advance(CPopupView::kFadeDuration);
    // Pending run-loop work is run so the end of the fade is handled before the checks.
    RunLoop::main().runPending();
    EXPECT_TRUE(menu->isUserInteractionEnabled());
    const CGRect bubble = menu->contentView()->frame();
    // 96 is the anchor's bottom: 60 + 36.
    EXPECT_EQ(bubble.origin.y, 96);
    EXPECT_EQ(bubble.origin.x, 15);  // the anchor's middle is at 80: kept 15 from the edge
    EXPECT_DOUBLE_EQ(menu->contentView()->alpha(), 1);

    // The third row.
    ASSERT_TRUE(HeadlessHost::tapView(*menu->tableView(), CGPointMake(80, 7 + 2 * 40 + 20)));
    EXPECT_EQ(trace, (Trace{"selected 2"}));
    AnimationEngine::advance(CPopupView::kFadeDuration);
    RunLoop::main().runPending();
    // closeOnChoice closed the menu. After the fade it is off the view, and its bubble frame is
    // unchanged.
    EXPECT_EQ(menu->superview(), nullptr);
    EXPECT_EQ(menu->contentView()->frame(), bubble);

    // Shown again with its layout kept: a tap in the bubble beside the arrow, above the
    // first row, does nothing; a tap outside tells the delegate while the menu still shows,
    // then closes it.
    trace.clear();
    // A choice no longer closes now, so any close must come from the outside tap.
    delegate->closeOnChoice = false;
    menu->show();
    AnimationEngine::advance(CPopupView::kFadeDuration);
    RunLoop::main().runPending();
    // 4 points down is inside the bubble but above the 7-point inset where the rows start.
    HeadlessHost::tap(CGPointMake(bubble.origin.x + 80, bubble.origin.y + 4));
    EXPECT_TRUE(trace.empty());
    EXPECT_TRUE(menu->superview());
    // The tap is far from the bubble at the lower right. The delegate hears first, while the menu
    // is still attached, and then the menu fades away.
    HeadlessHost::tap(CGPointMake(250, 400));
    EXPECT_EQ(trace, (Trace{"will close, shown yes"}));
    AnimationEngine::advance(CPopupView::kFadeDuration);
    RunLoop::main().runPending();
    EXPECT_EQ(menu->superview(), nullptr);
}

TEST_F(PopupTest, AnOutsideTapAnywhereOnTheScreenBelowTheStatusBarClosesTheMenu) {
    // Before system 7 the root screen starts below the status bar, so its frame is not its
    // bounds: a tap at the top of the screen is still a tap outside the menu.
    UIDevice::currentDevice()->setSystemVersion("6.1");
    showRoot();
    // Under system 6.1 the root begins 20 points down, below the status bar.
    ASSERT_EQ(root->view()->frame().origin.y, 20);
    auto delegate = std::make_shared<RecordingMenuDelegate>(trace);
    auto anchor = anchorAt(CGRectMake(20, 60, 120, 36));
    auto menu =
        std::make_shared<CPopupMenuView>(std::vector<std::string>{"Visit plan", "Order"}, anchor);
    menu->setDelegate(delegate);
    menu->show();
    AnimationEngine::advance(CPopupView::kFadeDuration);
    RunLoop::main().runPending();
    HeadlessHost::tap(CGPointMake(300, 25));  // 5 points into the root screen
    EXPECT_EQ(trace, (Trace{"will close, shown yes"}));
    AnimationEngine::advance(CPopupView::kFadeDuration);
    RunLoop::main().runPending();
    EXPECT_EQ(menu->superview(), nullptr);
}

TEST_F(PopupTest, AMenuOpenedAgainWhileItClosesStaysOpen) {
    // The person picks a row and at once taps the drop-down button again: the new opening
    // wins over the closing still under way.
    showRoot();
    auto anchor = anchorAt(CGRectMake(20, 60, 120, 36));
    auto menu =
        std::make_shared<CPopupMenuView>(std::vector<std::string>{"Visit plan", "Order"}, anchor);
    menu->show();
    AnimationEngine::advance(CPopupView::kFadeDuration);
    RunLoop::main().runPending();
    const CGRect bubble = menu->contentView()->frame();

    // Closing is started, and only 0.1 seconds of it run before the next show.
    menu->dismiss();
    AnimationEngine::advance(0.1);
    RunLoop::main().runPending();
    menu->show();
    // A full second finishes whatever animation remains.
    AnimationEngine::advance(1);
    RunLoop::main().runPending();
    // The new opening won: the menu is attached, fully opaque, in the same place and taking
    // touches.
    EXPECT_EQ(menu->superview(), root->view().get());
    EXPECT_DOUBLE_EQ(menu->contentView()->alpha(), 1);
    EXPECT_EQ(menu->contentView()->frame(), bubble);
    EXPECT_TRUE(menu->isUserInteractionEnabled());
    ASSERT_FALSE(Snapshot::save(*window, "popup_menu_reopened", 2).empty());

    // The same for a plain popup.
    auto popup = std::make_shared<CPopupView>();
    popup->setAnchorView(anchor);
    popup->setView(std::make_shared<UIView>(CGRectMake(0, 0, 100, 60)));
    popup->show();
    AnimationEngine::advance(CPopupView::kFadeDuration);
    popup->dismiss();
    AnimationEngine::advance(0.1);
    RunLoop::main().runPending();
    popup->show();
    AnimationEngine::advance(1);
    RunLoop::main().runPending();
    EXPECT_TRUE(popup->superview());
    EXPECT_DOUBLE_EQ(popup->contentView()->alpha(), 1);
    EXPECT_TRUE(popup->isUserInteractionEnabled());
    // Both are closed and their animations run out before teardown.
    popup->dismiss();
    menu->dismiss();
    AnimationEngine::advance(1);
    RunLoop::main().runPending();
}

TEST_F(PopupTest, SnapshotOfAPopupMenu) {
    showRoot();
    root->view()->setBackgroundColor(UIColor::colorWithRed(0.93, 0.94, 0.96, 1));
    // The anchor sits near the top right, so the bubble hangs below it.
    auto anchor = anchorAt(CGRectMake(200, 20, 110, 36));
    anchor->setBackgroundColor(UIColor::colorWithRed(0.2, 0.6, 0.86, 1));
    auto menu = std::make_shared<CPopupMenuView>(
        std::vector<std::string>{"All customers", "Visited today", "Not visited", "Favourites"},
        anchor);
    menu->show();
    AnimationEngine::advance(CPopupView::kFadeDuration);
    RunLoop::main().runPending();
    ASSERT_FALSE(Snapshot::save(*window, "popup_menu", 2).empty());
    // Rendered at scale 1 so pixel positions equal points.
    auto image = Snapshot::renderView(*window, 1);
    const CGRect bubble = menu->contentView()->frame();
    // White inside the bubble, a soft shadow just outside its bottom edge, the background
    // further out.
    const RGBA8 inside = image->pixelAt(static_cast<int>(bubble.origin.x + 6),
                                        static_cast<int>(bubble.origin.y + 30));
    EXPECT_GT(inside.red, 245);
    const RGBA8 edge = image->pixelAt(static_cast<int>(CGRectGetMidX(bubble)),
                                      static_cast<int>(CGRectGetMaxY(bubble) + 1));
    const RGBA8 far = image->pixelAt(static_cast<int>(CGRectGetMidX(bubble)),
                                     static_cast<int>(CGRectGetMaxY(bubble) + 12));
    // One point below the bubble, the shadow darkens the red by more than 10 compared with 12
    // points below.
    EXPECT_LT(edge.red, far.red - 10);
    // At 12 points below, the pixel already matches the bare background at the lower left, so the
    // shadow has faded out by then.
    EXPECT_EQ(far, image->pixelAt(5, 470));
    menu->dismiss();
    AnimationEngine::advance(CPopupView::kFadeDuration);
}

// --- Bubble -------------------------------------------------------------------------------

TEST_F(PopupTest, TheBubbleWrapsItsContentAndKeepsItsSizeOnRelayout) {
    struct Case {
        int direction;
        CGPoint contentOrigin;
    };
    // The content's y shows where the arrow is. With direction 1 it is 5 from the top, so the
    // arrow takes the bottom. With direction 0 it is 12, the arrow's 7 plus 5 on top.
    const Case cases[] = {{1, {15, 5}}, {0, {15, 12}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction);
        auto bubble = std::make_shared<CBubbleView>(CGRectMake(40, 50, 10, 10));
        bubble->setArrorDir(c.direction);
        auto content = std::make_shared<UIView>(CGRectMake(3, 4, 100, 20));
        bubble->setContentView(content);
        // The bubble keeps its origin and grows around the 100 × 20 content: 15 on each side gives
        // 130, and 5 + 5 + 7 for the arrow gives 37.
        EXPECT_EQ(bubble->frame(), CGRectMake(40, 50, 130, 37));
        bubble->layoutIfNeeded();
        // The content's own origin of (3, 4) is replaced by the bubble's layout.
        EXPECT_EQ(content->frame(), CGRectMake(c.contentOrigin.x, c.contentOrigin.y, 100, 20));
        EXPECT_EQ(bubble->maskView()->frame(), CGRectMake(0, 0, 130, 37));
        auto mask = std::dynamic_pointer_cast<CAShapeLayer>(bubble->maskView()->layer()->mask());
        ASSERT_TRUE(mask && mask->path());
        // The clip follows the outline for this size, with the arrow flag set when the direction
        // is 0 and the tip at 65, half of 130.
        EXPECT_EQ(*mask->path(),
                  CBubbleView::bubbleOutline(CGSizeMake(130, 37), c.direction == 0, 65)->cgPath());

        // Direction and insets relayout without resizing.
        bubble->setArrorDir(c.direction == 0 ? 1 : 0);
        // The new insets move the content to x 4, but the size stays 130 × 37 until the owner
        // asks.
        bubble->setContentEdgeInsets(UIEdgeInsets{2, 4, 2, 4});
        bubble->layoutIfNeeded();
        EXPECT_EQ(bubble->frame().size, CGSizeMake(130, 37));
        EXPECT_EQ(content->frame().origin.x, 4);
        // Only the owner's word resizes it.
        bubble->contentViewSizeHasChange();
        // Resized from the new insets: 100 + 4 + 4 = 108 wide and 20 + 2 + 2 + 7 = 31 high.
        EXPECT_EQ(bubble->frame(), CGRectMake(40, 50, 108, 31));
    }
    // Replacing the content takes the old one out.
    auto bubble = std::make_shared<CBubbleView>();
    auto first = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    bubble->setContentView(first);
    bubble->setContentView(nullptr);
    EXPECT_EQ(first->superview(), nullptr);
    // With no content, only the default margins and the arrow remain: 15 + 15 = 30 and 5 + 5 + 7 =
    // 17.
    EXPECT_EQ(bubble->frame().size, CGSizeMake(30, 17));
}

TEST_F(PopupTest, ARedBubbleLeavesTheCornersOutsideItsOutlineClear) {
    auto canvas = std::make_shared<UIView>(CGRectMake(0, 0, 200, 80));
    canvas->setBackgroundColor(UIColor::clearColor());
    // It starts at zero size, and setting the content grows it to 130 × 37.
    auto bubble = std::make_shared<CBubbleView>(CGRectMake(20, 10, 0, 0));
    auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 100, 20));
    label->setText("Store 12");
    label->setTextColor(UIColor::whiteColor());
    label->setBackgroundColor(UIColor::clearColor());
    bubble->setContentView(label);
    // Direction 1 puts the arrow along the bottom.
    bubble->setArrorDir(1);
    bubble->setBackgroundColor(UIColor::redColor());
    // The red goes to the outline's fill while the view's own background stays clear, so corners
    // outside the shape let the canvas through.
    EXPECT_EQ(bubble->backgroundColor()->cgColor(), UIColor::clearColor()->cgColor());
    canvas->addSubview(bubble);
    // Rendered while the canvas is still clear, so alpha shows which pixels the bubble covered.
    auto image = Snapshot::renderView(*canvas, 1);
    ASSERT_TRUE(image);
    // The body is red, the corners outside the outline are not, nor beside the arrow.
    const RGBA8 body = image->pixelAt(20 + 5, 10 + 15);
    EXPECT_EQ(body, (RGBA8{255, 0, 0, 255}));
    // The probes are the top-left corner, the top-right corner at 20 + 130 - 1, the body's
    // bottom-left at 39 just above the arrow band, and a point in that band 25 left of the tip.
    for (CGPoint corner : {CGPointMake(20, 10), CGPointMake(149, 10), CGPointMake(20, 39),
                           CGPointMake(20 + 40, 10 + 36)}) {
        const RGBA8 p = image->pixelAt(static_cast<int>(corner.x), static_cast<int>(corner.y));
        EXPECT_LT(p.alpha, 80) << corner.x << "," << corner.y;
        EXPECT_LT(p.red, 20) << corner.x << "," << corner.y;
    }
    // The arrow's tip is red; the soft shadow fades out well away from the bubble.
    EXPECT_GT(image->pixelAt(20 + 65, 10 + 35).red, 200);
    EXPECT_EQ(image->pixelAt(190, 70).alpha, 0);
    EXPECT_EQ(image->pixelAt(5, 5).alpha, 0);

    // The background is set only after the measurements, so the snapshot is readable.
    canvas->setBackgroundColor(UIColor::colorWithRed(0.9, 0.93, 0.88, 1));
    ASSERT_FALSE(Snapshot::save(*canvas, "bubble", 2).empty());
}

// --- Action sheet -------------------------------------------------------------------------

class RecordingSheetDelegate : public CActionSheetViewDelegate {
public:
    // Listens for choices, cancel and the close notice, and logs each one.
    explicit RecordingSheetDelegate(Trace& trace) : m_trace(trace) {
        setResponds({CActionSheetViewDelegateOp::ClickItem,
                     CActionSheetViewDelegateOp::ClickedCancel,
                     CActionSheetViewDelegateOp::WillDismiss});
    }
    void actionSheetViewClickItemAtIndex(CActionSheetView&, unsigned index) override {
        m_trace.push_back("item " + std::to_string(index));
    }
    void clickedCancelButtonOfActionSheetView(CActionSheetView&) override {
        m_trace.push_back("cancel");
    }
    void willDismissActionSheetView(CActionSheetView&) override { m_trace.push_back("dismiss"); }

private:
    Trace& m_trace;
};

// Labels are numbered from "Choice 0" upward.
std::vector<std::string> choices(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back("Choice " + std::to_string(i));
    return out;
}

TEST_F(PopupTest, TheSheetsPanelFitsItsButtons) {
    showRoot();
    struct Case {
        const char* what;
        int choices;
        std::string cancel;
        CGFloat height;      // of the panel
        CGRect scroll;       // in the panel
        CGRect cancelFrame;  // in the panel; zero without a cancel button
        bool scrolls;
    };
    const Case cases[] = {
        {"a cancel button alone", 0, "Cancel", 64, {10, -10, 300, 0}, {10, 10, 300, 44}, false},
        {"nothing: an empty strip", 0, "", 20, {10, 10, 300, 0}, {}, false},
        {"two choices and a cancel button",
         2,
         "Cancel",
         182,
         {10, 10, 300, 98},
         {10, 128, 300, 44},
         false},
        {"two choices", 2, "", 118, {10, 10, 300, 98}, {}, false},
        // 9 × 54 + 44 = 530 for the choices: the panel stops at 480 − 20 − 10.
        {"too many choices scroll",
         10,
         "Cancel",
         450,
         {10, 10, 300, 366},
         {10, 396, 300, 44},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto sheet = std::make_shared<CActionSheetView>(
            "", std::weak_ptr<CActionSheetViewDelegate>{}, c.cancel, choices(c.choices));
        sheet->show();
        AnimationEngine::advance(CActionSheetView::kSlideDuration);
        EXPECT_EQ(sheet->superview(), root->view().get());
        // The sheet covers the whole window, and the panel sits on its bottom edge.
        EXPECT_EQ(sheet->frame(), CGRectMake(0, 0, 320, 480));
        EXPECT_EQ(sheet->containView()->frame(), CGRectMake(0, 480 - c.height, 320, c.height));
        EXPECT_EQ(sheet->scrollView()->frame(), c.scroll);
        EXPECT_EQ(sheet->scrollView()->isScrollEnabled(), c.scrolls);
        if (c.cancel.empty()) {
            EXPECT_EQ(sheet->cancelBtn(), nullptr);
        } else {
            ASSERT_TRUE(sheet->cancelBtn());
            EXPECT_EQ(sheet->cancelBtn()->frame(), c.cancelFrame);
            EXPECT_EQ(sheet->cancelBtn()->type(), 1u);
        }
        ASSERT_EQ(sheet->otherBtns().size(), static_cast<size_t>(c.choices));
        for (int i = 0; i < c.choices; ++i) {
            const auto& b = sheet->otherBtns()[static_cast<size_t>(i)];
            // Each choice is 44 high with 54 between tops, leaving a 10-point gap, and tags count
            // up from 1001.
            EXPECT_EQ(b->frame(), CGRectMake(0, 54 * i, 300, 44));
            EXPECT_EQ(b->tag(), 1001 + i);
        }
        // Closing slides the panel away and removes the sheet once the slide ends.
        sheet->close();
        AnimationEngine::advance(CActionSheetView::kSlideDuration);
        EXPECT_EQ(sheet->superview(), nullptr);
    }
}

TEST_F(PopupTest, TheSheetReportsChoicesCancelAndOutsideTaps) {
    showRoot();
    auto delegate = std::make_shared<RecordingSheetDelegate>(trace);
    struct Case {
        const char* what;
        std::function<void(CActionSheetView&)> touch;
        Trace heard;
        bool closes;
    };
    const Case cases[] = {
        {"the first choice",
         [](CActionSheetView& s) { HeadlessHost::tapView(*s.otherBtns()[0]); },
         {"item 0"},
         true},
        {"the third choice",
         [](CActionSheetView& s) { HeadlessHost::tapView(*s.otherBtns()[2]); },
         {"item 2"},
         true},
        {"cancel",
         [](CActionSheetView& s) { HeadlessHost::tapView(*s.cancelBtn()); },
         {"cancel"},
         true},
        {"the dimmed area",
         [](CActionSheetView&) { HeadlessHost::tap(CGPointMake(160, 60)); },
         {"dismiss"},
         true},
        {"the panel between two buttons",
         [](CActionSheetView& s) {
             // 10 + 44 + 5 is 5 points into the gap below the first button, inside the panel but
             // on no button.
             HeadlessHost::tapView(*s.containView(), CGPointMake(160, 10 + 44 + 5));
         },
         {},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        trace.clear();
        std::weak_ptr<CActionSheetView> weak;
        {
            auto sheet =
                std::make_shared<CActionSheetView>("Photo", delegate, "Cancel", choices(3));
            sheet->show();
            weak = sheet;
        }
        // Kept by the view tree while shown; touches wait for the slide.
        ASSERT_FALSE(weak.expired());
        EXPECT_FALSE(weak.lock()->isUserInteractionEnabled());
        AnimationEngine::advance(CActionSheetView::kSlideDuration);
        RunLoop::main().runPending();
        // Touched through a temporary lock, so the test holds no reference past the call.
        c.touch(*weak.lock());
        EXPECT_EQ(trace, c.heard);
        AnimationEngine::advance(CActionSheetView::kSlideDuration);
        RunLoop::main().runPending();
        // In the closing cases, expiry shows the sheet was removed and freed. The panel tap leaves
        // it alive.
        EXPECT_EQ(weak.expired(), c.closes);
        // A sheet that is still open is closed by hand, so each case ends with none left.
        if (auto left = weak.lock()) {
            left->close();
            AnimationEngine::advance(CActionSheetView::kSlideDuration);
            RunLoop::main().runPending();
        }
        EXPECT_TRUE(weak.expired());
    }
    // A delegate that has gone hears nothing, and the sheet still closes.
    auto gone = std::make_shared<RecordingSheetDelegate>(trace);
    auto sheet = std::make_shared<CActionSheetView>("", gone, "Cancel", choices(1));
    gone.reset();
    trace.clear();
    sheet->show();
    AnimationEngine::advance(CActionSheetView::kSlideDuration);
    HeadlessHost::tapView(*sheet->otherBtns()[0]);
    // The tap still marks the button selected even though no delegate is left.
    EXPECT_TRUE(sheet->otherBtns()[0]->isSelected());
    AnimationEngine::advance(CActionSheetView::kSlideDuration);
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(sheet->superview(), nullptr);
}

TEST_F(PopupTest, TheBlockSheetHandsOnChoicesButNotCancel) {
    showRoot();
    std::vector<unsigned> chosen;
    auto block = [&](unsigned i) { chosen.push_back(i); };
    // This form shows the sheet itself, so no show call is needed.
    auto sheet = CActionSheetView::actionSheetViewWithTitle("", "Cancel", choices(2), block);
    AnimationEngine::advance(CActionSheetView::kSlideDuration);
    // Cancel closes the sheet without calling the block.
    HeadlessHost::tapView(*sheet->cancelBtn());
    AnimationEngine::advance(CActionSheetView::kSlideDuration);
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(sheet->superview(), nullptr);

    sheet = CActionSheetView::actionSheetViewWithTitle("", "Cancel", choices(2), block);
    AnimationEngine::advance(CActionSheetView::kSlideDuration);
    // A tap at y 40, on the dimmed area above the panel, also closes it without calling the block.
    HeadlessHost::tap(CGPointMake(160, 40));
    AnimationEngine::advance(CActionSheetView::kSlideDuration);
    EXPECT_TRUE(chosen.empty());

    sheet = CActionSheetView::actionSheetViewWithTitle("", "Cancel", choices(2), block);
    AnimationEngine::advance(CActionSheetView::kSlideDuration);
    HeadlessHost::tapView(*sheet->otherBtns()[1]);
    // The second choice hands index 1 to the block at once, before the slide.
    EXPECT_EQ(chosen, (std::vector<unsigned>{1}));
    AnimationEngine::advance(CActionSheetView::kSlideDuration);
    // No block: a choice only closes.
    sheet = CActionSheetView::actionSheetViewWithTitle("", "", choices(1), nullptr);
    AnimationEngine::advance(CActionSheetView::kSlideDuration);
    HeadlessHost::tapView(*sheet->otherBtns()[0]);
    AnimationEngine::advance(CActionSheetView::kSlideDuration);
    EXPECT_EQ(sheet->superview(), nullptr);
}

TEST_F(PopupTest, TheSheetsButtonsShowPressesAndImages) {
    auto button = std::make_shared<CActionSheetViewButton>(CGRectMake(0, 0, 300, 44));
    // The label keeps 4 points clear on each side: 300 - 8 = 292.
    EXPECT_EQ(button->textLabel()->frame(), CGRectMake(4, 0, 292, 44));
    button->touchDown();
    // While pressed, the border goes and the selected view is added. Release puts both back.
    EXPECT_EQ(button->layer()->borderWidth(), 0);
    EXPECT_EQ(button->selectedView()->superview(), button.get());
    button->touchUp();
    EXPECT_EQ(button->layer()->borderWidth(), 1);
    EXPECT_EQ(button->selectedView()->superview(), nullptr);
    button->setLeftImage(UIImage::emptyImage());
    // The label moves beside the image, its width kept.
    EXPECT_EQ(button->textLabel()->frame(), CGRectMake(48, 0, 292, 44));
    button->setRightImage(UIImage::emptyImage());
    // A right image takes another 44, leaving 300 - 4 - 44 - 44 - 4 = 204.
    EXPECT_EQ(button->textLabel()->frame().size.width, 300 - 4 - 44 - 44 - 4);
    button->setType(1);
    EXPECT_EQ(button->textLabel()->textColor()->cgColor(), UIColor::whiteColor()->cgColor());
    // Type 5 is stored as given, and the text stays white, as type 1 left it.
    button->setType(5);
    EXPECT_EQ(button->type(), 5u);
    EXPECT_EQ(button->textLabel()->textColor()->cgColor(), UIColor::whiteColor()->cgColor());
}

TEST_F(PopupTest, SnapshotOfAnActionSheet) {
    showRoot();
    auto title = std::make_shared<UILabel>(CGRectMake(0, 30, 320, 30));
    title->setText("Visit record");
    title->setTextAlignment(NSTextAlignment::Center);
    root->view()->addSubview(title);
    auto sheet = CActionSheetView::actionSheetViewWithTitle(
        "", "Cancel", {"Take a photo", "Choose from the album", "Scan a barcode"}, nullptr);
    AnimationEngine::advance(CActionSheetView::kSlideDuration);
    ASSERT_FALSE(Snapshot::save(*window, "action_sheet", 2).empty());
    auto image = Snapshot::renderView(*window, 1);
    // The cancel button is red, the choices white on the grey panel, the screen dimmed.
    const CGRect cancel =
        sheet->cancelBtn()->convertRectToView(sheet->cancelBtn()->bounds(), nullptr);
    const RGBA8 red = image->pixelAt(static_cast<int>(cancel.origin.x + 20),
                                     static_cast<int>(cancel.origin.y + 5));
    EXPECT_EQ(red, (RGBA8{255, 96, 96, 255}));
    // (10, 200) lies above the panel, so it reads the dimmed backdrop.
    const RGBA8 dim = image->pixelAt(10, 200);
    EXPECT_LT(dim.red, 120);
    sheet->close();
    AnimationEngine::advance(CActionSheetView::kSlideDuration);
}

// --- Missing input ------------------------------------------------------------------------

TEST_F(PopupTest, MissingAnchorsImagesDelegatesAndScreensGiveNothing) {
    // No root screen yet: the sheet does not show.
    auto sheet = std::make_shared<CActionSheetView>("", std::weak_ptr<CActionSheetViewDelegate>{},
                                                    "Cancel", std::vector<std::string>{});
    // showRoot has not run, so the sheet finds nowhere to go and builds no cancel button.
    sheet->show();
    EXPECT_EQ(sheet->superview(), nullptr);
    EXPECT_EQ(sheet->cancelBtn(), nullptr);

    showRoot();
    // A menu without anchor, titles or delegate shows in the corner and closes.
    auto menu = std::make_shared<CPopupMenuView>(std::weak_ptr<CPopupMenuViewDelegate>{}, nullptr);
    menu->show();
    AnimationEngine::advance(CPopupView::kFadeDuration);
    // With no anchor the menu goes to the (15, 15) corner. 160 × 47 is the empty menu's 40 plus 7
    // of arrow room.
    EXPECT_EQ(menu->contentView()->frame(), CGRectMake(15, 15, 160, 47));
    // Calls the outside-tap handler directly with the first subview's first recogniser, with no
    // delegate to tell.
    menu->tapBgView(*menu->subviews().front()->gestureRecognizers().front());
    menu->dismiss();
    AnimationEngine::advance(CPopupView::kFadeDuration);
    EXPECT_EQ(menu->superview(), nullptr);
    // A popup over no parent places nothing.
    auto orphan = std::make_shared<CPopupView>(nullptr);
    orphan->setView(std::make_shared<UIView>(CGRectMake(0, 0, 10, 10)));
    // With an empty parent, placing a view leaves the popup at a zero frame.
    EXPECT_EQ(orphan->frame(), CGRectZero);

    // Tabs without images, and empty places in a tab list.
    auto tab = RWTab::tabWithIconImageName("");
    EXPECT_EQ(tab->imageForState(UIControlStateNormal), nullptr);
    auto bar = std::make_shared<RWTabBar>(CGRectMake(0, 0, 320, 49));
    bar->setTabs({nullptr, tab});
    bar->layoutIfNeeded();
    // The empty place is passed over, and the one real tab takes the whole 320 width.
    EXPECT_EQ(tab->frame(), CGRectMake(0, 0, 320, 49));
    bar->setSelectedTab(nullptr);
    bar->tabSelected(*tab);  // no delegate

    // A modal container of no screen presents and closes.
    auto modal = CPresentSwitchViewController::withViewController(nullptr);
    EXPECT_EQ(modal->getTopViewController(), nullptr);
    bool closed = false;
    // Presents with no completion, then closes with a completion that must still run.
    modal->presentModalViewComplete(nullptr);
    AnimationEngine::advance(UIViewController::kPresentationDuration);
    modal->dismissViewComplete([&] { closed = true; });
    AnimationEngine::advance(UIViewController::kPresentationDuration);
    RunLoop::main().runPending();
    EXPECT_TRUE(closed);
}

// --- Over a presented screen -----------------------------------------------------------------

TEST_F(PopupTest, MenusSheetsAndDropViewsShowAboveAPresentedScreenAndTakeItsTaps) {
    showRoot();
    // A full-screen form presented over the root, as the account screens are.
    auto presented = std::make_shared<RecordingScreen>("form", trace);
    presented->view()->setBackgroundColor(UIColor::whiteColor());
    // Presented without animation, so one run of pending work puts it in place.
    root->presentViewController(presented, false);
    RunLoop::main().runPending();
    ASSERT_EQ(CViewBaseViewController::getTopmostPresentedViewController(), presented);
    auto anchor = std::make_shared<UIView>(CGRectMake(20, 60, 120, 36));
    presented->view()->addSubview(anchor);
    // The topmost view under a window point, as a touch finds it.
    auto hit = [&](UIView& view) {
        return window->hitTest(HeadlessHost::centerInWindow(view), nullptr);
    };

    // The popup menu: its rows lie over the presented screen and a tap on one chooses it.
    auto delegate = std::make_shared<RecordingMenuDelegate>(trace);
    auto menu = std::make_shared<CPopupMenuView>(
        std::vector<std::string>{"Visit plan", "Order", "Payment"}, anchor);
    menu->setDelegate(delegate);
    menu->show();
    AnimationEngine::advance(CPopupView::kFadeDuration);
    RunLoop::main().runPending();
    // The menu goes on the presented screen's view, the topmost one.
    EXPECT_EQ(menu->superview(), presented->view().get());
    UIView* order = HeadlessHost::findByText(*menu, "Order");
    ASSERT_TRUE(order);
    // The bubble keeps to the anchor on the presented screen.
    EXPECT_EQ(menu->contentView()->frame().origin.y, 96);
    EXPECT_TRUE(hit(*order)->isDescendantOfView(menu.get()));
    HeadlessHost::tap(HeadlessHost::centerInWindow(*order));
    EXPECT_EQ(trace, (Trace{"selected 1"}));
    AnimationEngine::advance(CPopupView::kFadeDuration);
    RunLoop::main().runPending();
    EXPECT_EQ(menu->superview(), nullptr);

    // The action sheet: its buttons lie over the presented screen and take the tap.
    std::vector<unsigned> chosen;
    auto sheet = CActionSheetView::actionSheetViewWithTitle(
        "", "Cancel", {"Camera", "Album"}, [&](unsigned index) { chosen.push_back(index); });
    ASSERT_TRUE(sheet);
    AnimationEngine::advance(CActionSheetView::kSlideDuration);
    RunLoop::main().runPending();
    // The sheet also goes on the presented screen's view.
    EXPECT_EQ(sheet->superview(), presented->view().get());
    ASSERT_EQ(sheet->otherBtns().size(), 2u);
    EXPECT_TRUE(hit(*sheet->otherBtns()[1])->isDescendantOfView(sheet.get()));
    HeadlessHost::tap(HeadlessHost::centerInWindow(*sheet->otherBtns()[1]));
    AnimationEngine::advance(CActionSheetView::kSlideDuration);
    RunLoop::main().runPending();
    EXPECT_EQ(chosen, std::vector<unsigned>{1});
    EXPECT_EQ(sheet->superview(), nullptr);

    // The drop view: its backdrop covers the presented screen and its content's button
    // takes the tap.
    auto drop = std::make_shared<CDropViewController>(CGRectMake(0, 0, 320, 480));
    auto content = std::make_shared<UIView>(CGRectMake(0, 0, 240, 200));
    content->setBackgroundColor(UIColor::whiteColor());
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake(20, 140, 200, 44));
    button->setTitle("Confirm", UIControlStateNormal);
    button->setTitleColor(UIColor::blueColor(), UIControlStateNormal);
    int confirmed = 0;
    // The target is registered under the name "confirm" with a handler that counts touch-ups
    // inside.
    button->addTarget(drop.get(), {"confirm", [&](UIControl&, UIEvent*) { ++confirmed; }},
                      UIControlEventTouchUpInside);
    content->addSubview(button);
    drop->setContentView(content);
    drop->showContentViewWithStartFrame(CGRectMake(20, 60, 120, 36), [] {});
    AnimationEngine::advance(CDropViewController::kDuration);
    RunLoop::main().runPending();
    // The drop view's view also goes on the presented screen.
    EXPECT_EQ(drop->view()->superview(), presented->view().get());
    EXPECT_TRUE(hit(*button)->isDescendantOfView(button.get()));
    HeadlessHost::tap(HeadlessHost::centerInWindow(*button));
    EXPECT_EQ(confirmed, 1);
    // Saved at scale 1, and the result is not checked.
    Snapshot::save(*window, "popup_drop_view_over_presented", 1);
    drop->hideContentViewComplete([] {});
    AnimationEngine::advance(CDropViewController::kDuration);
    RunLoop::main().runPending();
    EXPECT_EQ(drop->view()->superview(), nullptr);

    // Without a presented screen they go on the root screen again.
    root->dismissViewControllerAnimated(false);
    RunLoop::main().runPending();
    // With the form dismissed, the root is the topmost presented screen again.
    EXPECT_EQ(CViewBaseViewController::getTopmostPresentedViewController(), root);
    // The old anchor lay on the dismissed form, so the menu gets a new anchor on the root.
    menu->setAnchorView(anchorAt(CGRectMake(20, 60, 120, 36)));
    menu->show();
    EXPECT_EQ(menu->superview(), root->view().get());
    AnimationEngine::advance(CPopupView::kFadeDuration);
    RunLoop::main().runPending();
    menu->dismiss();
    AnimationEngine::advance(CPopupView::kFadeDuration);
    RunLoop::main().runPending();

    // A screen inside the root presents (as a login form presents its account screens): the
    // menu goes over what it presents.
    auto child = std::make_shared<RecordingScreen>("child", trace);
    // The child is both a child controller and in the root's view tree.
    root->addChildViewController(child);
    root->view()->addSubview(child->view());
    auto form = std::make_shared<RecordingScreen>("child form", trace);
    child->presentViewController(form, false);
    RunLoop::main().runPending();
    EXPECT_EQ(CViewBaseViewController::getTopmostPresentedViewController(), form);
    menu->show();
    // The menu skips the root and the child and goes on the form the child presented.
    EXPECT_EQ(menu->superview(), form->view().get());
    AnimationEngine::advance(CPopupView::kFadeDuration);
    RunLoop::main().runPending();
    menu->dismiss();
    AnimationEngine::advance(CPopupView::kFadeDuration);
    RunLoop::main().runPending();
    // The child's form is taken away again before teardown.
    child->dismissViewControllerAnimated(false);
    RunLoop::main().runPending();
}

}  // namespace
