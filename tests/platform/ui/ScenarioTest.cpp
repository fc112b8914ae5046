// A person's session with a list, driven through touches in the headless host: a pull
// past the top, the release (the list springs back), a tap on a row, a swipe to delete
// another and a tap on its delete button. The delegate calls are printed and checked in
// order, and the list is rendered to PNG for people to look at.

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "HeadlessHost.h"
#include "Snapshot.h"
#include "TableTestSupport.h"
#include "UIWindow.h"
#include "ViewTestSupport.h"

namespace {

using Calls = std::vector<std::string>;

class TableScenarioTest : public ViewTest {
protected:
    void TearDown() override {
        HeadlessHost::cancelAllTouches();
        ViewTest::TearDown();
    }
};

// The calls without the runs of didScroll (whose number depends on the steps taken).
Calls withoutScrolls(const Calls& calls) {
    Calls out;
    for (const auto& c : calls) {
        if (c.rfind("didScroll", 0) != 0) out.push_back(c);
    }
    return out;
}

TEST_F(TableScenarioTest, PullReleaseTapAndSwipeToDelete) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->makeKeyAndVisible();
    auto table = std::make_shared<UITableView>(CGRectMake(0, 40, 320, 400));
    auto data = std::make_shared<ListData>();
    data->fill({12});
    for (int r = 0; r < 12; ++r) data->heights[NSIndexPath(0, r)] = 50;
    data->listenToScrolling();
    table->setDataSource(data);
    table->setDelegate(data);
    window->addSubview(table);
    table->layoutIfNeeded();
    ASSERT_EQ(table->contentSize().height, 600);
    ASSERT_EQ(table->bounds().size.height, 400);

    // 1. A pull down from the top: the list follows the finger past its top edge.
    data->calls.push_back("-- pull");
    HeadlessHost::drag({160, 100}, {160, 220}, 10, 0.3);
    double deepest = 0;
    for (const auto& c : data->calls) {
        if (c.rfind("didScroll ", 0) == 0) deepest = std::min(deepest, std::stod(c.substr(10)));
    }
    EXPECT_LE(deepest, -100);
    // 2. Released: it springs back to the top on the clock.
    data->calls.push_back("-- release");
    EXPECT_TRUE(table->isDecelerating());
    AnimationEngine::advance(2);
    EXPECT_EQ(table->contentOffset().y, 0);

    // 3. A tap on the third row selects it.
    data->calls.push_back("-- tap row 2");
    const CGRect row2 =
        table->convertRectToView(table->rectForRowAtIndexPath(NSIndexPath(0, 2)), nullptr);
    HeadlessHost::tap({CGRectGetMidX(row2), CGRectGetMidY(row2)});
    EXPECT_EQ(table->indexPathForSelectedRow(), NSIndexPath(0, 2));

    // 4. A swipe to the left over the fifth row shows its delete button; a tap on it deletes.
    data->calls.push_back("-- swipe row 4");
    const CGRect row4 =
        table->convertRectToView(table->rectForRowAtIndexPath(NSIndexPath(0, 4)), nullptr);
    HeadlessHost::swipe({300, CGRectGetMidY(row4)}, {150, CGRectGetMidY(row4)});
    auto cell = table->cellForRowAtIndexPath(NSIndexPath(0, 4));
    ASSERT_TRUE(cell);
    ASSERT_TRUE(cell->showingDeleteConfirmation());
    EXPECT_EQ(table->contentOffset().y, 0);
    data->calls.push_back("-- tap delete");
    ASSERT_TRUE(HeadlessHost::tapView(*cell->deleteConfirmationButton()));
    EXPECT_EQ(table->numberOfRowsInSection(0), 11);
    EXPECT_EQ(table->textsOfRow(NSIndexPath(0, 4)), (Calls{"0.5"}));
    EXPECT_EQ(table->contentSize().height, 550);

    std::cout << "Delegate calls:\n";
    for (const auto& c : data->calls) std::cout << "  " << c << "\n";

    EXPECT_EQ(withoutScrolls(data->calls), (Calls{"-- pull",
                                                  "willBeginDragging",
                                                  "willEndDragging velocity -0.400000 target 0",
                                                  "didEndDragging willDecelerate=1",
                                                  "willBeginDecelerating",
                                                  "-- release",
                                                  "didEndDecelerating",
                                                  "-- tap row 2",
                                                  "shouldHighlight 0.2",
                                                  "didHighlight 0.2",
                                                  "willSelect 0.2",
                                                  "didUnhighlight 0.2",
                                                  "didSelect 0.2",
                                                  "-- swipe row 4",
                                                  "canEdit 0.4",
                                                  "willBeginEditing 0.4",
                                                  "titleForDelete 0.4",
                                                  "-- tap delete",
                                                  "commit 0.4",
                                                  "didEndEditing 0.4"}));

    // The list as it shows now: row 2 selected, row 4 gone.
    const std::string path = Snapshot::save(*table, "table_scenario");
    ASSERT_FALSE(path.empty());
    std::cout << "Rendered to " << path << "\n";
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
}

}  // namespace
