// The calendar in a window, used as a person would: scrolling from January to March 2014,
// pressing a day and tapping one; with pictures of a month holding today, an event dot and an
// event text, and of the year layout.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Calendar/CCalendarView.h"
#include "Calendar/CCalendarViewLayoutYear.h"
#include "Calendar/CCalendarWeekViewCell.h"
#include "Calendar/CCalendarYearSupplementaryView.h"
#include "Calendar/CalendarMonthSupplementaryView.h"
#include "CalendarTestSupport.h"
#include "HeadlessHost.h"
#include "HostScript.h"
#include "RunLoop.h"
#include "ScrollRest.h"
#include "Snapshot.h"
#include "UIWindow.h"

namespace {

// A day that knows whether it is today and carries the events of the screen shots.
class CalendarScriptDay : public CCalendarDayModel {
public:
    CalendarScriptDay(int year, int month, int day) : CCalendarDayModel(year, month, day) {
        setIsToday(date() && Calendar::isToday(*date()));
        if (month == 3 && day == 10) setEvent("point");
        if (month == 3 && day == 12) setEvent("会议");
        if (month == 1 && day == 20) setEvent("point");
    }
};

std::string calendarScriptPoint(CGPoint p) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f %.0f", p.x, p.y);
    return text;
}

// Years with their twelve months as tiles, for the year layout.
class CalendarScriptYears : public UICollectionViewDataSource {
public:
    explicit CalendarScriptYears(std::shared_ptr<CCalendarViewModel> model)
        : m_model(std::move(model)) {
        setResponds({UICollectionViewDataSourceOp::NumberOfSections,
                     UICollectionViewDataSourceOp::ViewForSupplementaryElement});
    }
    int numberOfSectionsInCollectionView(UICollectionView&) override {
        return static_cast<int>(m_model->yearModels().size());
    }
    int numberOfItemsInSection(UICollectionView&, int section) override {
        return static_cast<int>(
            m_model->yearModels()[static_cast<size_t>(section)]->monthModels().size());
    }
    std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(UICollectionView& view,
                                                                 const NSIndexPath& path) override {
        auto cell = view.dequeueReusableCellWithReuseIdentifier("month", path);
        auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 86, 100));
        label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                   UIViewAutoresizingFlexibleHeight);
        label->setTextAlignment(NSTextAlignment::Center);
        const auto& year = *m_model->yearModels()[static_cast<size_t>(path.section())];
        label->setText(
            std::to_string(year.monthModels()[static_cast<size_t>(path.item())]->month()) + "月");
        for (const auto& sub : cell->contentView()->subviews()) sub->removeFromSuperview();
        cell->contentView()->addSubview(label);
        cell->setBackgroundColor(UIColor::colorWithWhite(0.93, 1));
        return cell;
    }
    std::shared_ptr<UICollectionReusableView> viewForSupplementaryElementOfKind(
        UICollectionView& view, const std::string& kind, const NSIndexPath& path) override {
        auto band = std::dynamic_pointer_cast<CCalendarYearSupplementaryView>(
            view.dequeueReusableSupplementaryViewOfKind(kind, "year", path));
        if (band) {
            band->titleLabel()->setText(
                std::to_string(m_model->yearModels()[static_cast<size_t>(path.section())]->year()) +
                "年");
            band->titleLabel()->setTextAlignment(NSTextAlignment::Center);
            band->titleLabel()->setTextColor(UIColor::whiteColor());
        }
        return band;
    }

private:
    std::shared_ptr<CCalendarViewModel> m_model;
};

}  // namespace

class CalendarScriptTest : public CalendarWeekdayTest {
protected:
    void SetUp() override {
        CalendarWeekdayTest::SetUp();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        window->setBackgroundColor(UIColor::whiteColor());
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        window.reset();
        CalendarWeekdayTest::TearDown();
    }
    void run(const std::string& script) {
        const auto result = HostScript::run(script, window.get(), Snapshot::directory());
        ASSERT_TRUE(result.ok) << result.message;
    }
    std::string shot(const std::string& name) const {
        return "calendar_" + name + (sundayFirst() ? "_sunday" : "_monday") + ".png";
    }
    std::shared_ptr<CCalendarViewModel> year2014() const {
        return calendarModel(calendarDay(2014, 1, 1), calendarDay(2015, 1, 1),
                             [](int year, int month, int day) {
                                 return std::make_shared<CalendarScriptDay>(year, month, day);
                             });
    }
    // The shown day view of a day of the month section, if its row is on screen.
    std::shared_ptr<CCalendarDayView> dayView(UICollectionView& view, int section, int day) {
        for (int row = 0; row < view.numberOfItemsInSection(section); ++row) {
            auto cell = std::dynamic_pointer_cast<CCalendarWeekViewCell>(
                view.cellForItemAtIndexPath(NSIndexPath(section, row)));
            if (!cell) continue;
            for (const auto& d : cell->weekView()->dayViews())
                if (d->day() == day && !d->isHidden()) return d;
        }
        return nullptr;
    }

    std::shared_ptr<UIWindow> window;
};

INSTANTIATE_TEST_SUITE_P(FirstWeekday, CalendarScriptTest, ::testing::Values(1, 2),
                         calendarWeekdayName);

TEST_P(CalendarScriptTest, APersonScrollsFromJanuaryToMarchAndPressesADay) {
    auto calendar = std::make_shared<CCalendarView>(CGRectMake(0, 20, 320, 460));
    window->addSubview(calendar);
    const auto model = year2014();
    calendar->setViewModel(model);
    calendar->calendarView()->reloadData();
    window->layoutIfNeeded();
    auto& view = *calendar->calendarView();
    ASSERT_EQ(view.numberOfSections(), 12);
    // January and February take five rows each, whichever weekday is first.
    ASSERT_EQ(model->monthModelAtIndex(0)->weekModels().size(), 5u);
    ASSERT_EQ(model->monthModelAtIndex(1)->weekModels().size(), 5u);
    const CGFloat marchTop = 2 * (60 + 5 * 80);
    run("snapshot \"" + shot("january_2014") + "\"\n");
    EXPECT_TRUE(view.supplementaryViewForElementKind(UICollectionElementKindSectionHeader,
                                                     NSIndexPath(0, 0)));

    // Drag the rows up, slowly (at most 300 points in 5 s, under half the flick speed, so that
    // they stop where the finger leaves them), until March's title reaches the top.
    for (int i = 0; i < 8 && std::abs(view.contentOffset().y - marchTop) > 8; ++i) {
        const CGFloat step = std::clamp<CGFloat>(marchTop - view.contentOffset().y, -300, 300);
        run("drag 160 250 to 160 " + std::to_string(static_cast<int>(250 - step)) +
            " steps 50 seconds 5\nwait 2\n");
    }
    EXPECT_NEAR(view.contentOffset().y, marchTop, 8);
    auto title = std::dynamic_pointer_cast<CalendarMonthSupplementaryView>(
        view.supplementaryViewForElementKind(UICollectionElementKindSectionHeader,
                                             NSIndexPath(2, 0)));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->title(), "2014年3月");
    EXPECT_TRUE(HeadlessHost::isShown(*title));
    run("snapshot \"" + shot("march_2014") + "\"\n");

    // March shows its own days only: today the 5th in its circle, the dot on the 10th and the
    // text on the 12th.
    const auto today = dayView(view, 2, 5);
    ASSERT_TRUE(today);
    EXPECT_EQ(calendarColorText(today->dayBackgroundView()->backgroundColor()), "198 226 255 1");
    const auto dot = dayView(view, 2, 10);
    ASSERT_TRUE(dot && dot->eventTagView());
    EXPECT_FALSE(dot->eventTagView()->isHidden());
    const auto text = dayView(view, 2, 12);
    ASSERT_TRUE(text && text->eventTextLabel());
    EXPECT_EQ(text->eventTextLabel()->text(), "会议");
    auto firstRow = std::dynamic_pointer_cast<CCalendarWeekViewCell>(
        view.cellForItemAtIndexPath(NSIndexPath(2, 0)));
    ASSERT_TRUE(firstRow);
    int shown = 0;
    for (const auto& d : firstRow->weekView()->dayViews()) shown += d->isHidden() ? 0 : 1;
    // 1 March is a Saturday: the last day of its row with Sunday first, with the 2nd after it
    // with Monday first.
    EXPECT_EQ(shown, sundayFirst() ? 1 : 2);

    // Press the 6th and hold: a light grey circle behind the black number.
    const auto pressed = dayView(view, 2, 6);
    ASSERT_TRUE(pressed);
    const CGPoint at = HeadlessHost::centerInWindow(*pressed->dayBackgroundView());
    HeadlessHost::touchDown(at);
    Clock::advance(0.3);
    RunLoop::main().runPending();
    EXPECT_TRUE(pressed->isHighlighted());
    EXPECT_EQ(calendarColorText(pressed->dayBackgroundView()->backgroundColor()), "217 217 217 1");
    EXPECT_EQ(calendarColorText(pressed->dayLabel()->textColor()), "0 0 0 1");
    run("snapshot \"" + shot("march_2014_pressed") + "\"\n");
    HeadlessHost::touchUp();
    RunLoop::main().runPending();
    EXPECT_FALSE(pressed->isHighlighted());
    EXPECT_FALSE(pressed->isSelected());
    EXPECT_EQ(calendarColorText(pressed->dayBackgroundView()->backgroundColor()), "0 0 0 0");

    // A tap on a day does nothing: no selection, nothing moves.
    const CGFloat offset = view.contentOffset().y;
    run("tap " + calendarScriptPoint(HeadlessHost::centerInWindow(*today)) + "\nwait 0.5\n");
    EXPECT_FALSE(today->isSelected());
    EXPECT_EQ(view.contentOffset().y, offset);
    EXPECT_EQ(calendarColorText(today->dayBackgroundView()->backgroundColor()), "198 226 255 1");
    EXPECT_EQ(view.numberOfSections(), 12);
}

TEST_P(CalendarScriptTest, TheYearLayoutTilesTheMonthsOfEachYear) {
    const auto model = calendarModel(calendarDay(2013, 1, 1), calendarDay(2015, 1, 1));
    ASSERT_EQ(model->yearModels().size(), 2u);
    auto layout = std::make_shared<CCalendarViewLayoutYear>();
    layout->setViewModel(model);
    auto view = std::make_shared<UICollectionView>(CGRectMake(0, 20, 320, 460), layout);
    view->setBackgroundColor(UIColor::whiteColor());
    view->registerCellFactory("month", [] { return std::make_shared<UICollectionViewCell>(); });
    view->registerSupplementaryClass<CCalendarYearSupplementaryView>(
        CCalendarViewLayoutYear::kSupplementaryKindOfYear, "year");
    auto years = std::make_shared<CalendarScriptYears>(model);
    view->setDataSource(years);
    window->addSubview(view);
    window->layoutIfNeeded();
    EXPECT_EQ(view->contentSize().height, 888);
    run("snapshot \"" + shot("year_layout") + "\"\n");
    // Flung up (300 points in 0.75 s, over twice the flick speed): the rows glide on.
    run("drag 160 400 to 160 100 steps 15 seconds 0.75\nwait 2\n");
    ASSERT_TRUE(waitForScrollRest());
    EXPECT_GT(view->contentOffset().y, 250);
    EXPECT_TRUE(view->supplementaryViewForElementKind(
        CCalendarViewLayoutYear::kSupplementaryKindOfYear, NSIndexPath(1, 0)));
    run("snapshot \"" + shot("year_layout_scrolled") + "\"\n");
    window->setRootViewController(nullptr);
}

TEST_P(CalendarScriptTest, AllWeeksShowAsOnePlainList) {
    auto calendar = std::make_shared<CCalendarView>(CGRectMake(0, 20, 320, 460));
    window->addSubview(calendar);
    calendar->setViewModel(year2014());
    calendar->setLayoutStyle(2);
    calendar->calendarView()->reloadData();
    window->layoutIfNeeded();
    auto& view = *calendar->calendarView();
    EXPECT_EQ(view.numberOfSections(), 1);
    // Flung up (300 points in 0.75 s, over twice the flick speed): the rows glide on.
    run("drag 160 400 to 160 100 steps 15 seconds 0.75\nwait 2\n");
    ASSERT_TRUE(waitForScrollRest());
    for (const auto& cell : view.visibleCells()) {
        auto week = std::dynamic_pointer_cast<CCalendarWeekViewCell>(cell);
        ASSERT_TRUE(week);
        for (const auto& d : week->weekView()->dayViews()) EXPECT_FALSE(d->isHidden());
    }
    run("snapshot \"" + shot("all_weeks") + "\"\n");
}
