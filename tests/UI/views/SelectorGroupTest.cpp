// Groups of choice controls: how they share out rows, the single- and multiple-choice rules
// under a person's taps and under code, and the demonstration view of every look.

#include "CSelectorGroup.h"
#include "RunLoop.h"
#include "Snapshot.h"
#include "UIColorExtend.h"
#include "ViewsTestSupport.h"

namespace {

// Builds the titles "Option 1" to "Option <count>". A count of zero or less gives an empty list,
// which the empty-group case relies on.
std::vector<std::string> selectorGroupTitles(int count) {
    std::vector<std::string> titles;
    for (int i = 0; i < count; ++i) titles.push_back("Option " + std::to_string(i + 1));
    return titles;
}

// The helper puts a group on the window and counts its value-changed events, so each test can
// check which changes reach targets.
class SelectorGroupTest : public ViewsTest {
protected:
    // The height is set to the group's fit height before the group joins the window and lays out.
    // This way the cell grid is worked out against the size the group asks for. The width stays as
    // constructed.
    std::shared_ptr<CSelectorGroup> show(std::shared_ptr<CSelectorGroup> group) {
        CGRect frame = group->frame();
        frame.size.height = group->fitSize().height;
        group->setFrame(frame);
        window->addSubview(group);
        // Each value-changed action adds one to events. Taps are expected to raise it; changes
        // made from code are not.
        group->addTarget(this,
                         UIControlAction{"changed:", [this](UIControl&, UIEvent*) { ++events; }},
                         UIControlEventValueChanged);
        group->layoutIfNeeded();
        return group;
    }
    // Flattens an index set into a vector in the set's ascending order, so it can be compared with
    // a braced list.
    static std::vector<size_t> indexes(const NSIndexSet& set) {
        std::vector<size_t> out;
        set.enumerateIndexesUsingBlock([&out](size_t i, bool&) { out.push_back(i); });
        return out;
    }

    int events = 0;
};

// Checks how many items a row takes. The number that fits is lowered so the rows come out even.
// For example, 5 items with room for 4 need 2 rows, and 5 shared over 2 rows gives 3 a row rather
// than 4 and 1.
TEST_F(SelectorGroupTest, ItemsPerRowEvenOutTheRows) {
    struct Row {
        int items;
        CGFloat groupWidth;
        float itemWidth;
        int perRow;
    };
    const Row rows[] = {
        {10, 320, 60, 4},  // room for 4: rows of 4, 4 and 2
        {5, 320, 60, 3},   // room for 4: rows of 3 and 2
        {7, 240, 60, 3},   // room for 3: stays 3
        {8, 320, 60, 4},   // full rows
        {3, 100, 200, 1},  // wider than the group: one a row
        {3, 320, 0, 3},    // 16 would fit: as many as there are
        {1, 0, 60, 1},     // no width at all
        {6, 320, 140, 2},  // room for 2
        {9, 500, 80, 5},   // room for 5: rows of 5 and 4
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.items << " in " << row.groupWidth);
        // Each case builds a fresh group of the given width. The 100-point height plays no part in
        // the count.
        CSelectorGroup group(CGRectMake(0, 0, row.groupWidth, 100), selectorGroupTitles(row.items),
                             SelectorGroupTypeMultiple);
        EXPECT_EQ(group.calculateSuitableItemNumberPerLineWithItemWidth(row.itemWidth), row.perRow);
    }
}

TEST_F(SelectorGroupTest, FitsAndLaysOutItsCells) {
    auto group = std::make_shared<CSelectorGroup>(CGRectMake(0, 40, 320, 0), selectorGroupTitles(5),
                                                  SelectorGroupTypeSingle);
    // The common item size is the widest width and tallest height among the items' own fit sizes,
    // as the loop below checks.
    const CGSize item = group->calculateFitItemSize();
    ASSERT_GT(item.width, 0);
    CGSize widest{0, 0};
    for (const auto& s : group->selectors()) {
        widest.width = std::max(widest.width, s->fitSize().width);
        widest.height = std::max(widest.height, s->fitSize().height);
    }
    EXPECT_EQ(item, widest);
    const int k = group->calculateSuitableItemNumberPerLineWithItemWidth(item.width);
    // Ceiling division: 5 items at 3 a row gives (5 + 2) / 3 = 2 rows.
    const int rows = (5 + k - 1) / k;
    // The fit height stacks the rows with a 10-point gap between each pair. With 2 rows of height
    // h that is 2h + 10, and the width stays at the group's 320.
    EXPECT_EQ(group->fitSize(), CGSizeMake(320, rows * item.height + (rows - 1) * 10));
    show(group);
    // Cells share the width equally and share the laid-out height equally among rows. Each cell is
    // stretched to fill its slot in the grid.
    const CGFloat cw = 320.0 / k;
    const CGFloat rh = group->bounds().size.height / rows;
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const auto& s = group->selectors()[i];
        // Each tag is the item's position, and a single-choice group gives radio signs. Its items
        // do not toggle themselves on a tap, so the group decides the selection.
        EXPECT_EQ(s->tag(), i);
        EXPECT_EQ(s->selectorSignType(), SelectorSignTypeRadio);
        EXPECT_FALSE(s->changeSelectedStateWhenTouchUpInside());
        EXPECT_NEAR(s->frame().origin.x, cw * (i % k), 1e-4);
        EXPECT_NEAR(s->frame().origin.y, rh * (i / k), 1e-4);
        EXPECT_NEAR(s->frame().size.width, cw, 1e-4);
        EXPECT_NEAR(s->frame().size.height, rh, 1e-4);
    }

    // One a row when not arranged.
    group->setAutoArrange(false);
    // With arrangement off, each item is its own row: 5 rows give 5h + 4 gaps of 10.
    EXPECT_EQ(group->fitSize(), CGSizeMake(320, 5 * item.height + 4 * 10));
    // The frame must be grown to the new fit height and laid out again before item frames are
    // read.
    group->setFrame(CGRectMake(0, 40, 320, group->fitSize().height));
    group->layoutIfNeeded();
    EXPECT_NEAR(group->selectors()[4]->frame().origin.y, 4 * (item.height + 8), 1e-4);
    // In a single column, each item spans the full 320 width.
    EXPECT_NEAR(group->selectors()[4]->frame().size.width, 320, 1e-4);

    // Nothing to lay out: zero size, no layout, no crash.
    auto empty = std::make_shared<CSelectorGroup>(
        CGRectMake(0, 0, 320, 50), std::vector<std::string>{}, SelectorGroupTypeSingle);
    EXPECT_EQ(empty->fitSize(), CGSizeZero);
    EXPECT_EQ(empty->calculateFitItemSize(), CGSizeZero);
    empty->layoutIfNeeded();
    EXPECT_TRUE(empty->selectors().empty());
    // The empty group reports the named no-selection constant and an empty set.
    EXPECT_EQ(empty->currentSelectedIndex(), CSelectorGroup::kNoSelection);
    EXPECT_EQ(empty->selectedIndexSet()->count(), 0u);
}

TEST_F(SelectorGroupTest, SingleChoiceUnderTaps) {
    auto group = show(std::make_shared<CSelectorGroup>(
        CGRectMake(0, 40, 320, 0), selectorGroupTitles(4), SelectorGroupTypeSingle));
    // Before any tap, nothing is current.
    EXPECT_EQ(group->currentSelectedIndex(), 0x7fffffffu);
    // tapView is expected to report that the tap was delivered; the test stops if it was not.
    ASSERT_TRUE(HeadlessHost::tapView(*group->selectors()[1]));
    EXPECT_EQ(group->currentSelectedIndex(), 1u);
    EXPECT_EQ(events, 1);
    // The change animates: the radio's circle shrinks on the screen.
    EXPECT_TRUE(group->selectors()[1]->signView()->radioCircleView()->layer()->animationForKey(
        "transform"));
    // Waits past the sign's 0.25 s animation so that the next tap starts from a settled state.
    RunLoop::main().runFor(0.3);

    // The selected one again: nothing at all.
    ASSERT_TRUE(HeadlessHost::tapView(*group->selectors()[1]));
    // Tapping the current item again neither clears it nor sends an event. Under taps, a
    // single-choice group keeps its one selection.
    EXPECT_EQ(events, 1);
    EXPECT_TRUE(group->selectors()[1]->isSelected());

    // A tap on another item moves the choice: the old item is cleared and one event is sent.
    ASSERT_TRUE(HeadlessHost::tapView(*group->selectors()[3]));
    EXPECT_EQ(events, 2);
    EXPECT_FALSE(group->selectors()[1]->isSelected());
    EXPECT_TRUE(group->selectors()[3]->isSelected());
    EXPECT_EQ(group->currentSelectedIndex(), 3u);
    EXPECT_EQ(indexes(*group->selectedIndexSet()), (std::vector<size_t>{3}));

    // Without animation the change lands at once.
    group->setChangeStateAnimated(false);
    // With animation off, no transform animation is added, and the circle is at the selected scale
    // of 0.375 at once.
    ASSERT_TRUE(HeadlessHost::tapView(*group->selectors()[0]));
    EXPECT_FALSE(group->selectors()[0]->signView()->radioCircleView()->layer()->animationForKey(
        "transform"));
    EXPECT_EQ(group->selectors()[0]->signView()->radioCircleView()->transform(),
              CGAffineTransformMakeScale(0.375, 0.375));
    EXPECT_EQ(group->currentSelectedIndex(), 0u);
}

TEST_F(SelectorGroupTest, MultipleChoiceUnderTaps) {
    auto group = show(std::make_shared<CSelectorGroup>(
        CGRectMake(0, 40, 320, 0), selectorGroupTitles(5), SelectorGroupTypeMultiple));
    // A multiple-choice group gives its items check-box signs.
    EXPECT_EQ(group->selectors()[0]->selectorSignType(), SelectorSignTypeCheckBox);
    // Item 2 is tapped twice and toggles back off, leaving 0 and 4. Each of the four taps counts
    // as a change.
    for (int i : {0, 2, 4, 2}) ASSERT_TRUE(HeadlessHost::tapView(*group->selectors()[i]));
    EXPECT_EQ(events, 4);
    EXPECT_EQ(indexes(*group->selectedIndexSet()), (std::vector<size_t>{0, 4}));
    // A multiple-choice group reports no current index, whatever is selected.
    EXPECT_EQ(group->currentSelectedIndex(), 0x7fffffffu);

    // Disabled, nothing changes.
    group->setEnabled(false);
    // Disabling the group disables each of its items.
    EXPECT_FALSE(group->selectors()[1]->isEnabled());
    HeadlessHost::tapView(*group->selectors()[1]);
    // The tap on a disabled item sends no event and leaves the set as it was.
    EXPECT_EQ(events, 4);
    EXPECT_EQ(indexes(*group->selectedIndexSet()), (std::vector<size_t>{0, 4}));
}

// Drives selection from code. Each step sets one index, then checks the current index and the set;
// no step may raise an event.
TEST_F(SelectorGroupTest, ChangesFromCodeFollowTheRuleSilently) {
    struct Step {
        bool selected;
        int index;
        unsigned current;
        std::vector<size_t> set;
    };
    // Rules checked, in order: clearing an item that is not current is ignored, and selecting the
    // current item again changes nothing. Clearing the current item leaves nothing chosen, and
    // indexes outside 0..2 (7 and −1) are ignored.
    const Step single[] = {
        {true, 2, 2, {2}},          {false, 1, 2, {2}},  // not the current one: nothing
        {true, 0, 0, {0}},                               // moves the choice
        {true, 0, 0, {0}},          {false, 0, 0x7fffffff, {}},
        {true, 7, 0x7fffffff, {}},  // no such item
        {true, -1, 0x7fffffff, {}},
    };
    auto group = show(std::make_shared<CSelectorGroup>(
        CGRectMake(0, 40, 320, 0), selectorGroupTitles(3), SelectorGroupTypeSingle));
    for (const Step& step : single) {
        SCOPED_TRACE(::testing::Message() << step.selected << " " << step.index);
        // The third argument is true here and false in the multiple case; both paths are expected
        // to stay silent.
        group->setSelectedForSelectorAtIndex(step.selected, step.index, true);
        EXPECT_EQ(group->currentSelectedIndex(), step.current);
        EXPECT_EQ(indexes(*group->selectedIndexSet()), step.set);
    }
    // After a NO from code the user's tap selects again.
    ASSERT_TRUE(HeadlessHost::tapView(*group->selectors()[0]));
    EXPECT_EQ(group->currentSelectedIndex(), 0u);
    EXPECT_EQ(events, 1);

    // In a multiple group, indexes are added and removed one by one. Clearing one that was never
    // set (1) does nothing, and the current index never moves from the no-selection value.
    const Step multiple[] = {
        {true, 2, 0x7fffffff, {2}},
        {true, 0, 0x7fffffff, {0, 2}},
        {false, 2, 0x7fffffff, {0}},
        {false, 1, 0x7fffffff, {0}},
    };
    auto many = show(std::make_shared<CSelectorGroup>(
        CGRectMake(0, 200, 320, 0), selectorGroupTitles(3), SelectorGroupTypeMultiple));
    for (const Step& step : multiple) {
        SCOPED_TRACE(::testing::Message() << step.selected << " " << step.index);
        many->setSelectedForSelectorAtIndex(step.selected, step.index, false);
        EXPECT_EQ(many->currentSelectedIndex(), step.current);
        EXPECT_EQ(indexes(*many->selectedIndexSet()), step.set);
    }
    // The count is still one, because the four code changes on the second group sent nothing. The
    // fixture's counter is shared by both groups.
    EXPECT_EQ(events, 1);
}

TEST_F(SelectorGroupTest, PassesLooksToEveryItem) {
    auto image = UIImage::imageNamed("unselect_unique.png");
    // Built from a pair of images, every item gets an image sign.
    auto group = show(std::make_shared<CSelectorGroup>(
        CGRectMake(0, 40, 320, 0), selectorGroupTitles(3), image,
        UIImage::imageNamed("select_unique.png"), SelectorGroupTypeSingle));
    for (const auto& s : group->selectors())
        EXPECT_EQ(s->selectorSignType(), SelectorSignTypeImage);
    ASSERT_TRUE(HeadlessHost::tapView(*group->selectors()[2]));
    // Selecting an image item shows its highlighted image.
    EXPECT_TRUE(group->selectors()[2]->signView()->imageView()->isHighlighted());

    auto plain = show(std::make_shared<CSelectorGroup>(
        CGRectMake(0, 200, 320, 0), selectorGroupTitles(3), SelectorGroupTypeMultiple));
    // Look setters on the group are passed on to each item it already holds.
    plain->setAlign(SelectorAlignRight);
    plain->setDirection(SelectorDirectionTitleFirst);
    plain->setRenderColor(UIColorExtend::colorWithHex(0x2ECC71));
    plain->setTitleLabelFont(UIFont::systemFontOfSize(18));
    for (const auto& s : plain->selectors()) {
        EXPECT_EQ(s->align(), SelectorAlignRight);
        EXPECT_EQ(s->direction(), SelectorDirectionTitleFirst);
        // Colours are compared by value with isEqual, not by pointer.
        EXPECT_TRUE(s->renderColor()->isEqual(*UIColorExtend::colorWithHex(0x2ECC71)));
        EXPECT_EQ(s->titleLabel()->font()->pointSize(), 18);
    }
}

TEST_F(SelectorGroupTest, DemonstrationShowsEveryLook) {
    // The demonstration is a scrolling view whose content is taller than its 480-point frame.
    auto demo = CSelectorGroup::testViewWithFrame(CGRectMake(0, 0, 320, 480));
    window->addSubview(demo);
    window->layoutIfNeeded();
    EXPECT_TRUE(demo->backgroundColor()->isEqual(*UIColor::whiteColor()));
    EXPECT_GT(demo->contentSize().height, 480);
    // The sign matrix is found by its accessibility label and should hold 2 × 8 × 8 sign views.
    auto* matrix = HeadlessHost::findByAccessibilityLabel(*demo, "sign matrix");
    ASSERT_TRUE(matrix);
    auto signs = HeadlessHost::findByClass<CSelectorSignView>(*matrix);
    EXPECT_EQ(signs.size(), 2u * 8 * 8);
    // 2 image groups, 11 numbered, 10 fonts, 2 of long titles.
    auto groups = HeadlessHost::findByClass<CSelectorGroup>(*demo);
    // 25 = 2 + 11 + 10 + 2, as the comment above counts them.
    EXPECT_EQ(groups.size(), 25u);
    // Groups are expected in top-to-bottom order. Each is sized to its fit height and starts at
    // least 20 points below the previous group's bottom.
    CGFloat lastBottom = 0;
    for (CSelectorGroup* g : groups) {
        EXPECT_EQ(g->frame().size.height, g->fitSize().height);
        EXPECT_GE(g->frame().origin.y, lastBottom);
        lastBottom = g->frame().origin.y + g->frame().size.height + 20;
    }
    // Saved at scale 2; a non-empty return is taken to mean the snapshot was written.
    EXPECT_FALSE(Snapshot::save(*matrix, "selector_sign_matrix", 2).empty());

    // The whole of it, on one tall page.
    const CGFloat tall = demo->contentSize().height;
    // With a frame as tall as the content, the page shows everything at once, and its content
    // height equals that frame height.
    auto page = CSelectorGroup::testViewWithFrame(CGRectMake(0, 0, 320, tall));
    window->addSubview(page);
    EXPECT_EQ(page->contentSize().height, tall);
    EXPECT_FALSE(Snapshot::save(*page, "selector_demo", 1).empty());
}

}  // namespace
