// Pickers: row selection (with empty components), reloading, the user's spin; date pickers
// clamped to their limits and count-down durations.

#include <gtest/gtest.h>

#include <cmath>

#include "HeadlessHost.h"
#include "UIDatePicker.h"
#include "UIPickerView.h"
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
    void pickerViewDidSelectRow(UIPickerView&, long row, long component) override {
        log.push_back(std::to_string(component) + ":" + std::to_string(row));
    }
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

}  // namespace
