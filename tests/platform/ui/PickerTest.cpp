// Pickers: row selection (with empty components), reloading, the user's spin, wheels flung
// by a finger; date pickers clamped to their limits and count-down durations.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "CGImage.h"
#include "DisplayCycle.h"
#include "GlideCurve.h"
#include "HeadlessHost.h"
#include "Snapshot.h"
#include "UIDatePicker.h"
#include "UIPickerView.h"
#include "UIScrollView.h"
#include "UIWindow.h"
#include "ViewTestSupport.h"

namespace {

class ListSource : public UIPickerViewDataSource, public UIPickerViewDelegate {
public:
    ListSource() {
        setResponds({UIPickerViewDelegateOp::TitleForRow, UIPickerViewDelegateOp::DidSelectRow});
    }
    std::vector<std::vector<std::string>> columns;
    std::vector<std::string> log;
    long numberOfComponentsInPickerView(UIPickerView&) override {
        return static_cast<long>(columns.size());
    }
    long pickerView(UIPickerView&, long component) override {
        return static_cast<long>(columns[static_cast<size_t>(component)].size());
    }
    std::string pickerViewTitleForRow(UIPickerView&, long row, long component) override {
        return columns[static_cast<size_t>(component)][static_cast<size_t>(row)];
    }
    void pickerViewDidSelectRow(UIPickerView& picker, long row, long component) override {
        log.push_back(std::to_string(component) + ":" + std::to_string(row));
        if (heard) heard(picker);
    }
    // Called after each selection is logged.
    std::function<void(UIPickerView&)> heard;
};

using PickerTest = ViewTest;

TEST_F(PickerTest, SelectionStaysWithinTheRows) {
    auto source = std::make_shared<ListSource>();
    source->columns = {{"北京", "上海", "广州"}, {}};
    UIPickerView picker;
    picker.setDataSource(source);
    picker.setDelegate(source);
    EXPECT_EQ(picker.frame().size.height, 216);
    struct Case {
        long row;
        long component;
        long selected;
    };
    const Case cases[] = {
        {1, 0, 1}, {7, 0, 2}, {-3, 0, 0}, {0, 1, -1}, {2, 1, -1}, {0, 5, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + " in " + std::to_string(c.component));
        picker.selectRow(c.row, c.component, true);
        EXPECT_EQ(picker.selectedRowInComponent(c.component), c.selected);
    }
    EXPECT_TRUE(source->log.empty());
    EXPECT_EQ(picker.titleForRow(1, 0), "上海");
    EXPECT_EQ(picker.titleForRow(3, 0), "");

    // Reloading reads the counts again and keeps the selection inside them.
    picker.selectRow(2, 0, false);
    source->columns = {{"深圳"}, {"a", "b"}};
    EXPECT_EQ(picker.selectedRowInComponent(0), 2);
    picker.reloadAllComponents();
    EXPECT_EQ(picker.selectedRowInComponent(0), 0);
    EXPECT_EQ(picker.selectedRowInComponent(1), 0);
    source->columns[0].clear();
    picker.reloadComponent(0);
    EXPECT_EQ(picker.selectedRowInComponent(0), -1);

    // No data source: no components.
    UIPickerView empty;
    EXPECT_EQ(empty.numberOfComponents(), 0);
    EXPECT_EQ(empty.selectedRowInComponent(0), -1);
}

TEST_F(PickerTest, TheUsersSpinTellsTheDelegate) {
    auto source = std::make_shared<ListSource>();
    source->columns = {{"a", "b", "c"}};
    UIPickerView picker;
    picker.setDataSource(source);
    picker.setDelegate(source);
    EXPECT_TRUE(picker.spinToRow(2, 0));
    EXPECT_FALSE(picker.spinToRow(3, 0));
    picker.setUserInteractionEnabled(false);
    EXPECT_FALSE(picker.spinToRow(1, 0));
    EXPECT_EQ(picker.selectedRowInComponent(0), 2);
    EXPECT_EQ(source->log, std::vector<std::string>{"0:2"});
}

// The mouse wheel over a picker (the 40 stores to choose from) spins the wheel under the
// pointer a row a notch, within its rows, as a finger's spin: the delegate hears each row
// it comes to; fractions of a notch add up. Over the count-down's minutes the same.
TEST_F(PickerTest, TheMouseWheelSpinsTheWheelUnderThePointer) {
    auto source = std::make_shared<ListSource>();
    source->columns = {{}, {"a", "b", "c", "d", "e"}};
    for (int i = 1; i <= 40; ++i) source->columns[0].push_back("门店 " + std::to_string(i));
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->makeKeyAndVisible();
    auto picker = std::make_shared<UIPickerView>(CGRectMake(0, 264, 320, 216));
    picker->setDataSource(source);
    picker->setDelegate(source);
    window->addSubview(picker);
    const CGPoint stores{80, 370};
    const CGPoint letters{240, 370};
    struct Turn {
        CGPoint at;
        double down;
        long store, letter;
        std::vector<std::string> heard;
    } turns[] = {
        {stores, 3, 3, 0, {"0:3"}},     {stores, -1, 2, 0, {"0:2"}},
        {stores, 0.5, 2, 0, {}},        {stores, 0.5, 3, 0, {"0:3"}},
        {stores, 100, 39, 0, {"0:39"}}, {stores, 1, 39, 0, {}},  // the last store: no further
        {letters, 2, 39, 2, {"1:2"}},   {letters, -9, 39, 0, {"1:0"}},
    };
    for (const auto& t : turns) {
        SCOPED_TRACE(std::to_string(t.store) + " " + std::to_string(t.letter));
        source->log.clear();
        EXPECT_TRUE(HeadlessHost::wheel(t.at, 0, t.down, window.get()));
        EXPECT_EQ(picker->selectedRowInComponent(0), t.store);
        EXPECT_EQ(picker->selectedRowInComponent(1), t.letter);
        EXPECT_EQ(source->log, t.heard);
    }
    // Beside the wheels (their inset), and a picker that takes no touches: not the picker's.
    EXPECT_FALSE(HeadlessHost::wheel({2, 370}, 0, 1, window.get()));
    picker->setUserInteractionEnabled(false);
    EXPECT_FALSE(HeadlessHost::wheel(stores, 0, -1, window.get()));
    EXPECT_EQ(picker->selectedRowInComponent(0), 39);

    auto timer = std::make_shared<UIDatePicker>(CGRectMake(0, 0, 320, 216));
    timer->setDatePickerMode(UIDatePickerMode::CountDownTimer);
    timer->setCountDownDuration(3600 + 600);
    window->addSubview(timer);
    int changes = 0;
    timer->addTarget(this, {"changed", [&](UIControl&, UIEvent*) { ++changes; }},
                     UIControlEventValueChanged);
    EXPECT_TRUE(HeadlessHost::wheel({240, 100}, 0, 5, window.get()));
    EXPECT_EQ(timer->countDownDuration(), 3600 + 900);
    EXPECT_TRUE(HeadlessHost::wheel({80, 100}, 0, -1, window.get()));
    EXPECT_EQ(timer->countDownDuration(), 900);
    EXPECT_EQ(changes, 2);
}

TEST_F(PickerTest, DatesStayBetweenTheLimits) {
    UIDatePicker picker;
    picker.setDatePickerMode(UIDatePickerMode::Date);
    const Date min{1000}, max{2000};
    picker.setMinimumDate(min);
    picker.setMaximumDate(max);
    struct Case {
        double set;
        double expected;
    };
    const Case cases[] = {{1500, 1500}, {999, 1000}, {2001, 2000}, {NAN, 2000}, {1000, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        picker.setDate(Date{c.set});
        EXPECT_EQ(picker.date().seconds, c.expected);
    }
    // A limit that moves past the date takes it along.
    picker.setDate(Date{1200});
    picker.setMinimumDate(Date{1300});
    EXPECT_EQ(picker.date().seconds, 1300);
    picker.setMaximumDate(std::nullopt);
    picker.setDate(Date{5000});
    EXPECT_EQ(picker.date().seconds, 5000);

    int changes = 0;
    picker.addTarget(this, {"changed", [&](UIControl&, UIEvent*) { ++changes; }},
                     UIControlEventValueChanged);
    picker.setDate(Date{4000});
    EXPECT_EQ(changes, 0);
    picker.userSetDate(Date{100});
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(picker.date().seconds, 1300);
}

TEST_F(PickerTest, CountDownDurationsAreWholeMinutesWithinADay) {
    UIDatePicker picker;
    picker.setDatePickerMode(UIDatePickerMode::CountDownTimer);
    struct Case {
        double set;
        double expected;
    };
    const Case cases[] = {{600, 600}, {659, 600},     {0, 60},
                          {-5, 60},   {90000, 86340}, {86340, 86340}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        picker.setCountDownDuration(c.set);
        EXPECT_EQ(picker.countDownDuration(), c.expected);
    }
    int changes = 0;
    picker.addTarget(this, {"changed", [&](UIControl&, UIEvent*) { ++changes; }},
                     UIControlEventValueChanged);
    picker.userSetCountDownDuration(1800);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(picker.countDownDuration(), 1800);
}

TEST_F(PickerTest, ADatePickerStartsAtTheClocksNow) {
    UIDatePicker picker;
    EXPECT_EQ(picker.date().seconds, Clock::now());
    EXPECT_EQ(picker.datePickerMode(), UIDatePickerMode::DateAndTime);
    picker.setTimeZone("Asia/Shanghai");
    EXPECT_EQ(picker.timeZone(), "Asia/Shanghai");
}

// --- Flung wheels ---------------------------------------------------------------------

bool sameImage(const CGImage& a, const CGImage& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!(a.pixelAt(x, y) == b.pixelAt(x, y))) return false;
    return true;
}

// A picker of 40 stores and 5 letters at the foot of a window, as a form shows its choices,
// with the means to flick its wheels and watch what it draws.
class PickerFlingTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        source->columns = {{}, {"a", "b", "c", "d", "e"}};
        for (int i = 1; i <= 40; ++i) source->columns[0].push_back("门店 " + std::to_string(i));
        window->makeKeyAndVisible();
        picker->setDataSource(source);
        picker->setDelegate(source);
        window->addSubview(picker);
        pump();
    }
    void TearDown() override {
        picker.reset();
        window.reset();
        ViewTest::TearDown();
    }
    // A finger down at the point moves `distance` points down (up: negative) in `steps` even
    // moves over `seconds`, stands still for `hold` seconds and lifts.
    static void flick(CGPoint from, double distance, int steps, double seconds, double hold = 0) {
        HeadlessHost::touchDown(from);
        for (int i = 1; i <= steps; ++i) {
            Clock::advance(seconds / steps);
            HeadlessHost::touchMove({from.x, from.y + distance * i / steps});
        }
        Clock::advance(hold);
        HeadlessHost::touchUp();
    }
    CGImageRef drawn() { return Snapshot::renderView(*picker, 1); }
    // The picker as drawn at rest with the stores' wheel on the row (selected from code).
    CGImageRef drawnAtRest(long row) {
        UIPickerView still(picker->frame());
        still.setDataSource(source);
        still.setDelegate(source);
        still.selectRow(row, 0, false);
        still.selectRow(picker->selectedRowInComponent(1), 1, false);
        return Snapshot::renderView(still, 1);
    }
    // Whether time passes without the screen changing (no frame asked for).
    static bool quietFor(double seconds) {
        pump();
        const uint64_t before = DisplayCycle::changeCount();
        Clock::advance(seconds);
        pump();
        return DisplayCycle::changeCount() == before;
    }
    // The row a flung wheel comes to rest on, from `from` with the finger's last motion of
    // `moved` points (down positive) at `speed` points a millisecond: as far on as a flung
    // list's glide from that speed carries it, to the nearest row.
    static long flungTo(long from, double moved, double speed, long rows) {
        const double rate = UIScrollView().decelerationRate();
        const double reach =
            moved + std::copysign(GlideCurve::reach(std::fabs(speed), rate), speed);
        return std::clamp(from - std::lround(reach / PickerWheelDrag::kRowHeight), 0L, rows - 1);
    }

    std::shared_ptr<ListSource> source = std::make_shared<ListSource>();
    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    std::shared_ptr<UIPickerView> picker =
        std::make_shared<UIPickerView>(CGRectMake(0, 264, 320, 216));
    const CGPoint stores{80, 372};
    const CGPoint letters{240, 372};
};

// A wheel released while the finger still moves (its last tenth of a second at a list's flick
// speed or more) spins on, slowing as a flung list does, a frame drawn at a time; it comes to
// rest on a row, never past the first or last, and only then does the delegate hear of that
// row, once, with the wheel already drawn at rest on it; then no more frames are drawn. A slow
// release, or a quick drag held still before the lift, settles at once on the row nearest the
// band, as it always did.
TEST_F(PickerFlingTest, AFlungPickerWheelGlidesOnAndSettlesOnARowTheDelegateHearsOnce) {
    CGImageRef drawnWhenHeard;
    source->heard = [&](UIPickerView&) { drawnWhenHeard = drawn(); };
    const struct Case {
        const char* name;
        long from;
        double distance;  // points down, in 0.1 s or in 3 s
        bool quick;
        double hold;
        bool glides;
        long row;
    } cases[] = {
        {"a flick up", 0, -150, true, 0, true, flungTo(0, -150, -1.5, 40)},
        {"a flick down stops at the first row", 20, 150, true, 0, true, 0},
        {"a flick up stops at the last row", 30, -150, true, 0, true, 39},
        {"a slow drag", 0, -150, false, 0, false, 5},
        {"a flick held still before the lift", 0, -150, true, 0.15, false, 5},
    };
    ASSERT_GT(cases[0].row, 5 + 10);  // well beyond where the finger left it
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        picker->selectRow(c.from, 0, false);
        pump();
        source->log.clear();
        drawnWhenHeard.reset();
        flick(stores, c.distance, c.quick ? 5 : 30, c.quick ? 0.1 : 3, c.hold);
        if (c.glides) {
            // Spinning: nothing is chosen yet, and the wheel is drawn moving on, frame by frame.
            EXPECT_TRUE(source->log.empty());
            EXPECT_EQ(picker->selectedRowInComponent(0), c.from);
            const CGImageRef atLift = drawn();
            EXPECT_FALSE(quietFor(1.0 / 60));
            Clock::advance(0.2);
            EXPECT_TRUE(source->log.empty());
            EXPECT_FALSE(sameImage(*drawn(), *atLift));
            Clock::advance(3);
        }
        EXPECT_EQ(source->log, std::vector<std::string>{"0:" + std::to_string(c.row)});
        EXPECT_EQ(picker->selectedRowInComponent(0), c.row);
        ASSERT_TRUE(drawnWhenHeard);
        EXPECT_TRUE(sameImage(*drawnWhenHeard, *drawnAtRest(c.row)));
        // At rest: no more frames.
        EXPECT_TRUE(quietFor(1));
        EXPECT_EQ(source->log.size(), 1u);
    }
}

// A flung wheel sets off at the finger's speed, as a flung list does: in the first frame its
// rows move about as far as the finger would have gone in that time (a little less when the
// last row is near: it brakes harder to stop there). It slows in every frame, no frame of the
// spin moves the rows less than a third of a point, and it comes to rest on the row a list's
// glide would reach, or on the last row.
TEST_F(PickerFlingTest, AFlungWheelSetsOffAtTheFingersSpeedAndStopsWithoutACreep) {
    const double frame = 1.0 / 60;
    const struct Case {
        const char* name;
        long from;
        double distance;  // points down in the finger's last 0.1 s
        double slack;     // of the first frame's step
        long row;
    } cases[] = {
        {"a flick up", 0, -150, 0.03, flungTo(0, -150, -1.5, 40)},
        {"a slower flick up", 0, -60, 0.03, flungTo(0, -60, -0.6, 40)},
        {"a flick down", 39, 150, 0.03, flungTo(39, 150, 1.5, 40)},
        {"a flick up stopped short by the last row", 30, -150, 0.1, 39},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PickerWheel wheel;
        wheel.rows = 40;
        wheel.selected = c.from;
        const std::vector<PickerWheel> wheels{wheel};
        const CGRect bounds = CGRectMake(0, 0, 320, 216);
        PickerWheelDrag drag;
        long settled = -1;
        drag.onSettle = [&](long, long row) { settled = row; };
        ASSERT_TRUE(drag.begin({160, 108}, Clock::monotonic(), bounds, wheels));
        for (int i = 1; i <= 5; ++i) {
            Clock::advance(0.02);
            drag.move({160, 108 + c.distance * i / 5}, Clock::monotonic());
        }
        EXPECT_EQ(drag.end({160, 108 + c.distance}, Clock::monotonic()), -1);
        ASSERT_TRUE(drag.isSpinning());
        const double speed = std::fabs(c.distance) / 100;  // points a millisecond
        const double sign = c.distance > 0 ? 1 : -1;
        double at = drag.offset();
        std::vector<double> steps;
        while (drag.isSpinning()) {
            Clock::advance(frame);
            if (!drag.isSpinning()) break;
            steps.push_back((drag.offset() - at) * sign);
            at = drag.offset();
        }
        ASSERT_GE(steps.size(), 2u);
        EXPECT_LE(steps[0], speed * frame * 1000 * 1.03);
        EXPECT_GE(steps[0], speed * frame * 1000 * (1 - c.slack));
        for (size_t i = 1; i < steps.size(); ++i) EXPECT_LE(steps[i], steps[i - 1] + 1e-9) << i;
        EXPECT_GE(*std::min_element(steps.begin(), steps.end()), 1.0 / 3);
        EXPECT_EQ(settled, c.row);
    }
}

// A press during the spin stops it: held, the wheel stays where it stopped; lifted without a
// drag, it snaps to the row nearest the band there, which is what the delegate hears of, once
// (no tap on the row under the finger); so it does when the press is cancelled. A press on
// another wheel, or a turn of the mouse wheel, lets the spinning wheel settle at once on its
// nearest row.
TEST_F(PickerFlingTest, APressStopsASpinningPickerWheel) {
    const long far = flungTo(0, -150, -1.5, 40);
    // Pressed two rows below the band.
    flick(stores, -150, 5, 0.1);
    Clock::advance(0.3);
    HeadlessHost::touchDown({stores.x, stores.y + 64});
    const CGImageRef stopped = drawn();
    EXPECT_TRUE(quietFor(1));
    EXPECT_TRUE(sameImage(*drawn(), *stopped));
    EXPECT_TRUE(source->log.empty());
    HeadlessHost::touchUp();
    ASSERT_EQ(source->log.size(), 1u);
    const long caught = picker->selectedRowInComponent(0);
    EXPECT_GT(caught, 5);
    EXPECT_LT(caught, far);
    EXPECT_EQ(source->log[0], "0:" + std::to_string(caught));
    EXPECT_TRUE(sameImage(*drawn(), *drawnAtRest(caught)));
    EXPECT_TRUE(quietFor(3));
    EXPECT_EQ(source->log.size(), 1u);

    struct Case {
        const char* name;
        std::function<void()> press;
        long after;  // rows the stores' wheel turns on from where it settled
    } cases[] = {
        {"a press on the letters",
         [&] {
             HeadlessHost::touchDown(letters);
             HeadlessHost::touchUp();
         },
         0},
        {"the mouse wheel", [&] { HeadlessHost::wheel(stores, 0, 1, window.get()); }, 1},
        {"a press on the wheel whose touch is cancelled",
         [&] {
             HeadlessHost::touchDown(stores);
             HeadlessHost::touchCancel();
         },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        picker->selectRow(0, 0, false);
        source->log.clear();
        flick(stores, -150, 5, 0.1);
        Clock::advance(0.3);
        c.press();
        const long settled = picker->selectedRowInComponent(0) - c.after;
        EXPECT_GT(settled, 5);
        EXPECT_LT(settled, far);
        std::vector<std::string> heard{"0:" + std::to_string(settled)};
        if (c.after) heard.push_back("0:" + std::to_string(settled + c.after));
        EXPECT_EQ(source->log, heard);
        EXPECT_EQ(picker->selectedRowInComponent(1), 0);
        EXPECT_TRUE(quietFor(3));
        EXPECT_EQ(source->log, heard);
    }
}

// A date picker's wheel flung spins on likewise and sends value-changed once, when it rests.
TEST_F(PickerFlingTest, AFlungDatePickerWheelChangesTheValueOnceItRests) {
    auto timer = std::make_shared<UIDatePicker>(CGRectMake(0, 264, 320, 216));
    timer->setDatePickerMode(UIDatePickerMode::CountDownTimer);
    timer->setCountDownDuration(3600 + 600);
    window->addSubview(timer);
    std::vector<double> changes;
    timer->addTarget(
        this,
        {"changed", [&](UIControl&, UIEvent*) { changes.push_back(timer->countDownDuration()); }},
        UIControlEventValueChanged);
    // The minutes: flicked up from 10.
    flick(letters, -150, 5, 0.1);
    EXPECT_TRUE(changes.empty());
    Clock::advance(0.2);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(timer->countDownDuration(), 3600 + 600);
    Clock::advance(3);
    const long minutes = flungTo(10, -150, -1.5, 60);
    ASSERT_GT(minutes, 10 + 5);
    EXPECT_EQ(changes, std::vector<double>{3600.0 + 60.0 * static_cast<double>(minutes)});
    EXPECT_TRUE(quietFor(1));
    EXPECT_EQ(changes.size(), 1u);
}

}  // namespace
