#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HeadlessHost.h"
#include "TableTestSupport.h"
#include "UIWindow.h"
#include "ViewTestSupport.h"

namespace {

// Sections "A", "C", "F" of ten rows each, indexed by the titles it is given; a title leads to
// the first section whose key is not before it, "#" to the last.
class IndexedListData : public ListData {
public:
    std::vector<std::string> keys{"A", "C", "F"};
    std::vector<std::string> titles{"A", "B", "C", "D", "E", "F", "#"};
    std::vector<std::string> asked;

    std::vector<std::string> sectionIndexTitlesForTableView(UITableView&) override {
        return titles;
    }
    int sectionForSectionIndexTitle(UITableView&, const std::string& title, int) override {
        asked.push_back(title);
        for (size_t i = 0; i < keys.size(); ++i)
            if (title != "#" && keys[i] >= title) return static_cast<int>(i);
        return static_cast<int>(keys.size()) - 1;
    }
};

class TableSectionIndexTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        window->makeKeyAndVisible();
        data = std::make_shared<IndexedListData>();
        data->fill({10, 10, 10});
        data->headerTitles = {"A", "C", "F"};
        table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 400));
        table->setDataSource(data);
        table->setDelegate(data);
        window->addSubview(table);
        table->layoutIfNeeded();
    }
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<IndexedListData> data;
    std::shared_ptr<UITableView> table;
};

TEST_F(TableSectionIndexTest, StripShowsTheTitlesAlongTheRightEdge) {
    auto strip = table->sectionIndexView();
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->titles(), data->titles);
    EXPECT_EQ(strip->frame(),
              CGRectMake(320 - UITableViewIndex::kWidth, 0, UITableViewIndex::kWidth, 400));
    for (const auto& title : data->titles) EXPECT_TRUE(HeadlessHost::findByText(*strip, title));

    // The strip follows the visible part as the table scrolls and stays in front.
    table->setContentOffset({0, 300});
    table->layoutIfNeeded();
    EXPECT_EQ(strip->frame().origin.y, 300);
    EXPECT_EQ(table->subviews().back(), strip);

    // Without titles there is no strip; with them again it comes back.
    data->titles.clear();
    table->reloadData();
    table->layoutIfNeeded();
    EXPECT_FALSE(table->sectionIndexView());
    EXPECT_EQ(strip->superview(), nullptr);
    data->titles = {"A", "#"};
    table->reloadData();
    table->layoutIfNeeded();
    ASSERT_TRUE(table->sectionIndexView());
    EXPECT_EQ(table->sectionIndexView()->titles(), data->titles);
}

TEST_F(TableSectionIndexTest, TitleScrollsItsSectionToTheTop) {
    struct Case {
        std::string title;
        double offset;  // the section's top; the last section can only reach the end
    };
    // Sections are 22 + 10 × 44 = 462 high; 1386 in all, 400 shown: at most 986.
    const Case cases[] = {{"C", 462}, {"B", 462}, {"A", 0}, {"D", 924}, {"#", 924}, {"F", 924}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_TRUE(table->tapSectionIndexTitle(c.title));
        EXPECT_EQ(table->contentOffset().y, c.offset);
    }
    EXPECT_FALSE(table->tapSectionIndexTitle("Z"));
    EXPECT_EQ(data->asked, (std::vector<std::string>{"C", "B", "A", "D", "#", "F"}));
}

TEST_F(TableSectionIndexTest, FingerOnTheStripAsksOncePerTitleReached) {
    auto strip = table->sectionIndexView();
    ASSERT_TRUE(strip);
    // A tap on the label of "#" reaches the strip, which asks the data source.
    auto* hash = HeadlessHost::findByText(*strip, "#");
    ASSERT_TRUE(hash);
    EXPECT_TRUE(HeadlessHost::tapView(*hash));
    EXPECT_EQ(data->asked, (std::vector<std::string>{"#"}));
    EXPECT_EQ(table->contentOffset().y, 924);

    // A drag from "A" down to "C" asks for A, B and C in turn and ends at C.
    data->asked.clear();
    auto* a = HeadlessHost::findByText(*strip, "A");
    auto* c = HeadlessHost::findByText(*strip, "C");
    ASSERT_TRUE(a && c);
    HeadlessHost::drag(HeadlessHost::centerInWindow(*a), HeadlessHost::centerInWindow(*c), 8);
    EXPECT_EQ(data->asked, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(table->contentOffset().y, 462);
}

}  // namespace
