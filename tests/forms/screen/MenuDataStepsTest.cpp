// The data steps of menu items over a page shown with its live controls: rows saved, updated,
// inserted and deleted in real local tables, required fields, queries through the delegate
// and statistics.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "CContext.h"
#include "CDataSourceHelper.h"
#include "CRichText.h"
#include "CRichTextFilePathHelper.h"
#include "DatabaseFile.h"
#include "MenuTestSupport.h"
#include "Snapshot.h"
#include "TestSupport.h"

namespace {

using namespace menutest;

// Enterprise number shared by the context, the data source helper and the local database folder,
// so db(), makeT and the steps all reach the same cleards.db.
constexpr int kDataStepsEnt = 21;

// Table t(k, v, w), k its key; the edits k, v and w; w is required when asked.
std::string dataStepsPage(const std::string& steps, bool wRequired = false,
                          const std::string& extra = "") {
    // The page has data source d over table t, with k as input and v, w as outputs, and query
    // source q over table q. It has three edits (k starting at "a", v at "7", w empty) and one
    // menu item whose body is the given steps. With wRequired, the w edit carries na="1", and
    // extra goes between the edits and the menu. For example, dataStepsPage("<s op=\"20\"
    // ds=\"d\"/>") gives an item with a single step on d.
    return std::string("<f t=\"库存\" i=\"6F9619FF-8B86-D011-B42D-00C04FC96402\">") +
           "<data><ds i=\"d\" c=\"表\" tb=\"t\" op=\"1\"><p n=\"k\" io=\"i\"/><p n=\"v\" io=\"o\"/>"
           "<p n=\"w\" io=\"o\"/></ds>"
           "<ds i=\"q\" c=\"查询\" tb=\"q\" op=\"3\"><p n=\"k\" io=\"i\"/><p n=\"n\" "
           "io=\"o\"/></ds>"
           "</data>"
           "<e i=\"k\" k=\"k\" c=\"编号\" vi=\"1\" v=\"a\"/>"
           "<e i=\"v\" k=\"v\" c=\"数量\" vi=\"1\" v=\"7\"/>"
           "<e i=\"w\" k=\"w\" c=\"名称\" vi=\"1\"" +
           (wRequired ? " na=\"1\"" : "") + "/>" + extra + "<menu><m c=\"保存\" i=\"1\" vi=\"1\">" +
           steps + "</m></menu></f>";
}

// Wraps rows of (code, value) pairs as a data source output, one CRowObj per inner vector with its
// cells in the given order. It is used both to seed t and as the delegate's query answer. An empty
// list gives an output with no rows.
std::shared_ptr<CDataSourceMessageOutputObj> dataStepsRows(
    const std::vector<std::vector<std::pair<std::string, std::string>>>& rows) {
    auto out = CDataSourceMessageOutputObj::initWithArray();
    for (const auto& row : rows) {
        ObjectArray<CDictionaryObj> cells;
        for (const auto& [code, value] : row)
            cells.push_back(CDictionaryObj::InitWithItemcode(code, value));
        out->arOutput()->push_back(std::make_shared<CRowObj>(std::move(cells)));
    }
    return out;
}

// Each test runs under a context whose user path is the temporary folder, with user "1001" and
// kDataStepsEnt as the enterprise.
class MenuDataStepsTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // The context must exist before GetContext is called, and the enterprise folder must exist
        // before a data source writes cleards.db into it.
        CContext::initContext();
        CContext::GetContext()->setM_szUserpath(dir.str());
        CContext::GetContext()->setM_szUsernumber("1001");
        CContext::GetContext()->setM_nEnterprisenumber(kDataStepsEnt);
        std::filesystem::create_directories(dir / "ent" / std::to_string(kDataStepsEnt));
        // Drops whatever the helper holds for this enterprise, so nothing opened by an earlier
        // test carries over.
        CDataSourceHelper::DestoryDataSource(kDataStepsEnt);
    }
    void TearDown() override {
        // Teardown runs in reverse order of setup: view, data source handler, context, then the
        // base fixture.
        view.reset();
        CDataSourceHelper::CloseDataSourceHelperDSHandler(0);
        CContext::releaseContext();
        MenuTest::TearDown();
    }

    // The page with its live controls, as the form screen shows it.
    std::shared_ptr<CRichTextFrameAtt> show(const std::string& definition) {
        auto page = parsePage(definition);
        view = std::make_shared<CRichText>(CGRectMake(0, 0, 320, 480));
        view->setM_attribute(page);
        view->CreateRTCtrls();
        window->addSubview(view);
        return page;
    }
    // The enterprise's database file in the temporary folder, the one the helper writes local
    // tables into.
    DatabaseFile db() const {
        return {(dir / "ent" / std::to_string(kDataStepsEnt) / "cleards.db").string()};
    }
    // Rows of t in key order, each as "k|v|w"; an empty w shows as a trailing bar, as in "a|7|".
    std::vector<std::string> rowsOfT() const {
        return db().query("select k, v, w from t order by k");
    }
    // Table t holding these rows.
    void makeT(const std::vector<std::vector<std::pair<std::string, std::string>>>& rows) {
        // Seeds t through the helper and data source d of an unshown page rather than through SQL.
        // After the database file has been removed, this call is what brings t back.
        auto page = parsePage(dataStepsPage(""));
        auto ds = page->FindDS("d");
        CDataSourceHelper helper(kDataStepsEnt, ds);
        // The test stops at once if the helper does not report kDSSuccess.
        ASSERT_EQ(helper.UpdateDataSourceFromOtherDataSource(dataStepsRows(rows), 0, nullptr,
                                                             nullptr, ds),
                  kDSSuccess);
    }
    // Runs the page's menu item with a recording delegate. It uses a new CRichTextMenu unless a
    // menu such as TipNotingMenu is passed in, and the run must report true. Returns the delegate
    // so the test can read what it heard.
    std::shared_ptr<RecordingMenuDelegate> runSteps(const std::shared_ptr<CRichTextFrameAtt>& page,
                                                    std::shared_ptr<CRichTextMenu> menu = nullptr) {
        auto delegate = std::make_shared<RecordingMenuDelegate>();
        if (!menu) menu = std::make_shared<CRichTextMenu>();
        menu->setM_delegate(delegate);
        EXPECT_TRUE(run(menu, page, menuItem(page)));
        return delegate;
    }

    // The temporary folder is both the user path and the home of cleards.db. The view is kept so
    // the shown page's controls live until TearDown.
    TempDir dir;
    std::shared_ptr<CRichText> view;
};

// A one-step save shows its success alert and writes a|7| from the edits' starting values. An item
// with a step after the save shows no alert, yet still saves.
TEST_F(MenuDataStepsTest, ASingleSaveShowsItsMessageATwoStepItemDoesNot) {
    auto page = show(dataStepsPage("<s op=\"20\" ds=\"d\"/>"));
    runSteps(page);
    EXPECT_EQ(shownAlertTexts(), (std::vector<std::string>{"提示: 数据保存成功！ [确定]"}));
    EXPECT_EQ(rowsOfT(), (std::vector<std::string>{"a|7|"}));

    UIAlertView::resetRecord();
    // This change to v on the first page is never saved: the second page's own v of 9 is what
    // replaces the row keyed a.
    page->SetValueFromKey("v", "8");
    RunLoop::main().runPending();
    auto twoSteps = show(dataStepsPage("<s op=\"20\" ds=\"d\"/><s op=\"41\"/>"));
    twoSteps->SetValueFromKey("v", "9");
    runSteps(twoSteps);
    EXPECT_TRUE(UIAlertView::shownAlerts().empty());
    EXPECT_EQ(rowsOfT(), (std::vector<std::string>{"a|9|"}));
}

// Each row gives a step, whether t exists before it, the alert of the single-step item, and t's
// rows afterwards. An empty list means t is absent or holds nothing.
TEST_F(MenuDataStepsTest, TableStepsAndTheirMessages) {
    struct Row {
        std::string step;
        bool tableFirst;
        std::string message;  // of the single-step item's info alert
        std::vector<std::string> rows;
    };
    const Row rows[] = {
        {"<s op=\"19\" ds=\"d\"/>", false, "数据添加成功！", {"a|7|"}},
        {"<s op=\"19\" ds=\"d\"/>", true, "主键冲突，无法操作！", {"a|1|x"}},
        {"<s op=\"18\" ds=\"d\"/>", true, "数据修改成功！", {"a|7|"}},
        {"<s op=\"18\" ds=\"d\"/>", false, "本地数据源不存在！", {}},
        // A control that is not a list gives no rows at all.
        {"<s op=\"18\" ds=\"d\" id=\"k\"/>", true, "无操作数据！", {"a|1|x"}},
        {"<s op=\"19\" ds=\"d\" id=\"k\"/>", true, "无操作数据！", {"a|1|x"}},
        {"<s op=\"20\" ds=\"d\" id=\"k\"/>", true, "无数据提交！", {"a|1|x"}},
        {"<s op=\"18\" ds=\"nosuch\"/>", true, "无操作数据！", {"a|1|x"}},
        {"<s op=\"21\" ds=\"nosuch\"/>", true, "数据源操作错误！", {"a|1|x"}},
    };
    // Every row starts with no database file and no cached source, so a table made by an earlier
    // row never leaks in.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.step + (row.tableFirst ? " table" : " no table"));
        UIAlertView::resetRecord();
        std::filesystem::remove(db().path);
        CDataSourceHelper::DestoryDataSource(kDataStepsEnt);
        if (row.tableFirst) makeT({{{"k", "a"}, {"v", "1"}, {"w", "x"}}});
        auto page = show(dataStepsPage(row.step));
        runSteps(page);
        EXPECT_EQ(shownAlertTexts(),
                  (std::vector<std::string>{"提示: " + row.message + " [确定]"}));
        // t counts only when the file exists and sqlite_master names it. Otherwise the expected
        // rows must be empty, as for the update with no local table.
        const bool hasT = std::filesystem::exists(db().path) &&
                          !db().query("select name from sqlite_master where name='t'").empty();
        EXPECT_EQ(hasT ? rowsOfT() : std::vector<std::string>{}, row.rows);
    }
}

TEST_F(MenuDataStepsTest, ARequiredEmptyFieldStopsTheStepBeforeTheTable) {
    makeT({{{"k", "a"}, {"v", "1"}, {"w", "x"}}});
    // For each of ops 18 to 21, with w required and left empty, the "名称" prompt is shown and the
    // seeded a|1|x stays untouched.
    for (int op : {18, 19, 20, 21}) {
        SCOPED_TRACE(op);
        UIAlertView::resetRecord();
        auto page = show(dataStepsPage("<s op=\"" + std::to_string(op) + "\" ds=\"d\"/>", true));
        runSteps(page);
        EXPECT_EQ(shownAlertTexts(), (std::vector<std::string>{"提示: 请填写“名称”！ [确定]"}));
        EXPECT_EQ(rowsOfT(), (std::vector<std::string>{"a|1|x"}));
    }
    // Filled in, the update goes through.
    UIAlertView::resetRecord();
    auto page = show(dataStepsPage("<s op=\"18\" ds=\"d\"/>", true));
    // With w filled, the update goes through and the row becomes a|7|螺丝, with v taken from its
    // starting value of 7.
    page->SetValueFromKey("w", "螺丝");
    RunLoop::main().runPending();
    runSteps(page);
    EXPECT_EQ(shownAlertTexts(), (std::vector<std::string>{"提示: 数据修改成功！ [确定]"}));
    EXPECT_EQ(rowsOfT(), (std::vector<std::string>{"a|7|螺丝"}));
}

TEST_F(MenuDataStepsTest, AFoldListMarkedRequiredIsCheckedByItsKey) {
    // A fold list without a section warning is checked like any other required attribute:
    // rows whose cell under its key is empty stop the step, with the list's title.
    auto page = show(dataStepsPage("<s op=\"18\" ds=\"d\"/>", false,
                                   "<fl i=\"fl\" k=\"w\" c=\"清单\" vi=\"1\" na=\"1\"/>"));
    struct Row {
        std::string value;
        int result;
        std::string message;
    };
    // Results as checkRequiredFields returns them: 999999 with the list's title in the message
    // when the w cell is empty, and 1 with an empty message when it is filled.
    const Row rows[] = {{"", 999999, "请填写“清单”！"}, {"螺丝", 1, ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        std::string message;
        EXPECT_EQ(CRichTextMenu::checkRequiredFields(
                      page, dataStepsRows({{{"k", "a"}, {"w", row.value}}}), message),
                  row.result);
        EXPECT_EQ(message, row.message);
    }
}

// A delegate whose answer to the step before hands the main thread a change to the page, as
// the form screen's answers do (a tab switch, a rebuild): queued there, not yet made.
class PageChangingDelegate : public RecordingMenuDelegate {
public:
    // Records the tab step as its base does, then queues the change on the main dispatch queue.
    // The change runs only when the main thread next drains the queue, after this call has
    // returned.
    explicit PageChangingDelegate(std::function<void()> change) : m_change(std::move(change)) {}
    void RichtextMenuTabNextItem(CRichTextMenu& menu) override {
        RecordingMenuDelegate::RichtextMenuTabNextItem(menu);
        DispatchQueue::main()->async(m_change);
    }

private:
    std::function<void()> m_change;
};

TEST_F(MenuDataStepsTest, ARequiredFieldIsCheckedAsTheMainThreadLastLeftIt) {
    // The shown, hidden and touch states of a control are the main thread's. A step checks
    // its required fields after every change the main thread already has in hand, never
    // beside it: a field hidden or disabled by then is not asked for, one shown again is.
    struct Row {
        std::string what;
        bool hiddenBefore;
        std::function<void(UIView&)> change;
        std::vector<std::string> alerts;
        std::vector<std::string> rows;
    };
    // Each row gives w's hidden state before the run, the change the tab step queues, and the
    // alerts and rows expected. Hiding or disabling w lets the update save a|7| without a prompt;
    // showing it again brings the prompt back and keeps a|1|x.
    const Row rows[] = {
        {"hidden", false, [](UIView& v) { v.setHidden(true); }, {}, {"a|7|"}},
        {"disabled", false, [](UIView& v) { v.setUserInteractionEnabled(false); }, {}, {"a|7|"}},
        {"shown again",
         true,
         [](UIView& v) { v.setHidden(false); },
         {"提示: 请填写“名称”！ [确定]"},
         {"a|1|x"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        UIAlertView::resetRecord();
        // Reseeding in every row resets key a to a|1|x, since an earlier row may have saved a|7|
        // over it.
        makeT({{{"k", "a"}, {"v", "1"}, {"w", "x"}}});
        // The item's tab step comes first; the update then checks "名称", required and empty.
        auto page = show(dataStepsPage("<s op=\"46\"/><s op=\"18\" ds=\"d\" se=\"2\"/>", true));
        std::shared_ptr<UIView> field;
        // Walks the page's attributes to find the live control keyed "w"; setting goOn to false
        // stops the walk at the first match.
        page->EnumRichTextCtrlAtt([&](const std::shared_ptr<CRichTextCtrlAtt>& att, bool& goOn) {
            if (att->m_szKey() != "w") return;
            field = std::dynamic_pointer_cast<UIView>(att->m_rtctrl());
            goOn = false;
        });
        ASSERT_TRUE(field);
        // Sets the starting state directly, so the queued change in the "shown again" row has a
        // hidden field to reveal.
        field->setHidden(row.hiddenBefore);
        auto delegate = std::make_shared<PageChangingDelegate>(
            [field, change = row.change] { change(*field); });
        auto menu = std::make_shared<CRichTextMenu>();
        menu->setM_delegate(delegate);
        ASSERT_TRUE(run(menu, page, menuItem(page)));
        // The tab step must have reached the delegate, or the change would never have been queued.
        EXPECT_TRUE(delegate->heard("tab next"));
        EXPECT_EQ(shownAlertTexts(), row.alerts);
        EXPECT_EQ(rowsOfT(), row.rows);
    }
}

// Delete steps report through the menu's tip, recorded here by TipNotingMenu. The tip is the same
// in all three cases and no alert is ever shown, whether the key matched a row, matched none, or t
// did not exist.
TEST_F(MenuDataStepsTest, DeletesShowTheirTipEvenWhenNothingMatched) {
    struct Row {
        bool table;
        std::string key;
        std::vector<std::string> tips;
        std::vector<std::string> alerts;
        std::vector<std::string> rows;
    };
    const Row rows[] = {
        {true, "a", {"数据删除成功|3"}, {}, {"b|2|y"}},
        {true, "zz", {"数据删除成功|3"}, {}, {"a|1|x", "b|2|y"}},  // matched nothing
        {false, "a", {"数据删除成功|3"}, {}, {}},  // no local table: nothing left to delete
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        UIAlertView::resetRecord();
        std::filesystem::remove(db().path);
        CDataSourceHelper::DestoryDataSource(kDataStepsEnt);
        if (row.table)
            makeT({{{"k", "a"}, {"v", "1"}, {"w", "x"}}, {{"k", "b"}, {"v", "2"}, {"w", "y"}}});
        auto page = show(dataStepsPage("<s op=\"5\" ds=\"d\"/>"));
        // The key comes from the k edit: with "a" only b|2|y remains, while "zz" leaves both rows.
        page->SetValueFromKey("k", row.key);
        RunLoop::main().runPending();
        auto menu = std::make_shared<TipNotingMenu>();
        runSteps(page, menu);
        EXPECT_EQ(menu->tips(), row.tips);
        EXPECT_EQ(shownAlertTexts(), row.alerts);
        // Rows are checked only where t was seeded, since without it there is no table to query.
        if (row.table) {
            EXPECT_EQ(rowsOfT(), row.rows);
        }
    }
}

// In the first run the delegate answers false for LoadQueryDSByControl, and the item shows the
// data source error alert. In the second run the delegate answers 1 with two rows and is asked for
// query q with k=a taken from the k edit. Both rows then land in local table q.
TEST_F(MenuDataStepsTest, QueryIntoALocalTableThroughTheDelegate) {
    auto page = show(dataStepsPage("<s op=\"2\" ds=\"q\"/>"));
    {
        auto delegate = std::make_shared<RecordingMenuDelegate>();
        delegate->answer(Op::LoadQueryDSByControl, false);
        auto menu = std::make_shared<CRichTextMenu>();
        menu->setM_delegate(delegate);
        ASSERT_TRUE(run(menu, page, menuItem(page)));
        EXPECT_EQ(shownAlertTexts(), (std::vector<std::string>{"提示: 数据源操作错误！ [确定]"}));
    }
    UIAlertView::resetRecord();
    auto delegate = std::make_shared<RecordingMenuDelegate>();
    delegate->queryAnswer = 1;
    delegate->queryOutput = dataStepsRows({{{"k", "a"}, {"n", "甲"}}, {{"k", "a"}, {"n", "乙"}}});
    auto menu = std::make_shared<CRichTextMenu>();
    menu->setM_delegate(delegate);
    ASSERT_TRUE(run(menu, page, menuItem(page)));
    EXPECT_TRUE(delegate->heard("query q k=a"));
    EXPECT_EQ(shownAlertTexts(), (std::vector<std::string>{"提示: 成功请求数据源！ [确定]"}));
    // Ordered by n, so the check does not depend on the order in which the rows were inserted.
    EXPECT_EQ(db().query("select k, n from q order by n"),
              (std::vector<std::string>{"a|乙", "a|甲"}));
}

TEST_F(MenuDataStepsTest, QueryAndEvaluateThroughTheDelegate) {
    auto page = show(dataStepsPage("<s op=\"24\" ds=\"q\"/><s op=\"46\"/>"));
    auto delegate = std::make_shared<RecordingMenuDelegate>();
    delegate->queryAnswer = 1;
    auto menu = std::make_shared<CRichTextMenu>();
    menu->setM_delegate(delegate);
    ASSERT_TRUE(run(menu, page, menuItem(page)));
    // Pins the exact order of delegate calls: the menu is disabled, the query and evaluation run,
    // each of the two steps is followed by "end", and the menu is enabled again.
    EXPECT_EQ(delegate->log(),
              (Log{"enable 0", "page query q", "evaluate", "end", "tab next", "end", "enable 1"}));
}

TEST_F(MenuDataStepsTest, StatisticsInPriorityOrderCountAndSumTheQueriedColumn) {
    auto page = show(dataStepsPage(
        "<s op=\"14\"/>", false,
        "<stat i=\"sum\" k=\"sum\" c=\"合计\" vi=\"1\" l=\"2\" cont=\"n\" p=\"2\" ds=\"q\"/>"
        "<stat i=\"cnt\" k=\"cnt\" c=\"笔数\" vi=\"1\" l=\"2\" cont=\"qzcount\" p=\"1\" ds=\"q\"/>"
        "<stat i=\"calc\" k=\"calc\" c=\"计算\" vi=\"1\" l=\"1\" cont=\"2 * 3.5\" p=\"3\"/>"
        "<stat i=\"none\" k=\"none\" c=\"无\" vi=\"1\" l=\"2\" cont=\"n\" p=\"4\" "
        "ds=\"nosuch\"/>"));
    // Statistics run by p ascending: cnt (1), sum (2), calc (3), none (4). cnt counts all five
    // rows. sum adds 3 + 12 + 4.5 = 19.5, with " 12 " read as 12 and "abc" and the empty cell
    // adding nothing. calc gives 2 * 3.5 = 7 without a query. none, on an unknown source, gives 0
    // and logs no query.
    auto delegate = std::make_shared<RecordingMenuDelegate>();
    delegate->queryAnswer = 1;
    delegate->queryOutput =
        dataStepsRows({{{"n", "3"}}, {{"n", " 12 "}}, {{"n", "4.5"}}, {{"n", "abc"}}, {{"n", ""}}});
    auto menu = std::make_shared<CRichTextMenu>();
    menu->setM_delegate(delegate);
    ASSERT_TRUE(run(menu, page, menuItem(page)));
    EXPECT_EQ(delegate->log(),
              (Log{"enable 0", "ctrl query q", "stat cnt=5", "ctrl query q", "stat sum=19.5",
                   "stat calc=7", "stat none=0", "end", "enable 1"}));
    EXPECT_EQ(page->GetValueFromKey("sum"), "19.5");
    // Counting on a null data source yields 0 rather than failing.
    EXPECT_FLOAT_EQ(CRichTextMenu::CalculateFromDataSource(nullptr, "qzcount"), 0);
}

// A sum is kept as a 32-bit float; its text is the figure the user summed, not the float's
// binary tail, both on the statistics control and in the value the sheet hands on.
TEST_F(MenuDataStepsTest, StatisticsShowTheFigureTheColumnSumsTo) {
    struct Row {
        std::vector<std::string> values;
        std::string text;
    };
    // Each row gives the column's values and the text the sum must show. For example, 0.1 + 0.2
    // must read "0.3", 19.99 + 0.01 must read "20", and no rows must read "0".
    const Row rows[] = {
        {{"1.1", "2.2"}, "3.3"},
        {{"0.1", "0.2"}, "0.3"},
        {{"19.99", "0.01"}, "20"},
        {{"1234.56", "0.07"}, "1234.63"},
        {{"12345678"}, "12345678"},
        {{"3", " 12 ", "4.5"}, "19.5"},
        {{}, "0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        auto page = show(dataStepsPage(
            "<s op=\"14\"/>", false,
            "<stat i=\"sum\" k=\"sum\" c=\"合计\" vi=\"1\" l=\"2\" cont=\"n\" p=\"1\" ds=\"q\"/>"));
        auto delegate = std::make_shared<RecordingMenuDelegate>();
        delegate->queryAnswer = 1;
        std::vector<std::vector<std::pair<std::string, std::string>>> cells;
        for (const auto& value : row.values) cells.push_back({{"n", value}});
        delegate->queryOutput = dataStepsRows(cells);
        auto menu = std::make_shared<CRichTextMenu>();
        menu->setM_delegate(delegate);
        ASSERT_TRUE(run(menu, page, menuItem(page)));
        EXPECT_TRUE(delegate->heard("stat sum=" + row.text));
        EXPECT_EQ(page->GetValueFromKey("sum"), row.text);
        // Only the "3.3" row takes a snapshot, after handing the statistic its own text as the
        // form screen does; the save must return a non-empty result.
        if (row.text == "3.3") {
            // Shown as the form screen shows a statistic it is told about.
            auto stat =
                std::dynamic_pointer_cast<CStatisticsRTAtt>(page->m_arStatisticsatt().at(0));
            ASSERT_TRUE(stat);
            stat->DelegateSetStatisticsRTText(stat->m_szText());
            RunLoop::main().runPending();
            EXPECT_FALSE(Snapshot::save(*window, "menu_statistics_sum").empty());
        }
    }
}

TEST_F(MenuDataStepsTest, ASavedRowMovesThePhotosItsImageColumnsName) {
    // Photos wait in the shared temporary folder: names of this test's own.
    const std::string tag = dir.path().filename().string();
    struct Row {
        std::string value;                // of the row's photo column
        std::vector<std::string> photos;  // the files that must reach the image folder
    };
    const Row rows[] = {
        {"img://" + tag + "_a.jpg", {tag + "_a.jpg"}},
        // Text before the mark is not part of the photo's name.
        {"附件 img://" + tag + "_b.jpg", {tag + "_b.jpg"}},
        {" img://" + tag + "_c.jpg", {tag + "_c.jpg"}},
        // A take-photo control's list: every photo of it moves.
        {"img://" + tag + "_e.jpg,,23.13;113.26;3;2013-9-3 9:5:7;64;A|" + tag +
             "_f.jpg,门头,23.13;113.26;3;2013-9-3 9:6:0;64;A",
         {tag + "_e.jpg", tag + "_f.jpg"}},
        {"img://", {}},
        {tag + "_d.jpg", {}},
    };
    const std::string imageFolder = CRichTextFilePathHelper::fileStorePathForType(kFormMediaImage);
    // Every name must resolve to a temporary path; when one does not, the test fails and an empty
    // string is used instead.
    const auto temporaryFile = [](const std::string& name) {
        const auto path = CRichTextFilePathHelper::fileStoreTmpFullPath(name);
        EXPECT_TRUE(path);
        return path.value_or("");
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        std::vector<std::string> taken = row.photos;
        // _d.jpg is always written too, so its absence from the image folder afterwards shows that
        // the mark in note was not followed.
        taken.push_back(tag + "_d.jpg");
        for (const auto& name : taken) {
            std::ofstream file(temporaryFile(name), std::ios::binary);
            file << "jpeg " << name;
        }
        std::filesystem::remove(db().path);
        CDataSourceHelper::DestoryDataSource(kDataStepsEnt);
        auto page = show(
            "<f t=\"拜访\" i=\"6F9619FF-8B86-D011-B42D-00C04FC96403\"><data>"
            "<ds i=\"p\" c=\"拜访\" tb=\"tp\" op=\"1\"><p n=\"k\" io=\"i\"/>"
            "<p n=\"IMG_Shop\" io=\"o\"/><p n=\"note\" io=\"o\"/></ds></data>"
            "<e i=\"k\" k=\"k\" c=\"编号\" vi=\"1\" v=\"a\"/>"
            "<e i=\"IMG_Shop\" k=\"IMG_Shop\" c=\"门头\" vi=\"1\"/>"
            // A photo named in a column that is not an image column stays where it is.
            "<e i=\"note\" k=\"note\" c=\"备注\" vi=\"1\"/>"
            "<menu><m c=\"保存\" i=\"1\" vi=\"1\"><s op=\"20\" ds=\"p\"/></m></menu></f>");
        page->SetValueFromKey("IMG_Shop", row.value);
        page->SetValueFromKey("note", "img://" + tag + "_d.jpg");
        runSteps(page);
        EXPECT_EQ(shownAlertTexts(), (std::vector<std::string>{"提示: 数据保存成功！ [确定]"}));
        UIAlertView::resetRecord();
        std::error_code error;
        // Each moved photo must hold exactly the bytes written before the save.
        for (const auto& photo : row.photos) {
            std::ifstream stored(imageFolder + "/" + photo, std::ios::binary);
            std::string contents((std::istreambuf_iterator<char>(stored)),
                                 std::istreambuf_iterator<char>());
            EXPECT_EQ(contents, "jpeg " + photo);
        }
        EXPECT_FALSE(std::filesystem::exists(imageFolder + "/" + tag + "_d.jpg", error));
        // Removal takes an error code, so a file already moved away does not throw.
        for (const auto& name : taken) std::filesystem::remove(temporaryFile(name), error);
    }
}

}  // namespace
