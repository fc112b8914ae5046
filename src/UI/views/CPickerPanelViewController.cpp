/*
 * Runs a bottom panel made of a toolbar over either a single-column list wheel or a date picker,
 * shown over the root screen's view behind a dimmed backdrop. show adds the panel to the root
 * controller and slides the toolbar and wheel up while fading the backdrop in. Cancel, a tap on
 * the dimmed area and Done all end in slideOut, which slides them back down, tells the delegate
 * DidFinish or DidCancel, and removes the panel. Done first hands the chosen row or date to the
 * data source, and m_closing makes the first closing call win. The date-and-time type switches one
 * date picker between date mode and a countdown mode that stands for the time of the held day.
 */
#include "CPickerPanelViewController.h"

#include <cmath>

#include "CSegmentedControl.h"
#include "Calendar.h"
#include "Clock.h"
#include "NSDateExtend.h"
#include "TimeZone.h"
#include "UIColor.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIImageExtend.h"
#include "UIScreen.h"
#include "UITouch.h"
#include "UIViewAnimation.h"
#include "UIViewExtend.h"

namespace {
// A text that does not parse gives a default Date.
Date pickerPanelBoundDate(const char* text) {
    return NSDateExtend::formatNSStringDate(text, CPickerPanelViewController::kDateFormat)
        .value_or(Date{});
}
}  // namespace

// --- Data source defaults -------------------------------------------------------------------

Date CPickerPanelViewDataSource::currentDateInPickerPanelViewController(
    CPickerPanelViewController& /*panel*/) {
    // Unless the data source overrides it, the picker starts at the present moment.
    return Date{Clock::now()};
}

Date CPickerPanelViewDataSource::minDateInPickerPanelViewController(
    CPickerPanelViewController& /*panel*/) {
    return pickerPanelBoundDate(CPickerPanelViewController::kMinDateText);
}

Date CPickerPanelViewDataSource::maxDateInPickerPanelViewController(
    CPickerPanelViewController& /*panel*/) {
    return pickerPanelBoundDate(CPickerPanelViewController::kMaxDateText);
}

// --- Life -----------------------------------------------------------------------------------

CPickerPanelViewController::CPickerPanelViewController(int type)
    : CViewBaseViewController(), _pickerPanelType(type) {
    // Of the picker delegate's optional operations, only the row title is declared answered.
    UIPickerViewDelegate::setResponds({UIPickerViewDelegateOp::TitleForRow});
}

CPickerPanelViewController::~CPickerPanelViewController() {
    if (m_tap) {
        // Detaches the tap from its view and drops its targets, because its action captures this
        // panel.
        if (UIView* v = m_tap->view()) v->removeGestureRecognizer(m_tap.get());
        m_tap->removeTarget(nullptr);
    }
    // The toolbar's items and the switch call back into this panel: whoever still holds its
    // views must not reach it.
    if (_toolBar) _toolBar->setItems({});
    // Removes this panel as target for every event of the switch.
    if (m_segment) m_segment->removeTarget(this, "", UIControlEventAllEvents);
}

std::shared_ptr<CViewBaseViewController> CPickerPanelViewController::rootVcl() const {
    return _rootVcl.lock();
}

// --- View -----------------------------------------------------------------------------------

void CPickerPanelViewController::loadView() {
    // As large as the root screen's view; the screen's bounds while there is none.
    CGRect bounds = UIScreen::mainScreen()->bounds();
    if (auto root = rootVcl(); root && root->isViewLoaded()) bounds = root->view()->bounds();
    auto v = std::make_shared<UIView>(CGRectMake(0, 0, bounds.size.width, bounds.size.height));
    // A grey backdrop at 60% opacity that starts fully transparent; show fades it in to 1.
    v->setBackgroundColor(UIColor::colorWithRed(0.4, 0.4, 0.4, 0.6));
    v->setAlpha(0);
    setView(v);

    // A tap closes the panel, and this panel, as the recognizer's delegate, decides which touches
    // count.
    m_tap = std::make_shared<UITapGestureRecognizer>(
        this, [this](UIGestureRecognizer& recognizer) { tapGestureRecognizer(recognizer); });
    if (auto me = self()) m_tap->setDelegate(std::weak_ptr<UIGestureRecognizerDelegate>(me));
    v->addGestureRecognizer(m_tap);
}

void CPickerPanelViewController::viewDidLoad() {
    CViewBaseViewController::viewDidLoad();
    // The toolbar comes first: the title label and the date and time switch are centred on it.
    buildToolBar();
    if (_pickerPanelType == PickerPanelTypeList) {
        buildListWheel();
    } else {
        buildDatePicker();
    }
    if (_pickerPanelType == PickerPanelTypeDateAndTime) buildSegmentedControl();
}

void CPickerPanelViewController::buildToolBar() {
    const CGRect b = view()->bounds();
    // The toolbar starts at y = view height, just out of sight; slide brings it up.
    _toolBar =
        std::make_shared<UIToolbar>(CGRectMake(0, b.size.height, b.size.width, kToolBarHeight));
    _toolBar->setBackgroundImage(UIImageExtend::imageWithMainBundle("ppvcl_toolbarbg.png"),
                                 UIToolbarPosition::Any, UIBarMetrics::Default);
    auto cancel = std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::Cancel, this,
                                                    [this](UIBarButtonItem&) { close(); });
    auto space =
        std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FlexibleSpace, nullptr, nullptr);
    auto finish = std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::Done, this,
                                                    [this](UIBarButtonItem&) { done(); });
    _toolBar->setItems({cancel, space, finish}, true);
    view()->addSubview(_toolBar);
    placeTitleLabel();
}

void CPickerPanelViewController::buildListWheel() {
    const CGRect b = view()->bounds();
    _pickerView =
        std::make_shared<UIPickerView>(CGRectMake(0, b.size.height, b.size.width, kPickerHeight));
    if (auto me = std::static_pointer_cast<CPickerPanelViewController>(self())) {
        _pickerView->setDataSource(std::weak_ptr<UIPickerViewDataSource>(me));
        _pickerView->setDelegate(std::weak_ptr<UIPickerViewDelegate>(me));
    }
    _pickerView->setShowsSelectionIndicator(true);
    _pickerView->setBackgroundColor(UIColor::whiteColor());
    // Without a data source the wheel starts on row 0.
    int row = 0;
    if (auto source = _dataSource.lock())
        row = source->defaultRowInPickerPanelViewController(*this);
    _pickerView->selectRow(row, 0, true);
    view()->addSubview(_pickerView);
}

void CPickerPanelViewController::buildDatePicker() {
    const CGRect b = view()->bounds();
    _datePicker =
        std::make_shared<UIDatePicker>(CGRectMake(0, b.size.height, b.size.width, kPickerHeight));
    _datePicker->setTimeZone(TimeZone::deviceTimeZone());
    _datePicker->setDatePickerMode(UIDatePickerMode::Date);
    auto source = _dataSource.lock();
    // The date first, then the bounds: the picker moves the date inside them.
    _datePicker->setDate(source ? source->currentDateInPickerPanelViewController(*this)
                                : Date{Clock::now()});
    // The bounds come from the data source only when it declares the operation; otherwise the
    // fixed bounds texts are parsed.
    const bool answersMin = source && source->responds(CPickerPanelViewDataSourceOp::MinDate);
    const bool answersMax = source && source->responds(CPickerPanelViewDataSourceOp::MaxDate);
    _datePicker->setMinimumDate(answersMin ? source->minDateInPickerPanelViewController(*this)
                                           : pickerPanelBoundDate(kMinDateText));
    _datePicker->setMaximumDate(answersMax ? source->maxDateInPickerPanelViewController(*this)
                                           : pickerPanelBoundDate(kMaxDateText));
    _datePicker->setBackgroundColor(UIColor::whiteColor());
    view()->addSubview(_datePicker);
    // The time type goes straight onto the time wheels.
    if (_pickerPanelType == PickerPanelTypeTime) setTimeWheels(true);
}

void CPickerPanelViewController::buildSegmentedControl() {
    m_segment = std::make_shared<CSegmentedControl>(std::vector<std::string>{"日期", "时间"});
    m_segment->setRenderColor(UIColorExtend::colorWithR(16, 130, 255, 1));
    m_segment->setFrame(CGRectMake(0, 0, 100, 30));
    m_segment->setCenter(
        CGPointMake(_toolBar->bounds().size.width / 2, _toolBar->bounds().size.height / 2));
    m_segment->addTarget(this,
                         {"segmentedControlClick:",
                          [this](UIControl& sender, UIEvent*) {
                              segmentedControlClick(static_cast<CSegmentedControl&>(sender));
                          }},
                         UIControlEventValueChanged);
    _toolBar->addSubview(m_segment);
    // Sends the change once: the picker starts on the date.
    m_segment->setSelectedSegmentIndex(0);
}

void CPickerPanelViewController::segmentedControlClick(CSegmentedControl& sender) {
    // Segment 0 returns to the date wheels and segment 1 to the time wheels; any other index is
    // ignored.
    switch (sender.selectedSegmentIndex()) {
        case 0:
            setTimeWheels(false);
            break;
        case 1:
            setTimeWheels(true);
            break;
        default:
            break;
    }
}

void CPickerPanelViewController::placeTitleLabel() {
    // Either part may still be missing: a title set before the view loads keeps its label until
    // buildToolBar places it.
    if (!_titleLabel || !_toolBar) return;
    _titleLabel->setCenter(
        CGPointMake(_toolBar->bounds().size.width / 2, _toolBar->bounds().size.height / 2));
    // Adds the label only once, so repeated calls just move it to the centre.
    if (_titleLabel->superview() != _toolBar.get()) _toolBar->addSubview(_titleLabel);
}

void CPickerPanelViewController::setToolBarTitle(const std::string& title) {
    if (!_titleLabel) {
        // Created on the first call; later calls only change the text.
        _titleLabel = std::make_shared<UILabel>(CGRectMake(0, 0, 180, 40));
        _titleLabel->setFont(UIFont::systemFontOfSize(16));
        _titleLabel->setTextColor(UIColor::blackColor());
        _titleLabel->setBackgroundColor(UIColor::clearColor());
        _titleLabel->setTextAlignment(NSTextAlignment::Center);
        placeTitleLabel();
    }
    _titleLabel->setText(title);
}

// --- Date and time wheels -------------------------------------------------------------------

void CPickerPanelViewController::setTimeWheels(bool time) {
    if (!_datePicker) return;
    // A wheel still spinning comes to rest first: the date kept across is the one it shows.
    _datePicker->settleSpin();
    // The mode before the switch tells whether the picker is leaving the time wheels.
    const bool onTimeWheels = _datePicker->datePickerMode() == UIDatePickerMode::CountDownTimer;
    // Read before the mode changes, since currentPickerDate reads the date according to the
    // current mode.
    const Date kept = currentPickerDate();
    if (time) {
        _datePicker->setDatePickerMode(UIDatePickerMode::CountDownTimer);
        _datePicker->setDate(kept);
        m_keptDate = _datePicker->date();
        // The countdown stands for seconds since the start of the held day: 14:30:20 gives 52220
        // seconds. The duration the picker then reports is stored, so currentPickerDate can tell
        // whether the wheels were turned.
        _datePicker->setCountDownDuration(m_keptDate.seconds -
                                          Calendar::startOfDay(m_keptDate).seconds);
        m_startDuration = _datePicker->countDownDuration();
    } else {
        _datePicker->setDatePickerMode(UIDatePickerMode::Date);
        // Going back to the date only resets the date when the picker is leaving the time wheels.
        if (onTimeWheels) _datePicker->setDate(kept);
    }
}

Date CPickerPanelViewController::currentPickerDate() const {
    if (!_datePicker) return Date{};
    if (_datePicker->datePickerMode() != UIDatePickerMode::CountDownTimer)
        return _datePicker->date();
    // Wheels not turned: the held date as it was, seconds and all.
    if (_datePicker->countDownDuration() == m_startDuration) return m_keptDate;
    // Example: turned wheels reading 9000 seconds on a held day give that day at 02:30:00.
    Date chosen{Calendar::startOfDay(m_keptDate).seconds + _datePicker->countDownDuration()};
    // The picker's bounds hold for a time chosen on the wheels as for a date.
    if (const auto& max = _datePicker->maximumDate(); max && chosen > *max) chosen = *max;
    if (const auto& min = _datePicker->minimumDate(); min && chosen < *min) chosen = *min;
    return chosen;
}

// --- Showing and closing --------------------------------------------------------------------

void CPickerPanelViewController::slide(CGFloat dy) {
    if (_toolBar) {
        // Unless the toolbar is hidden, it moves by dy plus its own height in the same direction.
        // Showing moves it up by the picker height plus its own height, so it sits just above the
        // picker; closing moves it back down by the same amount.
        const CGFloat sign = _hiddenToolBar ? 0 : (dy > 0 ? 1 : (dy < 0 ? -1 : 0));
        UIViewExtend::setTop(_toolBar.get(), UIViewExtend::top(_toolBar.get()) + dy +
                                                 sign * UIViewExtend::height(_toolBar.get()));
    }
    repositionPickerpanel(static_cast<float>(dy));
}

void CPickerPanelViewController::repositionPickerpanel(float dy) {
    if (_pickerView)
        UIViewExtend::setTop(_pickerView.get(), UIViewExtend::top(_pickerView.get()) + dy);
    if (_datePicker)
        UIViewExtend::setTop(_datePicker.get(), UIViewExtend::top(_datePicker.get()) + dy);
}

void CPickerPanelViewController::show() {
    // A second show while shown does nothing.
    if (m_shown) return;
    auto root = std::dynamic_pointer_cast<CViewBaseViewController>(getRootViewController());
    auto me = self();
    // Nothing happens without a root controller, without an owning pointer, or when this panel is
    // the root itself.
    if (!root || !me || root.get() == this) return;
    m_shown = true;
    _rootVcl = root;
    // The root controller holds the panel while it is shown; slideOut hands it back.
    root->addViewController(me);
    UIView::animateWithDuration(kAnimationDuration, [this] {
        slide(-kPickerHeight);
        view()->setAlpha(1);
    });
}

void CPickerPanelViewController::closeSending(CPickerPanelViewDelegateOp message) {
    // The first close wins; later calls return at once.
    if (m_closing) return;
    m_closing = true;
    settleWheels();
    slideOut(message);
}

void CPickerPanelViewController::settleWheels() {
    if (_pickerView) _pickerView->settleSpin();
    if (_datePicker) _datePicker->settleSpin();
}

void CPickerPanelViewController::slideOut(CPickerPanelViewDelegateOp message) {
    auto me = std::static_pointer_cast<CPickerPanelViewController>(self());
    // With no view loaded it returns before any animation or delegate message.
    if (!isViewLoaded()) return;
    UIView::animateWithDuration(
        kAnimationDuration,
        [this] {
            slide(kPickerHeight);
            view()->setAlpha(0);
        },
        [me, message](bool) {
            if (!me) return;
            sendOptional(me->_delegate, message, [&](CPickerPanelViewDelegate& d) {
                // The message chooses which delegate method runs: DidFinish finishes, anything
                // else cancels.
                if (message == CPickerPanelViewDelegateOp::DidFinish) {
                    d.pickerPanelViewControllerDidFinish(*me);
                } else {
                    d.pickerPanelViewControllerDidCancel(*me);
                }
            });
            // The root controller removes the panel when it still exists; otherwise the view is
            // only taken out of its superview.
            if (auto root = me->rootVcl()) {
                root->deallocViewController(me);
            } else if (me->isViewLoaded()) {
                me->view()->removeFromSuperview();
            }
        });
}

void CPickerPanelViewController::close() {
    closeSending(CPickerPanelViewDelegateOp::DidCancel);
}

void CPickerPanelViewController::done() {
    if (m_closing) return;
    // Closing from here on: a data source that answers the value by closing the panel, or
    // by pressing Done again, neither gets the value twice nor turns the finish into a
    // cancel.
    m_closing = true;
    auto keep = self();
    // A wheel still spinning from a fling comes to rest first: the value taken is the one the
    // wheel shows as Done is pressed, and the panel does not slide away with it turning.
    settleWheels();
    auto source = _dataSource.lock();
    if (_pickerPanelType == PickerPanelTypeList) {
        if (_pickerView) {
            // The data source's count now: it may have changed since the wheel last asked.
            const long count = source ? source->numberOfRowInPickerPanelViewController(*this) : 0;
            const long row = _pickerView->selectedRowInComponent(0);
            // No row to report: the data source must not be handed a row it cannot index.
            if (row < 0 || row >= count) {
                slideOut(CPickerPanelViewDelegateOp::DidCancel);
                return;
            }
            source->pickerPanelViewControllerSelectedRowAtIndex(*this, static_cast<int>(row));
        }
    } else if (_datePicker) {
        // The date is read through currentPickerDate, so a time chosen on the countdown wheels is
        // turned back into a date within the picker's bounds.
        if (source) source->pickerPanelViewControllerSelectedDate(*this, currentPickerDate());
    }
    slideOut(CPickerPanelViewDelegateOp::DidFinish);
}

void CPickerPanelViewController::tapGestureRecognizer(UIGestureRecognizer& /*recognizer*/) {
    close();
}

bool CPickerPanelViewController::gestureRecognizerShouldReceiveTouch(
    UIGestureRecognizer& recognizer, UITouch& touch) {
    // Only the panel's own tap is filtered; other recognizers get the base class's answer.
    if (&recognizer != m_tap.get())
        return CViewBaseViewController::gestureRecognizerShouldReceiveTouch(recognizer, touch);
    const CGRect b = view()->bounds();
    const CGFloat toolBarHeight = _toolBar ? UIViewExtend::height(_toolBar.get()) : 0;
    // The dimmed area is everything above the toolbar and the picker. For example, with a
    // 480-point view, a 44-point toolbar and a 216-point picker, only touches with y below 220
    // close the panel.
    const CGRect dimmed =
        CGRectMake(0, 0, b.size.width, b.size.height - toolBarHeight - kPickerHeight);
    return CGRectContainsPoint(dimmed, touch.locationInView(view().get()));
}

// --- List wheel -----------------------------------------------------------------------------

void CPickerPanelViewController::pickerViewReloadAllRow() {
    if (_pickerView) _pickerView->reloadAllComponents();
}

long CPickerPanelViewController::numberOfComponentsInPickerView(UIPickerView& /*picker*/) {
    return 1;
}

long CPickerPanelViewController::pickerView(UIPickerView& picker, long /*component*/) {
    auto source = _dataSource.lock();
    const int count = source ? source->numberOfRowInPickerPanelViewController(*this) : 0;
    // A negative count is shown as no rows.
    const long rows = count > 0 ? count : 0;
    // An empty wheel ignores touches until rows come back on a reload.
    picker.setUserInteractionEnabled(rows != 0);
    return rows;
}

std::string CPickerPanelViewController::pickerViewTitleForRow(UIPickerView& /*picker*/, long row,
                                                              long component) {
    auto source = _dataSource.lock();
    // Without a data source every title is empty.
    if (!source) return {};
    return source->pickerPanelViewControllerTitleForRow(*this, static_cast<int>(row),
                                                        static_cast<int>(component));
}
