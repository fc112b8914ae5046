// Swipe menus: the strip of buttons behind a row, opened and closed by scripted drags that
// end with a velocity and a target, by taps, and in a table row as a person swipes it.

#include <memory>
#include <string>
#include <vector>

#include "CSwipeHiddenMenuCell.h"
#include "CSwipeHiddenMenuItemView.h"
#include "CSwipeHiddenMenuView.h"
#include "HeadlessHost.h"
#include "HostScript.h"
#include "NSStringExtend.h"
#include "Snapshot.h"
#include "UIColorExtend.h"
#include "ViewsTestSupport.h"

namespace {

using SOp = CSwipeHiddenViewDelegateOp;

// Each item defaults to 70 by 60 and uses the same image in both of its states.
std::shared_ptr<CSwipeHiddenMenuItemView> menuItem(const std::string& title, CGFloat width = 70,
                                                   CGFloat height = 60) {
    return CSwipeHiddenMenuItemView::itemWithFrame(
        CGRectMake(0, 0, width, height), title, UIColor::whiteColor(), UIColor::grayColor(),
        UIImage::imageNamed("sq_del.png"), UIImage::imageNamed("sq_del.png"));
}

// The owner always declares state changes and can leave out content taps. Item taps are logged
// with no op declared for them, and the tests still expect "item N" entries.
class MenuOwner : public CSwipeHiddenMenuViewDelegate {
public:
    explicit MenuOwner(bool contentTaps = true) {
        setResponds({SOp::ScrollingToState});
        if (contentTaps) setResponds({SOp::DidClickContentView});
    }
    void swipeHiddenMenuViewDidClickMenuItemAtIndex(CSwipeHiddenMenuView&,
                                                    unsigned index) override {
        log.push_back("item " + std::to_string(index));
    }
    void swipeHiddenMenuViewDidClickContentViewAtPoint(CSwipeHiddenMenuView&, CGPoint p) override {
        log.push_back("content " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
    }
    void swipeHiddenMenuViewScrollingToState(CSwipeHiddenView&, int state) override {
        log.push_back("state " + std::to_string(state));
    }
    std::vector<std::string> log;
};

class SwipeMenuTest : public ViewsTest {
protected:
    // Each call makes a 320 by 60 row at y 100 and replaces `owner`. The fixture field keeps the
    // new delegate alive for the rest of the test.
    std::shared_ptr<CSwipeHiddenMenuView> makeMenu(
        const std::vector<std::shared_ptr<CSwipeHiddenMenuItemView>>& items) {
        auto menu = std::make_shared<CSwipeHiddenMenuView>(CGRectMake(0, 100, 320, 60), items);
        window->addSubview(menu);
        owner = std::make_shared<MenuOwner>();
        menu->setDelegate(owner);
        return menu;
    }
    std::shared_ptr<MenuOwner> owner;
};

// Items are placed from the right edge leftwards: item 0 at 320 - 70 = 250, item 1 at 250 - 70 =
// 180. The strip is 140 wide, so the content is 320 + 140 = 460 wide, and each button's tag is its
// index.
TEST_F(SwipeMenuTest, ItemsAreLaidFromTheRightEdge) {
    auto menu = makeMenu({menuItem("编辑"), menuItem("删除")});
    ASSERT_EQ(menu->menuItems().size(), 2u);
    EXPECT_EQ(menu->menuItems()[0]->frame().origin.x, 250);
    EXPECT_EQ(menu->menuItems()[1]->frame().origin.x, 180);
    EXPECT_EQ(menu->rightHiddenWidth(), 140);
    EXPECT_EQ(menu->scrollView()->contentSize(), CGSizeMake(460, 60));
    EXPECT_EQ(menu->menuItems()[1]->itemBtn()->tag(), 1);
    // The content lies over the strip.
    EXPECT_EQ(menu->scrollView()->subviews().back(), menu->contentView());

    // With no items the strip has no width, and the content is no wider than the row, so there is
    // nothing to reveal.
    menu->setMenuItems({});
    EXPECT_EQ(menu->rightHiddenWidth(), 0);
    EXPECT_EQ(menu->scrollView()->contentSize(), CGSizeMake(320, 60));
    EXPECT_TRUE(menu->rightHiddenView()->subviews().empty());
}

// A row that changes width after its items were set keeps its items at the right edge and
// slides open by the whole strip.
TEST_F(SwipeMenuTest, AMenuResizedAfterItsItemsKeepsTheStripAtTheRightEdge) {
    // At a width of 400 the items move to 400 - 70 = 330 and 260, and the content becomes 400 +
    // 140 = 540 wide. The open offset stays at the strip's width of 140.
    auto menu = makeMenu({menuItem("编辑"), menuItem("删除")});
    menu->setFrame(CGRectMake(0, 100, 400, 60));
    EXPECT_EQ(menu->menuItems()[0]->frame().origin.x, 330);
    EXPECT_EQ(menu->menuItems()[1]->frame().origin.x, 260);
    EXPECT_EQ(menu->scrollView()->contentSize(), CGSizeMake(540, 60));
    menu->setState(1, true);
    AnimationEngine::advance(0.5);
    EXPECT_EQ(menu->scrollView()->contentOffset().x, 140);
    EXPECT_EQ(menu->contentView()->frame(), CGRectMake(0, 0, 400, 60));
    // Item 1 sits at x 260 to 330 of the row.
    HeadlessHost::tap(CGPointMake(280, 130));
    EXPECT_EQ(owner->log, (std::vector<std::string>{"state 1", "item 1"}));
}

// The image and the title are stacked with a 5-point gap and centred together. The image is 24
// wide at x (70 - 24) / 2 = 23, at y (60 - t - 29) / 2. The title starts 24 + 5 below that, at (60
// - t + 29) / 2.
TEST_F(SwipeMenuTest, ItemShowsItsImageAboveATwelvePointTitle) {
    auto item = menuItem("删除", 70, 60);
    const auto& button = item->itemBtn();
    EXPECT_EQ(button->frame(), CGRectMake(0, 0, 70, 60));
    EXPECT_EQ(button->customBtnType(), 7);
    const CGFloat t = NSStringExtend::charSizeWithSystemFontSize(12).height;
    const CGRect box = CGRectMake(0, 0, 70, 60);
    EXPECT_EQ(button->imageRectForContentRect(box),
              CGRectMake(23, (60 - t - 24 - 5) * 0.5, 24, 24));
    EXPECT_EQ(button->titleRectForContentRect(box), CGRectMake(0, (60 - t + 24 + 5) * 0.5, 70, t));
    EXPECT_EQ(item->image()->size(), CGSizeMake(24, 24));
}

// Closed and slow, the menu opens only when the target reaches the full 140; a target of 100 stays
// closed even though it passes half of the strip. A velocity of 0.5 opens it whatever the target.
// When open, a leftward velocity keeps it open, and a zero or rightward velocity closes it.
TEST_F(SwipeMenuTest, LiftingTheFingerSnapsByVelocityAndTarget) {
    struct Case {
        const char* name;
        int stateBefore;
        double velocity;
        double target;
        int stateAfter;
        double restsAt;
    };
    const Case cases[] = {
        {"closed, slow, short of the strip", 0, 0.3, 100, 0, 0},
        {"closed, slow, the whole strip", 0, 0.3, 140, 1, 140},
        {"closed, a flick", 0, 0.5, 20, 1, 140},
        {"open, still moving left", 1, 0.2, 140, 1, 140},
        {"open, stopped", 1, 0, 120, 0, 0},
        {"open, moving right", 1, -0.4, 60, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto menu = makeMenu({menuItem("编辑"), menuItem("删除")});
        menu->setState(c.stateBefore, false);
        owner->log.clear();
        UIScrollView& scroll = *menu->scrollView();
        ASSERT_TRUE(scroll.beginDrag());
        // The drag starts from the resting offset of the state, moving to 60 when closed and 130
        // when open.
        scroll.dragTo(CGPointMake(c.stateBefore ? 130 : 60, 0));
        // The strip stays in place while the content slides over it.
        EXPECT_EQ(menu->rightHiddenView()->frame().origin.x, scroll.contentOffset().x);
        scroll.endDrag(CGPointMake(c.velocity, 0), CGPointMake(c.target, 0));
        AnimationEngine::advance(3);
        EXPECT_EQ(menu->state(), c.stateAfter);
        EXPECT_DOUBLE_EQ(scroll.contentOffset().x, c.restsAt);
        // A state change is logged after every drag except when the menu stays open. A menu that
        // stays closed still logs "state 0".
        if (c.stateBefore == 1 && c.stateAfter == 1) {
            EXPECT_TRUE(owner->log.empty());
        } else {
            EXPECT_EQ(owner->log,
                      std::vector<std::string>{"state " + std::to_string(c.stateAfter)});
        }
        menu->removeFromSuperview();
    }
}

TEST_F(SwipeMenuTest, NothingSlidesWithoutItemsAndNeverRightOfItsPlace) {
    auto menu = makeMenu({});
    UIScrollView& scroll = *menu->scrollView();
    // A negative offset is clamped to 0, so the content never slides to the right of its place.
    scroll.setContentOffset(CGPointMake(-30, 0));
    EXPECT_EQ(scroll.contentOffset().x, 0);
    scroll.beginDrag();
    scroll.dragTo(CGPointMake(40, 0));
    scroll.endDrag(CGPointMake(1.0, 0), CGPointMake(40, 0));
    AnimationEngine::advance(3);
    EXPECT_EQ(menu->state(), 0);
    EXPECT_EQ(scroll.contentOffset().x, 0);
    HeadlessHost::swipe(CGPointMake(300, 130), CGPointMake(40, 130));
    AnimationEngine::advance(3);
    EXPECT_EQ(menu->state(), 0);
    EXPECT_EQ(scroll.contentOffset().x, 0);
}

TEST_F(SwipeMenuTest, TapsOnItemsAndOnTheContent) {
    auto menu = makeMenu({menuItem("编辑"), menuItem("删除")});
    // The content tap is reported in row coordinates: window (100, 120) is (100, 20) in a row at y
    // 100.
    HeadlessHost::tap(CGPointMake(100, 120));
    EXPECT_EQ(owner->log, std::vector<std::string>{"content 100,20"});
    owner->log.clear();
    menu->setState(1, true);
    AnimationEngine::advance(0.5);
    EXPECT_EQ(menu->scrollView()->contentOffset().x, 140);
    // Item 1 sits at x 180 to 250 of the row.
    HeadlessHost::tap(CGPointMake(200, 130));
    EXPECT_EQ(owner->log, (std::vector<std::string>{"state 1", "item 1"}));
    owner->log.clear();
    // A tap on the content of an open menu closes it.
    HeadlessHost::tap(CGPointMake(60, 130));
    AnimationEngine::advance(0.5);
    EXPECT_EQ(owner->log, std::vector<std::string>{"state 0"});
    EXPECT_EQ(menu->scrollView()->contentOffset().x, 0);
    // A delegate that does not take content taps hears none.
    auto quiet = std::make_shared<MenuOwner>(false);
    menu->setDelegate(quiet);
    HeadlessHost::tap(CGPointMake(100, 120));
    EXPECT_TRUE(quiet->log.empty());
}

// A list of favourites with edit and delete items on each row.
class FavouritesList : public UITableViewDataSource,
                       public UITableViewDelegate,
                       public CSwipeHiddenMenuCellDelegate {
public:
    // Both delegate bases have a `setResponds`, so each call names its base to say which set of
    // ops it declares.
    FavouritesList() {
        UITableViewDelegate::setResponds(
            {UITableViewDelegateOp::HeightForRow, UITableViewDelegateOp::DidSelectRow});
        CSwipeHiddenMenuCellDelegate::setResponds(
            {CSwipeHiddenMenuCellDelegateOp::ScrollingToState});
    }
    // Four rows of 60 points fill y 0 to 240 of the table.
    int numberOfRowsInSection(UITableView&, int) override { return 4; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const NSIndexPath& p) override {
        // A new cell is made for every row. `shared_from_this` requires the table to be owned by a
        // shared pointer, as the test does.
        auto cell = std::make_shared<CSwipeHiddenMenuCell>(
            UITableViewCellStyle::Default, "swipe",
            std::static_pointer_cast<UITableView>(table.shared_from_this()));
        cell->setFrame(CGRectMake(0, 0, table.frame().size.width, 60));
        // `self` must be set before `reloadData`, or every cell is given an empty weak delegate.
        cell->setDelegate(self);
        cell->titleLable()->setText("收藏地点 " + std::to_string(p.row()));
        cell->titleLable()->setFrame(CGRectMake(10, 10, 250, 20));
        cell->subTitleLable()->setText("北京市海淀区中关村大街 " + std::to_string(p.row() + 1) +
                                       " 号");
        cell->subTitleLable()->setFrame(CGRectMake(10, 32, 250, 18));
        // Two 70-point items make each row's strip 140 wide, the open offset the test checks.
        cell->menuView()->setMenuItems({menuItem("编辑", 70, 60), menuItem("删除", 70, 60)});
        cell->menuView()->menuItems()[0]->itemBtn()->setBackgroundColor(
            UIColorExtend::colorWithHex(0x4A90D9));
        cell->menuView()->menuItems()[1]->itemBtn()->setBackgroundColor(
            UIColorExtend::colorWithHex(0xE0483E));
        return cell;
    }
    double heightForRowAtIndexPath(UITableView&, const NSIndexPath&) override { return 60; }
    void didSelectRowAtIndexPath(UITableView&, const NSIndexPath& p) override {
        log.push_back("select " + std::to_string(p.row()));
    }
    void swipeHiddenMenuCellDidClickMenuItemAtIndex(CSwipeHiddenMenuCell&,
                                                    unsigned index) override {
        log.push_back("item " + std::to_string(index));
    }
    void swipeHiddenMenuCellScrollingToState(CSwipeHiddenMenuCell&, int state) override {
        log.push_back("state " + std::to_string(state));
    }
    std::weak_ptr<FavouritesList> self;
    std::vector<std::string> log;
};

TEST_F(SwipeMenuTest, ATableRowOpensByItsMoreImageAndBySwipes) {
    auto list = std::make_shared<FavouritesList>();
    list->self = list;
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 480));
    table->setDataSource(list);
    table->setDelegate(list);
    window->addSubview(table);
    table->reloadData();
    table->layoutIfNeeded();
    auto cell = std::dynamic_pointer_cast<CSwipeHiddenMenuCell>(
        table->cellForRowAtIndexPath(NSIndexPath(0, 1)));
    ASSERT_NE(cell, nullptr);
    // The more image is centred in the last 50 points, vertically in the row.
    EXPECT_EQ(cell->moreImageView()->frame(), CGRectMake(283, 18, 24, 24));
    // Row 1 spans y 60 to 120: a tap at x 100 selects it, at x 300 opens its menu.
    HeadlessHost::tap(CGPointMake(100, 90));
    EXPECT_EQ(list->log, std::vector<std::string>{"select 1"});
    list->log.clear();
    // x 300 falls on the more image (283 to 307), so the tap opens the menu instead of selecting
    // the row.
    HeadlessHost::tap(CGPointMake(300, 90));
    AnimationEngine::advance(0.5);
    EXPECT_EQ(list->log, std::vector<std::string>{"state 1"});
    EXPECT_EQ(cell->menuView()->scrollView()->contentOffset().x, 140);
    // The open menu puts item 0 at row x 250 to 320, so x 270 hits item 0.
    HeadlessHost::tap(CGPointMake(270, 90));
    EXPECT_EQ(list->log.back(), "item 0");
    // A tap on the content of the open row closes its menu.
    HeadlessHost::tap(CGPointMake(100, 90));
    AnimationEngine::advance(0.5);
    EXPECT_EQ(cell->menuView()->state(), 0);

    // As a person: swipe row 2 open, look, swipe it closed.
    list->log.clear();
    auto row2 = std::dynamic_pointer_cast<CSwipeHiddenMenuCell>(
        table->cellForRowAtIndexPath(NSIndexPath(0, 2)));
    // Row 2 spans y 120 to 180. Each three-second wait lets the snap animation finish before the
    // snapshot.
    const HostScriptResult result = HostScript::run(
        "swipe 280 150 to 120 150\n"
        "wait 3\n"
        "snapshot \"swipe_menu_open.png\"\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    EXPECT_EQ(row2->menuView()->state(), 1);
    EXPECT_EQ(row2->menuView()->scrollView()->contentOffset().x, 140);
    const HostScriptResult closing = HostScript::run(
        "swipe 60 150 to 300 150\n"
        "wait 3\n"
        "snapshot \"swipe_menu_closed.png\"\n");
    ASSERT_TRUE(closing.ok) << closing.line << ": " << closing.message;
    // The swipes log only the two state changes and no "select", so swiping a row does not select
    // it.
    EXPECT_EQ(list->log, (std::vector<std::string>{"state 1", "state 0"}));
    EXPECT_EQ(row2->menuView()->scrollView()->contentOffset().x, 0);
}

}  // namespace
