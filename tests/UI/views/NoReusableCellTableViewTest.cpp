// The table of fixed rows: rows added by tag with their heights, inserted and deleted at
// once with the fade animation.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CNoReusableCellTableView.h"
#include "NSIndexPath.h"
#include "Snapshot.h"
#include "UILabel.h"
#include "ViewsTestSupport.h"

namespace {

class NoReusableCellTableViewTest : public ViewsTest {
protected:
    // The table is attached, put in the window and laid out before any row is added, so each
    // AddOneCell works on a table that is already showing.
    void SetUp() override {
        ViewsTest::SetUp();
        table = std::make_shared<CNoReusableCellTableView>(CGRectMake(0, 0, 320, 400));
        table->attachSelf();
        window->addSubview(table);
        table->layoutIfNeeded();
    }
    // Each label is 290 wide at x 15 and as tall as the row height it is meant to give.
    std::shared_ptr<UILabel> label(const std::string& text, CGFloat height) {
        auto view = std::make_shared<UILabel>(CGRectMake(15, 0, 290, height));
        view->setText(text);
        return view;
    }

    std::shared_ptr<CNoReusableCellTableView> table;
};

TEST_F(NoReusableCellTableViewTest, RowsTakeTheirViewsHeightAndStayInOrder) {
    // A height of 0 lets the row take the 44 points of its view.
    table->AddOneCell("a", 0, label("下载 1", 44));
    // An explicit height of 60 wins over the view's 30.
    table->AddOneCell("b", 60, label("下载 2", 30));
    auto cell = std::make_shared<UITableViewCell>();
    // A cell passed in is used as the row itself, with an empty tag and a height of -1.
    table->AddOneCell("", -1, cell);
    table->AddOneCell("x", 10, nullptr);  // nothing to show: nothing added
    table->layoutIfNeeded();
    ASSERT_EQ(table->Count(), 3u);
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath(0, 0)).size.height, 44);
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath(0, 1)).size.height, 60);
    EXPECT_EQ(table->AllCell()[2], cell);
    EXPECT_EQ(table->cellForRowAtIndexPath(NSIndexPath(0, 2)), cell);
    // The empty tag is kept as the key of the third row.
    EXPECT_EQ(table->qdData()->getKeyForIndex(2).stringValue(), "");
    // Saving the table's picture must return a non-empty result.
    EXPECT_FALSE(Snapshot::save(*table, "no_reusable_cell_table", 1).empty());
}

TEST_F(NoReusableCellTableViewTest, DeletesByTagFirstOneFirst) {
    auto first = label("first", 44);
    auto second = label("second", 44);
    table->AddOneCell("t", 0, first);
    table->AddOneCell("other", 0, label("other", 44));
    table->AddOneCell("t", 0, second);
    // Only the first row tagged "t" goes; the second one is now row 1, after "other".
    table->DeleteOneCellWithTag("t");
    ASSERT_EQ(table->Count(), 2u);
    // The second label is shown inside the content view of that row.
    EXPECT_EQ(second->superview(), table->AllCell()[1]->contentView().get());
    // An unknown tag and an index past the end remove nothing.
    table->DeleteOneCellWithTag("unknown");
    table->DeleteOneCellWithIndex(7);
    EXPECT_EQ(table->Count(), 2u);
    // A second delete by the same tag removes the remaining tagged row.
    table->DeleteOneCellWithTag("t");
    EXPECT_EQ(table->Count(), 1u);
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
}

TEST_F(NoReusableCellTableViewTest, RowsAddedWithoutInsertReloadWhenOneRowFollows) {
    using Anim = UITableViewRowAnimation;
    struct Step {
        const char* name;
        std::function<void(CNoReusableCellTableView&)> change;
        int rows;                 // rows shown afterwards
        // The fades are the row updates applied since setup, so each step lists the earlier ones
        // again.
        std::vector<Anim> fades;  // row updates applied so far
    };
    // Every row is a 44-point label carrying its own text.
    auto row = [this](const std::string& text) { return label(text, 44); };
    const std::vector<Step> steps = {
        {"AddCell appends without showing",
         [&](CNoReusableCellTableView& t) { t.AddCell("a", 0, row("a")); },
         0,
         {}},
        {"AddOneCell after it: the table is reloaded, not updated",
         [&](CNoReusableCellTableView& t) { t.AddOneCell("b", 0, row("b")); },
         2,
         {}},
        {"AddOneCell in step inserts with a fade",
         [&](CNoReusableCellTableView& t) { t.AddOneCell("c", 0, row("c")); },
         3,
         {Anim::Fade}},
        {"AddCell again",
         [&](CNoReusableCellTableView& t) { t.AddCell("d", 0, row("d")); },
         3,
         {Anim::Fade}},
        {"DeleteOneCellWithIndex after it: reloaded",
         [&](CNoReusableCellTableView& t) { t.DeleteOneCellWithIndex(0); },
         3,
         {Anim::Fade}},
        {"DeleteOneCellWithTag in step deletes with a fade",
         [&](CNoReusableCellTableView& t) { t.DeleteOneCellWithTag("c"); },
         2,
         {Anim::Fade, Anim::Fade}},
    };
    // Each step changes the table, lays it out, and checks the rows shown and the animations
    // applied so far.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_NO_THROW(step.change(*table));
        table->layoutIfNeeded();
        EXPECT_EQ(table->numberOfRowsInSection(0), step.rows);
        EXPECT_EQ(table->updateAnimations(), step.fades);
    }
    // Of a, b, c and d, index 0 removed a and the tag removed c, leaving b then d.
    std::vector<std::string> shown;
    for (const auto& cell : table->AllCell()) {
        const auto text = cell->contentView()->subviews().front();
        shown.push_back(std::static_pointer_cast<UILabel>(text)->text());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"b", "d"}));
    // Each row shown is the very cell the table stores, with no reuse.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(table->cellForRowAtIndexPath(NSIndexPath(0, i)), table->AllCell()[i]);
}

}  // namespace
