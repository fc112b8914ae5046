// The picker panel over a root screen: opened, turned, finished and cancelled as a person
// does it, with recording data sources and delegates.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "CPickerPanelViewController.h"
#include "CViewBaseViewController.h"
#include "Calendar.h"
#include "NSDateExtend.h"
#include "Snapshot.h"
#include "TimeZone.h"
#include "UIViewExtend.h"
#include "ViewsTestSupport.h"

namespace {

using SourceOp = CPickerPanelViewDataSourceOp;
using DelegateOp = CPickerPanelViewDelegateOp;

// Parses the fixed "yyyy-MM-dd HH:mm:ss" pattern that pickerTestText also writes, so a date set
// here and logged later compares as the same text. Both read in the device time zone that SetUp
// fixes.
Date pickerTestDate(const char* text) {
    return NSDateExtend::formatNSStringDate(text, "yyyy-MM-dd HH:mm:ss").value();
}

// Writes a date as the strings the recording log and the expectations use. It depends on the
// Asia/Shanghai zone set in SetUp, so the same instant would print differently in another zone.
std::string pickerTestText(Date date) {
    return NSDateExtend::formatNSDate(date, "yyyy-MM-dd HH:mm:ss");
}

// Two images count as equal only if their sizes match and every pixel compares equal. A size
// mismatch returns false before any pixel is read. The spin test uses this to show a wheel has not
// moved between two renders.
bool pickerTestSameImage(const CGImage& a, const CGImage& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!(a.pixelAt(x, y) == b.pixelAt(x, y))) return false;
    return true;
}

// Logs every message in order, the delegate's too.
class RecordingSource : public CPickerPanelViewDataSource, public CPickerPanelViewDelegate {
public:
    // Only DidCancel and DidFinish are declared as answered on the delegate side, so those two are
    // the only delegate messages the panel should send to this object.
    explicit RecordingSource(std::vector<std::string> rows = {}, int defaultRow = 0)
        : rows(std::move(rows)), defaultRow(defaultRow) {
        CPickerPanelViewDelegate::setResponds({DelegateOp::DidCancel, DelegateOp::DidFinish});
    }
    // The bounds are only consulted after MinDate and MaxDate are declared as answered. A source
    // that never calls this leaves the date panel on its own default range, as the default-range
    // test checks.
    void answerBounds(Date min, Date max) {
        minDate = min;
        maxDate = max;
        CPickerPanelViewDataSource::setResponds({SourceOp::MinDate, SourceOp::MaxDate});
    }

    // The count is read from rows each time it is asked. A test that resizes rows after the panel
    // is open therefore changes what the panel sees at Done without reloading the wheel.
    int numberOfRowInPickerPanelViewController(CPickerPanelViewController&) override {
        return static_cast<int>(rows.size());
    }
    // A row outside 0..size-1 gets an empty title instead of an out-of-range read. Title requests
    // are not logged, so the log holds only the value and lifecycle messages the tests compare.
    std::string pickerPanelViewControllerTitleForRow(CPickerPanelViewController&, int row,
                                                     int) override {
        return row >= 0 && row < static_cast<int>(rows.size()) ? rows[row] : "";
    }
    // The logged "defaultRow" is the first entry every list panel produces when shown, ahead of
    // any row or finish entry.
    int defaultRowInPickerPanelViewController(CPickerPanelViewController&) override {
        log.push_back("defaultRow");
        return defaultRow;
    }
    void pickerPanelViewControllerSelectedRowAtIndex(CPickerPanelViewController&,
                                                     int row) override {
        log.push_back("row:" + std::to_string(row));
    }
    void pickerPanelViewControllerSelectedDate(CPickerPanelViewController&, Date date) override {
        log.push_back("date:" + pickerTestText(date));
    }
    Date currentDateInPickerPanelViewController(CPickerPanelViewController&) override {
        log.push_back("currentDate");
        return current;
    }
    Date minDateInPickerPanelViewController(CPickerPanelViewController&) override {
        log.push_back("minDate");
        return minDate;
    }
    Date maxDateInPickerPanelViewController(CPickerPanelViewController&) override {
        log.push_back("maxDate");
        return maxDate;
    }
    void pickerPanelViewControllerDidCancel(CPickerPanelViewController&) override {
        log.push_back("didCancel");
    }
    void pickerPanelViewControllerDidFinish(CPickerPanelViewController&) override {
        log.push_back("didFinish");
    }

    // Public so tests can change rows, current date and log while a panel is open.
    std::vector<std::string> rows;
    int defaultRow = 0;
    // The reference date most expected strings are built from, for example "2014-05-20 10:30:45"
    // reported unchanged when nothing is turned.
    Date current = pickerTestDate("2014-05-20 10:30:45");
    // Left as a default Date and never returned unless answerBounds has been called.
    Date minDate{};
    Date maxDate{};
    std::vector<std::string> log;
};

class PickerPanelTest : public ViewsTest {
protected:
    // Each test gets a 320 by 480 root controller as the window's root, so h below is 480 and
    // offsets such as h - 216 - 44 give 220. The fixed zone makes every formatted date in the
    // expectations deterministic.
    void SetUp() override {
        ViewsTest::SetUp();
        TimeZone::setDeviceTimeZone("Asia/Shanghai");
        root = std::make_shared<CViewBaseViewController>(CGRectMake(0, 0, 320, 480));
        window->setRootViewController(root);
    }
    void TearDown() override {
        // Controllers held by the root are released before the root leaves the window. The zone is
        // reset last so later tests do not inherit UTC+8.
        root->deallocAllViewController();
        window->setRootViewController(nullptr);
        root.reset();
        TimeZone::resetDeviceTimeZone();
        ViewsTest::TearDown();
    }

    // The same object is set as both data source and delegate before show. That matters because
    // show already asks the source for its default row or current date, and those answers are the
    // first log entries.
    std::shared_ptr<CPickerPanelViewController> open(int type,
                                                     const std::shared_ptr<RecordingSource>& s) {
        auto panel = std::make_shared<CPickerPanelViewController>(type);
        panel->setDataSource(s);
        panel->setDelegate(s);
        panel->show();
        return panel;
    }
    // Lets the slide finish.
    void settle() { RunLoop::main().runFor(CPickerPanelViewController::kAnimationDuration + 0.05); }
    bool kept(const std::shared_ptr<CPickerPanelViewController>& panel) const {
        for (const auto& s : root->arVclmaintain())
            if (s == panel) return true;
        return false;
    }
    // A failed ASSERT here only returns from this helper, so the caller keeps running. The
    // streamed title names which toolbar item was missing.
    void tapItem(const std::shared_ptr<CPickerPanelViewController>& panel,
                 const std::string& title) {
        UIView* item = HeadlessHost::findByText(*panel->toolBar(), title);
        ASSERT_NE(item, nullptr) << title;
        ASSERT_TRUE(HeadlessHost::tapView(*item));
    }

    std::shared_ptr<CViewBaseViewController> root;
};

// Four rows with default row 2. The panel should start on 上海's neighbour 广州 and report row 3 after
// the wheel is spun there and Done is tapped.
TEST_F(PickerPanelTest, AListPanelSlidesInOverTheRootAndDoneReportsTheRow) {
    auto source = std::make_shared<RecordingSource>(
        std::vector<std::string>{"北京", "上海", "广州", "深圳"}, 2);
    auto panel = open(PickerPanelTypeList, source);
    const CGFloat h = root->view()->bounds().size.height;
    EXPECT_TRUE(kept(panel));
    EXPECT_EQ(panel->view()->superview(), root->view().get());
    EXPECT_TRUE(CGRectEqualToRect(panel->view()->frame(), root->view()->bounds()));
    // The model values are at their ends at once; the screen shows them moving.
    EXPECT_EQ(UIViewExtend::top(panel->pickerView().get()), h - 216);
    EXPECT_EQ(UIViewExtend::top(panel->toolBar().get()), h - 216 - 44);
    // Half-way through the 0.3 s slide the picker and the layer are on their way.
    RunLoop::main().runFor(0.15);
    // The presentation layer shows where the slide really is mid-animation. The model frame
    // checked above already holds the end value.
    const auto onScreen = panel->pickerView()->layer()->presentationLayer();
    ASSERT_NE(onScreen, nullptr);
    EXPECT_GT(onScreen->frame().origin.y, h - 216);
    EXPECT_LT(onScreen->frame().origin.y, h);
    const auto fading = panel->view()->layer()->presentationLayer();
    EXPECT_GT(fading->opacity(), 0);
    EXPECT_LT(fading->opacity(), 1);
    settle();
    EXPECT_EQ(panel->pickerView()->layer()->presentationLayer()->frame().origin.y, h - 216);
    EXPECT_EQ(panel->view()->alpha(), 1);
    EXPECT_EQ(panel->pickerView()->selectedRowInComponent(0), 2);
    EXPECT_EQ(panel->pickerView()->titleForRow(1, 0), "上海");
    Snapshot::save(*window, "picker_panel_list", 2);

    ASSERT_TRUE(panel->pickerView()->spinToRow(3, 0));
    // The row is reported at the tap, but didFinish only comes after the slide-out ends. Hence the
    // two log checks on either side of settle.
    tapItem(panel, "完成");
    EXPECT_EQ(source->log, (std::vector<std::string>{"defaultRow", "row:3"}));
    EXPECT_TRUE(kept(panel));  // still closing
    settle();
    EXPECT_EQ(source->log, (std::vector<std::string>{"defaultRow", "row:3", "didFinish"}));
    // Once the close animation ends, the panel is dropped from the root's list and its view leaves
    // the hierarchy.
    EXPECT_FALSE(kept(panel));
    EXPECT_EQ(panel->view()->superview(), nullptr);
}

// A flick up (150 points in its last 0.1 s) on the first wheel of a picker on the screen, and
// a twin wheel flung alike that tells which row stands in the band at any moment.
class FlungWheel {
public:
    // A PickerWheelDrag twin is fed the same points and clock times as the real touches, so its
    // offset tracks where the real wheel is while it coasts. The real picker must outlive this
    // object, which keeps only a reference to it.
    FlungWheel(UIView& picker, std::vector<PickerWheel> wheels)
        : m_picker(picker), m_wheels(std::move(wheels)) {
        // Records the row the twin comes to rest on, so rests() stays -1 until the coasting ends.
        m_twin.onSettle = [this](long, long row) { m_rests = row; };
        const CGRect bounds = picker.bounds();
        const CGRect column = PickerWheelDrag::columns(bounds, m_wheels)[0];
        // The touch starts in the middle of the first column, the year wheel for a date picker and
        // the only wheel for a list.
        CGPoint at{CGRectGetMidX(column), bounds.size.height / 2};
        HeadlessHost::touchDown(onScreen(at));
        // Twin coordinates stay in picker space, while the host gets window points through
        // onScreen.
        EXPECT_TRUE(m_twin.begin(at, Clock::monotonic(), bounds, m_wheels));
        const CGPoint down = at;
        // Five steps of 30 points, 0.02 s apart, give the 150 points in 0.1 s upward that make a
        // flick rather than a slow drag.
        for (int i = 1; i <= 5; ++i) {
            Clock::advance(0.02);
            at = {down.x, down.y - 30.0 * i};
            HeadlessHost::touchMove(onScreen(at));
            m_twin.move(at, Clock::monotonic());
        }
        HeadlessHost::touchUp();
        m_twin.end(at, Clock::monotonic());
        // If the twin were not spinning after the lift, the later band reading would be
        // meaningless, so this is checked at once.
        EXPECT_TRUE(m_twin.isSpinning());
    }
    // A click on the view (in its middle unless told where): the row in the band as the
    // finger lifts, -1 when the wheel no longer spins then.
    long clickWhileSpinning(UIView& view, std::optional<CGPoint> where = std::nullopt) {
        // The band row is worked out after the tap's hold time has passed but before the lift,
        // which is the moment the panel acts on the press.
        const CGRect b = view.bounds();
        HeadlessHost::touchDown(view.convertPointToView(
            where.value_or(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b))), nullptr));
        Clock::advance(HeadlessHost::kTapDuration);
        // The band row is the starting row minus the offset in whole rows, clamped to the wheel's
        // rows. For example, starting at row 2 with an offset of -7.4 row heights gives 2 + 7 = 9.
        const long from = m_wheels[0].selected;
        const long row =
            m_twin.isSpinning()
                ? std::clamp(from - std::lround(m_twin.offset() / PickerWheelDrag::kRowHeight), 0L,
                             m_wheels[0].rows - 1)
                : -1;
        HeadlessHost::touchUp();
        return row;
    }
    // Where the flick would have left the wheel at rest (after the twin has come to rest).
    long rests() const { return m_rests; }

private:
    // Converts to window coordinates, which is what the headless touch calls take.
    CGPoint onScreen(CGPoint p) const { return m_picker.convertPointToView(p, nullptr); }

    UIView& m_picker;
    std::vector<PickerWheel> m_wheels;
    PickerWheelDrag m_twin;
    long m_rests = -1;
};

// 完成 pressed while a flung wheel still spins: the wheel comes to rest at once on the row in
// its band as 完成 is pressed (not the row from before the flick, nor the row the spin was
// heading to), that row or the date it shows is what the data source receives, once, and the
// wheel does not turn on while the panel slides away. Nor does it after 取消, which reports
// nothing.
TEST_F(PickerPanelTest, DoneOnASpinningPickerTakesTheRowItSettlesOn) {
    // Forty stores make the list long enough that a flick can carry the band well past row 2
    // without hitting the clamp.
    std::vector<std::string> stores;
    for (int i = 1; i <= 40; ++i) stores.push_back("门店 " + std::to_string(i));
    const struct Case {
        const char* name;
        int type;
        double spun;  // seconds from the lift to the press on the button
        const char* button;
    } cases[] = {
        {"完成 on the stores' wheel", PickerPanelTypeList, 0.3, "完成"},
        {"完成 on the year wheel of a date", PickerPanelTypeDate, 0.1, "完成"},
        {"取消 on the stores' wheel", PickerPanelTypeList, 0.3, "取消"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = std::make_shared<RecordingSource>(stores, 2);
        // Each case opens a fresh panel and source, so the logs and change counts of earlier cases
        // do not leak in.
        auto panel = open(c.type, source);
        settle();
        const bool list = c.type == PickerPanelTypeList;
        const bool finish = std::string(c.button) == "完成";
        // The list case flings the picker view, the date case the date picker. Both are treated as
        // plain views for touches and rendering.
        UIView& picker = list ? static_cast<UIView&>(*panel->pickerView())
                              : static_cast<UIView&>(*panel->datePicker());
        int changes = 0;
        std::vector<PickerWheel> wheels;
        // For a list the single wheel model is built by hand to match the source: 40 rows starting
        // at row 2. The date picker supplies its own wheel models.
        if (list) {
            wheels.resize(1);
            wheels[0].rows = 40;
            wheels[0].selected = 2;
        } else {
            wheels = panel->datePicker()->wheels();
            // Counts value-changed events on the date picker. The date case expects exactly one,
            // caused by the press stopping the spin.
            panel->datePicker()->addTarget(this,
                                           {"changed", [&](UIControl&, UIEvent*) { ++changes; }},
                                           UIControlEventValueChanged);
        }
        const long from = wheels[0].selected;
        FlungWheel flung(picker, wheels);
        Clock::advance(c.spun);
        UIView* button = HeadlessHost::findByText(*panel->toolBar(), c.button);
        ASSERT_NE(button, nullptr);
        // The band row is taken as the button is pressed, so the expectations below refer to the
        // row on screen at that instant.
        const long inBand = flung.clickWhileSpinning(*button);
        // More than five rows past the start shows the flick really moved the wheel before the
        // press.
        EXPECT_GT(inBand, from + 5);
        const CGImageRef atClick = Snapshot::renderView(picker, 1);

        // The first entry depends on the type: a list asks for a default row, a date panel for the
        // current date.
        std::vector<std::string> told{list ? "defaultRow" : "currentDate"};
        if (finish && list) told.push_back("row:" + std::to_string(inBand));
        // On the year wheel the reported year is the band row plus one, with month, day and time
        // kept from the current date.
        if (finish && !list)
            told.push_back("date:" + std::to_string(inBand + 1) + "-05-20 10:30:45");
        EXPECT_EQ(source->log, told);
        if (list) {
            EXPECT_EQ(panel->pickerView()->selectedRowInComponent(0), inBand);
        } else {
            EXPECT_EQ(changes, 1);
        }
        // Still while it slides away.
        RunLoop::main().runFor(0.2);
        EXPECT_TRUE(pickerTestSameImage(*Snapshot::renderView(picker, 1), *atClick));
        settle();
        told.push_back(finish ? "didFinish" : "didCancel");
        EXPECT_EQ(source->log, told);
        // The list case registers no target, so its count stays 0. The date case must not gain a
        // second change during the slide.
        EXPECT_EQ(changes, list ? 0 : 1);
        // The spin was heading further on.
        Clock::advance(3);
        EXPECT_GT(flung.rests(), inBand);
    }
}

TEST_F(PickerPanelTest, DoneWithoutAValidRowSendsNoRowAndCancels) {
    struct Case {
        std::string name;
        std::vector<std::string> rows;
        // Rows the data source has at Done (the wheel is not reloaded).
        size_t rowsAtDone;
        std::vector<std::string> expected;
    };
    // Only "valid" still has row 3 below the count at Done. In the other two cases there is no row
    // to send, so the panel ends with didCancel and no row entry.
    const std::vector<Case> cases = {
        {"empty wheel", {}, 0, {"defaultRow", "didCancel"}},
        {"rows gone", {"a", "b", "c", "d"}, 2, {"defaultRow", "didCancel"}},
        {"valid", {"a", "b", "c", "d"}, 4, {"defaultRow", "row:3", "didFinish"}},
    };
    for (const auto& c : cases) {
        auto source = std::make_shared<RecordingSource>(c.rows, 3);
        auto panel = open(PickerPanelTypeList, source);
        settle();
        // A wheel without rows takes no touches.
        EXPECT_EQ(panel->pickerView()->isUserInteractionEnabled(), !c.rows.empty()) << c.name;
        // A wheel with no rows neither takes touches nor accepts spinToRow, which is what the
        // emptiness check compares against.
        EXPECT_EQ(panel->pickerView()->spinToRow(0, 0), !c.rows.empty()) << c.name;
        if (!c.rows.empty()) panel->pickerView()->selectRow(3, 0, false);
        // Shrinking rows after selecting row 3 leaves, in "rows gone", a selection at or beyond
        // the two rows the source now reports.
        source->rows.resize(c.rowsAtDone);
        tapItem(panel, "完成");
        settle();
        EXPECT_EQ(source->log, c.expected) << c.name;
        EXPECT_FALSE(kept(panel)) << c.name;
    }
}

// The panel opens with no rows, so the wheel starts disabled.
TEST_F(PickerPanelTest, ReloadingAWheelThatGotRowsLetsItTurn) {
    auto source = std::make_shared<RecordingSource>();
    auto panel = open(PickerPanelTypeList, source);
    settle();
    EXPECT_FALSE(panel->pickerView()->isUserInteractionEnabled());
    source->rows = {"甲", "乙", "丙"};
    // After rows appear, reloading must re-enable touches and pick up the new titles.
    panel->pickerViewReloadAllRow();
    EXPECT_TRUE(panel->pickerView()->isUserInteractionEnabled());
    EXPECT_EQ(panel->pickerView()->titleForRow(2, 0), "丙");
    ASSERT_TRUE(panel->pickerView()->spinToRow(2, 0));
    // Calling done directly follows the same path as tapping the Done item, ending in row:2 and
    // didFinish.
    panel->done();
    settle();
    EXPECT_EQ(source->log, (std::vector<std::string>{"defaultRow", "row:2", "didFinish"}));
}

// A date panel has a date picker but no list picker, and without declared bounds it falls back to
// 1901-01-01 through 2099-12-31.
TEST_F(PickerPanelTest, ADateDataSourceWithoutBoundsGetsTheDefaultRange) {
    auto source = std::make_shared<RecordingSource>();
    auto panel = open(PickerPanelTypeDate, source);
    settle();
    const auto& picker = panel->datePicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(panel->pickerView(), nullptr);
    EXPECT_EQ(picker->datePickerMode(), UIDatePickerMode::Date);
    ASSERT_TRUE(picker->minimumDate().has_value());
    ASSERT_TRUE(picker->maximumDate().has_value());
    EXPECT_EQ(pickerTestText(*picker->minimumDate()), "1901-01-01 00:00:00");
    EXPECT_EQ(pickerTestText(*picker->maximumDate()), "2099-12-31 23:59:59");
    // 2099-12-31 23:59:59 at UTC+8.
    EXPECT_EQ(picker->maximumDate()->seconds, 4102415999.0);
    EXPECT_EQ(pickerTestText(picker->date()), "2014-05-20 10:30:45");
    // Only currentDate is asked, because this source never declared MinDate or MaxDate.
    EXPECT_EQ(source->log, (std::vector<std::string>{"currentDate"}));
    Snapshot::save(*window, "picker_panel_date", 2);

    picker->userSetDate(pickerTestDate("2015-01-02 10:30:45"));
    tapItem(panel, "完成");
    settle();
    EXPECT_EQ(source->log,
              (std::vector<std::string>{"currentDate", "date:2015-01-02 10:30:45", "didFinish"}));
}

// Bounds run from 2010-01-01 to 2020-12-31. A current date of 2001 opens on the minimum and 2030
// on the maximum, while 2014 stays as given.
TEST_F(PickerPanelTest, BoundsFromTheDataSourceClampTheDate) {
    struct Case {
        const char* current;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"2014-05-20 10:30:45", "2014-05-20 10:30:45"},
        {"2001-01-01 00:00:00", "2010-01-01 00:00:00"},
        {"2030-06-01 00:00:00", "2020-12-31 00:00:00"},
    };
    for (const auto& c : cases) {
        auto source = std::make_shared<RecordingSource>();
        source->current = pickerTestDate(c.current);
        source->answerBounds(pickerTestDate("2010-01-01 00:00:00"),
                             pickerTestDate("2020-12-31 00:00:00"));
        auto panel = open(PickerPanelTypeDate, source);
        // The panel asks for the current date first, then min, then max. The reported value is
        // therefore always at index 3.
        EXPECT_EQ(source->log, (std::vector<std::string>{"currentDate", "minDate", "maxDate"}));
        EXPECT_EQ(pickerTestText(panel->datePicker()->date()), c.expected) << c.current;
        // A user choice of 1999, below the minimum, is clamped and reported as 2010-01-01.
        panel->datePicker()->userSetDate(pickerTestDate("1999-01-01 00:00:00"));
        panel->done();
        settle();
        EXPECT_EQ(source->log[3], "date:2010-01-01 00:00:00") << c.current;
    }
}

TEST_F(PickerPanelTest, TapsOnTheToolbarOrThePickerDoNothingATapAboveCancels) {
    auto source = std::make_shared<RecordingSource>(std::vector<std::string>{"a", "b"});
    auto panel = open(PickerPanelTypeList, source);
    settle();
    UIView& v = *panel->view();
    const CGFloat h = v.bounds().size.height;
    struct Tap {
        std::string where;
        CGPoint point;
    };
    // With h = 480 the toolbar top is 220. Taps at 242 and 221 fall on the toolbar and the tap at
    // 380 on the picker, and none of them may close the panel.
    const CGFloat toolBarTop = h - 216 - 44;
    for (const Tap& tap : {Tap{"toolbar middle", CGPointMake(160, toolBarTop + 22)},
                           Tap{"toolbar top edge", CGPointMake(160, toolBarTop + 1)},
                           Tap{"picker", CGPointMake(160, h - 100)}}) {
        ASSERT_TRUE(HeadlessHost::tapView(v, tap.point));
        settle();
        EXPECT_FALSE(panel->isClosing()) << tap.where;
        EXPECT_TRUE(kept(panel)) << tap.where;
    }
    // Just above the toolbar.
    ASSERT_TRUE(HeadlessHost::tapView(v, CGPointMake(160, toolBarTop - 1)));
    EXPECT_TRUE(panel->isClosing());
    settle();
    EXPECT_EQ(source->log, (std::vector<std::string>{"defaultRow", "didCancel"}));
    EXPECT_FALSE(kept(panel));
}

TEST_F(PickerPanelTest, CancelSendsNothingToTheDataSource) {
    auto source = std::make_shared<RecordingSource>(std::vector<std::string>{"a", "b"});
    auto panel = open(PickerPanelTypeList, source);
    settle();
    tapItem(panel, "取消");
    // A second press while it closes changes nothing.
    panel->done();
    panel->close();
    settle();
    EXPECT_EQ(source->log, (std::vector<std::string>{"defaultRow", "didCancel"}));
    EXPECT_FALSE(kept(panel));
}

TEST_F(PickerPanelTest, DoneTwiceReportsOnce) {
    auto source = std::make_shared<RecordingSource>(std::vector<std::string>{"a", "b"}, 1);
    auto panel = open(PickerPanelTypeList, source);
    settle();
    tapItem(panel, "完成");
    // The second tap lands while the panel is already closing and must not report row 1 or
    // didFinish again.
    tapItem(panel, "完成");
    settle();
    EXPECT_EQ(source->log, (std::vector<std::string>{"defaultRow", "row:1", "didFinish"}));
}

// A data source that, told of the value, closes the panel itself: by Cancel or by Done again
// (as an owner that moves on at once does). Done is pressed at most a few times, so that a
// panel that asked again would show in the log instead of without end.
class ClosingSource : public RecordingSource {
public:
    // The default row is 0, which is why the expected value for the list cases is row:0.
    ClosingSource(std::vector<std::string> rows, bool pressDone)
        : RecordingSource(std::move(rows), 0), m_pressDone(pressDone) {}
    void pickerPanelViewControllerSelectedRowAtIndex(CPickerPanelViewController& panel,
                                                     int row) override {
        RecordingSource::pickerPanelViewControllerSelectedRowAtIndex(panel, row);
        answerByClosing(panel);
    }
    void pickerPanelViewControllerSelectedDate(CPickerPanelViewController& panel,
                                               Date date) override {
        RecordingSource::pickerPanelViewControllerSelectedDate(panel, date);
        answerByClosing(panel);
    }

private:
    // The count stops re-entry after three answers, so a panel that kept asking would leave
    // several value entries in the log rather than looping forever.
    void answerByClosing(CPickerPanelViewController& panel) {
        if (++m_answers > 3) return;
        if (m_pressDone) {
            panel.done();
        } else {
            panel.close();
        }
    }
    bool m_pressDone;
    int m_answers = 0;
};

// Whether the source answers by calling close or by pressing Done again, the panel that is already
// finishing must report the value once and end with didFinish, not didCancel.
TEST_F(PickerPanelTest, ADataSourceThatClosesThePanelWhenToldGetsTheValueOnceAndAFinish) {
    struct Case {
        const char* name;
        int type;
        bool pressDone;
        const char* value;
    };
    const Case cases[] = {
        {"list, Done again", PickerPanelTypeList, true, "row:0"},
        {"list, Cancel", PickerPanelTypeList, false, "row:0"},
        {"date, Done again", PickerPanelTypeDate, true, "date:2014-05-20 10:30:45"},
        {"date, Cancel", PickerPanelTypeDate, false, "date:2014-05-20 10:30:45"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto source =
            std::make_shared<ClosingSource>(std::vector<std::string>{"甲", "乙"}, c.pressDone);
        auto panel = open(c.type, source);
        settle();
        // Clearing the log drops the opening defaultRow or currentDate, so only messages caused by
        // the tap are compared.
        source->log.clear();
        tapItem(panel, "完成");
        settle();
        EXPECT_EQ(source->log, (std::vector<std::string>{c.value, "didFinish"}));
        EXPECT_FALSE(kept(panel));
    }
}

TEST_F(PickerPanelTest, WithTheToolbarHiddenItMovesExactly216AndEndsBehindThePicker) {
    auto source = std::make_shared<RecordingSource>(std::vector<std::string>{"a"});
    auto panel = std::make_shared<CPickerPanelViewController>(PickerPanelTypeList);
    panel->setDataSource(source);
    // Hidden before show, so the toolbar is laid out in its hidden place from the start.
    panel->setHiddenToolBar(true);
    panel->show();
    settle();
    const CGFloat h = panel->view()->bounds().size.height;
    // With the toolbar hidden, its top equals the picker's, and its lower index among the subviews
    // places it behind the picker.
    EXPECT_EQ(UIViewExtend::top(panel->toolBar().get()), h - 216);
    EXPECT_EQ(UIViewExtend::top(panel->pickerView().get()), h - 216);
    const auto& subviews = panel->view()->subviews();
    auto indexOf = [&](const UIView* view) {
        for (size_t i = 0; i < subviews.size(); ++i)
            if (subviews[i].get() == view) return static_cast<int>(i);
        return -1;
    };
    EXPECT_LT(indexOf(panel->toolBar().get()), indexOf(panel->pickerView().get()));
    panel->close();
    settle();
    // Closing moves both views to h, so the toolbar, no longer offset above the picker, moves
    // exactly 216 like the picker.
    EXPECT_EQ(UIViewExtend::top(panel->toolBar().get()), h);
    EXPECT_EQ(UIViewExtend::top(panel->pickerView().get()), h);
}

TEST_F(PickerPanelTest, ClosingBringsBothBackBelowTheEdge) {
    auto source = std::make_shared<RecordingSource>(std::vector<std::string>{"a"});
    auto panel = open(PickerPanelTypeList, source);
    settle();
    const CGFloat h = panel->view()->bounds().size.height;
    // Right after close, the model values are already at their ends: both tops at h and alpha 0.
    // Settling afterwards lets the animation finish before TearDown.
    panel->close();
    EXPECT_EQ(UIViewExtend::top(panel->toolBar().get()), h);
    EXPECT_EQ(UIViewExtend::top(panel->pickerView().get()), h);
    EXPECT_EQ(panel->view()->alpha(), 0);
    settle();
}

TEST_F(PickerPanelTest, ATitleIsPlacedWhenTheToolbarIsBuilt) {
    auto source = std::make_shared<RecordingSource>(std::vector<std::string>{"甲", "乙"});
    auto panel = std::make_shared<CPickerPanelViewController>(PickerPanelTypeList);
    panel->setDataSource(source);
    panel->setToolBarTitle("选择客户");
    // The label exists as soon as a title is set, but it only joins the toolbar when show builds
    // it.
    ASSERT_NE(panel->titleLabel(), nullptr);
    EXPECT_EQ(panel->titleLabel()->superview(), nullptr);
    panel->show();
    settle();
    EXPECT_EQ(panel->titleLabel()->superview(), panel->toolBar().get());
    EXPECT_TRUE(CGRectEqualToRect(panel->titleLabel()->frame(), CGRectMake(70, 2, 180, 40)));
    EXPECT_EQ(panel->titleLabel()->text(), "选择客户");
    // A later title updates the same label's text rather than requiring a rebuild.
    panel->setToolBarTitle("选择产品");
    EXPECT_EQ(panel->titleLabel()->text(), "选择产品");
    Snapshot::save(*window, "picker_panel_title", 2);
}

TEST_F(PickerPanelTest, ShowNeedsARootAndHappensOnce) {
    auto source = std::make_shared<RecordingSource>(std::vector<std::string>{"a"});
    auto panel = open(PickerPanelTypeList, source);
    // A second show on a panel already shown must not add it to the root's list again.
    panel->show();
    settle();
    int count = 0;
    for (const auto& s : root->arVclmaintain()) count += s == panel ? 1 : 0;
    EXPECT_EQ(count, 1);
    EXPECT_EQ(panel->rootVcl(), root);

    // Without a window root, show does nothing: the view is never loaded and no root is recorded.
    // The root is put back so TearDown finds it in place.
    window->setRootViewController(nullptr);
    auto orphan = std::make_shared<CPickerPanelViewController>(PickerPanelTypeList);
    orphan->show();
    EXPECT_FALSE(orphan->isViewLoaded());
    EXPECT_EQ(orphan->rootVcl(), nullptr);
    window->setRootViewController(root);
}

TEST_F(PickerPanelTest, WithoutADataSourceNothingBreaks) {
    // Each of the type values 0 to 3 must open, accept done and be released with neither a data
    // source nor a delegate set.
    for (int type : {0, 1, 2, 3}) {
        auto panel = std::make_shared<CPickerPanelViewController>(type);
        panel->show();
        settle();
        panel->done();
        settle();
        EXPECT_FALSE(kept(panel)) << type;
    }
}

TEST_F(PickerPanelTest, TheHourAndMinuteWheelsKeepTheDayAndReportTheChosenTime) {
    struct Case {
        const char* current;
        // Seconds turned to on the wheels; negative: not turned.
        double turnedTo;
        double startDuration;
        const char* reported;
    };
    // The starting duration is the current time of day with its seconds dropped: 10:30:45 gives
    // 37800. Midnight starts at 60 because the wheels cannot show zero.
    const std::vector<Case> cases = {
        {"2014-05-20 10:30:45", -1, 10 * 3600 + 30 * 60, "2014-05-20 10:30:45"},
        {"2014-05-20 10:30:45", 14 * 3600 + 5 * 60, 10 * 3600 + 30 * 60, "2014-05-20 14:05:00"},
        {"2014-05-20 23:59:00", 60, 23 * 3600 + 59 * 60, "2014-05-20 00:01:00"},
        // Midnight: the wheels cannot show 0:00, yet the date is reported as it was.
        {"2014-05-20 00:00:00", -1, 60, "2014-05-20 00:00:00"},
        {"2014-05-20 00:00:00", 8 * 3600, 60, "2014-05-20 08:00:00"},
    };
    for (const auto& c : cases) {
        auto source = std::make_shared<RecordingSource>();
        source->current = pickerTestDate(c.current);
        auto panel = open(PickerPanelTypeTime, source);
        settle();
        const auto& picker = panel->datePicker();
        EXPECT_EQ(picker->datePickerMode(), UIDatePickerMode::CountDownTimer) << c.current;
        EXPECT_EQ(picker->countDownDuration(), c.startDuration) << c.current;
        // Turned values report whole minutes with seconds zero. Untouched wheels report the
        // current date unchanged, seconds included.
        if (c.turnedTo >= 0) picker->userSetCountDownDuration(c.turnedTo);
        tapItem(panel, "完成");
        settle();
        // The three entries are currentDate, the date, and didFinish, so the date is at index 1.
        ASSERT_EQ(source->log.size(), 3u) << c.current;
        EXPECT_EQ(source->log[1], std::string("date:") + c.reported) << c.current;
    }
}

TEST_F(PickerPanelTest, ATimeChosenOnTheWheelsStaysInsideTheBounds) {
    struct Case {
        double turnedTo;
        const char* reported;
    };
    // The bounds are 12:00 to 18:30 on the same day. Turning to 08:00 reports 12:00, 20:00 reports
    // 18:30, and 15:00 stays inside.
    const std::vector<Case> cases = {
        {8 * 3600, "2014-05-20 12:00:00"},
        {15 * 3600, "2014-05-20 15:00:00"},
        {20 * 3600, "2014-05-20 18:30:00"},
    };
    for (const auto& c : cases) {
        auto source = std::make_shared<RecordingSource>();
        source->current = pickerTestDate("2014-05-20 13:00:00");
        source->answerBounds(pickerTestDate("2014-05-20 12:00:00"),
                             pickerTestDate("2014-05-20 18:30:00"));
        auto panel = open(PickerPanelTypeTime, source);
        settle();
        panel->datePicker()->userSetCountDownDuration(c.turnedTo);
        panel->done();
        settle();
        // The five entries are currentDate, minDate, maxDate, the date and didFinish, which puts
        // the reported date at index 3.
        ASSERT_EQ(source->log.size(), 5u);
        EXPECT_EQ(source->log[3], std::string("date:") + c.reported) << c.turnedTo;
    }
}

// Counts the switch's changes.
class CountingPanel : public CPickerPanelViewController {
public:
    using CPickerPanelViewController::CPickerPanelViewController;
    // Counts every call and then runs the panel's own handling, so the switch still changes the
    // picker mode.
    void segmentedControlClick(CSegmentedControl& sender) override {
        ++clicks;
        CPickerPanelViewController::segmentedControlClick(sender);
    }
    int clicks = 0;
};

class DateAndTimePanelTest : public PickerPanelTest {
protected:
    // Uses CountingPanel so the tests can see how many times the switch handler ran. It settles
    // before returning.
    std::shared_ptr<CountingPanel> openDateAndTime() {
        auto panel = std::make_shared<CountingPanel>(PickerPanelTypeDateAndTime);
        panel->setDataSource(source);
        panel->setDelegate(source);
        panel->show();
        settle();
        return panel;
    }
    // Taps the left ("日期") or right ("时间") half of the switch.
    void tapSegment(CPickerPanelViewController& panel, int index) {
        auto& segment = *panel.segmentedControl();
        const CGFloat w = segment.bounds().size.width;
        // With width w, the tap lands at w/4 for index 0 or 3w/4 for index 1, the middle of each
        // half. On the 100-wide control these are 25 and 75, at mid-height of its 30-point frame.
        ASSERT_TRUE(HeadlessHost::tapView(segment, CGPointMake(w / 4 + index * w / 2, 15)));
        // Runs pending work so the mode change from the click has happened before the caller
        // checks it.
        RunLoop::main().runPending();
    }

    std::shared_ptr<RecordingSource> source = std::make_shared<RecordingSource>();
};

TEST_F(DateAndTimePanelTest, TheSwitchStartsOnTheDateAfterOneEvent) {
    auto panel = openDateAndTime();
    const auto& segment = panel->segmentedControl();
    ASSERT_NE(segment, nullptr);
    EXPECT_EQ(segment->superview(), panel->toolBar().get());
    EXPECT_TRUE(CGRectEqualToRect(segment->frame(), CGRectMake(110, 7, 100, 30)));
    EXPECT_EQ(segment->numberOfSegments(), 2u);
    EXPECT_EQ(segment->selectedSegmentIndex(), 0);
    // One handler call has already happened while the panel was built, which puts the picker in
    // date mode before any tap.
    EXPECT_EQ(panel->clicks, 1);
    EXPECT_EQ(panel->datePicker()->datePickerMode(), UIDatePickerMode::Date);
    EXPECT_EQ(pickerTestText(panel->datePicker()->date()), "2014-05-20 10:30:45");
    Snapshot::save(*window, "picker_panel_date_and_time", 2);
}

TEST_F(DateAndTimePanelTest, TimeAndBackKeepsTheDate) {
    auto panel = openDateAndTime();
    const auto& picker = panel->datePicker();
    tapSegment(*panel, 1);
    EXPECT_EQ(panel->segmentedControl()->selectedSegmentIndex(), 1);
    EXPECT_EQ(picker->datePickerMode(), UIDatePickerMode::CountDownTimer);
    // 10:30:45 shows as 37800 seconds on the time wheels, with the seconds dropped.
    EXPECT_EQ(picker->countDownDuration(), 10 * 3600 + 30 * 60);
    Snapshot::save(*window, "picker_panel_date_and_time_on_time", 2);
    tapSegment(*panel, 0);
    EXPECT_EQ(picker->datePickerMode(), UIDatePickerMode::Date);
    EXPECT_EQ(pickerTestText(picker->date()), "2014-05-20 10:30:45");
    // Three calls: the one made at build time plus the two taps.
    EXPECT_EQ(panel->clicks, 3);
}

// The switch turned to "时间" while the year wheel still spins: the wheel comes to rest on
// the year in its band first, and that year is the date kept across and reported at 完成.
TEST_F(DateAndTimePanelTest, TheSwitchOnASpinningWheelKeepsTheDateItSettlesOn) {
    auto panel = openDateAndTime();
    const auto& picker = panel->datePicker();
    // The year wheel is flung, and the switch's right half is then tapped while it still spins.
    FlungWheel flung(*picker, picker->wheels());
    Clock::advance(0.1);
    auto& segment = *panel->segmentedControl();
    const long year =
        flung.clickWhileSpinning(segment, CGPointMake(segment.bounds().size.width * 3 / 4, 15)) + 1;
    EXPECT_GT(year, 2014 + 5);
    // The mode change from the tap is only checked after pending work has run.
    RunLoop::main().runPending();
    EXPECT_EQ(picker->datePickerMode(), UIDatePickerMode::CountDownTimer);
    tapItem(panel, "完成");
    settle();
    EXPECT_EQ(source->log,
              (std::vector<std::string>{
                  "currentDate", "date:" + std::to_string(year) + "-05-20 10:30:45", "didFinish"}));
}

TEST_F(DateAndTimePanelTest, ATimeChosenOnTheWheelsReachesTheDate) {
    struct Case {
        std::string name;
        // Back to "日期" before Done.
        bool backToDate;
    };
    for (const Case& c : {Case{"done on the time wheels", false}, Case{"back on the date", true}}) {
        source->log.clear();
        auto panel = openDateAndTime();
        const auto& picker = panel->datePicker();
        // The date is set first, then only the time is changed on the time wheels. The report must
        // combine 2016-02-29 with 17:45:00.
        picker->userSetDate(pickerTestDate("2016-02-29 10:30:45"));
        tapSegment(*panel, 1);
        picker->userSetCountDownDuration(17 * 3600 + 45 * 60);
        if (c.backToDate) {
            // Switching back to the date wheels must already show the merged date, not the one set
            // before the time change.
            tapSegment(*panel, 0);
            EXPECT_EQ(pickerTestText(picker->date()), "2016-02-29 17:45:00") << c.name;
        }
        tapItem(panel, "完成");
        settle();
        EXPECT_EQ(source->log, (std::vector<std::string>{"currentDate", "date:2016-02-29 17:45:00",
                                                         "didFinish"}))
            << c.name;
    }
}

}  // namespace
