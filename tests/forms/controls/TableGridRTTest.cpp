// The table grid control: its search bar and frozen rows, column widths, cells by mode, typing
// through the input bar with recalculation shown at once, checks, drop-downs, links and calls,
// search and filter, and a person's session with snapshots.

#include <gtest/gtest.h>

#include "CDataSourceMessageOutputObj.h"
#include "CRowObj.h"
#include "CTableGridRT.h"
#include "CViewBaseViewController.h"
#include "FormControlsTestSupport.h"
#include "HostScript.h"
#include "Keyboard.h"
#include "ScrollRest.h"
#include "Snapshot.h"
#include "UINotifications.h"
#include "UITextFieldExtend.h"
#include "UIWebView.h"

namespace {

using namespace formctrl;

using GridRows = std::vector<std::vector<std::string>>;

// Builds a header row of eight keys followed by count data rows, where row i has quantity i+1,
// price "2", "Y" in ok for odd i and "N" for even i, an empty grade, a telephone ending in i%10,
// and kind "零食" when i%3 is 0, else "饮料". For example, i=3 gives qty "4", ok "Y", tel
// "13800138003" and kind "零食".
GridRows orderRows(size_t count) {
    GridRows table = {{"name", "qty", "price", "ok", "grade", "link", "tel", "kind"}};
    for (size_t i = 0; i < count; ++i)
        table.push_back({"商品" + std::to_string(i), std::to_string(i + 1), "2", i % 2 ? "Y" : "N",
                         "", "详情", "1380013800" + std::to_string(i % 10),
                         i % 3 ? "饮料" : "零食"});
    return table;
}

// Eight columns in grid order 0 to 7: name, qty, price, the computed amount ($qty# * $price#), ok,
// grade, link and tel. The tests index cells by this order. Both qty and the amount carry
// stat="sum", which is what gives the grid its frozen statistics row. Kind is a key in the data
// but has no column here.
const char* kGridColumns = R"(
      <dc ci="name">名称</dc>
      <dc ci="qty" m="2" stat="sum" l="n">数量</dc>
      <dc ci="price" m="2" l="nd">单价</dc>
      <st v="$qty# * $price#" stat="sum">金额</st>
      <dc ci="ok" m="3" tf="Y:N">选</dc>
      <dc ci="grade" m="6" h="x:pick">等级</dc>
      <dc ci="link" m="4" h="qz-uiframe://detail">详情</dc>
      <dc ci="tel" m="10">电话</dc>)";

// Wraps the columns in a form whose select "pick" supplies the entries for the grade column's
// h="x:pick". The attributes are pasted into the tb tag, so a case's setting such as sc="0" or
// gn="kind" lands on the grid that build looks up by its i="t".
std::string gridXml(const std::string& attributes, const std::string& columns = kGridColumns) {
    return R"(<f><s i="pick" vi="0"><o v="">不选</o><o v="a">好</o><o v="b">中</o></s>)"
           R"(<tb i="t" vi="1" ds="d" )" +
           attributes + ">" + columns + "</tb></f>";
}

// The form screen as a grid sees it: records links (with the row selected at that moment) and
// resizes.
class GridScreen : public CRichTextEventDelegate, public CTableGridRTDelegate {
public:
    // Registers only the start and end of a resize as answered, which the resize tests then expect
    // to hear as a "start" and "end" pair.
    GridScreen() {
        setResponds({CTableGridRTDelegateOp::StartResize, CTableGridRTDelegateOp::EndResize});
    }
    void TableGridRTClick(CTableGridRT& grid,
                          const std::shared_ptr<CStaticTextRTAtt>& link) override {
        const auto selected = grid.att()->m_dicSelecteditemdata();
        heard.push_back("link " + (selected ? selected->get("name").stringValue() : "<none>") +
                        (link ? "" : " <no link>"));
    }
    void TableGridRTStartResize(CTableGridRT&) override { heard.push_back("start"); }
    void TableGridRTEndResize(CTableGridRT&) override { heard.push_back("end"); }
    std::vector<std::string> heard;
};

class TableGridRTTest : public FormControlsTest {
protected:
    // Each test gets a fresh 320 by 480 root controller and an empty list of loaded URLs, so the
    // telephone check sees only the URLs its own taps load.
    void SetUp() override {
        FormControlsTest::SetUp();
        root = std::make_shared<CViewBaseViewController>(CGRectMake(0, 0, 320, 480));
        window->setRootViewController(root);
        UIWebView::clearLoadedURLs();
    }
    void TearDown() override {
        // Ends any open editing first and lets the resulting work run, before the view controllers
        // are released.
        if (auto* first = UIResponder::currentFirstResponder()) first->resignFirstResponder();
        settle();
        root->deallocAllViewController();
        window->setRootViewController(nullptr);
        root.reset();
        FormControlsTest::TearDown();
    }
    // Takes the first grid attribute the model enumerates and stops the enumeration there. Data is
    // attached before the model is shown, and only when rows is above zero, so build(…, 0) leaves
    // the grid with no data source. The page is then moved under the root view, the test screen
    // becomes the delegate, and a Reload plus settle lays the cells out. Returns null if the
    // control is missing.
    std::shared_ptr<CTableGridRT> build(const std::string& xml, size_t rows) {
        auto model = parse(xml);
        model->EnumRichTextCtrlAtt([&](const std::shared_ptr<CRichTextCtrlAtt>& att, bool& goOn) {
            if ((grid = std::dynamic_pointer_cast<CTableGridRTAtt>(att))) goOn = false;
        });
        EXPECT_TRUE(grid);
        if (grid && rows > 0) grid->setM_datasource(rowsResult(orderRows(rows)));
        page = showModel(model);
        page->removeFromSuperview();
        root->view()->addSubview(page);
        auto control = ctrl<CTableGridRT>(*page, "t");
        EXPECT_TRUE(control);
        if (!control) return nullptr;
        control->setM_delegate(gridScreen);
        control->Reload();
        settle();
        return control;
    }
    // Advancing the fake clock before running pending tasks lets timers and animations that fall
    // due within that time finish before the test reads the views.
    void settle(double seconds = 1) {
        Clock::advance(seconds);
        RunLoop::main().runPending();
    }
    std::shared_ptr<CFormCellView> cell(CTableGridRT& control, uint32_t row, uint32_t col) {
        const CFormCellIndex index(row, col);
        // Gives null for a cell not currently laid out. The recompute test relies on this to prove
        // the last row is still out of view.
        return control.formView()->formView()->cellAtIndex(&index);
    }
    void tapCell(CTableGridRT& control, uint32_t row, uint32_t col) {
        const CFormCellIndex index(row, col);
        // Scrolls without animation first, because only visible cells exist to be tapped.
        control.formView()->scrollToIndex(&index, false);
        settle();
        auto view = cell(control, row, col);
        ASSERT_TRUE(view) << row << "," << col;
        ASSERT_TRUE(HeadlessHost::tapView(*view));
        settle();
    }
    std::string rowValue(CTableGridRT& control, size_t row, const char* key) {
        const auto rows = control.displayData();
        return row < rows.size() && rows[row]->TGLP() ? rows[row]->TGLP()->get(key).stringValue()
                                                      : "<none>";
    }

    std::shared_ptr<CViewBaseViewController> root;
    std::shared_ptr<CTableGridRTAtt> grid;
    std::shared_ptr<CRichText> page;
    std::shared_ptr<GridScreen> gridScreen = std::make_shared<GridScreen>();
};

TEST_F(TableGridRTTest, TheSearchBarAndTheFrozenRowsFollowTheSettings) {
    struct Case {
        const char* attributes;
        bool bar;
        uint32_t bottom;
    };
    // Only sc="0" on its own removes the bar. Adding cen or gn brings it back even with sc="0".
    const Case cases[] = {
        {"", true, 1},
        {R"(sc="0")", false, 1},
        {R"(sc="0" cen="$name#")", true, 1},
        {R"(sc="0" gn="kind")", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        auto control = build(gridXml(c.attributes), 5);
        ASSERT_TRUE(control);
        EXPECT_EQ(control->m_searchBar() != nullptr, c.bar);
        // When the search bar is shown, the grid starts 38 points down.
        EXPECT_EQ(control->formView()->frame().origin.y, c.bar ? 38 : 0);
        EXPECT_EQ(control->formView()->rowNum(), 7u);  // title, five rows, statistics
        EXPECT_EQ(control->formView()->colNum(), 8u);
        EXPECT_EQ(control->formView()->freezeTopRowNum(), 1u);
        EXPECT_EQ(control->formView()->freezeBottomRowNum(), c.bottom);
        page->removeFromSuperview();
    }
    // Without a statistics column there is no frozen bottom row.
    auto plain = build(gridXml("", R"(<dc ci="name">名称</dc>)"), 3);
    EXPECT_EQ(plain->formView()->freezeBottomRowNum(), 0u);
}

TEST_F(TableGridRTTest, ColumnWidthsShareWhatIsLeft) {
    struct Case {
        const char* columns;
        std::vector<CGFloat> defaults;
    };
    const Case cases[] = {
        {R"(<dc ci="name">A</dc><dc ci="ok" m="3">B</dc>)", {80, 40}},
        {R"(<dc ci="qty" m="5">A</dc><dc ci="price" m="8">B</dc><dc ci="tel" m="10">C</dc>)",
         {40, 40, 80}},
        {R"(<dc ci="name">A</dc><dc ci="qty">B</dc><dc ci="price">C</dc><dc ci="ok">D</dc><dc ci="kind">E</dc>)",
         {80, 80, 80, 80, 80}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.columns);
        auto control = build(gridXml(R"(sc="0")", c.columns), 2);
        ASSERT_TRUE(control);
        CGFloat sum = 0;
        for (CGFloat width : c.defaults) sum += width;
        const CGFloat content = control->formView()->contentFrame().size.width;
        ASSERT_GT(content, 0);
        // Whatever width the defaults leave unused is split evenly across all columns. With a
        // content width of 300, for instance, the first case's 80+40=120 leaves 180, so each
        // column gains 90 and the widths become 170 and 130. When the defaults already fill the
        // content, nothing is added.
        const CGFloat extra = sum < content ? (content - sum) / c.defaults.size() : 0;
        ASSERT_EQ(control->arColWidths().size(), c.defaults.size());
        for (size_t i = 0; i < c.defaults.size(); ++i)
            EXPECT_DOUBLE_EQ(control->arColWidths()[i], c.defaults[i] + extra) << i;
        page->removeFromSuperview();
    }
}

TEST_F(TableGridRTTest, TypingThroughTheInputBarRecalculatesAtOnce) {
    auto control = build(gridXml(R"(sc="0")"), 4);
    ASSERT_TRUE(control);
    // Grid row 2, column 1 is display row 1's quantity, which holds "2".
    tapCell(*control, 2, 1);
    ASSERT_TRUE(control->m_bEditingText());
    const auto bar = control->m_textInputField();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->frame().origin.y, 0);
    EXPECT_EQ(control->formView()->frame().origin.y, 38);
    EXPECT_EQ(bar->textField()->text(), "2");
    // The quantity column gets the integer keypad. The price column later gets the decimal one.
    EXPECT_EQ(NumberTextField::numberKeyBoardType(*bar->textField()), CTableGridRT::kIntegerKeyPad);
    // Column resizing stays off for as long as a cell is being typed into.
    EXPECT_FALSE(control->formView()->isResizeable());

    // The typed "5" is appended to "2", giving "25". The amount becomes 25 × 2 = "50.00". The
    // quantity sum goes from 1+2+3+4 = 10 to 1+25+3+4 = 33, which shows on grid row 5, the
    // statistics row after the title and four data rows.
    run("type \"5\"\n");
    EXPECT_EQ(rowValue(*control, 1, "qty"), "25");
    EXPECT_EQ(cell(*control, 2, 1)->textLable()->text(), "25");
    EXPECT_EQ(cell(*control, 2, 3)->textLable()->text(), "50.00");
    // The statistics row (frozen at the bottom) shows the new sum.
    EXPECT_EQ(control->cellAttWithIndex(CFormCellIndex(5, 1))->m_szText(), "33.00");
    EXPECT_EQ(cell(*control, 5, 1)->textLable()->text(), "33.00");

    // A second editable cell keeps the bar, with its own text and keypad.
    tapCell(*control, 3, 2);
    ASSERT_TRUE(control->m_bEditingText());
    ASSERT_TRUE(control->m_textInputField());
    // Each edited cell gets a new bar object, and the previous bar is taken out of the view tree.
    EXPECT_NE(control->m_textInputField(), bar);
    EXPECT_EQ(control->m_textInputField()->frame().origin.y, 0);
    EXPECT_EQ(control->m_textInputField()->textField()->text(), "2");
    EXPECT_EQ(NumberTextField::numberKeyBoardType(*control->m_textInputField()->textField()),
              CTableGridRT::kDecimalKeyPad);
    EXPECT_FALSE(bar->superview());
    // Text set in code is heard through the observation.
    control->m_textInputField()->textField()->setText("3");
    EXPECT_EQ(rowValue(*control, 2, "price"), "3");
    EXPECT_EQ(cell(*control, 3, 3)->textLable()->text(), "9.00");

    // A click on a cell that is not edited ends the editing, and the columns can be resized
    // again: nothing is being typed any more.
    tapCell(*control, 1, 0);
    EXPECT_FALSE(control->m_bEditingText());
    EXPECT_FALSE(control->m_textInputField());
    EXPECT_EQ(control->formView()->frame().origin.y, 0);
    EXPECT_TRUE(control->formView()->isResizeable());
}

TEST_F(TableGridRTTest, ARecomputedCellShowsItsTextWhenScrolledIntoViewLater) {
    auto control = build(gridXml(R"(sc="0")"), 40);
    ASSERT_TRUE(control);
    // The last row, out of view, is changed in code as an edit would.
    const CFormCellIndex last(40, 1);
    // With 40 rows the last grid row, 40, is far below the view, so its amount cell has not been
    // created yet.
    EXPECT_FALSE(cell(*control, 40, 3));
    // The cell attribute and the row record are both changed to "10" by hand. Then the group
    // change is passed on to valueChangedAtIndexes, the same way an edit reports it.
    control->cellAttWithIndex(last)->setM_szText("10");
    control->displayData()[39]->TGLP()->set("qty", Value("10"));
    std::static_pointer_cast<CTableGridRTAtt>(control->m_att())
        ->valueHasChangedInGroup(0, last, [&](const std::vector<CFormCellIndexPtr>& cells) {
            control->valueChangedAtIndexes(cells);
        });
    control->formView()->scrollToIndex(&last, false);
    settle();
    ASSERT_TRUE(cell(*control, 40, 3));
    // The amount cell is created only now, on scrolling, and must still show 10 × 2 = "20.00" from
    // the recalculation made while it was off screen.
    EXPECT_EQ(cell(*control, 40, 3)->textLable()->text(), "20.00");
}

TEST_F(TableGridRTTest, TheKeyboardShortensTheGrid) {
    auto control = build(gridXml(R"(sc="0")"), 10);
    ASSERT_TRUE(control);
    const CGRect grid = control->formView()->frame();
    Notification note;
    note.name = UIKeyboardWillShowNotification;
    note.userInfo.set(UIKeyboardFrameEndUserInfoKey,
                      keyboardFrameValue(CGRectMake(0, 264, 320, 216)));
    // The keyboard's top is at 480 - 216 = 264, so the grid's bottom edge is expected to move up
    // to that line.
    control->KeyBoardWillShow(216, note);
    settle();
    EXPECT_EQ(CGRectGetMaxY(control->formView()->frame()), 264);
    note.userInfo.set(UIKeyboardFrameEndUserInfoKey,
                      keyboardFrameValue(CGRectMake(0, 480, 320, 216)));
    control->KeyBoardWillHide(216, note);
    settle();
    // Hiding the keyboard must restore exactly the frame that was saved before it showed.
    EXPECT_EQ(control->formView()->frame(), grid);
}

TEST_F(TableGridRTTest, DraggingAColumnBorderResizesItAndTellsTheScreenInPairs) {
    auto control = build(gridXml(R"(sc="0")"), 10);
    ASSERT_TRUE(control);
    const auto& view = control->formView();
    // The control view must be shown, and a title cell on it tapped, before the column resize
    // handle appears.
    view->setShowCtrlView(true);
    settle(0.5);
    const CFormCellIndex handle(0, 1);
    const auto cell = view->topControlView()->cellAtIndex(&handle);
    ASSERT_TRUE(cell);
    ASSERT_TRUE(HeadlessHost::tapView(*cell));
    settle(0.5);
    const auto& ctrl = view->resizeCtrlView();
    ASSERT_TRUE(ctrl && ctrl->type() == CFormResizeCtrlView::TypeCol);
    const CGFloat before = control->arColWidths()[1];
    const CGRect tab = CGRectMake(0, 0, ctrl->bounds().size.width,
                                  CGRectGetMaxY(ctrl->anchorFrame()) - ctrl->frame().origin.y);
    // The grab point is 8 points inside the handle's tab, measured from its left edge when the
    // handle is reversed and from its right edge otherwise. It is then converted to window
    // coordinates for the fake touches.
    CGPoint at = ctrl->convertPointToView(
        CGPointMake(ctrl->isReverse() ? 8 : tab.size.width - 8, tab.size.height / 2), nullptr);
    HeadlessHost::touchDown(at);
    // Three moves of 10 points, 0.02 seconds apart, drag the border 30 points to the right.
    for (int i = 0; i < 3; ++i) {
        Clock::advance(0.02);
        at.x += 10;
        HeadlessHost::touchMove(at);
    }
    HeadlessHost::touchUp();
    settle();
    EXPECT_NE(control->arColWidths()[1], before);
    // The width the control keeps must match what the inner form view now uses for column 1.
    EXPECT_EQ(control->arColWidths()[1], view->formView()->widthForCol(1));
    EXPECT_EQ(gridScreen->heard, (std::vector<std::string>{"start", "end"}));
}

TEST_F(TableGridRTTest, ChecksDropDownsLinksAndCalls) {
    auto control = build(gridXml(R"(sc="0")"), 4);
    ASSERT_TRUE(control);
    // Row 1 holds "N": checking stores the first value, unchecking the second.
    EXPECT_FALSE(control->cellAttWithIndex(CFormCellIndex(1, 4))->m_bCheck());
    // Column 4 is ok, and display row 0 (i=0) holds "N". The tf="Y:N" pair is applied in that
    // order.
    tapCell(*control, 1, 4);
    EXPECT_TRUE(control->cellAttWithIndex(CFormCellIndex(1, 4))->m_bCheck());
    EXPECT_EQ(rowValue(*control, 0, "ok"), "Y");
    tapCell(*control, 1, 4);
    EXPECT_EQ(rowValue(*control, 0, "ok"), "N");

    // The drop-down: the first entry shows its text and stores "".
    tapCell(*control, 2, 5);
    ASSERT_TRUE(control->m_popupMenuView());
    // The menu puts a "--请选择--" entry in front of the three options from select "pick". That makes
    // index 3 "中" and index 0 the empty choice.
    EXPECT_EQ(control->m_popupMenuView()->titles(),
              (std::vector<std::string>{"--请选择--", "不选", "好", "中"}));
    control->popupMenuViewDidSelectTitleAtIndex(*control->m_popupMenuView(), 3);
    EXPECT_EQ(rowValue(*control, 1, "grade"), "中");
    EXPECT_EQ(cell(*control, 2, 5)->textLable()->text(), "中");
    tapCell(*control, 2, 5);
    control->popupMenuViewDidSelectTitleAtIndex(*control->m_popupMenuView(), 0);
    EXPECT_EQ(rowValue(*control, 1, "grade"), "");
    EXPECT_EQ(cell(*control, 2, 5)->textLable()->text(), "--请选择--");
    settle();

    // The link stores its row before the screen hears.
    tapCell(*control, 3, 6);
    ASSERT_EQ(gridScreen->heard.size(), 1u);
    EXPECT_EQ(gridScreen->heard[0], "link 商品2");
    // The telephone cell loads "tel://" with its text.
    tapCell(*control, 4, 7);
    // Grid row 4 is display row 3 (i=3), so the telephone ends in 3.
    EXPECT_EQ(UIWebView::allLoadedURLs(), std::vector<std::string>{"tel://13800138003"});
    // The title row does nothing.
    tapCell(*control, 0, 6);
    EXPECT_EQ(gridScreen->heard.size(), 1u);
    // Resizing is told in pairs.
    control->resizeableFormViewDidStartResize(*control->formView());
    control->resizeableFormViewDidEndResize(*control->formView());
    EXPECT_EQ(gridScreen->heard.back(), "end");
    // Three entries in all: the one link, then the start and end of the resize.
    EXPECT_EQ(gridScreen->heard.size(), 3u);
}

TEST_F(TableGridRTTest, ACheckColumnWithoutTwoValuesStoresOneAndZero) {
    auto control =
        build(gridXml(R"(sc="0")", R"(<dc ci="ok" m="3">选</dc><dc m="2">无码</dc>)"), 2);
    ASSERT_TRUE(control);
    tapCell(*control, 1, 0);
    EXPECT_EQ(rowValue(*control, 0, "ok"), "1");
    tapCell(*control, 1, 0);
    EXPECT_EQ(rowValue(*control, 0, "ok"), "0");
}

TEST_F(TableGridRTTest, SearchingHidesTheStatisticsRowUntilCleared) {
    auto control = build(gridXml(R"(gn="kind")"), 6);
    ASSERT_TRUE(control);
    const auto& bar = control->m_searchBar();
    ASSERT_TRUE(bar);
    // Before any search, the quantity and amount sums give one frozen bottom row.
    EXPECT_EQ(control->formView()->freezeBottomRowNum(), 1u);
    bar->setSearchText("商品1");
    EXPECT_TRUE(grid->m_bIsFiltering());
    EXPECT_EQ(control->formView()->freezeBottomRowNum(), 0u);
    EXPECT_EQ(control->displayData().front()->TGLP()->get("name").stringValue(), "商品1");
    bar->setSearchText("");
    EXPECT_FALSE(grid->m_bIsFiltering());
    EXPECT_EQ(control->formView()->freezeBottomRowNum(), 1u);
    // Clearing the search brings back all eight grid rows: the title, six data rows and the
    // statistics row.
    EXPECT_EQ(control->formView()->rowNum(), 8u);
    // The filter alone keeps filtering; its first value ends it.
    CPickerPanelViewController panel(PickerPanelTypeList);
    EXPECT_EQ(control->currentPickerPanDataSourceDelegate().lock().get(),
              static_cast<CPickerPanelViewDataSource*>(control.get()));
    // With six rows the data holds the two kinds "零食" and "饮料", and the filter panel offers three
    // entries. Picking index 1 filters, and its title appears on the bar's drop-down button. Index
    // 0 ends filtering.
    ASSERT_EQ(control->numberOfRowInPickerPanelViewController(panel), 3);
    control->pickerPanelViewControllerSelectedRowAtIndex(panel, 1);
    EXPECT_TRUE(grid->m_bIsFiltering());
    EXPECT_EQ(bar->ddbtn()->title(), control->pickerPanelViewControllerTitleForRow(panel, 1, 0));
    control->pickerPanelViewControllerSelectedRowAtIndex(panel, 0);
    EXPECT_FALSE(grid->m_bIsFiltering());
    // A scan matches the code exactly and filters.
    ZBarReaderViewController reader;
    // The scanned text is placed in the search bar as it is, which starts filtering on "商品3".
    control->imagePickerControllerDidFinishPickingMedia(reader, {ZBarSymbol{"EAN-13", "商品3"}},
                                                        nullptr);
    EXPECT_TRUE(grid->m_bIsFiltering());
    EXPECT_EQ(bar->searchText(), "商品3");
}

TEST_F(TableGridRTTest, AGridWithoutDataShowsItsTitlesAndIgnoresSearching) {
    auto control = build(gridXml(""), 0);
    ASSERT_TRUE(control);
    // With no data source there is only the title row. Searching then starts no filter, and no
    // cell attribute exists below the title.
    EXPECT_EQ(control->formView()->rowNum(), 1u);
    EXPECT_EQ(control->formView()->colNum(), 8u);
    ASSERT_TRUE(cell(*control, 0, 1));
    EXPECT_EQ(cell(*control, 0, 1)->textLable()->text(), "数量");
    control->m_searchBar()->setSearchText("x");
    EXPECT_FALSE(grid->m_bIsFiltering());
    EXPECT_FALSE(control->cellAttWithIndex(CFormCellIndex(1, 0)));
    // A row short of columns shows empty cells.
    grid->setM_datasource(rowsResult({{"name", "qty"}, {"甲"}}));
    control->Reload();
    settle();
    EXPECT_EQ(control->formView()->rowNum(), 3u);  // title, the row, statistics
    EXPECT_EQ(control->cellAttWithIndex(CFormCellIndex(1, 0))->m_szText(), "甲");
}

TEST_F(TableGridRTTest, APersonTypesTicksPicksAndScrolls) {
    auto control = build(gridXml(R"(fz="1:1")"), 30);
    ASSERT_TRUE(control);
    run("snapshot \"table_grid.png\"\n");
    // Display row 0 holds quantity "1", so typing "9" gives "19".
    tapCell(*control, 1, 1);
    run("type \"9\"\nwait 1\nsnapshot \"table_grid_typing.png\"\n");
    EXPECT_EQ(rowValue(*control, 0, "qty"), "19");
    control->m_textInputField()->textField()->resignFirstResponder();
    settle();
    // Display row 1 (i=1) holds "Y", and unchecking it stores "N".
    tapCell(*control, 2, 4);
    EXPECT_EQ(rowValue(*control, 1, "ok"), "N");
    tapCell(*control, 1, 5);
    run("wait 1\nsnapshot \"table_grid_dropdown.png\"\n");
    // Index 2 is "好", since the placeholder comes first, then "不选".
    control->popupMenuViewDidSelectTitleAtIndex(*control->m_popupMenuView(), 2);
    EXPECT_EQ(rowValue(*control, 0, "grade"), "好");
    settle();
    // Scrolling right and down keeps the title row and the first column in place: flung (over
    // twice the flick speed), the grid glides on and stops.
    run("drag 250 300 to 60 120 steps 10\nwait 2\n");
    ASSERT_TRUE(waitForScrollRest());
    run("snapshot \"table_grid_scrolled.png\"\n");
    const CGPoint offset = control->formView()->formView()->formContentOffset();
    EXPECT_GT(offset.x, 0);
    EXPECT_GT(offset.y, 0);
}

}  // namespace
