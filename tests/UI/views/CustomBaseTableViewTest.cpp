// The toolkit's table as a person meets it: a list of 600 points of rows in a 400-point
// table with its load-more footer, pull-to-refresh header and search bar; the per-cell
// menu; the head cache and the tag search.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CCustomBaseTableView.h"
#include "CCustomBaseTableViewCell.h"
#include "CUIStyleSkin.h"
#include "HeadlessHost.h"
#include "NSIndexPath.h"
#include "Snapshot.h"
#include "UIMenuController.h"
#include "ViewsTestSupport.h"

namespace {

using Op = CCustomBaseTableViewDelegateOp;

// Rows of 50 points; logs every call of the table in order.
class ListOwner : public CCustomBaseTableViewDelegate, public UITableViewDataSource {
public:
    // Declares the optional operations this owner answers, separately for the table's own delegate
    // and for the scroll callbacks.
    ListOwner() {
        CCustomBaseTableViewDelegate::setResponds(
            {Op::RefreshTableContent, Op::RefreshTableContentLastUpdateTime,
             Op::LoadMoreTableContent, Op::LoadMoreClick, Op::LoadMoreDataSourceIsLoading});
        UITableViewDelegate::setResponds(
            {UIScrollViewDelegateOp::DidScroll, UIScrollViewDelegateOp::DidEndDragging});
    }
    // Twelve rows of 50 points give 600 points in a 400-point table, so only rows 0 to 7 start
    // inside the visible area.
    int numberOfRowsInSection(UITableView&, int) override { return rows; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&,
                                                           const NSIndexPath& path) override {
        auto cell = std::make_shared<CCustomBaseTableViewCell>(UITableViewCellStyle::Default);
        // The "row<n>" tag is what findVisibleCellWithTag matches against.
        cell->setSzTag("row" + std::to_string(path.row()));
        cell->textLabel()->setText("第 " + std::to_string(path.row()) + " 行");
        return cell;
    }
    // A non-empty list gives the table an index strip, which narrows the search bar's custom area.
    std::vector<std::string> sectionIndexTitlesForTableView(UITableView&) override {
        return indexTitles;
    }
    // The screen's scroll callbacks feed the footer.
    void scrollViewDidScroll(UIScrollView& scroll) override {
        // lock fails once the table is released, and the callback then does nothing.
        if (auto t = table.lock()) t->loadMoreViewRefreshScrollViewDidScroll(scroll);
    }
    void scrollViewDidEndDragging(UIScrollView& scroll, bool) override {
        if (auto t = table.lock()) t->loadMoreViewRefreshScrollViewDidEndDragging(scroll);
    }

    void refreshTableContent(CCustomBaseTableView&) override { log.push_back("refresh"); }
    Value refreshTableContentLastUpdateTime(CCustomBaseTableView&) override {
        log.push_back("lastUpdateTime");
        return Value("2026-12-12 08:00:00");
    }
    void loadMoreTableContent(CCustomBaseTableView&) override { log.push_back("loadMore"); }
    void loadMoreClick(CCustomBaseTableView&, CLoadMoreView&) override { log.push_back("click"); }
    // While loading is true, the footer test expects neither a drag release nor a tap to reach
    // loadMore or click.
    bool loadMoreDataSourceIsLoading(CCustomBaseTableView&) override {
        log.push_back("isLoading");
        return loading;
    }

    // Counts exact matches only, so "loadMore" and "click" are tallied separately.
    int count(const std::string& call) const {
        return static_cast<int>(std::count(log.begin(), log.end(), call));
    }

    int rows = 12;
    bool loading = false;
    std::vector<std::string> indexTitles;
    std::vector<std::string> log;
    // Filled in by build so the scroll callbacks can reach the current table.
    std::weak_ptr<CCustomBaseTableView> table;
};

class CustomBaseTableViewTest : public ViewsTest {
protected:
    // The data source and delegate are set before the table joins the window and is laid out, so
    // the first layout already loads rows and calls the owner.
    void build() {
        table = std::make_shared<CCustomBaseTableView>(CGRectMake(0, 0, 320, 400));
        owner->table = table;
        table->setDataSource(owner);
        table->setDelegate(owner);
        window->addSubview(table);
        table->layoutIfNeeded();
    }
    std::string footerText() const { return table->loadMoreView()->textLabel()->text(); }
    void dragTo(CGFloat y) {
        // A drag is begun only once, so successive dragTo calls move one continuing gesture.
        if (!table->isDragging()) table->beginDrag();
        table->dragTo(CGPointMake(0, y));
    }
    void release() {
        // Ends the drag with zero velocity and stops any scrolling, so the offset stays where the
        // drag left it.
        table->endDrag(CGPointMake(0, 0));
        table->stopScrolling();
    }

    // Made once per test; build may run several times in one test and reuses this owner and its
    // log.
    std::shared_ptr<ListOwner> owner = std::make_shared<ListOwner>();
    std::shared_ptr<CCustomBaseTableView> table;
};

TEST_F(CustomBaseTableViewTest, Creation) {
    build();
    EXPECT_EQ(table->backgroundColor()->cgColor(),
              UIColor::colorWithRed(245 / 255.0, 245 / 255.0, 245 / 255.0, 1)->cgColor());
    EXPECT_EQ(table->rowHeight(), 50);
    // A new table has none of the optional parts until their create methods run.
    EXPECT_FALSE(table->refreshHeaderView());
    EXPECT_FALSE(table->searchBar());
    EXPECT_FALSE(table->loadMoreView());
    EXPECT_TRUE(table->dicCellhead().empty());
}

TEST_F(CustomBaseTableViewTest, FooterFollowsTheScreensScrollCallbacks) {
    // 12 × 50 + 32 = 632, so the bottom edge sits at offset 232.
    build();  // 12 rows of 50 and the 32-point footer: 632 points
    table->createLoadMoreView();
    // The second call must keep the first footer rather than add another.
    table->createLoadMoreView();  // once
    ASSERT_TRUE(table->loadMoreView());
    EXPECT_EQ(table->tableFooterView(), table->loadMoreView());
    EXPECT_EQ(table->loadMoreView()->frame().size, CGSizeMake(320, 32));
    table->layoutIfNeeded();
    const CGFloat content = table->contentSize().height;
    // The footer's text changes somewhere between 19 and 21 points of pull past the bottom: offset
    // 251 shows "更多", offset 253 shows "加载更多".
    dragTo(content - 400 + 19);
    EXPECT_EQ(footerText(), "更多");
    dragTo(content - 400 + 21);
    EXPECT_EQ(footerText(), "加载更多");
    // Releasing past that point asks the owner to load more, exactly once.
    release();
    EXPECT_EQ(owner->count("loadMore"), 1);

    // With the owner reporting loading, neither a further pull and release nor a tap adds a
    // loadMore or a click.
    owner->loading = true;
    dragTo(content - 400 + 30);
    release();
    ASSERT_TRUE(HeadlessHost::tapView(*table->loadMoreView()));
    EXPECT_EQ(owner->count("loadMore"), 1);
    EXPECT_EQ(owner->count("click"), 0);
    owner->loading = false;
    // The offset is set to the exact bottom, so the footer is fully on screen for the tap that
    // reaches loadMoreClick.
    table->setContentOffset(CGPointMake(0, content - 400));
    ASSERT_TRUE(HeadlessHost::tapView(*table->loadMoreView()));
    EXPECT_EQ(owner->count("click"), 1);

    // Showing and hiding the status swaps the footer text; the snapshot is taken while it reads
    // "加载中".
    table->showLoadMoreStatus();
    EXPECT_EQ(footerText(), "加载中");
    EXPECT_FALSE(Snapshot::save(*table, "custom_table_loading_more", 1).empty());
    table->hideLoadMoreStatus();
    EXPECT_EQ(footerText(), "更多");
    // Removing the footer also clears tableFooterView.
    table->removeLoadMoreView();
    EXPECT_FALSE(table->loadMoreView());
    EXPECT_FALSE(table->tableFooterView());
    table->showLoadMoreStatus();  // nothing without a footer
}

TEST_F(CustomBaseTableViewTest, SearchBarAreaFollowsTheIndexTitles) {
    // The system is 7 or newer: the index strip takes 15 points.
    struct Case {
        std::vector<std::string> titles;
        CGFloat width;
    };
    // One title or two both take the 15 points (320 − 15 = 305); an empty list leaves the full
    // 320.
    const Case cases[] = {{{"A", "B"}, 305}, {{"A"}, 305}, {{}, 320}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.titles.size());
        // Each case builds with no titles, so the bar starts at 320 and only the reload applies
        // the case's titles.
        owner->indexTitles = {};
        build();
        table->createSearchBar();
        EXPECT_EQ(table->tableHeaderView(), table->searchBar());
        EXPECT_EQ(table->searchBar()->frame(), CGRectMake(0, 0, 320, 44));
        EXPECT_EQ(table->searchBar()->customAreaW(), 320);
        // Recomputed on every reload.
        owner->indexTitles = c.titles;
        table->reloadData();
        EXPECT_EQ(table->searchBar()->customAreaW(), c.width);
        // Taken out of the window before the next build replaces the table pointer, so each case
        // uses only its own table.
        table->removeFromSuperview();
    }
}

TEST_F(CustomBaseTableViewTest, RefreshHeaderAsksTheOwner) {
    build();
    table->createRefreshHead();
    ASSERT_TRUE(table->refreshHeaderView());
    EXPECT_EQ(table->refreshHeaderView()->superview(), table.get());
    // beginRefreshing on the header reaches the owner's refreshTableContent once.
    table->refreshHeaderView()->beginRefreshing();
    EXPECT_EQ(owner->count("refresh"), 1);
    table->hideRefreshView();
    // The log is cleared so the counts below cover only the layout and showRefreshView calls.
    owner->log.clear();
    table->layoutSubviews();
    // A layout pass asks the owner for the last update time once.
    EXPECT_EQ(owner->count("lastUpdateTime"), 1);
    table->showRefreshView();
    EXPECT_TRUE(table->refreshHeaderView()->isRefreshing());
    // showRefreshView puts the header into its refreshing state without calling refresh again.
    EXPECT_EQ(owner->count("refresh"), 0);
    table->removeRefreshHead();
    // Removal only detaches the header from the table; the table still returns it.
    EXPECT_FALSE(table->refreshHeaderView()->superview());
}

TEST_F(CustomBaseTableViewTest, ReloadEmptiesTheHeadCache) {
    build();
    // A head stored under the key "0" must be gone after reloadData.
    table->dicCellhead().set("0", Value(std::string("head")));
    table->reloadData();
    EXPECT_TRUE(table->dicCellhead().empty());
}

class MenuCell : public CCustomBaseTableViewCell {
public:
    // Supplies the menu items and a fixed frame the table uses when opening the menu.
    std::vector<UIMenuItem> menuItem() override { return items; }
    CGRect menuFrame() override { return CGRectMake(10, 10, 100, 30); }
    std::vector<UIMenuItem> items;
};

TEST_F(CustomBaseTableViewTest, MenuOpensThenCloses) {
    build();
    const auto& menu = UIMenuController::sharedMenuController();
    auto cell = std::make_shared<MenuCell>();
    cell->items = {UIMenuItem{"复制", "copy:"}};
    // A request for the cell already shown closes the menu and clears the held cell, so
    // showMenuAtCell works as a toggle.
    table->showMenuAtCell(cell);
    EXPECT_EQ(table->showmenucell(), cell);
    EXPECT_TRUE(menu->isMenuVisible());
    table->showMenuAtCell(cell);
    EXPECT_FALSE(table->showmenucell());
    EXPECT_FALSE(menu->isMenuVisible());

    // Without items the cell is held without a menu; the next request only clears it.
    auto plain = std::make_shared<CCustomBaseTableViewCell>();
    table->showMenuAtCell(plain);
    EXPECT_EQ(table->showmenucell(), plain);
    EXPECT_FALSE(menu->isMenuVisible());
    table->showMenuAtCell(cell);
    EXPECT_FALSE(table->showmenucell());
    EXPECT_FALSE(menu->isMenuVisible());
    table->showMenuAtCell(nullptr);
    EXPECT_FALSE(table->showmenucell());
}

TEST_F(CustomBaseTableViewTest, FindsVisibleCellsByTagAndDeselects) {
    build();
    // Row 2 starts at 100 points, inside the visible 400; row 11 starts at 550 and is not
    // returned.
    EXPECT_EQ(table->findVisibleCellWithTag("row2"),
              table->cellForRowAtIndexPath(NSIndexPath(0, 2)));
    EXPECT_FALSE(table->findVisibleCellWithTag("row11"));  // below the visible area
    EXPECT_FALSE(table->findVisibleCellWithTag("nothing"));
    table->deselectRowAtIndexPath(std::nullopt);  // nothing selected: nothing happens
    // deselectRowAtIndexPath(std::nullopt) clears whatever row is selected and does nothing when
    // none is.
    table->selectRowAtIndexPath(NSIndexPath(0, 1));
    EXPECT_EQ(table->indexPathForSelectedRow(), NSIndexPath(0, 1));
    table->deselectRowAtIndexPath(std::nullopt);
    EXPECT_FALSE(table->indexPathForSelectedRow());
}

TEST_F(CustomBaseTableViewTest, SeparatorFollowCell) {
    build();
    table->setSeparatorExistFollowCell(true);
    // With the flag set the table draws no separators of its own, and cells draw theirs instead.
    EXPECT_EQ(table->separatorStyle(), UITableViewCellSeparatorStyle::None);
    table->setSeparatorExistFollowCell(false);
    EXPECT_EQ(table->separatorStyle(), UITableViewCellSeparatorStyle::SingleLine);
}

}  // namespace

namespace {

TEST_F(CustomBaseTableViewTest, SelfDrawnSeparatorFollowsTheContentView) {
    // Built by hand rather than with build, because the flag, inset and row height must be set
    // before the first layout makes cells.
    table = std::make_shared<CCustomBaseTableView>(CGRectMake(0, 0, 320, 400));
    table->setSeparatorExistFollowCell(true);
    table->setSeparatorInset(UIEdgeInsets{0, 15, 0, 0});
    table->setRowHeight(44);
    owner->table = table;
    table->setDataSource(owner);
    table->setDelegate(owner);
    window->addSubview(table);
    table->layoutIfNeeded();

    auto* cell = dynamic_cast<CCustomBaseTableViewCell*>(
        table->cellForRowAtIndexPath(NSIndexPath(0, 0)).get());
    ASSERT_TRUE(cell);
    ASSERT_TRUE(cell->separatorView());
    // x = 15 from the inset, y = 44 − 0.5 = 43.5, width = 320 − 15 = 305, height 0.5.
    EXPECT_EQ(cell->separatorView()->frame(), CGRectMake(15, 43.5, 305, 0.5));
    cell->contentView()->setFrame(CGRectMake(0, 0, 280, 60));
    // It follows the content view: y = 60 − 0.5 = 59.5, width = 280 − 15 = 265.
    EXPECT_EQ(cell->separatorView()->frame(), CGRectMake(15, 59.5, 265, 0.5));
    EXPECT_FALSE(Snapshot::save(*table, "custom_table_self_drawn_separators", 1).empty());

    auto separator = cell->separatorView();
    // Removes the line from its superview and drops the cell's pointer to it.
    cell->hiddenFollowSeparateLine();
    EXPECT_FALSE(cell->separatorView());
    EXPECT_FALSE(separator->superview());
    // For good: landing in the table again makes none.
    cell->removeFromSuperview();
    table->addSubview(std::static_pointer_cast<UIView>(cell->shared_from_this()));
    EXPECT_FALSE(cell->separatorView());
}

}  // namespace

namespace {

TEST_F(CustomBaseTableViewTest, TableSkinAppliesOnlyWhatIsSet) {
    // Unset: the table keeps its own look.
    CUIStyleSkinManager::initUIStyleSkin(UIStyleSkinTypeCustomTableView, [](CUIStyleSkin&) {});
    build();
    EXPECT_EQ(table->separatorInset(), (UIEdgeInsets{0, 15, 0, 0}));
    EXPECT_EQ(table->backgroundColor()->cgColor(),
              UIColor::colorWithRed(245 / 255.0, 245 / 255.0, 245 / 255.0, 1)->cgColor());

    // One inset field set: all four apply, with the colours.
    CUIStyleSkinManager::initUIStyleSkin(UIStyleSkinTypeCustomTableView, [](CUIStyleSkin& skin) {
        auto& tableSkin = static_cast<CCustomTableViewStyleSkin&>(skin);
        UIEdgeInsets insets = tableSkin.separatorInset();
        insets.left = 0;
        tableSkin.setSeparatorInset(insets);
        tableSkin.setSeparatorColor(UIColor::redColor());
        tableSkin.setBackgroundColor(UIColor::whiteColor());
    });
    // Checked on a table constructed after the second initUIStyleSkin call, without build or any
    // layout.
    auto skinned = std::make_shared<CCustomBaseTableView>(CGRectMake(0, 0, 320, 400));
    EXPECT_EQ(skinned->separatorInset().left, 0);
    // Fields left unset in the skin arrive in the table as kUnsetInset.
    EXPECT_EQ(skinned->separatorInset().top, CCustomTableViewStyleSkin::kUnsetInset);
    EXPECT_EQ(skinned->separatorColor()->cgColor(), UIColor::redColor()->cgColor());
    EXPECT_EQ(skinned->backgroundColor()->cgColor(), UIColor::whiteColor()->cgColor());
}

}  // namespace

namespace {

TEST_F(CustomBaseTableViewTest, ACellsSpinnerStaysCentredAndHidesWhenStopped) {
    auto cell = std::make_shared<CCustomBaseTableViewCell>(UITableViewCellStyle::Default, "c");
    cell->setFrame(CGRectMake(0, 0, 320, 50));
    window->addSubview(cell);
    cell->layoutIfNeeded();
    // Put in a view inside the cell, found from the cell by its tag.
    auto box = std::make_shared<UIView>(CGRectMake(0, 0, 320, 50));
    cell->contentView()->addSubview(box);
    auto& holder = *box;
    // Adds the spinner to holder with two constraints, which keep it centred as holder's size
    // changes.
    cell->addActivityIndicatorViewInParentView(holder);
    auto* spinner = dynamic_cast<UIActivityIndicatorView*>(
        cell->viewWithTag(CCustomBaseTableViewCell::kActivityIndicatorTag));
    ASSERT_TRUE(spinner);
    EXPECT_EQ(spinner->superview(), &holder);
    EXPECT_EQ(holder.constraints().size(), 2u);
    struct Case {
        const char* name;
        std::function<void()> act;
        CGFloat width, height;
        bool spinning;
    };
    // The cases run in order on one cell and box, so each starts from the previous state;
    // "stopped" keeps the 200×88 size.
    const Case cases[] = {
        {"added", [] {}, 320, 50, false},
        {"started", [&] { cell->startActivityIndicator(); }, 320, 50, true},
        {"its view grows", [&] { box->setFrame(CGRectMake(0, 0, 320, 88)); }, 320, 88, true},
        {"its view narrows", [&] { box->setFrame(CGRectMake(0, 0, 200, 88)); }, 200, 88, true},
        {"stopped", [&] { cell->stopActivityIndicator(); }, 200, 88, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        // The box is laid out again after each step so its constraints move the spinner before the
        // centre is read.
        box->layoutIfNeeded();
        EXPECT_EQ(spinner->isAnimating(), c.spinning);
        EXPECT_EQ(spinner->isHidden(), !c.spinning);
        const CGPoint centre = spinner->center();
        // At 320×50 the centre is (160, 25); at 200×88 it is (100, 44).
        EXPECT_DOUBLE_EQ(centre.x, holder.bounds().size.width / 2);
        EXPECT_DOUBLE_EQ(centre.y, holder.bounds().size.height / 2);
        EXPECT_EQ(holder.bounds().size.width, c.width);
        EXPECT_EQ(holder.bounds().size.height, c.height);
    }
    cell->removeFromSuperview();
}

}  // namespace
