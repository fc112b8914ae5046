// Pickers: row selection (with empty components), reloading, the user's spin; date pickers
// clamped to their limits and count-down durations.

#include <gtest/gtest.h>

#include <cmath>

#include "UIDatePicker.h"
#include "UIPickerView.h"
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
