/*
 * Tests a flow-laid collection view against one object serving as both data source and delegate,
 * whose per-section counts the tests change between calls. The fixture builds a 320 by 480 view
 * with 100 by 100 items spaced 10 apart over one section of 30. It registers LabelCell under
 * "item" and a plain reusable view as the section header under "year". LabelCell's static counters
 * tell how many cells were built and how many were recycled, CountingCollection counts
 * content-size updates, and CentringLayout reworks the flow's attributes after the base class
 * computes them. Tests call layoutIfNeeded before reading frames, cells or visible paths.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UICollectionView.h"
#include "UILabel.h"
#include "ViewTestSupport.h"

namespace {

// Counts across all instances how many cells were constructed and how many were prepared for
// reuse; SetUp zeroes both so each test starts from none.
class LabelCell : public UICollectionViewCell {
public:
    explicit LabelCell(CGRect frame) : UICollectionViewCell(frame) {
        ++made;
        label = std::make_shared<UILabel>(CGRectZero);
        contentView()->addSubview(label);
    }
    void prepareForReuse() override {
        UICollectionViewCell::prepareForReuse();
        ++reused;
    }
    std::shared_ptr<UILabel> label;
    static inline int made = 0;
    static inline int reused = 0;
};

// Reports one item count per entry of counts, so changing counts is how tests change the data;
// setResponds names the optional calls it answers: section count, supplementary views, select and
// deselect.
class Items : public UICollectionViewDataSource, public UICollectionViewDelegate {
public:
    Items() {
        UICollectionViewDataSource::setResponds(
            {UICollectionViewDataSourceOp::NumberOfSections,
             UICollectionViewDataSourceOp::ViewForSupplementaryElement});
        UICollectionViewDelegate::setResponds({UICollectionViewDelegateOp::DidSelectItem,
                                               UICollectionViewDelegateOp::DidDeselectItem});
    }
    int numberOfSectionsInCollectionView(UICollectionView&) override {
        return static_cast<int>(counts.size());
    }
    int numberOfItemsInSection(UICollectionView&, int section) override {
        // at() throws for a section beyond counts instead of reading past the vector.
        return counts.at(static_cast<size_t>(section));
    }
    std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(UICollectionView& view,
                                                                 const NSIndexPath& p) override {
        // The cast holds only because SetUp registered LabelCell under "item"; the text joins
        // section and item with a dot, so item 20 of section 0 reads "0.20".
        auto cell = std::static_pointer_cast<LabelCell>(
            view.dequeueReusableCellWithReuseIdentifier("item", p));
        cell->label->setText(std::to_string(p.section()) + "." + std::to_string(p.item()));
        return cell;
    }
    std::shared_ptr<UICollectionReusableView> viewForSupplementaryElementOfKind(
        UICollectionView& view, const std::string& kind, const NSIndexPath& p) override {
        // Passes the requested kind through with the "year" identifier, which SetUp registered
        // only for section headers.
        return view.dequeueReusableSupplementaryViewOfKind(kind, "year", p);
    }
    // Selection changes are logged with their item number so the tap test can see the deselect
    // arrive between the two selects.
    void didSelectItemAtIndexPath(UICollectionView&, const NSIndexPath& p) override {
        calls.push_back("didSelect " + std::to_string(p.item()));
    }
    void didDeselectItemAtIndexPath(UICollectionView&, const NSIndexPath& p) override {
        calls.push_back("didDeselect " + std::to_string(p.item()));
    }
    std::vector<int> counts;
    std::vector<std::string> calls;
};

// A layout that post-processes the flow's attributes: a lone item is centred.
class CentringLayout : public UICollectionViewFlowLayout {
public:
    UICollectionViewLayoutAttributesList layoutAttributesForElementsInRect(
        CGRect rect) const override {
        auto list = UICollectionViewFlowLayout::layoutAttributesForElementsInRect(rect);
        // Only when section 0 holds exactly one item is every attribute moved to the middle of the
        // bounds; for 320 by 480 and a 100 by 50 item the centre is (160, 240), so the origin is
        // (110, 215).
        if (collectionView()->numberOfItemsInSection(0) == 1) {
            for (auto& a : list) {
                const CGSize size = collectionView()->bounds().size;
                a->setCenter({size.width / 2, size.height / 2});
            }
        }
        return list;
    }
};

// A scroll view subclass hook: setContentSize is called by each layout pass.
class CountingCollection : public UICollectionView {
public:
    using UICollectionView::UICollectionView;
    // Counting each call lets the flow test confirm that layout passes set the content size.
    void setContentSize(CGSize size) override {
        ++contentSizeCalls;
        UICollectionView::setContentSize(size);
    }
    int contentSizeCalls = 0;
};

class CollectionViewTest : public ViewTest {
protected:
    // The counters are static, so they are zeroed before any cell is made; counts is filled before
    // the data source is set.
    void SetUp() override {
        ViewTest::SetUp();
        LabelCell::made = 0;
        LabelCell::reused = 0;
        items = std::make_shared<Items>();
        layout = std::make_shared<UICollectionViewFlowLayout>();
        layout->setItemSize({100, 100});
        layout->setMinimumLineSpacing(10);
        layout->setMinimumInteritemSpacing(10);
        view = std::make_shared<CountingCollection>(CGRectMake(0, 0, 320, 480), layout);
        view->registerClass<LabelCell>("item");
        view->registerSupplementaryClass<UICollectionReusableView>(
            UICollectionElementKindSectionHeader, "year");
        items->counts = {30};
        view->setDataSource(items);
        view->setDelegate(items);
    }
    std::shared_ptr<Items> items;
    std::shared_ptr<UICollectionViewFlowLayout> layout;
    std::shared_ptr<CountingCollection> view;
};

TEST_F(CollectionViewTest, FlowWrapsRowsToTheWidthAndSetsTheContentSize) {
    struct Case {
        UICollectionViewScrollDirection direction;
        UIEdgeInsets inset;
        CGSize header;
        NSIndexPath path;
        CGRect frame;
        CGSize content;
    };
    // In the second case the insets run top, left, bottom, right, so item 3 starts the second row
    // at 30 header + 5 inset + 100 + 10 = 145; in the third, four items use 400 of 480 points, the
    // 80 left over is shared by three gaps, and 30 items need 8 columns.
    const std::vector<Case> cases = {
        // Three 100-point items in 320 points: spread to both edges (spacing 10).
        {UICollectionViewScrollDirection::Vertical,
         {},
         {},
         {0, 4},
         CGRectMake(110, 110, 100, 100),
         {320, 1090}},
        {UICollectionViewScrollDirection::Vertical,
         {5, 10, 5, 10},
         {0, 30},
         {0, 3},
         // 300 points inside the insets hold two items, spread 100 apart.
         CGRectMake(210, 145, 100, 100),
         {320, 30 + 5 + 15 * 100 + 14 * 10 + 5}},
        // Horizontal: columns of four (480 points high), wrapping rightwards.
        {UICollectionViewScrollDirection::Horizontal,
         {},
         {},
         {0, 5},
         CGRectMake(110, 100 + 80 / 3.0, 100, 100),
         {8 * 100 + 7 * 10, 480}},
    };
    // The layout and view are shared by all cases, so each case sets all three properties, zeros
    // included, before its pass.
    for (const Case& c : cases) {
        layout->setScrollDirection(c.direction);
        layout->setSectionInset(c.inset);
        layout->setHeaderReferenceSize(c.header);
        view->layoutIfNeeded();
        auto a = view->layoutAttributesForItemAtIndexPath(c.path);
        ASSERT_TRUE(a);
        EXPECT_RECT_NEAR(a->frame(), c.frame.origin.x, c.frame.origin.y, c.frame.size.width,
                         c.frame.size.height);
        EXPECT_EQ(view->contentSize(), c.content);
    }
    // Three cases mean at least three layout passes, each reaching setContentSize.
    EXPECT_GE(view->contentSizeCalls, 3);
    // The header of the second case came from the data source.
    layout->setScrollDirection(UICollectionViewScrollDirection::Vertical);
    layout->setHeaderReferenceSize({0, 30});
    view->layoutIfNeeded();
    // With a 30-point header back on the vertical layout, section 0's header view comes from Items
    // and spans the full width.
    auto header = view->supplementaryViewForElementKind(UICollectionElementKindSectionHeader,
                                                        NSIndexPath(0, 0));
    ASSERT_TRUE(header);
    EXPECT_RECT_NEAR(header->frame(), 0, 0, 320, 30);
}

TEST_F(CollectionViewTest, OnlyVisibleItemsHaveCellsAndCellsAreReused) {
    view->layoutIfNeeded();
    // Rows at 0, 110, 220, 330, 440: five rows of three meet the 480 points.
    EXPECT_EQ(view->indexPathsForVisibleItems().size(), 15u);
    EXPECT_EQ(LabelCell::made, 15);
    // Item 20 is in the seventh row, starting at 660, so it has no cell yet.
    EXPECT_EQ(view->cellForItemAtIndexPath(NSIndexPath(0, 20)), nullptr);
    // At offset 550 the rows from 550 to 1090 hold items 15 to 29; the 15 cells leaving view are
    // recycled for them, so none is built and 15 are reused.
    view->setContentOffset({0, 550});
    auto visible = view->indexPathsForVisibleItems();
    EXPECT_EQ(visible.front(), NSIndexPath(0, 15));
    EXPECT_EQ(visible.back(), NSIndexPath(0, 29));
    EXPECT_EQ(LabelCell::made, 15);
    EXPECT_EQ(LabelCell::reused, 15);
    auto cell =
        std::static_pointer_cast<LabelCell>(view->cellForItemAtIndexPath(NSIndexPath(0, 20)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->label->text(), "0.20");
    EXPECT_EQ(view->indexPathForCell(*cell), NSIndexPath(0, 20));
    // The point (150, 850) lies in the row from 770 to 870, items 21 to 23, and in the column from
    // 110 to 210, hence item 22.
    EXPECT_EQ(view->indexPathForItemAtPoint({150, 550 + 300}), NSIndexPath(0, 22));
}

TEST_F(CollectionViewTest, BatchUpdatesCheckCountsAndCompleteOnTheRunLoop) {
    view->layoutIfNeeded();
    view->selectItemAtIndexPath(NSIndexPath(0, 5), false, UICollectionViewScrollPosition::None);
    std::vector<bool> finished;
    // Deleting two and inserting one takes 30 items to 29, matching the count set inside the
    // block.
    view->performBatchUpdates(
        [&] {
            items->counts[0] = 29;
            view->deleteItemsAtIndexPaths({NSIndexPath(0, 0), NSIndexPath(0, 1)});
            view->insertItemsAtIndexPaths({NSIndexPath(0, 10)});
        },
        [&](bool done) { finished.push_back(done); });
    // The completion is not called inside performBatchUpdates; it runs once, with true, after the
    // run loop is pumped and animations flushed.
    EXPECT_TRUE(finished.empty());
    pump();
    AnimationEngine::flush();
    EXPECT_EQ(finished, (std::vector<bool>{true}));
    EXPECT_EQ(view->numberOfItemsInSection(0), 29);
    // Deleting items 0 and 1 moves the selected item 5 to 3; the insert at 10 lies after it.
    EXPECT_EQ(view->indexPathsForSelectedItems(), (std::vector<NSIndexPath>{{0, 3}}));

    struct Case {
        const char* name;
        std::function<void()> update;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"insert without data", [&] { view->insertItemsAtIndexPaths({NSIndexPath(0, 0)}); },
         "(1 inserted, 0 deleted)"},
        {"delete without data", [&] { view->deleteItemsAtIndexPaths({NSIndexPath(0, 0)}); },
         "invalid number of items in section 0"},
        {"data without update",
         [&] { view->performBatchUpdates([&] { items->counts[0] = 40; }, nullptr); },
         "after the update (40) must be equal to the number of items contained in that section "
         "before the update (29)"},
        {"sections", [&] { view->deleteSections(NSIndexSet(0)); }, "invalid number of sections"},
        {"beyond", [&] { view->reloadItemsAtIndexPaths({NSIndexPath(0, 99)}); },
         "attempt to reload item {0, 99}"},
    };
    for (const Case& c : cases) {
        // counts is reset before each case because the third case changes it.
        items->counts = {29};
        // Each update must throw with the given reason; reaching ADD_FAILURE means it did not.
        try {
            c.update();
            ADD_FAILURE() << c.name;
        } catch (const NSInternalInconsistencyException& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos)
                << c.name << ": " << e.what();
        }
        // After a rejected update the view still reports its previous 29 items, whatever counts
        // was set to.
        EXPECT_EQ(view->numberOfItemsInSection(0), 29) << c.name;
    }
    items->counts = {29, 2};
    // Inserting a section agrees with counts now holding two sections, so it is accepted.
    view->insertSections(NSIndexSet(1));
    EXPECT_EQ(view->numberOfSections(), 2);
    // An identifier with no registered class throws rather than returning null.
    EXPECT_THROW(view->dequeueReusableCellWithReuseIdentifier("nothing", NSIndexPath(0, 0)),
                 NSInternalInconsistencyException);
}

TEST_F(CollectionViewTest, TapsSelectAndLayoutSubclassesPostProcess) {
    view->layoutIfNeeded();
    // Tapping item 2 while item 1 is selected deselects 1 first, as the logged order shows.
    EXPECT_TRUE(view->tapItem(NSIndexPath(0, 1)));
    EXPECT_TRUE(view->tapItem(NSIndexPath(0, 2)));
    EXPECT_EQ(items->calls,
              (std::vector<std::string>{"didSelect 1", "didDeselect 1", "didSelect 2"}));
    EXPECT_TRUE(view->cellForItemAtIndexPath(NSIndexPath(0, 2))->isSelected());
    EXPECT_FALSE(view->cellForItemAtIndexPath(NSIndexPath(0, 1))->isSelected());

    // reloadData makes the view ask the data source again after the single-item count is set.
    auto centring = std::make_shared<CentringLayout>();
    centring->setItemSize({100, 50});
    view->setCollectionViewLayout(centring);
    items->counts = {1};
    view->reloadData();
    view->layoutIfNeeded();
    auto cell = view->cellForItemAtIndexPath(NSIndexPath(0, 0));
    ASSERT_TRUE(cell);
    EXPECT_RECT_NEAR(cell->frame(), 110, 215, 100, 50);

    // Paging over a horizontal strip lands on whole widths.
    layout->setScrollDirection(UICollectionViewScrollDirection::Horizontal);
    // This is the fixture's flow layout turned horizontal, so 30 items form a strip much wider
    // than the 320-point view.
    view->setCollectionViewLayout(layout);
    items->counts = {30};
    view->reloadData();
    view->setPagingEnabled(true);
    view->layoutIfNeeded();
    view->drag({200, 0}, {0.5, 0});
    AnimationEngine::advance(3);
    // After three seconds of animation the offset rests on exactly one page width.
    EXPECT_EQ(view->contentOffset().x, 320);
    EXPECT_FALSE(view->indexPathsForVisibleItems().empty());
}

}  // namespace
