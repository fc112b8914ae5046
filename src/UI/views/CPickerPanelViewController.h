#pragma once
// The bottom sheet that asks for one value from a list or one date.
//
// A dimmed full-screen layer over the root screen, a toolbar (Cancel, a flexible space,
// Done, an optional title) and under it a 216-point list wheel or date picker that slide up
// from the bottom edge together while the layer fades in, over kAnimationDuration. The panel
// is never pushed: show() has the root screen keep it and put its view on top; closing
// slides and fades it out, tells the delegate, and has the root screen drop it.
//
// Types (fixed at construction):
//   0  a list wheel of one component; Done reports the selected row;
//   1  a date picker in date mode;
//   2  a date picker with hour and minute wheels (the platform's count-down mode);
//   3  a date picker in date mode with a "日期" / "时间" switch in the toolbar that turns it
//      between the date and the hour and minute wheels.
// Types 1 to 3 report the picker's date at Done. On the hour and minute wheels the wheels
// start at the time of day of the date the panel holds, and Done reports that date's
// midnight plus the chosen duration (the date itself while the wheels were not turned), so
// the chosen time is never lost.
//
// A wheel still spinning from a fling when Done is pressed comes to rest at once on the row
// in the band, and Done reports that row (or the date it shows); Cancel and the switch of
// type 3 also let it rest first.
//
// Done on a list wheel without rows, or whose selected row is not one of its rows, reports
// no row and closes as a cancel. A tap on the dimmed area above the toolbar cancels; taps on
// the toolbar or the picker do not.
//
// Panels are made with make_shared and used on the main thread.

#include <memory>
#include <optional>
#include <string>

#include "CSegmentedControl.h"
#include "CViewBaseViewController.h"
#include "OptionalMethods.h"
#include "UIDatePicker.h"
#include "UILabel.h"
#include "UIPickerView.h"
#include "UIToolbar.h"
#include "Value.h"

class CPickerPanelViewController;

enum PickerPanelType : int {
    PickerPanelTypeList = 0,
    PickerPanelTypeDate = 1,
    PickerPanelTypeTime = 2,
    PickerPanelTypeDateAndTime = 3,
};

enum class CPickerPanelViewDataSourceOp {
    // The two optional bounds; every other message is sent to the data source of the types
    // it serves without asking.
    MinDate,
    MaxDate,
};

// A list data source answers the row messages, a date data source the date messages. The
// defaults stand for a data source that gives nothing: no rows, row 0, the clock's now.
class CPickerPanelViewDataSource : public OptionalMethods<CPickerPanelViewDataSourceOp> {
public:
    // --- Type 0 -------------------------------------------------------------------------
    virtual int numberOfRowInPickerPanelViewController(CPickerPanelViewController& /*panel*/) {
        return 0;
    }
    virtual std::string pickerPanelViewControllerTitleForRow(CPickerPanelViewController& /*panel*/,
                                                             int /*row*/, int /*component*/) {
        return {};
    }
    // Once, when the panel's view loads: the row the wheel turns to.
    virtual int defaultRowInPickerPanelViewController(CPickerPanelViewController& /*panel*/) {
        return 0;
    }
    // At Done, with a row of the wheel.
    virtual void pickerPanelViewControllerSelectedRowAtIndex(CPickerPanelViewController& /*panel*/,
                                                             int /*row*/) {}

    // --- Types 1 to 3 ---------------------------------------------------------------------
    // At Done.
    virtual void pickerPanelViewControllerSelectedDate(CPickerPanelViewController& /*panel*/,
                                                       Date /*date*/) {}
    // Once, when the panel's view loads: the picker's first date.
    virtual Date currentDateInPickerPanelViewController(CPickerPanelViewController& panel);
    // Optional (MinDate / MaxDate); without them 1901-01-01 00:00:00 and
    // 2099-12-31 23:59:59 in the device's time zone.
    virtual Date minDateInPickerPanelViewController(CPickerPanelViewController& panel);
    virtual Date maxDateInPickerPanelViewController(CPickerPanelViewController& panel);
};

enum class CPickerPanelViewDelegateOp { DidCancel, DidFinish };

// Both optional; sent after the closing animation.
class CPickerPanelViewDelegate : public OptionalMethods<CPickerPanelViewDelegateOp> {
public:
    // Closed by Cancel, a tap on the dimmed area, or a Done that had no row to report.
    virtual void pickerPanelViewControllerDidCancel(CPickerPanelViewController& /*panel*/) {}
    // Closed by Done, after the data source received the value.
    virtual void pickerPanelViewControllerDidFinish(CPickerPanelViewController& /*panel*/) {}
};

class CPickerPanelViewController : public CViewBaseViewController,
                                   public UIPickerViewDataSource,
                                   public UIPickerViewDelegate {
public:
    static constexpr double kAnimationDuration = 0.3;
    static constexpr CGFloat kPickerHeight = 216;
    static constexpr CGFloat kToolBarHeight = 44;
    static constexpr const char* kMinDateText = "1901-01-01 00:00:00";
    static constexpr const char* kMaxDateText = "2099-12-31 23:59:59";
    static constexpr const char* kDateFormat = "yyyy-MM-dd HH:mm:ss";

    // A panel of the type (PickerPanelType), toolbar shown.
    explicit CPickerPanelViewController(int type);
    ~CPickerPanelViewController() override;

    std::string className() const override { return "CPickerPanelViewController"; }

    // --- Fields ----------------------------------------------------------------------
    int pickerPanelType() const { return _pickerPanelType; }
    const std::weak_ptr<CPickerPanelViewDataSource>& dataSource() const { return _dataSource; }
    void setDataSource(std::weak_ptr<CPickerPanelViewDataSource> source) {
        _dataSource = std::move(source);
    }
    const std::weak_ptr<CPickerPanelViewDelegate>& delegate() const { return _delegate; }
    void setDelegate(std::weak_ptr<CPickerPanelViewDelegate> delegate) {
        _delegate = std::move(delegate);
    }
    // Yes: the toolbar stays behind the picker instead of riding above it. Set before show.
    bool hiddenToolBar() const { return _hiddenToolBar; }
    void setHiddenToolBar(bool hidden) { _hiddenToolBar = hidden; }
    // Made when the view loads (the wheel for type 0, the date picker for the others).
    const std::shared_ptr<UIPickerView>& pickerView() const { return _pickerView; }
    const std::shared_ptr<UIDatePicker>& datePicker() const { return _datePicker; }
    const std::shared_ptr<UIToolbar>& toolBar() const { return _toolBar; }
    const std::shared_ptr<UILabel>& titleLabel() const { return _titleLabel; }
    // Type 3's "日期" / "时间" switch; none for other types.
    const std::shared_ptr<CSegmentedControl>& segmentedControl() const { return m_segment; }
    // The root screen the panel is shown over; none before show.
    std::shared_ptr<CViewBaseViewController> rootVcl() const;
    // Whether the panel is closing (Done, Cancel or a tap were taken).
    bool isClosing() const { return m_closing; }

    // --- Operations ------------------------------------------------------------------
    // Over the root screen, sliding in. Nothing without a root screen, or when shown already.
    void show();
    // Cancels: closes, then pickerPanelViewControllerDidCancel.
    void close();
    // Reports the value to the data source, then closes with pickerPanelViewControllerDidFinish.
    void done();
    // The toolbar's title (a label made on first use, centred in the toolbar).
    void setToolBarTitle(const std::string& title);
    void pickerViewReloadAllRow();
    // Moves whichever picker exists by dy.
    void repositionPickerpanel(float dy);
    // The switch of type 3 changed: segment 0 the date, segment 1 the hour and minute
    // wheels; the picker's date is kept across.
    virtual void segmentedControlClick(CSegmentedControl& sender);
    // The dimmed area was tapped: cancels.
    void tapGestureRecognizer(UIGestureRecognizer& recognizer);

    // --- View ------------------------------------------------------------------------
    void loadView() override;
    void viewDidLoad() override;

    // --- List wheel --------------------------------------------------------------------
    long numberOfComponentsInPickerView(UIPickerView& picker) override;
    // The data source's count; the wheel takes touches only while it has rows.
    long pickerView(UIPickerView& picker, long numberOfRowsInComponent) override;
    std::string pickerViewTitleForRow(UIPickerView& picker, long row, long component) override;

    // --- Tap on the dimmed area ---------------------------------------------------------
    // The panel's own tap receives only touches above the toolbar and the picker.
    bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer& recognizer,
                                             UITouch& touch) override;

private:
    // Moves the toolbar and the pickers for a slide by dy.
    void slide(CGFloat dy);
    // Closes: slides out and fades, then the delegate message, then the root drops the panel.
    void closeSending(CPickerPanelViewDelegateOp message);
    // A wheel spinning from a fling comes to rest on the row nearest the band.
    void settleWheels();
    // The slide and fade out, then the message; the panel is closing already.
    void slideOut(CPickerPanelViewDelegateOp message);
    void buildToolBar();
    void buildListWheel();
    void buildDatePicker();
    void buildSegmentedControl();
    void placeTitleLabel();
    // Switches the date picker between the date (false) and the hour and minute wheels
    // (true), keeping the date.
    void setTimeWheels(bool time);
    // The date the picker stands for now: on the hour and minute wheels the kept date's
    // midnight plus the chosen duration.
    Date currentPickerDate() const;

    int _pickerPanelType;
    std::weak_ptr<CPickerPanelViewDataSource> _dataSource;
    std::weak_ptr<CPickerPanelViewDelegate> _delegate;
    std::shared_ptr<UIPickerView> _pickerView;
    std::shared_ptr<UIDatePicker> _datePicker;
    std::shared_ptr<UIToolbar> _toolBar;
    bool _hiddenToolBar = false;
    std::shared_ptr<UILabel> _titleLabel;
    std::weak_ptr<CViewBaseViewController> _rootVcl;
    std::shared_ptr<CSegmentedControl> m_segment;
    std::shared_ptr<UITapGestureRecognizer> m_tap;
    // The date held while the hour and minute wheels show, and the duration they started at.
    Date m_keptDate{};
    double m_startDuration = 0;
    bool m_shown = false;
    bool m_closing = false;
};
