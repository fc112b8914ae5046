// The calendar's views: day views and their colours and events, week rows and the days they
// hide, the month and year layouts, and the calendar view's sections, with Sunday and with
// Monday as the first weekday.

#include <gtest/gtest.h>

#include <cmath>

#include "Calendar/CCalendarView.h"
#include "Calendar/CCalendarViewLayoutYear.h"
#include "Calendar/CCalendarWeekView.h"
#include "Calendar/CCalendarWeekViewCell.h"
#include "Calendar/CCalendarYearSupplementaryView.h"
#include "Calendar/CCalendarYearSupplementaryViewAttributes.h"
#include "Calendar/CalendarMonthSupplementaryView.h"
#include "CalendarTestSupport.h"
#include "HeadlessHost.h"
#include "UIFont.h"
#include "UIWindow.h"

using Logic = NSDateCalendarLogic;

namespace {

// Texts in the form calendarColorText prints, red, green and blue scaled to 0..255 with no
// decimals and alpha printed with %.2g, so an alpha of 1 reads "1" and an alpha of 0 reads "0";
// the expectations below compare against these strings.
const char* const kCalendarViewBlack = "0 0 0 1";
const char* const kCalendarViewWhite = "255 255 255 1";
const char* const kCalendarViewGrey = "128 128 128 1";
const char* const kCalendarViewLightBlue = "198 226 255 1";
const char* const kCalendarViewClear = "0 0 0 0";

// The circle and number colours of a day view: "circle / number".
std::string calendarViewDayColors(const CCalendarDayView& view) {
    // The circle's colour is the background of dayBackgroundView and the number's colour is the
    // label's text colour, so one string shows both halves of a day's state.
    return calendarColorText(view.dayBackgroundView()->backgroundColor()) + " / " +
           calendarColorText(view.dayLabel()->textColor());
}

// Two decimals are printed, so frames can be compared as strings; exact layout values such as 40
// or 540 then read "40.00" and "540.00".
std::string calendarViewRect(CGRect r) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f, %.2f)", r.origin.x, r.origin.y,
                  r.size.width, r.size.height);
    return text;
}

// A week row of the given days, the one at `today` (if any) being today.
std::shared_ptr<CCalendarWeekModel> calendarViewWeek(Date first, int today = -1) {
    // Seven consecutive days from `first`, each found with Calendar::addDays so month ends roll
    // over, e.g. 27 February + 3 gives 2 March; the default `today` of -1 never equals an index,
    // so no day is today.
    std::vector<CCalendarDayModelPtr> days;
    for (int i = 0; i < 7; ++i) {
        const auto parts = Calendar::components(Calendar::addDays(first, i));
        auto day = CCalendarDayModel::initWithYear(parts.year, parts.month, parts.day);
        day->setIsToday(i == today);
        days.push_back(day);
    }
    return std::make_shared<CCalendarWeekModel>(days);
}

}  // namespace

// Adds a 320 x 480 key window for the tests that need views laid out inside a window; the other
// tests use bare views.
class CalendarViewTest : public CalendarWeekdayTest {
protected:
    void openWindow() {
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        window->setBackgroundColor(UIColor::whiteColor());
        window->makeKeyAndVisible();
    }
    std::shared_ptr<UIWindow> window;
};

// Each test runs twice, with parameter 1 (named SundayFirst) and parameter 2 (MondayFirst),
// through the fixture's SetUp.
INSTANTIATE_TEST_SUITE_P(FirstWeekday, CalendarViewTest, ::testing::Values(1, 2),
                         calendarWeekdayName);

TEST_P(CalendarViewTest, ADayShowsItsNumberInACircleWithColoursByState) {
    // A 40 x 80 day: the circle and number fill the top 40 x 40 square, and a corner radius of 20,
    // half the width, makes the circle round.
    CCalendarDayView view(CGRectMake(0, 0, 40, 80));
    EXPECT_EQ(calendarViewRect(view.dayBackgroundView()->frame()), "(0.00, 0.00, 40.00, 40.00)");
    EXPECT_EQ(view.dayBackgroundView()->layer()->cornerRadius(), 20);
    EXPECT_EQ(calendarViewRect(view.dayLabel()->frame()), "(0.00, 0.00, 40.00, 40.00)");
    EXPECT_EQ(view.dayLabel()->font()->pointSize(), 18);
    EXPECT_EQ(view.dayLabel()->textAlignment(), NSTextAlignment::Center);
    EXPECT_EQ(calendarColorText(view.dayTextColor()), kCalendarViewBlack);
    EXPECT_EQ(calendarColorText(view.dayBackgroundColor()), kCalendarViewClear);
    EXPECT_EQ(calendarColorText(view.dayTextSelectedColor()), kCalendarViewWhite);
    EXPECT_EQ(calendarColorText(view.dayBackgroundSelectedColor()), kCalendarViewBlack);
    EXPECT_EQ(calendarColorText(view.eventTextColor()), kCalendarViewGrey);
    EXPECT_FALSE(view.eventTagView());
    EXPECT_FALSE(view.eventTextLabel());

    // Setting the day also rewrites the label's text, so the number shown follows the stored day.
    view.setDay(17);
    EXPECT_EQ(view.day(), 17);
    EXPECT_EQ(view.dayLabel()->text(), "17");

    struct Case {
        bool selected;
        bool highlighted;
        std::string colors;
    };
    // The default colours: pressing shows black made lighter (grey 0.85) behind the plain
    // number, selected or not.
    const std::vector<Case> cases = {
        {false, false, std::string(kCalendarViewClear) + " / " + kCalendarViewBlack},
        {true, false, std::string(kCalendarViewBlack) + " / " + kCalendarViewWhite},
        {false, true, "217 217 217 1 / " + std::string(kCalendarViewBlack)},
        {true, true, "217 217 217 1 / " + std::string(kCalendarViewBlack)},
    };
    // Selected is set before highlighted in every case, and both highlighted rows expect the same
    // colours, so pressing wins over selection; 0.85 × 255 = 216.75, which prints as 217.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.selected) + std::to_string(c.highlighted));
        view.setSelected(c.selected);
        view.setHighlighted(c.highlighted);
        EXPECT_EQ(calendarViewDayColors(view), c.colors);
    }
    // The exact white component checks that the pressed colour is a grey of 0.85, which the
    // rounded "217" text alone could not prove.
    CGFloat white = 0;
    view.dayBackgroundView()->backgroundColor()->getWhite(&white, nullptr);
    EXPECT_NEAR(white, 0.85, 1e-9);

    // New colours apply at once, in the current state.
    view.setHighlighted(false);
    // The view is already selected when the selected colours change, so the red circle and yellow
    // number show that setters repaint at once without a new state change.
    view.setSelected(true);
    view.setDayBackgroundSelectedColor(UIColor::redColor());
    view.setDayTextSelectedColor(UIColor::yellowColor());
    EXPECT_EQ(calendarViewDayColors(view), "255 0 0 1 / 255 255 0 1");
    view.setSelected(false);
    view.setDayBackgroundColor(UIColor::blueColor());
    view.setDayTextColor(UIColor::greenColor());
    EXPECT_EQ(calendarViewDayColors(view), "0 0 255 1 / 0 255 0 1");
    // This colour is kept apart from dayBackgroundSelectedColor: it is stored (orange's green of
    // 0.5 × 255 = 127.5 prints 128), but the unselected circle stays blue.
    view.setSelectedBackgroundColor(UIColor::orangeColor());
    EXPECT_EQ(calendarColorText(view.selectedBackgroundColor()), "255 128 0 1");
    EXPECT_EQ(calendarViewDayColors(view), "0 0 255 1 / 0 255 0 1");
}

TEST_P(CalendarViewTest, AnEventShowsAsADotOrAText) {
    CCalendarDayView view(CGRectMake(0, 0, 40, 80));
    struct Step {
        std::string text;
        bool dot;
        bool label;
    };
    // Empty text hides both views, "point" shows only the dot, and any other text shows only the
    // label; the steps alternate so each switch must hide what the previous step showed.
    const std::vector<Step> steps = {
        {"", false, false},    {"会议", false, true},  {"point", true, false},
        {"拜访", false, true}, {"point", true, false}, {"", false, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE("\"" + step.text + "\"");
        view.setEventText(step.text);
        EXPECT_EQ(view.eventText(), step.text);
        // A view that does not exist yet counts as not shown, so the first, empty step passes
        // before the dot or label is made.
        EXPECT_EQ(view.eventTagView() && !view.eventTagView()->isHidden(), step.dot);
        EXPECT_EQ(view.eventTextLabel() && !view.eventTextLabel()->isHidden(), step.label);
        if (step.label) {
            EXPECT_EQ(view.eventTextLabel()->text(), step.text);
        }
    }
    ASSERT_TRUE(view.eventTagView());
    ASSERT_TRUE(view.eventTextLabel());
    // The dot is centred across the 40-point day, (40 − 8) / 2 = 16, with radius 4 = half of 8;
    // its centre at 56 + 4 = 60 matches the label's centre at 53 + 14 / 2 = 60.
    EXPECT_EQ(calendarViewRect(view.eventTagView()->frame()), "(16.00, 56.00, 8.00, 8.00)");
    EXPECT_EQ(view.eventTagView()->layer()->cornerRadius(), 4);
    EXPECT_EQ(calendarViewRect(view.eventTextLabel()->frame()), "(0.00, 53.00, 40.00, 14.00)");
    EXPECT_EQ(view.eventTextLabel()->textAlignment(), NSTextAlignment::Center);
    // The label's own font: the event label is given none.
    EXPECT_EQ(view.eventTextLabel()->font()->pointSize(), UIFont::kDefaultPointSize);
    EXPECT_EQ(calendarColorText(view.eventTagView()->backgroundColor()), kCalendarViewGrey);
    // One event colour drives both the dot's fill and the label's text.
    view.setEventTextColor(UIColor::redColor());
    EXPECT_EQ(calendarColorText(view.eventTagView()->backgroundColor()), "255 0 0 1");
    EXPECT_EQ(calendarColorText(view.eventTextLabel()->textColor()), "255 0 0 1");
    // One dot and one label however often the event changes.
    int dots = 0;
    // Pointer equality against eventTagView counts the dots, so repeated setEventText calls must
    // reuse a single dot rather than add new subviews.
    for (const auto& sub : view.subviews()) dots += sub == view.eventTagView() ? 1 : 0;
    EXPECT_EQ(dots, 1);
}

TEST_P(CalendarViewTest, ARowPlacesSevenDaysEvenlyAndColoursTodayAndItsEnds) {
    // A 320 x 80 row has no day views and no separator until a week model is set.
    CCalendarWeekView row(CGRectMake(0, 0, 320, 80));
    EXPECT_TRUE(row.dayViews().empty());
    EXPECT_FALSE(row.sepLineView());
    // 2 March 2014 to 8 March 2014 (Sunday to Saturday) with today the 5th, or 3 to 9 March.
    const Date first = sundayFirst() ? calendarDay(2014, 3, 2) : calendarDay(2014, 3, 3);
    // 5 March is the fourth day (index 3) of the Sunday-first week starting 2 March, and the third
    // (index 2) of the Monday-first week starting 3 March.
    const int todayAt = sundayFirst() ? 3 : 2;
    const auto week = calendarViewWeek(first, todayAt);
    // Index 4 gets a dot event and index 5 a text event, so both kinds are checked through the
    // row.
    week->dayModels()[4]->setEvent("point");
    week->dayModels()[5]->setEvent("会议");
    row.setWeekModel(week);
    ASSERT_EQ(row.dayViews().size(), 7u);
    EXPECT_EQ(row.weekModel(), week);
    // Seven 40-point days use 280 of 320 points, and the 40 left over is split into seven gaps:
    // half a gap at each end and a whole gap between neighbours, gap = 5.714.
    const CGFloat gap = 40.0 / 7;
    for (size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const CGRect frame = row.dayViews()[i]->frame();
        // Day i starts at gap / 2 + (gap + 40) × i, e.g. i = 6 gives 2.857 + 274.286 = 277.143,
        // ending at 317.143.
        EXPECT_NEAR(frame.origin.x, gap / 2 + (gap + 40) * static_cast<CGFloat>(i), 1e-9);
        EXPECT_EQ(frame.origin.y, 5);
        EXPECT_NEAR(frame.size.width, 40, 1e-9);
        EXPECT_NEAR(frame.size.height, 80, 1e-9);
        // Each view takes its number from the model at the same index, and the row is its
        // superview.
        EXPECT_EQ(row.dayViews()[i]->day(), week->dayModels()[i]->day());
        EXPECT_EQ(row.dayViews()[i]->superview(), &row);
    }
    EXPECT_NEAR(row.dayViews()[0]->frame().origin.x, 2.857, 0.001);
    EXPECT_NEAR(row.dayViews()[1]->frame().origin.x - CGRectGetMaxX(row.dayViews()[0]->frame()),
                5.714, 0.001);
    EXPECT_NEAR(CGRectGetMaxX(row.dayViews()[6]->frame()), 317.143, 0.001);

    for (size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const auto& day = *row.dayViews()[i];
        // Today's circle is light blue with a white number, and its selected circle is light blue
        // too; the first and last columns use a grey number, other days black.
        if (static_cast<int>(i) == todayAt) {
            EXPECT_EQ(calendarViewDayColors(day),
                      std::string(kCalendarViewLightBlue) + " / " + kCalendarViewWhite);
            EXPECT_EQ(calendarColorText(day.dayBackgroundSelectedColor()), kCalendarViewLightBlue);
        } else {
            const bool end = i == 0 || i == 6;
            EXPECT_EQ(calendarViewDayColors(day),
                      std::string(kCalendarViewClear) + " / " +
                          (end ? kCalendarViewGrey : kCalendarViewBlack));
            EXPECT_EQ(calendarColorText(day.dayBackgroundSelectedColor()), kCalendarViewBlack);
        }
        EXPECT_EQ(calendarColorText(day.dayTextSelectedColor()), kCalendarViewWhite);
    }
    EXPECT_EQ(row.dayViews()[4]->eventText(), "point");
    EXPECT_EQ(row.dayViews()[5]->eventText(), "会议");

    // A later week reuses the views and drops what the earlier one showed.
    const auto next = calendarViewWeek(Calendar::addDays(first, 7));
    const auto views = row.dayViews();
    row.setWeekModel(next);
    EXPECT_EQ(row.dayViews(), views);
    EXPECT_EQ(row.subviews().size(), 7u);
    EXPECT_EQ(calendarViewDayColors(*row.dayViews()[todayAt]),
              std::string(kCalendarViewClear) + " / " + kCalendarViewBlack);
    EXPECT_TRUE(row.dayViews()[4]->eventTagView()->isHidden());
    EXPECT_TRUE(row.dayViews()[5]->eventTextLabel()->isHidden());
    EXPECT_EQ(row.dayViews()[0]->day(), next->dayModels()[0]->day());

    // The row's model is not kept alive by the row.
    row.setWeekModel(calendarViewWeek(first));
    EXPECT_FALSE(row.weekModel());
}

TEST_P(CalendarViewTest, AMonthsRowsHideTheNeighbouringMonthsDays) {
    // March 2014 alone, from 1 March up to 1 April; it spans six rows with either first weekday.
    const auto model = calendarModel(calendarDay(2014, 3, 1), calendarDay(2014, 4, 1));
    const auto march = model->monthModelAtIndex(0);
    ASSERT_EQ(march->weekModels().size(), 6u);
    // Shown days of each row by its position in March, month by month.
    CCalendarWeekView row(CGRectMake(0, 0, 320, 80));
    for (size_t i = 0; i < march->weekModels().size(); ++i) {
        SCOPED_TRACE(i);
        row.setWeekModel(march->weekModels()[i]);
        row.setIndexInMonth(static_cast<int>(i));
        EXPECT_EQ(row.indexInMonth(), static_cast<int>(i));
        const auto& days = march->weekModels()[i]->dayModels();
        for (size_t d = 0; d < 7; ++d) {
            // A day belongs to the row's month when its month is 3; days from February or April
            // must be both hidden and at alpha 0.
            const bool own = Logic::month(*days[d]->date()) == 3;
            const auto& view = *row.dayViews()[d];
            EXPECT_EQ(!view.isHidden(), own) << calendarDayText(*days[d]);
            EXPECT_EQ(view.alpha(), own ? 1 : 0);
        }
    }
    // The first row holds the days up to 7, the second all, the later ones from 8.
    row.setIndexInMonth(0);
    // Row 0 can only hold the month's days 1 to 7, row 1 any day, and rows from index 2 on only
    // days from 8, so row 4 rejects 7 and accepts 8.
    EXPECT_TRUE(row.isVisibleInMonthOfDay(7));
    EXPECT_FALSE(row.isVisibleInMonthOfDay(8));
    row.setIndexInMonth(1);
    EXPECT_TRUE(row.isVisibleInMonthOfDay(1));
    EXPECT_TRUE(row.isVisibleInMonthOfDay(14));
    row.setIndexInMonth(4);
    EXPECT_FALSE(row.isVisibleInMonthOfDay(7));
    EXPECT_TRUE(row.isVisibleInMonthOfDay(8));

    // In other styles every day shows.
    row.setLayoutStyle(2);
    row.setWeekModel(march->weekModels().front());
    row.setIndexInMonth(0);
    for (const auto& view : row.dayViews()) EXPECT_FALSE(view->isHidden());
}

TEST_P(CalendarViewTest, TheMonthLayoutStacksTitlesAndRows) {
    openWindow();
    // March 2014 takes 6 rows and April 5, whichever weekday is first.
    const auto model = calendarModel(calendarDay(2014, 3, 1), calendarDay(2014, 5, 1));
    ASSERT_EQ(model->monthModelAtIndex(0)->weekModels().size(), 6u);
    ASSERT_EQ(model->monthModelAtIndex(1)->weekModels().size(), 5u);
    auto calendar = std::make_shared<CCalendarView>(CGRectMake(0, 20, 320, 460));
    window->addSubview(calendar);
    calendar->setViewModel(model);
    calendar->calendarView()->reloadData();
    window->layoutIfNeeded();
    auto& collection = *calendar->calendarView();
    auto layout =
        std::dynamic_pointer_cast<CCalendarViewLayoutMonth>(collection.collectionViewLayout());
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->viewModel(), model);
    EXPECT_EQ(layout->weekHeight(), 80);
    EXPECT_EQ(layout->monthTitleHeight(), 60);
    EXPECT_EQ(layout->collectionViewContentSize().height, 1000);
    EXPECT_EQ(layout->collectionViewContentSize().width, 320);
    EXPECT_EQ(collection.contentSize().height, 1000);

    // Month titles of 60 points, then full-width rows of 80.
    const auto title = layout->layoutAttributesForSupplementaryViewOfKind(
        UICollectionElementKindSectionHeader, NSIndexPath(1, 0));
    ASSERT_TRUE(title);
    // April's title follows March's 60-point title and six rows: 60 + 6 × 80 = 540.
    EXPECT_EQ(calendarViewRect(title->frame()), "(0.00, 540.00, 320.00, 60.00)");
    const auto item = layout->layoutAttributesForItemAtIndexPath(NSIndexPath(1, 2));
    ASSERT_TRUE(item);
    // Row 2 of April: 540 + 60 + 2 × 80 = 760. April has rows 0 to 4 only, and there is no third
    // section, so both later lookups return nothing.
    EXPECT_EQ(calendarViewRect(item->frame()), "(0.00, 760.00, 320.00, 80.00)");
    EXPECT_FALSE(layout->layoutAttributesForItemAtIndexPath(NSIndexPath(1, 5)));
    EXPECT_FALSE(layout->layoutAttributesForItemAtIndexPath(NSIndexPath(2, 0)));
    const auto inView = layout->layoutAttributesForElementsInRect(CGRectMake(0, 0, 320, 460));
    // March's rows start at 60, 140, 220, 300 and 380; the sixth starts at 460, where the
    // rectangle ends, and is left out.
    EXPECT_EQ(inView.size(), 6u);  // March's title and its first five rows
    // All elements: 2 titles + 11 rows = 13.
    EXPECT_EQ(layout->layoutAttributesForElementsInRect(CGRectMake(0, 0, 320, 1000)).size(), 13u);

    // The month title rests on the bottom of its area, 15 points in.
    auto header = std::dynamic_pointer_cast<CalendarMonthSupplementaryView>(
        collection.supplementaryViewForElementKind(UICollectionElementKindSectionHeader,
                                                   NSIndexPath(0, 0)));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->title(), "2014年3月");
    EXPECT_EQ(header->titleLabel()->text(), "2014年3月");
    const CGRect label = header->titleLabel()->frame();
    EXPECT_EQ(label.origin.x, 15);
    // The label sits 15 points in and ends at the 60-point bottom of the title area, its top at 60
    // minus the line height of an 18-point system font.
    EXPECT_NEAR(label.origin.y, 60 - UIFont::systemFontOfSize(18)->lineHeight(), 1e-9);
    EXPECT_GT(label.size.width, 40);
    EXPECT_GT(label.size.height, 10);
}

TEST_P(CalendarViewTest, TheYearLayoutTilesTwelveMonthsUnderAYearTitle) {
    // A plain source of years with twelve month tiles each.
    struct Years : UICollectionViewDataSource {
        // Only the section count is marked as answered; the item and cell methods are overridden
        // as well.
        Years() { setResponds({UICollectionViewDataSourceOp::NumberOfSections}); }
        int numberOfSectionsInCollectionView(UICollectionView&) override { return 2; }
        int numberOfItemsInSection(UICollectionView&, int) override { return 12; }
        std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(
            UICollectionView& view, const NSIndexPath& path) override {
            return view.dequeueReusableCellWithReuseIdentifier("month", path);
        }
    };
    auto layout = std::make_shared<CCalendarViewLayoutYear>();
    auto years = std::make_shared<Years>();
    UICollectionView view(CGRectMake(0, 0, 320, 480), layout);
    view.registerCellFactory("month", [] { return std::make_shared<UICollectionViewCell>(); });
    view.setDataSource(years);
    layout->prepareLayout();
    EXPECT_EQ(layout->yearViewStartYAtSection(0), 0);
    // A year is a 44-point title plus four rows of three 100-point tiles with no vertical gap: 44
    // + 400 = 444, and two years give 888.
    EXPECT_EQ(layout->yearViewStartYAtSection(1), 444);
    EXPECT_EQ(layout->collectionViewContentSize().height, 888);

    // Four 15-point margins (left, two between columns, right) leave 260 points for three columns,
    // w = 86.667.
    const CGFloat w = (320 - 60) / 3.0;
    const CGRect tile = layout->frameOfMonthCellAtIndexPath(NSIndexPath(1, 4));
    // Tile 4 sits in row 1, column 1: y = 444 + 44 + 100 = 588 and x = 15 + w + 15; tile 11 of
    // year 0 sits in row 3, column 2: y = 44 + 300 = 344.
    EXPECT_EQ(tile.origin.y, 588);
    EXPECT_NEAR(tile.origin.x, 15 + w + 15, 1e-9);  // the middle column
    EXPECT_NEAR(tile.size.width, w, 1e-9);
    EXPECT_EQ(tile.size.height, 100);
    EXPECT_EQ(layout->frameOfMonthCellAtIndexPath(NSIndexPath(0, 11)).origin.y, 344);
    EXPECT_NEAR(layout->frameOfMonthCellAtIndexPath(NSIndexPath(0, 11)).origin.x, 15 + 2 * (w + 15),
                1e-9);

    const auto title = layout->layoutAttributesForSupplementaryViewOfKind(
        CCalendarViewLayoutYear::kSupplementaryKindOfYear, NSIndexPath(1, 0));
    EXPECT_EQ(calendarViewRect(title->frame()), "(0.00, 444.00, 320.00, 44.00)");
    EXPECT_EQ(title->alpha(), 1);
    EXPECT_EQ(title->className(), "CCalendarYearSupplementaryViewAttributes");
    EXPECT_EQ(title->representedElementKind(), "supplementaryKindOfYear");
    EXPECT_EQ(title->representedElementCategory(), UICollectionElementCategory::SupplementaryView);

    // Every year answers its title and tiles, whatever the rectangle asked about.
    const auto all = layout->layoutAttributesForElementsInRect(CGRectMake(0, 0, 320, 888));
    // Each year yields its title and 12 tiles, 2 × 13 = 26, in order title then tiles, so year 1's
    // title is element 13 and element 17 is its tile 3.
    EXPECT_EQ(all.size(), 26u);
    // A 50-point strip inside year 1 still returns all 26 elements, so the layout ignores the
    // rectangle.
    const auto second = layout->layoutAttributesForElementsInRect(CGRectMake(0, 500, 320, 50));
    ASSERT_EQ(second.size(), 26u);
    EXPECT_EQ(second[13]->representedElementKind(), "supplementaryKindOfYear");
    EXPECT_EQ(second[13]->indexPath().section(), 1);
    EXPECT_EQ(second[17]->frame(), layout->frameOfMonthCellAtIndexPath(NSIndexPath(1, 3)));
    const auto item = layout->layoutAttributesForItemAtIndexPath(NSIndexPath(1, 4));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->frame().origin.y, 588);
    // Item 12 is past the twelve tiles of a year, so no attributes come back.
    EXPECT_FALSE(layout->layoutAttributesForItemAtIndexPath(NSIndexPath(0, 12)));

    CCalendarYearSupplementaryView band(CGRectMake(0, 0, 320, 44));
    // The year band has a red background, and its title label fills the band.
    EXPECT_EQ(calendarColorText(band.backgroundColor()), "255 0 0 1");
    EXPECT_EQ(calendarViewRect(band.titleLabel()->frame()), "(0.00, 0.00, 320.00, 44.00)");
}

TEST_P(CalendarViewTest, TheCalendarViewShowsMonthsOrAllWeeks) {
    openWindow();
    auto calendar = std::make_shared<CCalendarView>(CGRectMake(0, 20, 320, 460));
    window->addSubview(calendar);
    window->layoutIfNeeded();
    // The default model: 2005 to 2014.
    ASSERT_TRUE(calendar->viewModel());
    EXPECT_EQ(calendar->viewModel()->numberOfMonth(), 120);
    EXPECT_EQ(calendar->layoutStyle(), 0);
    EXPECT_FALSE(calendar->bgView());
    EXPECT_FALSE(calendar->fgView());
    auto& collection = *calendar->calendarView();
    EXPECT_EQ(calendarViewRect(collection.frame()), "(0.00, 0.00, 320.00, 460.00)");
    EXPECT_EQ(calendarColorText(collection.backgroundColor()), kCalendarViewWhite);
    EXPECT_EQ(collection.numberOfSections(), 120);
    EXPECT_EQ(collection.numberOfItemsInSection(0),
              static_cast<int>(calendar->viewModel()->monthModelAtIndex(0)->weekModels().size()));
    EXPECT_EQ(calendar->titleOfMonthAtIndex(0), "2005年1月");
    EXPECT_EQ(calendar->titleOfMonthAtIndex(119), "2014年12月");
    // An index past the last month gives an empty title rather than failing.
    EXPECT_EQ(calendar->titleOfMonthAtIndex(120), "");

    auto cells = collection.visibleCells();
    ASSERT_FALSE(cells.empty());
    for (const auto& cell : cells) {
        EXPECT_EQ(cell->reuseIdentifier(), "reuseIdentifierOfWeekCell");
        auto week = std::dynamic_pointer_cast<CCalendarWeekViewCell>(cell);
        ASSERT_TRUE(week);
        EXPECT_EQ(week->weekView()->bounds().size.width, 320);
        EXPECT_EQ(week->weekView()->dayViews().size(), 7u);
        // Laid out across the full row once the cell has its size.
        EXPECT_NEAR(week->weekView()->dayViews()[0]->frame().origin.x, 2.857, 0.001);
    }

    // All weeks in one section. Setting the style only stores it; the owner reloads.
    const int monthSections = collection.numberOfSections();
    // The style change alone leaves the section count unchanged; only reloadData switches to a
    // single section holding every week of the model.
    calendar->setLayoutStyle(2);
    EXPECT_EQ(collection.numberOfSections(), monthSections);
    collection.reloadData();
    EXPECT_EQ(collection.numberOfSections(), 1);
    EXPECT_EQ(collection.numberOfItemsInSection(0),
              static_cast<int>(calendar->viewModel()->weekModels().size()));
    window->layoutIfNeeded();
    for (const auto& cell : collection.visibleCells()) {
        auto week = std::dynamic_pointer_cast<CCalendarWeekViewCell>(cell);
        for (const auto& day : week->weekView()->dayViews()) EXPECT_FALSE(day->isHidden());
    }
    // Any other style: one section of empty rows.
    calendar->setLayoutStyle(7);
    collection.reloadData();
    window->layoutIfNeeded();
    ASSERT_FALSE(collection.visibleCells().empty());
    for (const auto& cell : collection.visibleCells()) {
        auto week = std::dynamic_pointer_cast<CCalendarWeekViewCell>(cell);
        EXPECT_FALSE(HeadlessHost::isShown(*week->weekView()));
    }
    EXPECT_EQ(collection.numberOfSections(), 1);
    EXPECT_EQ(collection.numberOfItemsInSection(0),
              static_cast<int>(calendar->viewModel()->weekModels().size()));

    // A model of nothing shows nothing.
    calendar->setLayoutStyle(0);
    // Start equal to end gives a model with no months, so after the reload there are no sections,
    // no cells and no content height.
    calendar->setViewModel(calendarModel(calendarDay(2014, 3, 1), calendarDay(2014, 3, 1)));
    EXPECT_EQ(collection.numberOfSections(), 1) << "setting the model only stores it";
    collection.reloadData();
    window->layoutIfNeeded();
    EXPECT_EQ(collection.numberOfSections(), 0);
    EXPECT_TRUE(collection.visibleCells().empty());
    EXPECT_EQ(collection.contentSize().height, 0);
}
