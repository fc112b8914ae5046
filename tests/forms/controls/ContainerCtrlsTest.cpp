// The controls that hold other controls or show text: rows of the view container, the panel's
// frame, static texts, links and previews, statistics and buttons, as laid out and as tapped.

#include <gtest/gtest.h>

#include "CButtonRT.h"
#include "CListRT.h"
#include "CPanelRT.h"
#include "CStaticTextRT.h"
#include "CStatisticsRT.h"
#include "CViewRT.h"
#include "FormControlsTestSupport.h"
#include "NSStringExtend.h"
#include "UIButtonExtend.h"
#include "UIColorExtend.h"
#include "UIFont.h"

namespace {

using namespace formctrl;

using ContainerCtrlsTest = FormControlsTest;

// Tests the form's container and text controls: a view's rows and separators, a panel's frame with
// or without a title, a static text's measured height and template styles, link and preview taps,
// the statistics layout, and a button's click. attOfType, child and viewOf build controls with no
// delegate, so layout can be checked without loading a page. Tests that need events load markup
// with show() and read the reports that reach screen. Frames are read right after
// setArChildRTCtrls, setFrame or richTextCtrlSizeChange, because those calls drive the relayout
// under test.
std::shared_ptr<CRichTextCtrlAtt> attOfType(int type, std::optional<std::string> title = {}) {
    auto att = CRichTextCtrlTypes::newAttributeForType(type);
    att->setM_szTitle(std::move(title));
    return att;
}

// A plain control of a type code and a height, as a child for the containers.
std::shared_ptr<CRichTextCtrl> child(int type, CGFloat height, CGFloat width = 300) {
    // The origin is zero because the view places each child inside its own cell. Only the height
    // feeds the expected row heights that the tests add up.
    return CRichTextCtrl::create<CRichTextCtrl>(CGRectMake(0, 0, width, height), attOfType(type),
                                                std::weak_ptr<CRichTextCtrlDelegate>());
}

// The 480 height passed here is a starting frame only: once children are set, the view takes the
// sum of its row heights (40 + 60 + 40 = 140 in the first test).
std::shared_ptr<CViewRT> viewOf(CRichTextCtrl::CtrlList children, CGFloat width = 300) {
    auto view = CRichTextCtrl::create<CViewRT>(CGRectMake(0, 0, width, 480), attOfType(kRTCtrlView),
                                               std::weak_ptr<CRichTextCtrlDelegate>());
    // Setting the children after creation is what lays out the rows and resizes the view.
    view->setArChildRTCtrls(std::move(children));
    return view;
}

// Three ordinary edit rows check the basic layout; the second half checks the two kinds of row
// that get different treatment.
TEST_F(ContainerCtrlsTest, AViewShowsItsChildrenAsRowsWithSeparatorsBetweenOrdinaryOnes) {
    auto view = viewOf({child(kRTCtrlEdit, 40), child(kRTCtrlEdit, 60), child(kRTCtrlEdit, 40)});
    window->addSubview(view);
    // The view grows to fit every row instead of scrolling, so its height is the row sum and table
    // scrolling stays off.
    EXPECT_EQ(view->frame().size.height, 140);
    EXPECT_FALSE(view->tableView()->isScrollEnabled());
    const auto& kids = view->arChildRTCtrls();
    for (size_t row = 0; row < kids.size(); ++row) {
        SCOPED_TRACE(row);
        auto cell = view->cellOfCtrl(*kids[row]);
        ASSERT_TRUE(cell);
        // Each child is placed directly in its cell's content view, not wrapped in another view.
        EXPECT_EQ(kids[row]->superview(), cell->contentView().get());
        // Only the first two rows carry a separator, so the last row of the view has none.
        EXPECT_EQ(static_cast<bool>(cell->sepView()), row < 2);
        if (!cell->sepView()) continue;
        const CGRect line = cell->sepView()->frame();
        // The line is inset 10 from the left and spans the remaining 290 of the 300 width, 0.5
        // high at the row's bottom. For the 60-high row it sits at y 59.5.
        EXPECT_TRUE(CGRectEqualToRect(
            line, CGRectMake(10, kids[row]->frame().size.height - 0.5, 290, 0.5)));
        EXPECT_TRUE(cell->sepView()->backgroundColor()->isEqual(
            *UIColorExtend::colorWithHex(CViewRT::kSeparatorColor)));
    }
    // Rows are not highlighted when tapped, because the child controls handle their own touches.
    EXPECT_FALSE(view->shouldHighlightRowAtIndexPath(*view->tableView(), NSIndexPath(0, 0)));

    // Panels and full-screen controls get no separator; a last panel row is 10 higher.
    auto list = CRichTextCtrl::create<CListRT>(CGRectMake(0, 0, 300, 200), attOfType(kRTCtrlList),
                                               std::weak_ptr<CRichTextCtrlDelegate>());
    // The list stands between two panels, so the view holds a full-screen control as well as
    // panels.
    auto panels = viewOf({child(kRTCtrlPanel, 80), list, child(kRTCtrlPanel, 100)});
    // 80 for the first panel, 200 for the list, and 100 + 10 for the last panel, which is the last
    // row.
    EXPECT_EQ(panels->frame().size.height, 80 + 200 + 110);
    // The row-height callback reports the 110 for the last row directly, so the table and the
    // frame sum agree.
    EXPECT_EQ(panels->heightForRowAtIndexPath(*panels->tableView(), NSIndexPath(0, 2)), 110);
    for (const auto& kid : panels->arChildRTCtrls()) {
        auto cell = panels->cellOfCtrl(*kid);
        ASSERT_TRUE(cell);
        EXPECT_FALSE(cell->sepView());
    }
    // Detaches the view that was added to the window at the start of the test.
    view->removeFromSuperview();
}

TEST_F(ContainerCtrlsTest, AChildGrowingOrShrinkingResizesItsRowsUpToThePage) {
    // Two edits in one page. The test expects the edit to sit inside a view control.
    auto page = show(R"(<f><e i="a" vi="1"/><e i="b" vi="1"/></f>)");
    auto a = ctrl(*page, "a");
    ASSERT_TRUE(a);
    // The edit's parent control is the view whose row must follow the edit's height.
    auto view = std::dynamic_pointer_cast<CViewRT>(a->parentRTCtrl());
    ASSERT_TRUE(view);
    const CGFloat before = view->frame().size.height;
    const CGFloat pageBefore = page->contentSize().height;

    // Growing applies at once and moves the separator under the new height, full width.
    CGRect f = a->frame();
    f.size.height += 30;
    a->setFrame(f);
    // Clearing the log leaves only the animations caused by this one size change.
    AnimationEngine::clearLog();
    a->parentRTCtrl()->richTextCtrlSizeChange(*a, 30);
    EXPECT_EQ(view->frame().size.height, before + 30);
    auto cell = view->cellOfCtrl(*a);
    ASSERT_TRUE(cell && cell->sepView());
    // After a resize the separator starts at x 0 and spans the child's full width, unlike the
    // inset line laid at first layout.
    EXPECT_TRUE(CGRectEqualToRect(cell->sepView()->frame(),
                                  CGRectMake(0, f.size.height - 0.5, f.size.width, 0.5)));
    // The table's row rectangle must match the child's new height, or the next row would overlap
    // it.
    EXPECT_EQ(view->tableView()->rectForRowAtIndexPath(NSIndexPath(0, 0)).size.height,
              f.size.height);
    // The 30 travels up to the page, so the scrollable content grows by the same amount.
    EXPECT_EQ(page->contentSize().height, pageBefore + 30);
    bool viewAnimated = false;
    for (const auto& entry : AnimationEngine::log())
        if (entry.view == view.get()) viewAnimated = true;
    // A growing row is applied without any animation on the view.
    EXPECT_FALSE(viewAnimated);

    // Shrinking animates over a quarter second.
    f.size.height -= 30;
    a->setFrame(f);
    AnimationEngine::clearLog();
    // A negative delta takes the shrinking path. The view's frame changes at once but is animated.
    a->parentRTCtrl()->richTextCtrlSizeChange(*a, -30);
    EXPECT_EQ(view->frame().size.height, before);
    double duration = 0;
    for (const auto& entry : AnimationEngine::log())
        if (entry.view == view.get()) duration = entry.duration;
    EXPECT_DOUBLE_EQ(duration, 0.25);
    // The page's content size shrinks back only after the 0.25 s animation ends and the run loop
    // runs its pending work.
    Clock::advance(0.25);
    RunLoop::main().runPending();
    EXPECT_EQ(page->contentSize().height, pageBefore);
}

TEST_F(ContainerCtrlsTest, APanelFramesItsViewUnderAnOptionalTitle) {
    struct Case {
        std::optional<std::string> title;
        CGFloat height;
    };
    // A title adds 30: the 200-high inner view plus 10 gives 210, plus 30 for the title gives 240.
    // An empty title counts as no title, so it also gives 210.
    for (const Case& c : {Case{"订货", 240}, Case{std::nullopt, 210}, Case{"", 210}}) {
        SCOPED_TRACE(c.height);
        auto panel = CRichTextCtrl::create<CPanelRT>(CGRectMake(0, 0, 320, 480),
                                                     attOfType(kRTCtrlPanel, c.title),
                                                     std::weak_ptr<CRichTextCtrlDelegate>());
        // At creation: 30 high, the content view at y 10, content frame one row.
        EXPECT_EQ(panel->frame().size.height, 30);
        EXPECT_EQ(panel->contentView()->frame().origin.y, 10);
        // The content frame is one 40 row, 300 wide: the panel's 320 minus 10 on each side.
        EXPECT_TRUE(CGRectEqualToRect(panel->contentFrame(), CGRectMake(0, 0, 300, 40)));
        EXPECT_FALSE(panel->contentViewCtrl());
        auto inner = child(kRTCtrlView, 200);
        panel->setArChildRTCtrls({inner});
        // Setting the child resizes the panel at once, from 30 to the case's height.
        EXPECT_EQ(panel->frame().size.height, c.height);
        EXPECT_EQ(panel->contentViewCtrl(), inner);
        EXPECT_EQ(inner->superview(), panel->contentView().get());
        const bool titled = c.title && !c.title->empty();
        // With a title, the inner view starts below the 30-high title area. Without one, it starts
        // at the top.
        EXPECT_EQ(inner->frame().origin.y, titled ? 30 : 0);
        // The title label and its background exist only for a non-empty title.
        EXPECT_EQ(static_cast<bool>(panel->m_titleLable()), titled);
        EXPECT_EQ(static_cast<bool>(panel->titleBgView()), titled);
        // After a frame change the content view sits at 8.5, the frame picture around it.
        EXPECT_TRUE(CGRectEqualToRect(panel->contentView()->frame(),
                                      CGRectMake(10, 8.5, 300, c.height - 10)));
        // The frame picture extends 1 beyond the content view on each side: x 9, y 7.5, width 302,
        // height c.height - 7.5 (232.5 for 240).
        EXPECT_TRUE(CGRectEqualToRect(panel->bgView()->frame(),
                                      CGRectMake(9, 7.5, 302, c.height - 10 + 2.5)));
        // A child change grows the panel over a quarter second.
        panel->richTextCtrlSizeChange(*inner, 20);
        // The panel's height takes the 20 at once, so 240 becomes 260.
        EXPECT_EQ(panel->frame().size.height, c.height + 20);
    }
}

TEST_F(ContainerCtrlsTest, AStaticTextIsAsHighAsItsWrappedText) {
    const std::string text = "请按顺序填写拜访记录，并在离店前拍摄门头照片，确认订货数量与单价。";
    auto att = attOfType(kRTCtrlStaticText);
    att->setM_szText(text);
    auto label = CRichTextCtrl::create<CStaticTextRT>(CGRectMake(0, 0, 320, 480), att,
                                                      std::weak_ptr<CRichTextCtrlDelegate>());
    // Measured at 300 wide, the 320 frame less 10 on each side, with a 14-point font and a height
    // limit large enough never to cut the text.
    const CGSize measured = NSStringExtend::stringSizeWithFont(text, UIFont::systemFontOfSize(14),
                                                               CGSizeMake(300, 99999));
    EXPECT_GT(measured.height, 20) << "the text wraps";
    // 10 padding above and 10 below the wrapped text. The label starts at y 10.
    EXPECT_EQ(label->frame().size.height, measured.height + 20);
    EXPECT_EQ(label->frame().size.width, 320);
    EXPECT_EQ(label->m_label()->frame().origin.y, 10);
    // A line count of zero lets the label wrap to as many lines as the text needs.
    EXPECT_EQ(label->m_label()->numberOfLines(), 0);
    // The label passes touches on, since a plain static text takes no taps.
    EXPECT_FALSE(label->m_label()->isUserInteractionEnabled());
    // A frame change keeps the label at its measured size.
    label->setFrame(CGRectMake(0, 0, 320, 200));
    EXPECT_TRUE(CGSizeEqualToSize(label->m_label()->frame().size, measured));
    // The recalculation uses a 16-point font and a 1000 height limit, unlike the 14-point measure
    // at creation, so only the width argument comes from the caller.
    const CGSize again = label->RecaleStaticTextSize(200);
    EXPECT_TRUE(
        CGSizeEqualToSize(again, NSStringExtend::stringSizeWithFont(
                                     text, UIFont::systemFontOfSize(16), CGSizeMake(200, 1000))));

    // Template rows: the title row large and black, the name-and-date row small and grey.
    struct Case {
        const char* number;
        CGFloat size;
        std::shared_ptr<UIColor> color;
    };
    // The template number alone chooses the style: the first number gives 17-point black, the
    // second 14-point grey.
    for (const Case& c :
         {Case{"9999999", 17, UIColor::blackColor()}, Case{"8888888", 14, UIColor::grayColor()}}) {
        auto templated = attOfType(kRTCtrlStaticText);
        templated->setM_szText("标题");
        // A bare template with only its number set is enough to select the row style.
        auto tmpl = std::make_shared<CRichTextTemplateBase>();
        tmpl->setM_szNo(c.number);
        templated->setM_template(tmpl);
        auto row = CRichTextCtrl::create<CStaticTextRT>(CGRectMake(0, 0, 320, 480), templated,
                                                        std::weak_ptr<CRichTextCtrlDelegate>());
        EXPECT_EQ(row->m_label()->font()->pointSize(), c.size);
        EXPECT_TRUE(row->m_label()->textColor()->isEqual(*c.color));
    }
}

TEST_F(ContainerCtrlsTest, ALinkRaisesItsClickBeforeFollowingAndAPreviewOnlyAsks) {
    // A link with an address and an onclick, a preview with an onclick of its own, and a plain
    // static text with body content.
    auto page = show(R"(<f>
      <lk i="link" c="门店详情" vi="1" h="qz-uiframe://store" onclick="menu:go"/>
      <em i="pv" vi="1" onclick="menu:never"/>
      <w i="text" vi="1">说明</w>
    </f>)");
    auto link = ctrl<CStaticTextRT>(*page, "link");
    auto preview = ctrl<CStaticTextRT>(*page, "pv");
    auto text = ctrl<CStaticTextRT>(*page, "text");
    ASSERT_TRUE(link && preview && text);
    EXPECT_EQ(link->m_label()->text(), "门店详情");
    // The link's label is given the link click type, which makes it tappable and blue.
    EXPECT_EQ(link->m_label()->clicktype(), CStaticTextLabel::kClickTypeLink);
    EXPECT_TRUE(link->m_label()->textColor()->isEqual(*UIColor::blueColor()));
    // A preview shows the fixed preview text rather than any caption.
    EXPECT_EQ(preview->m_label()->text(), CStaticTextRT::kPreviewText);
    // Layout comes before the tap so that hit testing finds the label where it is drawn. The
    // screen is cleared of load-time reports.
    page->layoutIfNeeded();
    screen->clear();
    ASSERT_TRUE(HeadlessHost::tapView(*link->m_label()));
    // The link label plays its pressed animation before it reports the tap.
    EXPECT_TRUE(screen->whats().empty());
    // Three press steps plus a small margin, so that every step has finished.
    Clock::advance(3 * CStaticTextLabel::kPressStepDuration + 0.01);
    // The onclick report, named by the part after "menu:", comes first; the link's own report
    // follows it.
    EXPECT_EQ(screen->whats("On"), std::vector<std::string>{"OnClick go"});
    EXPECT_EQ(screen->whats(), (std::vector<std::string>{"OnClick go", "LinkRTClick link"}));
    screen->clear();
    ASSERT_TRUE(HeadlessHost::tapView(*preview->m_label()));
    // A preview reports only its preview click; its onclick is not raised.
    EXPECT_EQ(screen->whats(), std::vector<std::string>{"PriviewRTClick pv"});
    // A static text takes no taps of its own.
    screen->clear();
    // Called directly, the link's handler reports at once, with no press animation, even when
    // given another control's label. The static text's handler adds nothing, so only the link's
    // two reports appear.
    link->staticTextLabelClick(*text->m_label());
    text->staticTextLabelClick(*text->m_label());
    EXPECT_EQ(screen->whats(), (std::vector<std::string>{"OnClick go", "LinkRTClick link"}));
}

TEST_F(ContainerCtrlsTest, StatisticsCutTheNameSoThatTheResultStaysWhole) {
    const auto font = UIFont::systemFontOfSize(14);
    // The colon's width counts toward the single 300-wide line shared by name, colon and result.
    const CGFloat C = NSStringExtend::stringSizeWithFont(CStatisticsRT::kColon, font).width;
    auto att = std::dynamic_pointer_cast<CStatisticsRTAtt>(attOfType(kRTCtrlStatistics, "金额"));
    // Setting the change event makes every new value raise OnChange to the delegate.
    att->setM_nEvent(kRTEventChange);
    auto stat = CRichTextCtrl::create<CStatisticsRT>(CGRectMake(0, 0, 300, 40), att,
                                                     std::weak_ptr<CRichTextCtrlDelegate>());
    // The screen is the delegate, so the raised events reach its log.
    stat->setM_delegate(screen);
    struct Case {
        std::string title;
        std::string result;
    };
    // A short name that fits; a 40-character name that must be cut; a 30-character result that
    // leaves the name little room.
    for (const Case& c : {Case{"金额", "12.5"}, Case{std::string(40, 'T'), "123456.78"},
                          Case{"合计", std::string(30, '9')}}) {
        SCOPED_TRACE(c.title);
        stat->setTitle(c.title, c.result);
        CGFloat T = NSStringExtend::stringSizeWithFont(c.title, font).width;
        const CGFloat R = NSStringExtend::stringSizeWithFont(c.result, font).width;
        // When the three widths plus the 20 of margins exceed 300, the name alone is narrowed to
        // what is left, so the result keeps its full width R.
        if (R + T + C + 20 > 300) T = 300 - R - C - 20;
        const auto& name = stat->m_label();
        // The name starts at x 10, the left margin, and fills the 40 height.
        EXPECT_TRUE(CGRectEqualToRect(name->frame(), CGRectMake(10, 0, T, 40)));
        // The colon follows the name, and the result follows the colon, each with no gap.
        EXPECT_EQ(stat->m_colonLable()->frame().origin.x, CGRectGetMaxX(name->frame()));
        EXPECT_EQ(stat->m_resultLable()->frame().origin.x,
                  CGRectGetMaxX(stat->m_colonLable()->frame()));
        EXPECT_EQ(stat->m_resultLable()->frame().size.width, R);
        EXPECT_EQ(stat->m_resultLable()->text(), c.result);
        EXPECT_EQ(stat->m_szStatisticstext(), c.title);
    }
    EXPECT_TRUE(stat->m_resultLable()->textColor()->isEqual(
        *UIColorExtend::colorWithHex(CStatisticsRT::kResultColor)));
    // A computed value reaches the control through its attribute and raises the change event.
    screen->clear();
    // 1234.5678 shows as 1234.56: the value is cut to two decimals, not rounded, which would give
    // 1234.57.
    att->DelegateSetStatisticsRTText("1234.5678");
    EXPECT_EQ(stat->m_resultLable()->text(), "1234.56");
    // A value that comes through the attribute also restores the attribute's own title, replacing
    // the "合计" set by the last case.
    EXPECT_EQ(stat->m_szStatisticstext(), "金额");
    EXPECT_EQ(screen->count("OnChange"), 1u);
    // A value set directly, with the lookup source, raises the change event just as the attribute
    // path does.
    stat->SetText("7", kRTValueLookup);
    EXPECT_EQ(stat->m_resultLable()->text(), "7");
    EXPECT_EQ(screen->count("OnChange"), 2u);
}

TEST_F(ContainerCtrlsTest, AButtonRaisesItsClickWhenTapped) {
    auto page = show(R"(<f><mb i="go" c="提交" vi="1" onclick="menu:submit"/></f>)");
    auto button = ctrl<CButtonRT>(*page, "go");
    ASSERT_TRUE(button);
    // The button's title comes from the markup's caption.
    EXPECT_EQ(UIButtonExtend::GetTitle(*button->button()), "提交");
    EXPECT_TRUE(button->button()->backgroundColor()->isEqual(
        *UIColorExtend::colorWithHex(CButtonRT::kBackgroundColor)));
    page->layoutIfNeeded();
    // The tap reaches the inner button, and its click raises the onclick named "submit".
    ASSERT_TRUE(HeadlessHost::tapView(*button->button()));
    EXPECT_EQ(screen->whats("On"), std::vector<std::string>{"OnClick submit"});
}

}  // namespace
