/*
 * Draws a form's table chart control: a title, optional switches between sub charts and
 * statistics, a chart view and its legend panel, sized to fit inside the hosting form. The chart
 * view pulls its data back through the data-source methods at the end, which read the current sub
 * chart's rows from the chart attribute. Reload rebuilds the chart and legend and reports any
 * height change to the holder. A double tap, or the shrink button, moves the content view into the
 * host screen's view, turned a quarter turn to fill it. Leaving full screen animates it back into
 * the control. Plot clicks, statistic changes and the status bar flag are passed to the event
 * delegate when it is a CTableChartRTDelegate.
 */
#include "CTableChartRT.h"

#include <algorithm>
#include <numbers>

#include "CCustomNavigationBar.h"
#include "CKvPair.h"
#include "CUserGuideManager.h"
#include "CUserGuideView.h"
#include "CViewBaseViewController.h"
#include "Text.h"
#include "TextMeasure.h"
#include "UIApplication.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIGestureRecognizer.h"
#include "UIImage.h"
#include "UIScreen.h"
#include "UIWindow.h"

namespace {

// The screen of the form screen that shows the control, when its event delegate is one.
CViewBaseViewController* tableChartRTHost(const CRichTextCtrl& ctrl) {
    // Null when the delegate is gone or is not a screen; callers then use the main screen's size
    // or refuse full screen.
    return dynamic_cast<CViewBaseViewController*>(ctrl.m_delegate().lock().get());
}

}  // namespace

// The constructor lays out only the title, the hidden shrink button and the switches; Reload adds
// the chart. Height is 40 with no switches, 80 with the icon segment (30 high at y 40, plus 50),
// and 50 with only the statistics selector.
CTableChartRT::CTableChartRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                             std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate)
    : CRichTextCtrl(frame, std::move(attribute), std::move(ctrldelegate)) {
    const CGFloat w = frame.size.width;
    setBackgroundColor(UIColor::whiteColor());
    _contentView = std::make_shared<UIView>(bounds());
    _contentView->setBackgroundColor(UIColor::clearColor());
    addSubview(_contentView);

    const auto chart = att();
    const std::string title = chart ? chart->m_szTitle().value_or("") : std::string();
    const auto font = UIFont::systemFontOfSize(17);
    const CGFloat titleW = measureTextLine(title, *font).width;
    // The label is as wide as the measured title so that it sits centred: with a control 320 wide
    // and a title 100 wide, x is 110.
    _titleLable = std::make_shared<UILabel>(CGRectMake((w - titleW) / 2, 10, titleW, 20));
    _titleLable->setFont(font);
    _titleLable->setBackgroundColor(UIColor::clearColor());
    _titleLable->setTextColor(UIColor::colorWithRed(73 / 255.0, 78 / 255.0, 86 / 255.0, 1));
    _titleLable->setTextAlignment(NSTextAlignment::Center);
    _titleLable->setText(title);
    _contentView->addSubview(_titleLable);

    _shrinkBtn = CRoundButton::buttonWithNormalImage(UIImage::imageNamed("chart_shrink"),
                                                     UIImage::imageNamed("chart_shrink_s"));
    const CGFloat side = _shrinkBtn->frame().size.width;
    _shrinkBtn->setCornerRadius(side / 2);
    // The shrink button sits 10 in from the top-right corner and is shown only in full screen.
    _shrinkBtn->setCenter(CGPointMake(w - 10 - side / 2, side / 2 + 10));
    _shrinkBtn->setHidden(true);
    _contentView->addSubview(_shrinkBtn);

    CGFloat height = 40;
    // A switch appears only with at least two choices. hasSwitches uses the same tests, so the
    // chart's top of 80 or 40 matches the height chosen here.
    if (chart && chart->m_arSubchart().size() >= 2) {
        std::vector<std::shared_ptr<UIImage>> images;
        for (const auto& sub : chart->m_arSubchart()) {
            const int kind = sub ? sub->m_type() : 0;
            // The icon follows the sub chart's type; any other type, a null entry included, gets
            // the line icon.
            images.push_back(
                UIImage::imageNamed(kind == CTableChartRTSubChartAtt::kBar   ? "chart_bar"
                                    : kind == CTableChartRTSubChartAtt::kPie ? "chart_pie"
                                                                             : "chart_line"));
        }
        _subChartSegment = std::make_shared<CSegmentedControl>(images);
        _subChartSegment->setFrame(
            CGRectMake(10, 40, 50 * static_cast<CGFloat>(images.size()), 30));
        _subChartSegment->setSelectedSegmentIndex(chart->m_nDefaultgraph());
        _contentView->addSubview(_subChartSegment);
    }
    if (chart && chart->m_arStatisticssort().size() >= 2) {
        CGRect selector = CGRectMake(w - 150, 40, 140, 30);
        // The selector follows the segment: two icons are 100 wide and end at x 110, so the
        // selector starts at 120; without the segment it is right-aligned at w - 150.
        if (_subChartSegment) selector.origin.x = CGRectGetMaxX(_subChartSegment->frame()) + 10;
        _statSelector = std::make_shared<CDropDownSelectButton>(selector);
        std::vector<std::string> titles;
        for (const auto& choice : chart->m_arStatisticssort())
            titles.push_back(choice ? choice->m_szTitle().value_or("") : std::string());
        _statSelector->setArTitles(std::move(titles));
        _statSelector->setSelectedIndex(chart->m_nDefaultstatistics());
        _contentView->addSubview(_statSelector);
    }
    if (_subChartSegment) {
        height = _subChartSegment->frame().size.height + 50;
    } else if (_statSelector) {
        height = 50;
    }
    // The control keeps only the switches' height until Reload adds the chart and legend.
    CRichTextCtrl::setFrame(CGRectMake(frame.origin.x, frame.origin.y, w, height));
    _contentView->setFrame(bounds());
}

void CTableChartRT::didCreate() {
    // Every handler holds only a weak pointer, so the buttons and the recognizer do not keep the
    // control alive and do nothing once it is gone.
    CRichTextCtrl::didCreate();
    const std::weak_ptr<CTableChartRT> weak = self();
    _shrinkBtn->addTarget(this,
                          {"closeFullScreenChart:",
                           [weak](UIControl&, UIEvent*) {
                               if (const auto me = weak.lock()) me->closeFullScreenChart();
                           }},
                          UIControlEventTouchUpInside);
    if (_subChartSegment) {
        _subChartSegment->addTarget(this,
                                    {"subChartSegmentValueChange:",
                                     [weak](UIControl&, UIEvent*) {
                                         if (const auto me = weak.lock())
                                             me->subChartSegmentValueChange();
                                     }},
                                    UIControlEventValueChanged);
    }
    if (_statSelector) {
        _statSelector->addTarget(this,
                                 {"statSelectorValueChange:",
                                  [weak](UIControl&, UIEvent*) {
                                      if (const auto me = weak.lock())
                                          me->statSelectorValueChange();
                                  }},
                                 UIControlEventValueChanged);
    }
    _doubleTap = std::make_shared<UITapGestureRecognizer>(this, [weak](UIGestureRecognizer&) {
        if (const auto me = weak.lock()) me->triggerTapGesture();
    });
    _doubleTap->setNumberOfTapsRequired(2);
    // The recognizer sits on the content view, which is the view that moves to the host, so a
    // double tap works both embedded and in full screen.
    _contentView->addGestureRecognizer(_doubleTap);
}

std::shared_ptr<CTableChartRT> CTableChartRT::self() {
    return std::static_pointer_cast<CTableChartRT>(sharedCtrl());
}

std::shared_ptr<CTableChartRTAtt> CTableChartRT::att() const {
    // Null when the attribute is of another kind; every reader then treats the chart as empty.
    return std::dynamic_pointer_cast<CTableChartRTAtt>(m_att());
}

int CTableChartRT::curChartType() const {
    const auto chart = att();
    const auto sub = chart ? chart->currentSubChart() : nullptr;
    return sub ? sub->m_type() : 0;
}

bool CTableChartRT::hasSwitches() const {
    const auto chart = att();
    return chart && (chart->m_arSubchart().size() >= 2 || chart->m_arStatisticssort().size() >= 2);
}

std::shared_ptr<CQueueDictionary> CTableChartRT::rows() const {
    const auto chart = att();
    auto rows = chart ? chart->currentChartRows() : nullptr;
    // An empty row list collapses to null, so one test covers both missing and empty data.
    return rows && rows->count() > 0 ? rows : nullptr;
}

std::shared_ptr<CQueueDictionary> CTableChartRT::rowValues(uint32_t col) const {
    const auto list = rows();
    if (!list || col >= list->count()) return nullptr;
    // Each entry of the rows is one series: its key is a CKvPair naming it, and its value is a
    // dictionary from column code to value. col selects the series.
    return list->getValueForIndex(col).objectAs<CQueueDictionary>();
}

// ---- Layout -------------------------------------------------------------------------------------

CGSize CTableChartRT::fullScreenContentSize() const {
    CGSize screen = UIScreen::mainScreen()->bounds().size;
    if (auto* host = tableChartRTHost(*this); host && host->isViewLoaded())
        screen = host->view()->bounds().size;
    // Width is the short side and height the long side, whatever way the device is held. Full
    // screen draws the content turned a quarter turn, so the chart runs along the long side; a 375
    // by 667 host gives (375, 667).
    return CGSizeMake(std::min(screen.width, screen.height), std::max(screen.width, screen.height));
}

CGRect CTableChartRT::curChartViewFrame() const {
    const CGFloat top = hasSwitches() ? 80 : 40;
    if (_orientation != OrientationFullScreen)
        return CGRectMake(5, top, frame().size.width - 10, kChartHeight);
    const CGSize content = fullScreenContentSize();
    // Centres the chart across the short side: with 375 and a top of 80, y is 80 + (295 -
    // kChartHeight) / 2. A pie takes 2/3 of the long side (about 444.7 of 667), other types 657.
    const CGFloat y = top + (content.width - top - kChartHeight) / 2;
    const CGFloat width = curChartType() == CTableChartRTSubChartAtt::kPie ? content.height * 2 / 3
                                                                           : content.height - 10;
    return CGRectMake(5, y, width, kChartHeight);
}

CGRect CTableChartRT::curPanelViewFrame() const {
    if (_orientation != OrientationFullScreen) {
        const CGRect chart = curChartViewFrame();
        return CGRectMake(0, CGRectGetMaxY(chart) + 5, frame().size.width, 20);
    }
    const CGSize content = fullScreenContentSize();
    if (curChartType() == CTableChartRTSubChartAtt::kPie) {
        // The pie legend is a tall column: with a long side of 667, margin 10 gives x 617 and
        // height 375 - 80 = 295; a long side of 480 or less uses margin 50. Other types get a 10
        // by 60 box at the long side minus 40.
        const CGFloat margin = content.height > 480 ? 10 : 50;
        return CGRectMake(content.height - 40 - margin, 50, 10, content.width - 80);
    }
    return CGRectMake(content.height - 40, 50, 10, 60);
}

void CTableChartRT::createCharViewWithFrame(CGRect frame) {
    // The old view is removed first, so repeated reloads never stack charts; with no rows none is
    // left and makePanel then clears the legend too.
    if (_chartView) _chartView->removeFromSuperview();
    _chartView.reset();
    if (!rows()) return;
    _chartView = std::make_shared<CSPChartView>(frame, curChartType());
    _chartView->setDelegate(std::weak_ptr<CSPChartViewDelegate>(self()));
    _contentView->addSubview(_chartView);
}

void CTableChartRT::makePanel(int align) {
    if (_panelView) _panelView->removeFromSuperview();
    _panelView.reset();
    if (!_chartView) return;
    const bool pie = _chartView->type() == CTableChartRTSubChartAtt::kPie;
    // The item count comes from the chart view itself: one item per series for a pie, one per
    // value row for the other types.
    const uint32_t count = pie ? _chartView->numberOfCols() : _chartView->numberOfRows();
    std::vector<std::string> titles;
    for (uint32_t i = 0; i < count; ++i)
        titles.push_back(chartViewInstructionTitleAtIndex(*_chartView, i));
    const int kind = _chartView->type();
    // Legend style code: line is 0, bar is 1, anything else is 2.
    const int style = kind == CTableChartRTSubChartAtt::kLine  ? 0
                      : kind == CTableChartRTSubChartAtt::kBar ? 1
                                                               : 2;
    const CGRect target = curPanelViewFrame();
    _panelView =
        std::make_shared<CSPChartInstructionPanel>(target, titles, _chartView->rowColors(), style);
    _panelView->placeItemsWithAlign(align, target);
    _contentView->addSubview(_panelView);
}

void CTableChartRT::tellHeightChange(CGFloat oldHeight) {
    const CGFloat offset = frame().size.height - oldHeight;
    // No change, no notice, so the holder is not laid out again for nothing.
    if (offset == 0) return;
    tellHolderSizeChange(offset);
}

void CTableChartRT::Reload() {
    const CGFloat oldHeight = frame().size.height;
    // With no data the chart and legend go, but the height is left as it was and no size change is
    // reported.
    if (!rows()) {
        if (_panelView) _panelView->removeFromSuperview();
        if (_chartView) _chartView->removeFromSuperview();
        _panelView.reset();
        _chartView.reset();
        return;
    }
    createCharViewWithFrame(curChartViewFrame());
    const bool fullScreen = _orientation == OrientationFullScreen;
    makePanel(fullScreen ? CSPChartInstructionPanel::AlignColumns
                         : CSPChartInstructionPanel::AlignRows);
    // In full screen the content lives in the host view, so the control's own frame is left alone.
    // Embedded, the height becomes the legend's bottom plus 10, and the difference is reported.
    if (!fullScreen) {
        CGRect own = frame();
        own.size.height = (_panelView ? CGRectGetMaxY(_panelView->frame()) : own.size.height) + 10;
        CRichTextCtrl::setFrame(own);
        _contentView->setFrame(bounds());
        tellHeightChange(oldHeight);
    }
    showGuideOnce();
}

void CTableChartRT::showGuideOnce() {
    // Status 0 means the guide has not yet run. Without a key window nothing is recorded, so the
    // next Reload tries again; after one attempt with a window the status is 1, even if no guide
    // view was made.
    if (!_chartView || CUserGuideManager::userGuideStatusForKey(kGuideKey) != 0) return;
    UIWindow* window = UIApplication::sharedApplication()->keyWindow();
    if (!window) return;
    const CGRect area = CGRectInset(_chartView->bounds(), 20, 0);
    // The circle covers the chart inset 20 at each side, in window coordinates.
    auto unit = CUserGuideUnit::unitWithType(
        CUserGuideUnitCircle, _chartView->convertRectToView(area, window), kGuideText, nullptr);
    if (auto guide = CUserGuideView::userGuideViewWithUnits({unit}, {})) guide->show();
    CUserGuideManager::setUserGuideStatus(1, kGuideKey);
}

// ---- Switches -----------------------------------------------------------------------------------

void CTableChartRT::subChartSegmentValueChange() {
    const auto chart = att();
    if (!chart || !_subChartSegment) return;
    // The choice is stored in the attribute before Reload, so the rebuilt chart reads it back
    // through att() and the choice stays with the attribute.
    chart->setM_nDefaultgraph(_subChartSegment->selectedSegmentIndex());
    Reload();
}

void CTableChartRT::statSelectorValueChange() {
    const auto chart = att();
    if (!chart || !_statSelector) return;
    // Nothing is redrawn here; only the screen is told, when it implements CTableChartRTDelegate.
    chart->setM_nDefaultstatistics(_statSelector->selectedIndex());
    if (auto* screen = dynamic_cast<CTableChartRTDelegate*>(m_delegate().lock().get()))
        screen->TableChartRTStatisticsDidChange(*this);
}

// ---- Full screen --------------------------------------------------------------------------------

void CTableChartRT::triggerTapGesture() {
    setInterfaceOrientation(_orientation == OrientationFullScreen ? OrientationEmbedded
                                                                  : OrientationFullScreen);
}

void CTableChartRT::closeFullScreenChart() {
    setInterfaceOrientation(OrientationEmbedded);
}

// Moves the content view between the control and the host screen's view. Full screen needs a
// loaded host view; with none the call does nothing.
void CTableChartRT::setInterfaceOrientation(int orientation) {
    if (orientation == _orientation) return;
    auto* host = tableChartRTHost(*this);
    const std::shared_ptr<UIView> hostView = host && host->isViewLoaded() ? host->view() : nullptr;
    auto* screen = dynamic_cast<CTableChartRTDelegate*>(m_delegate().lock().get());
    if (orientation == OrientationFullScreen) {
        // A chart turns full screen only over a screen it can cover.
        if (!hostView) return;
        // The orientation is set before any geometry is asked for, so curChartViewFrame and
        // makePanel compute the full-screen layout.
        _orientation = orientation;
        UIApplication::sharedApplication()->setStatusBarHidden(true, UIStatusBarAnimation::Slide);
        if (screen) screen->setM_bNeedhiddenStatusBar(true);
        // An open statistics menu is dismissed, since the selector it hangs from is about to move.
        if (_statSelector && _statSelector->popupMenu()) _statSelector->popupMenu()->dismiss();
        const CGRect start = convertRectToView(bounds(), hostView.get());
        const CGSize hostSize = hostView->bounds().size;
        _contentView->removeFromSuperview();
        hostView->addSubview(_contentView);
        // Content starts at the control's place in host coordinates, with the host's sides
        // swapped: a 375 by 667 host gives 667 by 375. Centred and turned a quarter turn, it then
        // covers the host exactly.
        _contentView->setFrame(
            CGRectMake(start.origin.x, start.origin.y, hostSize.height, hostSize.width));
        const CGFloat longSide = std::max(hostSize.width, hostSize.height);
        const CGFloat chartTop =
            _chartView ? _chartView->frame().origin.y : curChartViewFrame().origin.y;
        const CGFloat width =
            curChartType() == CTableChartRTSubChartAtt::kPie ? longSide * 2 / 3 : longSide - 10;
        // The chart is rebuilt at the long-side width before the animation, keeping its top;
        // without rows there is no chart.
        if (rows()) createCharViewWithFrame(CGRectMake(5, chartTop, width, kChartHeight));
        const auto content = _contentView;
        const auto title = _titleLable;
        const auto shrink = _shrinkBtn;
        const auto nav = host->navBar();
        const std::weak_ptr<CTableChartRT> weak = self();
        const CGPoint centre = CGPointMake(hostSize.width / 2, hostSize.height / 2);
        // The animation holds strong copies of the views, so it completes even if the control
        // goes; the control itself is held weakly.
        UIView::animateWithDuration(kTurnDuration, [=] {
            content->setBackgroundColor(UIColor::whiteColor());
            content->setCenter(centre);
            content->setTransform(CGAffineTransformMakeRotation(std::numbers::pi / 2));
            CGRect titleFrame = title->frame();
            titleFrame.origin = CGPointMake((longSide - titleFrame.size.width) / 2, 10);
            title->setFrame(titleFrame);
            shrink->setHidden(false);
            const CGFloat side = shrink->frame().size.width;
            shrink->setCenter(CGPointMake(longSide - 10 - side / 2, side / 2 + 10));
            // The navigation bar is faded out here and faded back in on exit.
            if (nav) nav->setAlpha(0);
            if (const auto me = weak.lock()) {
                if (me->_chartView) me->_chartView->setFrame(me->curChartViewFrame());
                me->makePanel(CSPChartInstructionPanel::AlignColumns);
            }
        });
        return;
    }
    const int before = _orientation;
    _orientation = orientation;
    // Leaving a state other than full screen only records the new value.
    if (before != OrientationFullScreen) return;
    UIApplication::sharedApplication()->setStatusBarHidden(false, UIStatusBarAnimation::Slide);
    if (screen) screen->setM_bNeedhiddenStatusBar(false);
    if (_statSelector && _statSelector->popupMenu()) _statSelector->popupMenu()->dismiss();
    const CGFloat oldHeight = frame().size.height;
    const CGRect oldChart = _chartView ? _chartView->frame() : curChartViewFrame();
    // The chart is rebuilt at the embedded width (the control's width less 10) at its old origin.
    if (rows())
        createCharViewWithFrame(CGRectMake(oldChart.origin.x, oldChart.origin.y,
                                           frame().size.width - 10, kChartHeight));
    const auto content = _contentView;
    const auto title = _titleLable;
    const auto shrink = _shrinkBtn;
    const auto nav = host ? host->navBar() : nullptr;
    const std::weak_ptr<CTableChartRT> weak = self();
    // Home is the control's own place in host coordinates, or its bounds when there is no host
    // view.
    const CGRect home = hostView ? convertRectToView(bounds(), hostView.get()) : bounds();
    const CGFloat w = frame().size.width;
    UIView::animateWithDuration(
        kTurnDuration,
        [=] {
            content->setBackgroundColor(UIColor::clearColor());
            content->setTransform(CGAffineTransformIdentity);
            content->setFrame(home);
            CGRect titleFrame = title->frame();
            titleFrame.origin = CGPointMake((w - titleFrame.size.width) / 2, 10);
            title->setFrame(titleFrame);
            shrink->setHidden(true);
            if (nav) nav->setAlpha(1);
            if (const auto me = weak.lock(); me && me->_chartView) {
                me->_chartView->setFrame(me->curChartViewFrame());
                me->makePanel(CSPChartInstructionPanel::AlignRows);
                CGRect own = me->frame();
                if (me->_panelView) own.size.height = CGRectGetMaxY(me->_panelView->frame()) + 10;
                // Grows the frame to the legend's bottom plus 10, only when a chart exists.
                me->CRichTextCtrl::setFrame(own);
            }
        },
        [weak, content, oldHeight](bool) {
            // The content goes back into the control only once the animation ends. Then the change
            // against the height before leaving full screen is reported.
            const auto me = weak.lock();
            if (!me) return;
            content->removeFromSuperview();
            me->addSubview(content);
            content->setFrame(me->bounds());
            me->tellHeightChange(oldHeight);
        });
}

// ---- Chart data source --------------------------------------------------------------------------

uint32_t CTableChartRT::numberOfValueRowsInChartView(CSPChartView& /*view*/) {
    const auto first = rowValues(0);
    // The number of value rows is taken from the first series; chartViewValueAtRow answers "0"
    // where another series has fewer values.
    return first ? static_cast<uint32_t>(first->count()) : 0;
}

uint32_t CTableChartRT::numberOfValueColsInChartView(CSPChartView& /*view*/) {
    const auto list = rows();
    // There is one chart column for each series.
    return list ? static_cast<uint32_t>(list->count()) : 0;
}

std::string CTableChartRT::chartViewTitleAtCol(CSPChartView& /*view*/, uint32_t col) {
    const auto list = rows();
    if (!list || col >= list->count()) return {};
    const auto pair = list->getKeyForIndex(col).objectAs<CKvPair>();
    // The series title is the CKvPair key; it is empty when the key is not a CKvPair.
    return pair ? pair->idKey().stringValue() : std::string();
}

std::string CTableChartRT::chartViewValueAtRow(CSPChartView& /*view*/, uint32_t row, uint32_t col) {
    const auto values = rowValues(col);
    // Missing values read as "0", so short series still plot.
    if (!values || row >= values->count()) return "0";
    return values->getValueForIndex(row).stringValue();
}

std::string CTableChartRT::chartViewInstructionTitleAtIndex(CSPChartView& view, uint32_t index) {
    // A pie legend names the series; line and bar legends name the value columns.
    if (view.type() == CTableChartRTSubChartAtt::kPie) return chartViewTitleAtCol(view, index);
    const auto chart = att();
    const auto sub = chart ? chart->currentSubChart() : nullptr;
    if (!sub || !sub->m_qdCol() || index >= sub->m_qdCol()->count()) return {};
    // The title of the series' own column (a column the result lacks has no series).
    const auto first = rowValues(0);
    if (first && index < first->count()) {
        const Value code = first->getKeyForIndex(index);
        const auto title = sub->m_qdCol()->getValueForKey(code);
        if (!title.isNil()) return title.stringValue();
    }
    return sub->m_qdCol()->getValueForIndex(index).stringValue();
}

void CTableChartRT::chartViewDidClickedAtRow(CSPChartView& /*view*/, uint32_t /*row*/, uint32_t col,
                                             CGPoint /*point*/) {
    const auto chart = att();
    if (!chart) return;
    // The selection is cleared first, so a click that ends without a link leaves nothing stored.
    chart->setM_dicSelecteditemdata(std::nullopt);
    const auto sub = chart->currentSubChart();
    // With a tip template, clicks show the tip and follow no link; a sub chart without a link
    // attribute does nothing either.
    if (!chart->m_szShowtip().value_or("").empty() || !sub || !sub->m_linkatt()) return;
    const auto list = rows();
    if (!list || col >= list->count()) return;
    const auto pair = list->getKeyForIndex(col).objectAs<CKvPair>();
    const Dictionary* row = pair ? pair->idValue().dictionary() : nullptr;
    // The clicked series' row data is stored before the screen is told, so the screen can read it
    // from the attribute; a non-dictionary value stores an empty dictionary.
    chart->setM_dicSelecteditemdata(row ? *row : Dictionary());
    if (auto* screen = dynamic_cast<CTableChartRTDelegate*>(m_delegate().lock().get()))
        screen->TableChartRTPlotClick(*this, sub->m_linkatt());
}

std::vector<std::string> CTableChartRT::CreateTipMessage(uint32_t row, uint32_t col) const {
    const auto chart = att();
    std::string tip = chart ? chart->m_szShowtip().value_or("") : std::string();
    // An empty template means no tip, and an empty vector is returned.
    if (tip.empty()) return {};
    const auto list = rows();
    std::string series;
    if (list && col < list->count()) {
        if (const auto pair = list->getKeyForIndex(col).objectAs<CKvPair>())
            series = pair->idKey().stringValue();
    }
    std::string columnTitle;
    std::string value;
    if (const auto values = rowValues(col); values && row < values->count()) {
        value = values->getValueForIndex(row).stringValue();
        // chart cannot be null here, because a non-empty tip came from it.
        const auto sub = chart->currentSubChart();
        if (sub && sub->m_qdCol()) {
            const auto title = sub->m_qdCol()->getValueForKey(values->getKeyForIndex(row));
            if (!title.isNil()) columnTitle = title.stringValue();
        }
    }
    // Placeholders are matched in any case: XX becomes the series, SS the column title and YY the
    // value. Then "quot;" is removed and the text is split at commas into lines. For example,
    // "XX,SS: YY" with "North", "Sales" and "12" gives {"North", "Sales: 12"}.
    text::replaceOccurrencesOfString(tip, "XX", series, text::NSCaseInsensitiveSearch);
    text::replaceOccurrencesOfString(tip, "SS", columnTitle, text::NSCaseInsensitiveSearch);
    text::replaceOccurrencesOfString(tip, "YY", value, text::NSCaseInsensitiveSearch);
    text::replaceOccurrencesOfString(tip, "quot;", "", text::NSCaseInsensitiveSearch);
    return text::componentsSeparatedByString(tip, ",");
}
