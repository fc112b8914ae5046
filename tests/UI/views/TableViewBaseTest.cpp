// The table screen base as a person meets it: screens built from their flags below a
// 44-point bar, the refresh header opened and closed around a request (the notices sent
// by a real request manager on the main queue), and two screens driven by host scripts:
// a searchable list with a load-more footer and a fold list.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "CBusinessDataRequestManager.h"
#include "CCustomBaseTableViewCell.h"
#include "CCustomNavigationBar.h"
#include "CTableViewBaseViewController.h"
#include "HostScript.h"
#include "RunLoop.h"
#include "ScrollRest.h"
#include "Snapshot.h"
#include "ViewsTestSupport.h"

namespace {

// The search of a list screen: the return key searches and puts the keyboard away.
class ListSearch : public CCustomSearchBarDelegate {
public:
    // The log is held by reference, so it must outlive the search delegate. The tests pass the
    // screen's log, which does.
    explicit ListSearch(std::vector<std::string>& log) : m_log(log) {
        setResponds({CCustomSearchBarDelegateOp::SearchButtonClicked});
    }
    // The return key logs the text, puts the keyboard away and returns true.
    bool searchBarSearchButtonClicked(CCustomSearchBar& bar) override {
        m_log.push_back("search " + bar.searchText());
        bar.resignFirstResponder();
        return true;
    }

private:
    std::vector<std::string>& m_log;
};

// A screen that logs the table's questions in order and shows its rows.
class TableScreen : public CTableViewBaseViewController {
public:
    // A 320 by 480 screen. The flags given to createCustomTableView later decide which table it
    // gets.
    TableScreen() : CTableViewBaseViewController(CGRectMake(0, 0, 320, 480)) {
        // Both tables use the same screen as their delegate, so each base declares the optional
        // callbacks this screen answers.
        CCustomBaseTableViewDelegate::setResponds(
            {CCustomBaseTableViewDelegateOp::RefreshTableContentLastUpdateTime,
             CCustomBaseTableViewDelegateOp::LoadMoreClick});
        CFoldListDelegate::setResponds(
            {CFoldListDelegateOp::CheckMarkKeyName, CFoldListDelegateOp::SubItemDelete,
             CFoldListDelegateOp::HeadClick, CFoldListDelegateOp::OneSectionWillFold,
             CFoldListDelegateOp::OneSectionDidFold, CFoldListDelegateOp::DidSelectRow});
    }
    std::string className() const override { return "TableScreen"; }

    // Logs the table's request only; it does not start any refresh itself.
    void refreshTableContent(CCustomBaseTableView&) override { log.push_back("refresh"); }
    Value refreshTableContentLastUpdateTime(CCustomBaseTableView&) override {
        log.push_back("lastUpdateTime");
        return Value("2026-12-12 09:30");
    }
    void loadMoreTableContent(CCustomBaseTableView&) override { log.push_back("loadMore"); }
    // Switches the footer to its loading state, which the search-list test reads back as the
    // footer text.
    void loadMoreClick(CCustomBaseTableView& table, CLoadMoreView&) override {
        log.push_back("loadMoreClick");
        table.showLoadMoreStatus();
    }
    // Every section has the same rows count, set before the table loads.
    int numberOfRowsInSection(UITableView&, int) override { return rows; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const NSIndexPath& p) override {
        // Cells are reused under one identifier and made only when none is free.
        auto cell = table.dequeueReusableCellWithIdentifier("row");
        if (!cell) {
            cell = std::make_shared<CCustomBaseTableViewCell>(UITableViewCellStyle::Default, "row");
        }
        cell->textLabel()->setText("客户 " + std::to_string(p.row() + 1));
        return cell;
    }

    // The fold list stores the checked state of an item under this attribute key, which the
    // fold-list test reads back as "checked".
    std::string CheckMarkKeyName() override { return "checked"; }
    void SubItemDelete(const NSIndexPath& p) override {
        log.push_back("delete " + std::to_string(p.section()) + "," + std::to_string(p.row()));
    }
    void HeadClick(CFoldList&, int section) override {
        log.push_back("head " + std::to_string(section));
    }
    void OneSectionWillFold(CFoldList&, int section) override {
        log.push_back("willFold " + std::to_string(section));
    }
    void OneSectionDidFold(CFoldList&, int section) override {
        log.push_back("didFold " + std::to_string(section));
    }
    void FoldListAttrsDidSelectRowAtIndexPath(CFoldList&, const Dictionary&,
                                              const NSIndexPath& p) override {
        log.push_back("select " + std::to_string(p.section()) + "," + std::to_string(p.row()));
    }

    // Sets the base's loading flag directly, so a test can put the footer in its loading state
    // without a request.
    void setLoading(bool loading) { m_bLoadmoring = loading; }

    // Read by numberOfRowsInSection. It must be set before the table first loads.
    int rows = 0;
    std::vector<std::string> log;
};

class TableViewBaseTest : public ViewsTest {
protected:
    void TearDown() override {
        // Dropping the root screen releases it and its table before the next test uses the window.
        window->setRootViewController(nullptr);
        ViewsTest::TearDown();
    }
    // The root screen with a 44-point bar below the status bar and its table of the flags.
    std::shared_ptr<TableScreen> rootScreen(unsigned flags, int rows = 0) {
        // The screen becomes root before its bar and table are made, so its view is loaded in the
        // window.
        auto screen = std::make_shared<TableScreen>();
        screen->rows = rows;
        window->setRootViewController(screen);
        screen->createNavigationBar(Value("客户"), "返回", "");
        screen->createCustomTableView(flags);
        // Platform tables have no custom table, so they are reloaded through the plain table
        // instead.
        if (auto custom = screen->customTable()) {
            custom->reloadData();
        } else {
            screen->ctable()->reloadData();
        }
        // Lays the window out so frames are final before the test reads them.
        window->layoutIfNeeded();
        return screen;
    }
    // The request manager's notices reach the screen on the main queue.
    std::shared_ptr<CBusinessDataRequestManager> manager(const std::shared_ptr<TableScreen>& s) {
        // Holds the screen weakly, so the manager does not keep the screen alive.
        return std::make_shared<CBusinessDataRequestManager>(
            std::weak_ptr<CBusinessDataRequestManagerDelegate>(s));
    }
    // How often one exact entry appears in a log.
    static int count(const std::vector<std::string>& log, const std::string& call) {
        return static_cast<int>(std::count(log.begin(), log.end(), call));
    }
};

TEST_F(TableViewBaseTest, FlagsGiveTheTables) {
    struct Case {
        unsigned flags;
        std::string kind;
        UITableViewStyle style;
        bool header;
        bool searchBar;
        bool footer;
        bool background;
    };
    const auto plain = UITableViewStyle::Plain;
    const auto grouped = UITableViewStyle::Grouped;
    // Each flag word is paired with the table class, style and optional parts it is expected to
    // give.
    const Case cases[] = {
        {2, "CCustomBaseTableView", plain, false, false, false, true},
        {3, "CCustomBaseTableView", plain, true, false, false, true},
        {4, "CCustomBaseTableView", grouped, false, false, false, false},
        {6, "CCustomBaseTableView", plain, false, false, false, false},
        {11, "CCustomBaseTableView", plain, true, true, false, true},
        {0x2b, "CCustomBaseTableView", plain, true, true, true, true},
        {16, "CFoldList", plain, false, false, false, true},
        {0x11, "CFoldList", plain, true, false, false, true},
        {0x14, "CFoldList", plain, false, false, false, true},
        {0x3f, "CFoldList", plain, true, false, false, true},
        {0x111, "UITableView", plain, false, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        // Not attached to a window; view() loads the view so the table has a parent.
        auto screen = std::make_shared<TableScreen>();
        screen->view();
        screen->createCustomTableView(c.flags);
        const auto& table = screen->ctable();
        ASSERT_TRUE(table);
        EXPECT_EQ(table->className(), c.kind);
        EXPECT_EQ(table->style(), c.style);
        EXPECT_EQ(screen->view()->subviews().front(), table);
        EXPECT_EQ(table->autoresizingMask(),
                  UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        // Without a bar, the table fills the whole 320 by 480 view.
        EXPECT_EQ(table->frame(), CGRectMake(0, 0, 320, 480));  // no bar: the whole view
        auto custom = screen->customTable();
        // Only the platform table has no custom table.
        EXPECT_EQ(static_cast<bool>(custom), c.kind != "UITableView");
        if (custom) {
            EXPECT_EQ(static_cast<bool>(custom->refreshHeaderView()), c.header);
            EXPECT_EQ(static_cast<bool>(custom->searchBar()), c.searchBar);
            EXPECT_EQ(static_cast<bool>(custom->loadMoreView()), c.footer);
        }
        if (c.kind == "CFoldList") {
            auto list = std::dynamic_pointer_cast<CFoldList>(table);
            // A fold list is its own data source and passes the questions on to the screen as its
            // fold delegate. The other tables ask the screen directly.
            EXPECT_EQ(list->m_foldlistdelegate(), std::shared_ptr<CFoldListDelegate>(screen));
            EXPECT_EQ(table->dataSource().lock().get(),
                      static_cast<UITableViewDataSource*>(list.get()));
        } else {
            EXPECT_EQ(table->dataSource().lock().get(),
                      static_cast<UITableViewDataSource*>(screen.get()));
        }
        // The background is checked only where the flags must remove it.
        if (!c.background) {
            EXPECT_FALSE(table->backgroundView());
        }
    }
}

TEST_F(TableViewBaseTest, TheTableSitsBelowTheBar) {
    auto screen = rootScreen(2);
    ASSERT_TRUE(screen->navBar());
    // The bar sits below the 20-point status bar, 44 points tall.
    EXPECT_EQ(screen->navBar()->frame(), CGRectMake(0, 20, 320, 44));
    // The table starts below the bar (20 + 44 = 64) and takes the remaining 480 − 64 = 416 points.
    EXPECT_EQ(screen->ctable()->frame(), CGRectMake(0, 64, 320, 416));
    // The bar stays above the table.
    EXPECT_EQ(screen->view()->subviews().front(), screen->ctable());
}

TEST_F(TableViewBaseTest, TheRequestOpensAndClosesTheRefreshHeader) {
    // Flags 3 give a plain table with the refresh header, and 20 rows to pull.
    auto screen = rootScreen(3, 20);
    auto table = screen->customTable();
    auto header = table->refreshHeaderView();
    ASSERT_TRUE(header);
    // The finger pulls the list down a long way and lets go.
    const HostScriptResult pulled =
        HostScript::run("drag 160 120 to 160 420 steps 12 seconds 0.6\nwait 1\n");
    ASSERT_TRUE(pulled.ok) << pulled.line << ": " << pulled.message;
    EXPECT_EQ(count(screen->log, "refresh"), 1);
    ASSERT_TRUE(header->isRefreshing());
    // The inset of the open header, kept to check that the request does not change it.
    const UIEdgeInsets open = table->contentInset();

    // The screen's request starts: the header, already refreshing, stays as it is.
    auto requests = manager(screen);
    // The notice is queued, not delivered, so the flag is unchanged until the main queue runs.
    requests->pullRefreshViewBegin("load");
    EXPECT_FALSE(screen->bRefreshing());  // not before the main queue runs
    RunLoop::main().runPending();
    EXPECT_TRUE(screen->bRefreshing());
    EXPECT_TRUE(header->isRefreshing());
    EXPECT_EQ(table->contentInset(), open);
    EXPECT_EQ(count(screen->log, "refresh"), 1);

    screen->log.clear();
    // Clear the log first, so only what closing the header asks is counted.
    requests->pullRefreshViewEnd("load");
    RunLoop::main().runPending();
    EXPECT_FALSE(screen->bRefreshing());
    EXPECT_EQ(count(screen->log, "lastUpdateTime"), 1);  // asked as the header closes
    // Half a second lets the header's closing animation run and the list return to offset 0.
    RunLoop::main().runFor(0.5);
    EXPECT_FALSE(header->isRefreshing());
    EXPECT_EQ(table->contentOffset().y, 0);

    // A request the screen starts by itself opens the header too (without a refresh call).
    requests->pullRefreshViewBegin();
    RunLoop::main().runPending();
    EXPECT_TRUE(header->isRefreshing());
    EXPECT_TRUE(screen->bRefreshing());
    EXPECT_EQ(count(screen->log, "refresh"), 0);
    requests->pullRefreshViewEnd();
    // Running the queue for 0.5 s delivers the end notice and lets the header finish closing.
    RunLoop::main().runFor(0.5);
    EXPECT_FALSE(header->isRefreshing());
    EXPECT_FALSE(screen->bRefreshing());
}

TEST_F(TableViewBaseTest, NoticesWithoutAHeaderOnlySetTheFlag) {
    // Flags 2 and 0x10 give custom tables without a header; 0x111 gives a plain platform table.
    for (unsigned flags : {2u, 0x111u, 0x10u}) {
        SCOPED_TRACE(flags);
        auto screen = rootScreen(flags);
        auto requests = manager(screen);
        requests->pullRefreshViewBegin();
        RunLoop::main().runPending();
        EXPECT_TRUE(screen->bRefreshing());
        requests->pullRefreshViewEnd("load");
        RunLoop::main().runPending();
        EXPECT_FALSE(screen->bRefreshing());
        // With no header to close, the last-update time is never asked for.
        EXPECT_TRUE(screen->log.empty());
    }
}

TEST_F(TableViewBaseTest, TheScrollCallbacksFeedTheFooter) {
    // Twelve rows fill more than the 416-point table, so the list can be dragged past its end.
    auto screen = rootScreen(2, 12);  // 600 points of rows in 416
    auto table = screen->customTable();
    // Flags 2 give no footer, so one is added here, after the table is in place.
    table->createLoadMoreView();
    table->layoutIfNeeded();
    EXPECT_FALSE(screen->bLoadmoring());
    const CGFloat content = table->contentSize().height;
    table->beginDrag();
    // Drag to 21 points beyond the last possible offset, content − 416.
    table->dragTo(CGPointMake(0, content - 416 + 21));
    EXPECT_EQ(table->loadMoreView()->textLabel()->text(), "加载更多");
    // Zero release speed, then stopScrolling, end the drag so the load-more request is made only
    // once.
    table->endDrag(CGPointMake(0, 0));
    table->stopScrolling();
    EXPECT_EQ(count(screen->log, "loadMore"), 1);
    // A plain platform table has no footer to feed.
    auto platform = rootScreen(0x111, 30);
    platform->ctable()->beginDrag();
    platform->ctable()->dragTo(CGPointMake(0, 1200));
    platform->ctable()->endDrag(CGPointMake(0, 0));
    EXPECT_TRUE(platform->log.empty());
}

TEST_F(TableViewBaseTest, AHostScriptDrivesASearchableListWithItsFooter) {
    // Flags 11 give the refresh header and search bar but no footer, so the footer is added below.
    auto screen = rootScreen(11, 30);
    auto table = screen->customTable();
    table->createLoadMoreView();  // the screen has more to show
    table->reloadData();
    // The label lets the script tap the search field by name.
    table->searchBar()->searchfield()->setAccessibilityLabel("search");
    auto search = std::make_shared<ListSearch>(screen->log);
    table->searchBar()->setDelegate(search);
    window->layoutIfNeeded();

    // Pull and release: the screen is asked to refresh and its request runs.
    HostScriptResult result = HostScript::run(
        "drag 160 150 to 160 420 steps 12 seconds 0.6\n"
        "wait 0.5\n"
        "snapshot \"table_screen_refreshing.png\"\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    EXPECT_EQ(count(screen->log, "refresh"), 1);
    auto requests = manager(screen);
    // Begin and end are both queued before any runs; the half second below delivers both in order
    // and lets the header close.
    requests->pullRefreshViewBegin();
    requests->pullRefreshViewEnd();
    screen->log.clear();
    RunLoop::main().runFor(0.5);
    EXPECT_FALSE(table->refreshHeaderView()->isRefreshing());
    EXPECT_GE(count(screen->log, "lastUpdateTime"), 1);

    // Type in the search bar, put the keyboard away, scroll to the end and tap the footer. The
    // list has sprung back from the pull and stands still before its search bar is tapped.
    ASSERT_TRUE(waitForScrollRest());
    // After typing, "\n" is the return key that fires the search delegate. Four upward drags of
    // 370 points, each followed by 3 s of rest, reach the end of the 30 rows.
    result = HostScript::run(
        "wait 1\n"
        "tap label \"search\"\n"
        "type \"合同\"\n"
        "snapshot \"table_screen_search.png\"\n"
        "type \"\\n\"\n"
        "wait 0.5\n"
        "drag 160 450 to 160 80 steps 10 seconds 0.3\n"
        "wait 3\n"
        "drag 160 450 to 160 80 steps 10 seconds 0.3\n"
        "wait 3\n"
        "drag 160 450 to 160 80 steps 10 seconds 0.3\n"
        "wait 3\n"
        "drag 160 450 to 160 80 steps 10 seconds 0.3\n"
        "wait 3\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    // The list flung to its end stands still before its footer is tapped.
    ASSERT_TRUE(waitForScrollRest());
    result = HostScript::run(
        "tap text \"更多\"\n"
        "snapshot \"table_screen_load_more.png\"\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    // The text stays in the bar after the search, and the search is logged once.
    EXPECT_EQ(table->searchBar()->searchText(), "合同");
    EXPECT_EQ(count(screen->log, "search 合同"), 1);
    EXPECT_GE(count(screen->log, "loadMore"), 1);  // the drags past the end
    EXPECT_EQ(count(screen->log, "loadMoreClick"), 1);
    EXPECT_EQ(table->loadMoreView()->textLabel()->text(), "加载中");
    // The list stands at its end, within half a point.
    EXPECT_NEAR(table->contentOffset().y, table->maximumContentOffset().y, 0.5);

    // While loading a tap is not passed on.
    screen->setLoading(true);
    result = HostScript::run("tap text \"加载中\"\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    EXPECT_EQ(count(screen->log, "loadMoreClick"), 1);
}

TEST_F(TableViewBaseTest, AHostScriptDrivesAFoldList) {
    // Flags 16 give a fold list with no header.
    auto screen = rootScreen(16);
    auto list = std::dynamic_pointer_cast<CFoldList>(screen->ctable());
    ASSERT_TRUE(list);
    // With one section open at a time, opening a second section folds the first, which produces
    // the fold notices below.
    list->setM_bOnesectionunfold(true);
    list->setTableViewCellaccessoryType(CFoldList::kAccessorySingleChoice);
    list->setM_bCanEdit(true);
    const std::vector<std::pair<std::string, std::vector<std::string>>> heads = {
        {"客户", {"张三", "李四", "王五"}},
        {"供应商", {"甲方", "乙方"}},
        {"合同", {"合同一", "合同二"}}};
    // Heads and their rows are added in order: each row goes under the head added last.
    for (const auto& [title, subs] : heads) {
        list->AddHead(title);
        for (const auto& sub : subs) list->AddLastHeadSub(sub);
    }
    list->reloadData();
    window->layoutIfNeeded();

    // Heads of 50 from y 64: the second opens below the first, its rows from y 164.
    const HostScriptResult result = HostScript::run(
        "tap text \"客户  [3]\"\n"
        "wait 0.3\n"
        "snapshot \"fold_screen_first_open.png\"\n"
        "tap text \"供应商  [2]\"\n"
        "wait 0.3\n"
        "tap text \"乙方\"\n"
        "wait 0.3\n"
        "snapshot \"fold_screen_selected.png\"\n"
        "swipe 300 189 to 60 189\n"
        "wait 0.3\n"
        "snapshot \"fold_screen_delete_button.png\"\n"
        "tap text \"Delete\"\n"
        "wait 0.3\n"
        "snapshot \"fold_screen_deleted.png\"\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    // Opening section 1 folds section 0. Selecting the second supplier gives 1,1, and the swipe
    // deletes row 1,0.
    EXPECT_EQ(screen->log, (std::vector<std::string>{"head 0", "head 1", "willFold 0", "didFold 0",
                                                     "select 1,1", "delete 1,0"}));
    // Section 0 is folded, so it shows no rows; section 1 lost its first row.
    EXPECT_EQ(list->numberOfRowsInSection(0), 0);
    EXPECT_EQ(list->numberOfRowsInSection(1), 1);
    ASSERT_TRUE(list->GetCheckMarkItemData());
    // Deleting the row before it leaves the checked item in place, marked through the screen's
    // "checked" key.
    EXPECT_EQ(list->GetCheckMarkItemData()->m_szTitle(), "乙方");
    EXPECT_TRUE(list->GetCheckMarkItemData()->m_dicAttr().get("checked").boolValue());
    // The head's count follows the deletion, from 2 to 1.
    EXPECT_TRUE(HeadlessHost::findByText(*list, "供应商  [1]"));
    // The checked item is now row 0 of section 1 and shows the checkmark.
    EXPECT_EQ(list->cellForRowAtIndexPath(NSIndexPath(1, 0))->accessoryType(),
              UITableViewCellAccessoryType::Checkmark);
}

}  // namespace
