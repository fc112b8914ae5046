// The cascade selector: the tree it builds from rows, what it chooses from a value text and
// what it reports, and the control a person taps.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CCascadeSelectorRT.h"
#include "CCascadeSelectorRTAtt.h"
#include "CDataSourceMessageOutputObj.h"
#include "CViewBaseViewController.h"
#include "CViewRT.h"
#include "FormControlsTestSupport.h"
#include "HostScript.h"
#include "Snapshot.h"
#include "UIApplication.h"
#include "UIScreen.h"

namespace {

using formctrl::parse;

// Rows of (code → text) cells in the given column order.
std::shared_ptr<CDataSourceMessageOutputObj> cascadeRows(
    const std::vector<std::string>& columns, const std::vector<std::vector<std::string>>& rows) {
    // Each row becomes a CRowObj whose cells are CDictionaryObj entries keyed by the column names,
    // in column order.
    auto output = CDataSourceMessageOutputObj::initWithArray();
    for (const auto& values : rows) {
        ObjectArray<CDictionaryObj> cells;
        // Cells stop at the shorter of the row and the column list. With three columns, the row
        // {"2","市"} gives only two cells, which is the short-row case below.
        for (size_t i = 0; i < values.size() && i < columns.size(); ++i)
            cells.push_back(std::make_shared<CDictionaryObj>(columns[i], values[i]));
        output->arOutput()->push_back(std::make_shared<CRowObj>(std::move(cells)));
    }
    return output;
}

// Parses a one-control page: a cascade selector captioned 地区 whose title, id and parent columns
// are t, k and p, with the extra attributes appended. It then walks every top control's rich-text
// attributes until the first CCascadeSelectorRTAtt is found.
std::shared_ptr<CCascadeSelectorRTAtt> cascadeAtt(const std::string& attributes) {
    auto page =
        parse("<f><cs i=\"c\" c=\"地区\" ti=\"t\" id=\"k\" pid=\"p\" " + attributes + "/></f>");
    std::shared_ptr<CCascadeSelectorRTAtt> found;
    for (const auto& top : page->m_arCtrlAtt()) {
        top->enumRichTextCtrlAttsUsingBlock([&](const auto& att, bool& stop) {
            if (auto cs = std::dynamic_pointer_cast<CCascadeSelectorRTAtt>(att)) {
                found = cs;
                // Setting stop ends that top control's enumeration at the first match.
                stop = true;
            }
        });
    }
    // On a miss the attributes are printed and null is returned, so the caller's next use fails at
    // this case.
    EXPECT_TRUE(found) << attributes;
    return found;
}

// The tree as "title(children…)" in pre-order, leaves marked with their type.
std::string cascadeShape(const CCascadeSelectorCellData::Ptr& node) {
    // A missing tree prints as "-", which is what the no-tree cases expect.
    if (!node) return "-";
    std::string text = node->title();
    // A leaf prints as its title and the type it reports, for example 甲:1 for a flat list with
    // cm="0" and 甲:2 with cm="2".
    if (node->children().empty()) return text + ":" + std::to_string(node->type());
    text += "(";
    for (size_t i = 0; i < node->children().size(); ++i) {
        if (i > 0) text += " ";
        text += cascadeShape(node->children()[i]);
        // Every shape check also checks that each child's parent link points back at the node that
        // holds it.
        EXPECT_EQ(node->children()[i]->parent(), node);
    }
    return text + ")";
}

// Id, title and parent columns in that order, matching id="k", ti="t" and pid="p" in cascadeAtt.
const std::vector<std::string> kCascadeColumns{"k", "t", "p"};

}  // namespace

TEST(CascadeSelectorAttTest, TreesFromRows) {
    struct Case {
        const char* name;
        const char* attributes;
        std::vector<std::string> columns;
        std::vector<std::vector<std::string>> rows;
        const char* shape;
    };
    // Tracing the first id-tree case: 省 is read, then 县 with parent 2, which does not exist yet.
    // Next 市 joins 省 and 镇 joins 市. 县 is linked afterwards, so 市's children read 镇 then 县.
    const Case cases[] = {
        {"flat single choice",
         R"(lm="0" cm="0")",
         kCascadeColumns,
         {{"1", "甲", "0"}, {"2", "乙", "0"}},
         "地区(甲:1 乙:1)"},
        {"flat multiple choice",
         R"(lm="0" cm="2")",
         kCascadeColumns,
         {{"1", "甲", "0"}, {"2", "乙", "0"}},
         "地区(甲:2 乙:2)"},
        {"id tree, parents after children: a child linked again comes after those linked as "
         "the rows were read",
         R"(lm="1")",
         kCascadeColumns,
         {{"1", "省", "0"}, {"3", "县", "2"}, {"2", "市", "1"}, {"4", "镇", "2"}},
         "省(市(镇:1 县:1))"},
        {"id tree, a parent linked in the second pass",
         R"(lm="1")",
         kCascadeColumns,
         {{"2", "市", "1"}, {"4", "镇", "2"}, {"5", "区", "1"}, {"1", "省", "0"}, {"3", "县", "2"}},
         "省(区:1 市(镇:1 县:1))"},
        {"first row below the top climbs to it",
         R"(lm="1" cm="1")",
         kCascadeColumns,
         {{"2", "市", "1"}, {"3", "县", "2"}, {"1", "省", "0"}},
         "省(市(县:2))"},
        {"first row a leaf",
         R"(lm="1")",
         kCascadeColumns,
         {{"3", "县", "2"}, {"2", "市", "1"}, {"1", "省", "0"}},
         "-"},
        {"no column for the parent", R"(lm="1")", {"k", "t"}, {{"1", "省"}, {"2", "市"}}, "-"},
        {"no title column", R"(lm="0")", {"k", "x"}, {{"1", "a"}}, "-"},
        {"a short row is skipped",
         R"(lm="1")",
         kCascadeColumns,
         {{"1", "省", "0"}, {"2", "市"}, {"3", "县", "1"}},
         "省(县:1)"},
        {"a cycle above the first row is cut",
         R"(lm="1")",
         kCascadeColumns,
         {{"1", "甲", "3"}, {"2", "乙", "1"}, {"3", "丙", "2"}},
         "甲(乙(丙:1))"},
        {"a node its own parent",
         R"(lm="1")",
         kCascadeColumns,
         {{"1", "甲", "1"}, {"2", "乙", "1"}},
         "甲(乙:1)"},
        {"a cycle away from the root stays out",
         R"(lm="1")",
         kCascadeColumns,
         {{"1", "甲", "0"}, {"2", "乙", "1"}, {"8", "环", "9"}, {"9", "圈", "8"}},
         "甲(乙:1)"},
        {"a duplicate id joins the first",
         R"(lm="1")",
         kCascadeColumns,
         {{"1", "甲", "0"}, {"2", "乙", "1"}, {"2", "乙二", "1"}, {"3", "丙", "2"}},
         "甲(乙(丙:1) 乙二:1)"},
        {"an unknown kind leaves no tree", R"(lm="5")", kCascadeColumns, {{"1", "甲", "0"}}, "-"},
    };
    // Each case gets a fresh attribute object, so no tree carries over from an earlier case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto att = cascadeAtt(c.attributes);
        att->setDataWith(cascadeRows(c.columns, c.rows));
        EXPECT_EQ(cascadeShape(att->rootData()), c.shape);
        // The data list holds exactly the root when a tree exists and is empty otherwise.
        EXPECT_EQ(att->data().size(), att->rootData() ? 1u : 0u);
    }
}

// cm="2" allows several leaves. With tv="A,1", type 0 gives ids and type 2 gives titles.
TEST(CascadeSelectorAttTest, TheValueFollowsTheLinkingOrder) {
    // The chosen leaves are sent in the tree's order, whatever order the text names them in.
    auto att = cascadeAtt(R"(lm="1" cm="2" tv="A,1")");
    att->setDataWith(cascadeRows(
        kCascadeColumns, {{"1", "省", "0"}, {"3", "县", "2"}, {"2", "市", "1"}, {"4", "镇", "2"}}));
    // 县 is named first, but the tree holds 镇 before 县, so both titles come back as 镇,县 and both
    // ids as 4,3.
    att->SetText("县,镇", 2);
    EXPECT_EQ(att->GetText(2), "镇,县");
    EXPECT_EQ(att->GetText(0), "4,3");
    // The description joins the chosen titles with a comma and a space.
    EXPECT_EQ(att->description(), "镇, 县");
}

// Both an empty row list and a null source drop a tree that was already built.
TEST(CascadeSelectorAttTest, NoRowsDropTheTree) {
    auto att = cascadeAtt(R"(lm="0")");
    att->setDataWith(cascadeRows(kCascadeColumns, {{"1", "甲", "0"}}));
    ASSERT_TRUE(att->rootData());
    att->setDataWith(cascadeRows(kCascadeColumns, {}));
    EXPECT_FALSE(att->rootData());
    att->setDataWith(nullptr);
    EXPECT_FALSE(att->rootData());
    EXPECT_EQ(att->GetText(0), "");
    // With no tree, a text set afterwards chooses nothing and reads back empty.
    att->SetText("甲", 0);  // nothing to choose in
    EXPECT_EQ(att->GetText(0), "");
}

// The rows build 根 with 东(乙) and 西(乙 丁). The title 乙 therefore names two leaves, ids 3 and 5.
TEST(CascadeSelectorAttTest, ChoosingByTitlesOrIds) {
    // Two leaves titled 乙 under different branches.
    const std::vector<std::vector<std::string>> rows{{"1", "根", "0"}, {"2", "东", "1"},
                                                     {"3", "乙", "2"}, {"4", "西", "1"},
                                                     {"5", "乙", "4"}, {"6", "丁", "4"}};
    struct Case {
        const char* tv;
        int setType;
        const char* text;
        const char* lookup;  // value type 0
        const char* sheet;   // value type 2
        const char* description;
    };
    // Read one case: with tv="A,1" and set type 2, the title 乙 gives id 3 alone, while with no tv
    // the text 乙,乙 picks both leaves. With "A,2;C,1", type 0 reads titles and type 2 reads ids.
    // Unknown and empty names choose nothing.
    const Case cases[] = {
        {"", 0, "乙", "乙", "乙", "乙"},
        {"", 0, "乙,乙", "乙,乙", "乙,乙", "乙, 乙"},
        {"", 0, "丁,乙", "乙,丁", "乙,丁", "乙, 丁"},
        {"A,1", 0, "5,6", "5,6", "乙,丁", "乙, 丁"},
        {"A,1", 2, "乙", "3", "乙", "乙"},
        {"C,1", 2, "5", "乙", "5", "乙"},
        {"A,2;C,1", 0, "丁", "丁", "6", "丁"},
        {"A,7", 0, "丁", "丁", "丁", "丁"},  // an unknown digit gives titles
        {"", 0, "", "", "", ""},
        {"", 0, "无,,", "", "", ""},
        {"", 0, "东", "", "", ""},  // branches are never chosen
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tv) + " / " + c.text);
        // The tv attribute is added only when the case has one, so the "" cases run with no tv at
        // all.
        auto att = cascadeAtt(std::string(R"(lm="1" cm="1")") +
                              (*c.tv ? std::string(" tv=\"") + c.tv + "\"" : ""));
        att->setDataWith(cascadeRows(kCascadeColumns, rows));
        att->SetText(c.text, c.setType);
        EXPECT_EQ(att->GetText(0), c.lookup);
        EXPECT_EQ(att->GetText(2), c.sheet);
        EXPECT_EQ(att->description(), c.description);
    }
}

// A value set before any rows exist is kept and chosen once rows arrive.
TEST(CascadeSelectorAttTest, AValueBeforeTheRowsIsChosenWhenTheyCome) {
    auto att = cascadeAtt(R"(lm="0" tv="B,1")");
    att->SetText("2", 3);
    // Without rows there is nothing to choose, so type 3 reads back empty.
    EXPECT_EQ(att->GetText(3), "");
    att->setDataWith(cascadeRows(kCascadeColumns, {{"1", "甲", "0"}, {"2", "乙", "0"}}));
    // After the rows arrive, id 2 is chosen: type 3 gives its id under "B,1", and type 0 gives the
    // title 乙.
    EXPECT_EQ(att->GetText(3), "2");
    EXPECT_EQ(att->GetText(0), "乙");
    // New rows choose again from the same text.
    att->setDataWith(cascadeRows(kCascadeColumns, {{"2", "丙", "0"}}));
    // Id 2 is now titled 丙, so re-choosing from the stored text shows the new title.
    EXPECT_EQ(att->description(), "丙");
}

namespace {

using namespace formctrl;

// Gives UIApplication the fixture's window as the app's window.
class CascadeAppDelegate : public UIApplicationDelegate {
public:
    std::shared_ptr<UIWindow> window() const override { return m_window; }
    std::shared_ptr<UIWindow> m_window;
};

// The parent of a control: records the height changes it is told of.
class CascadeParentRecorder : public CRichTextCtrlDelegate {
public:
    // Records each offset in the order it arrives; the standalone test compares the first with the
    // control's growth.
    void richTextCtrlSizeChange(CRichTextCtrl& /*ctrl*/, CGFloat offset) override {
        offsets.push_back(offset);
    }
    std::vector<CGFloat> offsets;
};

// Counts every value change reported through the control's inner delegate. The count is never
// reset within a test.
class CascadeInnerRecorder : public Object, public CCascadeSelectorRTDelegate {
public:
    std::string className() const override { return "CascadeInnerRecorder"; }
    void cascadeSelectorRTValueChanged(CRichTextCtrl& /*ctrl*/) override { ++changes; }
    int changes = 0;
};

// Forms fixture with an app delegate reporting the test window and a root screen as that window's
// root controller, so controls can pop up screens over it.
class CascadeSelectorCtrlTest : public FormControlsTest {
protected:
    void SetUp() override {
        FormControlsTest::SetUp();
        app = std::make_shared<CascadeAppDelegate>();
        app->m_window = window;
        UIApplication::sharedApplication()->setDelegate(app);
        root = std::make_shared<CViewBaseViewController>(CGRectMake(0, 0, 320, 480));
        window->setRootViewController(root);
    }
    // The delegate is cleared before the root is dropped and before the base fixture tears down
    // the window.
    void TearDown() override {
        UIApplication::sharedApplication()->setDelegate(nullptr);
        root.reset();
        FormControlsTest::TearDown();
    }
    // A page with the selector "c" fed with the rows, then the controls after it.
    std::shared_ptr<CCascadeSelectorRT> selector(const std::string& attributes,
                                                 const std::vector<std::vector<std::string>>& rows,
                                                 const std::string& after = "") {
        // The selector uses the same column attributes as cascadeAtt. OnChange hits are counted
        // through screen->count("OnChange").
        page = show(
            "<f><cs i=\"c\" k=\"c\" c=\"地区\" vi=\"1\" ti=\"t\" id=\"k\" pid=\"p\" "
            "onchange=\"1:c\" " +
            attributes + "/>" + after + "</f>");
        // Pages live in the root screen's view, under what the screen pops up.
        page->removeFromSuperview();
        // The page is re-parented into the root screen's view.
        root->view()->addSubview(page);
        auto control = ctrl<CCascadeSelectorRT>(*page, "c");
        EXPECT_TRUE(control);
        if (!control) return nullptr;
        // Rows are fed only after the page is built, so reloadData is needed for the control to
        // show them. The inner recorder is attached after that.
        control->att()->setDataWith(cascadeRows(kCascadeColumns, rows));
        control->reloadData();
        control->setM_ctrlinnerdelegate(inner);
        return control;
    }

    // The centre of the label showing the text inside the view.
    std::string atText(UIView& within, const std::string& text) {
        // Matches labels by exact text and taps the first one found.
        const auto found = HeadlessHost::findViews(within, [&](UIView& v) {
            auto* label = dynamic_cast<UILabel*>(&v);
            return label && label->text() == text;
        });
        EXPECT_FALSE(found.empty()) << text;
        // After a miss, a position at the origin keeps the script line well formed, while the
        // EXPECT above records the failure.
        return found.empty() ? std::string("0 0") : at(*found.front());
    }

    std::shared_ptr<CascadeAppDelegate> app;
    std::shared_ptr<CViewBaseViewController> root;
    std::shared_ptr<CRichText> page;
    std::shared_ptr<CascadeParentRecorder> parent = std::make_shared<CascadeParentRecorder>();
    std::shared_ptr<CascadeInnerRecorder> inner = std::make_shared<CascadeInnerRecorder>();
};

// The tree 华东 holds 上海(浦东 徐汇) and 江苏. 江苏 holds 南京(鼓楼 玄武) and 苏州(姑苏). This gives three levels to
// drill through.
const std::vector<std::vector<std::string>> kCascadeCityRows{
    {"1", "华东", "0"}, {"2", "上海", "1"}, {"3", "浦东", "2"}, {"4", "徐汇", "2"},
    {"5", "江苏", "1"}, {"6", "南京", "5"}, {"7", "鼓楼", "6"}, {"8", "玄武", "6"},
    {"9", "苏州", "5"}, {"10", "姑苏", "9"}};

}  // namespace

// With no tree, tapping the empty text opens neither a popup nor a drop screen and fires no
// OnChange.
TEST_F(CascadeSelectorCtrlTest, WithoutRowsTheLabelSaysEmptyAndATapDoesNothing) {
    auto control = selector(R"(lm="0")", {});
    ASSERT_TRUE(control);
    EXPECT_EQ(control->contentLable()->text(), CCascadeSelectorRT::kEmptyText);
    run("tap text \"---空数据---\"\nwait 1\n");
    EXPECT_FALSE(control->popupMenu());
    EXPECT_FALSE(control->dropViewController());
    EXPECT_EQ(screen->count("OnChange"), 0u);
    // A first row that names a leaf gives no tree either.
    control = selector(R"(lm="1")", {{"3", "县", "2"}, {"2", "市", "1"}, {"1", "省", "0"}});
    EXPECT_EQ(control->contentLable()->text(), CCascadeSelectorRT::kEmptyText);
}

TEST_F(CascadeSelectorCtrlTest, AFlatSingleChoiceListOpensAPopupAndGivesTitleOrIdByWhoAsks) {
    struct Case {
        const char* tv;
        const char* lookup;
    };
    // No tv and "A,2" both read titles, while "A,1" reads the id of 乙, which is 2.
    for (const Case& c : {Case{"", "乙"}, Case{"A,1", "2"}, Case{"A,2", "乙"}}) {
        SCOPED_TRACE(c.tv);
        // The hit log is cleared so each case's OnChange counts start from zero.
        screen->clear();
        auto control = selector(std::string(R"(lm="0" cm="0" sm="1" tv=")") + c.tv + "\"",
                                {{"1", "甲", "0"}, {"2", "乙", "0"}, {"3", "丙", "0"}});
        ASSERT_TRUE(control);
        EXPECT_EQ(control->contentLable()->text(), CCascadeSelectorRT::kChooseText);
        run("tap text \"---请选择---\"\nwait 1\n");
        ASSERT_TRUE(control->popupMenu());
        EXPECT_EQ(control->popupMenu()->titles(), (std::vector<std::string>{"甲", "乙", "丙"}));
        // The popup snapshot is taken only once, in the no-tv case.
        if (!*c.tv) run("snapshot \"cascade_popup.png\"\n");
        run("tap text \"乙\"\nwait 1\n");
        EXPECT_EQ(control->GetText(0), c.lookup);
        EXPECT_EQ(control->att()->GetText(2), "乙");
        EXPECT_EQ(control->contentLable()->text(), "乙");
        EXPECT_EQ(screen->count("OnChange"), 1u);
        // The same title again is still a choice and fires again.
        run("tap " + at(*control->contentLable()) + "\nwait 1\n");
        ASSERT_TRUE(control->popupMenu());
        run("tap " + atText(*control->popupMenu(), "乙") + "\nwait 1\n");
        EXPECT_EQ(screen->count("OnChange"), 2u);
        EXPECT_FALSE(control->dropViewController());
        EXPECT_EQ(control->frame().size.height, CCascadeSelectorRT::kRowHeight);
        // The page is removed so the next case's control "c" is the only one on the root view.
        page->removeFromSuperview();
    }
    // Two changes in each of three cases give 6, because the inner recorder is shared across the
    // cases.
    EXPECT_EQ(inner->changes, 6);
}

TEST_F(CascadeSelectorCtrlTest, ALongerTextGrowsItsRowAndMovesTheNextRowDown) {
    auto control = selector(R"(lm="0" cm="1")", {{"1", "甲", "0"}, {"2", "乙", "0"}},
                            R"(<e i="n" k="n" c="备注" vi="1"/>)");
    ASSERT_TRUE(control);
    auto view = std::dynamic_pointer_cast<CViewRT>(control->parentRTCtrl());
    ASSERT_TRUE(view);
    auto next = ctrl(*page, "n");
    ASSERT_TRUE(next);
    // Heights and tops are read from the parent view's table, so the row layout is checked rather
    // than only the control's frame.
    const auto rowHeight = [&](int row) {
        return view->tableView()->rectForRowAtIndexPath(NSIndexPath(0, row)).size.height;
    };
    const auto nextRowTop = [&] {
        return view->tableView()->rectForRowAtIndexPath(NSIndexPath(0, 1)).origin.y;
    };
    // Where the selector ends and the next control starts, on the page.
    const auto gap = [&] {
        // The clock is settled and the page and table are laid out before measuring, so the gap
        // reflects finished layout.
        settleClock(1);
        page->layoutIfNeeded();
        view->tableView()->layoutIfNeeded();
        return next->convertRectToView(next->bounds(), page.get()).origin.y -
               CGRectGetMaxY(control->convertRectToView(control->bounds(), page.get()));
    };
    EXPECT_EQ(control->frame().size.height, CCascadeSelectorRT::kRowHeight);
    EXPECT_EQ(rowHeight(0), CCascadeSelectorRT::kRowHeight);
    const CGFloat viewBefore = view->frame().size.height;
    const CGFloat gapBefore = gap();
    EXPECT_GE(gapBefore, 0);

    std::vector<std::vector<std::string>> rows;
    std::string all;
    // Thirty long titles joined with commas make a text that cannot fit one line.
    for (int i = 0; i < 30; ++i) {
        const std::string title = "很长的地区名称" + std::to_string(i);
        rows.push_back({std::to_string(i), title, "0"});
        all += (i ? "," : "") + title;
    }
    control->att()->setDataWith(cascadeRows(kCascadeColumns, rows));
    control->reloadData();
    // One title still fits a single line, so the parent view keeps its height.
    control->SetText("很长的地区名称1", 0);
    EXPECT_EQ(view->frame().size.height, viewBefore) << "the same one line";

    control->SetText(all, 0);
    const CGFloat grown = control->frame().size.height;
    ASSERT_GT(grown, CCascadeSelectorRT::kRowHeight);
    EXPECT_LE(CGRectGetMaxY(control->contentLable()->frame()), grown);
    EXPECT_EQ(rowHeight(0), grown);
    EXPECT_EQ(nextRowTop(), grown);
    // The parent view grows by exactly the row's growth. For example, a row that grows to twice
    // kRowHeight adds one kRowHeight to the view.
    EXPECT_EQ(view->frame().size.height, viewBefore + grown - CCascadeSelectorRT::kRowHeight);
    EXPECT_EQ(gap(), gapBefore) << "the next row moved down with it";
    run("snapshot \"cascade_grown_row.png\"\n");

    // Setting the same text again reports no new height, so the row stays as it is.
    control->SetText(all, 0);
    EXPECT_EQ(rowHeight(0), grown) << "the same height changes nothing";
    // Going back to one title shrinks the control, its row and the view to their starting sizes.
    control->SetText("很长的地区名称2", 0);
    EXPECT_EQ(control->frame().size.height, CCascadeSelectorRT::kRowHeight);
    EXPECT_EQ(gap(), gapBefore) << "and back up when it shrinks";
    EXPECT_EQ(rowHeight(0), CCascadeSelectorRT::kRowHeight);
    EXPECT_EQ(view->frame().size.height, viewBefore);
}

// Without a parent control, the height change goes to the delegate passed at creation.
TEST_F(CascadeSelectorCtrlTest, ASelectorOutsideAnyControlTellsItsDelegate) {
    auto att = cascadeAtt(R"(lm="0" cm="1")");
    auto alone = CRichTextCtrl::create<CCascadeSelectorRT>(
        CGRectMake(0, 0, 300, 40), att, std::weak_ptr<CRichTextCtrlDelegate>(parent));
    ASSERT_TRUE(alone);
    ASSERT_FALSE(alone->parentRTCtrl());
    std::string all;
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 20; ++i) {
        rows.push_back({std::to_string(i), "很长的地区名称" + std::to_string(i), "0"});
        all += (i ? "," : "") + rows.back()[1];
    }
    att->setDataWith(cascadeRows(kCascadeColumns, rows));
    alone->reloadData();
    // Loading rows alone changes no height, so nothing is reported yet.
    EXPECT_TRUE(parent->offsets.empty());
    alone->SetText(all, 0);
    ASSERT_EQ(parent->offsets.size(), 1u);
    // Exactly one offset arrives, equal to the height gained over one row.
    EXPECT_DOUBLE_EQ(parent->offsets[0],
                     alone->frame().size.height - CCascadeSelectorRT::kRowHeight);
}

// With cm="2" the list stays open across choices. The value fires OnChange only when 确定 is tapped.
TEST_F(CascadeSelectorCtrlTest, APersonDrillsDownChoosesTwoLeavesAndConfirms) {
    auto control = selector(R"(lm="1" cm="2" tv="A,1")", kCascadeCityRows);
    ASSERT_TRUE(control);
    run("tap text \"---请选择---\"\nwait 1\nsnapshot \"cascade_list_first_level.png\"\n");
    ASSERT_TRUE(control->listView());
    run("tap text \"上海\"\nwait 1\ntap text \"徐汇\"\nwait 1\n"
        "snapshot \"cascade_list_second_level.png\"\n");
    // Popping one level returns to the first level, so 江苏 can be tapped next.
    control->listView()->popListViewAnimated(false);
    run("tap text \"江苏\"\nwait 1\ntap text \"南京\"\nwait 1\ntap text \"玄武\"\nwait 1\n"
        "snapshot \"cascade_list_third_level.png\"\n");
    EXPECT_EQ(screen->count("OnChange"), 0u);
    run("tap text \"确定\"\nwait 1\nsnapshot \"cascade_chosen.png\"\n");
    // 徐汇 is id 4 and 玄武 is id 8. tv="A,1" makes type 0 read ids and type 2 read titles.
    EXPECT_EQ(control->GetText(0), "4,8");
    EXPECT_EQ(control->att()->GetText(2), "徐汇,玄武");
    EXPECT_EQ(control->contentLable()->text(), "徐汇, 玄武");
    EXPECT_EQ(screen->count("OnChange"), 1u);
    EXPECT_EQ(inner->changes, 1);
    // Confirming closes both the drop screen and the list view.
    EXPECT_FALSE(control->dropViewController());
    EXPECT_FALSE(control->listView());
}

// Both modes close with the close button and fire no OnChange. Under cm="1" the choice goes back
// to 浦东, while under cm="2" the leaf tapped meanwhile stays, giving 浦东,徐汇 in tree order.
TEST_F(CascadeSelectorCtrlTest, ClosingWithoutConfirmingRestoresThePreviousChoiceUnderCm1) {
    for (const int cm : {1, 2}) {
        SCOPED_TRACE(cm);
        screen->clear();
        auto control = selector("lm=\"1\" cm=\"" + std::to_string(cm) + "\"", kCascadeCityRows);
        ASSERT_TRUE(control);
        // The preset choice makes the label show 浦东, which is what the next tap aims at.
        control->SetText("浦东", 0);
        run("tap text \"浦东\"\nwait 1\n");
        ASSERT_TRUE(control->listView());
        run("tap text \"徐汇\"\nwait 1\n");
        run("tap " + at(*control->listView()->navView()->closeBtn()) + "\nwait 1\n");
        EXPECT_FALSE(control->dropViewController());
        EXPECT_EQ(control->att()->GetText(2), cm == 1 ? "浦东" : "浦东,徐汇");
        EXPECT_EQ(screen->count("OnChange"), 0u);
        page->removeFromSuperview();
    }
}
