#pragma once
// A collection view: items in sections placed by a layout object (a flow layout of rows
// or columns, or a custom one), with supplementary views such as section headers.
//
// As with the table view, only the elements whose layout attributes meet the visible
// rectangle have views; views that leave it are parked under their reuse identifiers and
// handed out again by the dequeue calls. Updates (insert/delete/reload of items and
// sections, alone or inside performBatchUpdates) are checked against the data source and
// throw NSInternalInconsistencyException when the counts do not add up. They apply at
// once; the batch completion runs on the main run loop with finished = true.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "NSIndexPath.h"
#include "NSIndexSet.h"
#include "NSInternalInconsistencyException.h"
#include "UICollectionViewCell.h"
#include "UICollectionViewLayout.h"
#include "UIScrollView.h"

class UICollectionView;

enum class UICollectionViewDataSourceOp { NumberOfSections, ViewForSupplementaryElement };

class UICollectionViewDataSource : public OptionalMethods<UICollectionViewDataSourceOp> {
public:
    virtual int numberOfItemsInSection(UICollectionView& view, int section) = 0;
    virtual std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(
        UICollectionView& view, const NSIndexPath& indexPath) = 0;
    virtual int numberOfSectionsInCollectionView(UICollectionView&) { return 1; }
    virtual std::shared_ptr<UICollectionReusableView> viewForSupplementaryElementOfKind(
        UICollectionView&, const std::string& /*kind*/, const NSIndexPath&) {
        return nullptr;
    }
};

enum class UICollectionViewDelegateOp {
    ShouldHighlightItem,
    ShouldSelectItem,
    DidSelectItem,
    DidDeselectItem,
    WillDisplayCell,
    DidEndDisplayingCell,
};

class UICollectionViewDelegate : public UIScrollViewDelegate,
                                 public OptionalMethods<UICollectionViewDelegateOp> {
public:
    using OptionalMethods<UIScrollViewDelegateOp>::responds;
    using OptionalMethods<UICollectionViewDelegateOp>::responds;

    virtual bool shouldHighlightItemAtIndexPath(UICollectionView&, const NSIndexPath&) {
        return true;
    }
    virtual bool shouldSelectItemAtIndexPath(UICollectionView&, const NSIndexPath&) { return true; }
    virtual void didSelectItemAtIndexPath(UICollectionView&, const NSIndexPath&) {}
    virtual void didDeselectItemAtIndexPath(UICollectionView&, const NSIndexPath&) {}
    virtual void willDisplayCell(UICollectionView&, UICollectionViewCell&, const NSIndexPath&) {}
    virtual void didEndDisplayingCell(UICollectionView&, UICollectionViewCell&,
                                      const NSIndexPath&) {}

protected:
    using OptionalMethods<UIScrollViewDelegateOp>::setResponds;
    using OptionalMethods<UICollectionViewDelegateOp>::setResponds;
};

enum class UICollectionViewScrollPosition : unsigned {
    None = 0,
    Top = 1 << 0,
    CenteredVertically = 1 << 1,
    Bottom = 1 << 2,
    Left = 1 << 3,
    CenteredHorizontally = 1 << 4,
    Right = 1 << 5,
};

class UICollectionView : public UIScrollView {
public:
    UICollectionView(CGRect frame, std::shared_ptr<UICollectionViewLayout> layout);
    ~UICollectionView() override;

    std::string className() const override { return "UICollectionView"; }

    const std::shared_ptr<UICollectionViewLayout>& collectionViewLayout() const { return m_layout; }
    void setCollectionViewLayout(std::shared_ptr<UICollectionViewLayout> layout);

    const std::weak_ptr<UICollectionViewDataSource>& dataSource() const { return m_dataSource; }
    void setDataSource(std::weak_ptr<UICollectionViewDataSource> dataSource);
    const std::weak_ptr<UICollectionViewDelegate>& collectionDelegate() const {
        return m_collectionDelegate;
    }
    // Sets the scroll view's delegate too.
    void setDelegate(std::weak_ptr<UICollectionViewDelegate> delegate);

    // --- Reuse ----------------------------------------------------------------------------
    using ViewFactory = std::function<std::shared_ptr<UICollectionReusableView>()>;
    // registerClass:forCellWithReuseIdentifier:.
    void registerCellFactory(const std::string& reuseIdentifier, ViewFactory factory);
    template <class Cell>
    void registerClass(const std::string& reuseIdentifier) {
        registerCellFactory(reuseIdentifier, [] { return std::make_shared<Cell>(CGRectZero); });
    }
    // registerClass:forSupplementaryViewOfKind:withReuseIdentifier:.
    void registerSupplementaryFactory(const std::string& kind, const std::string& reuseIdentifier,
                                      ViewFactory factory);
    template <class View>
    void registerSupplementaryClass(const std::string& kind, const std::string& reuseIdentifier) {
        registerSupplementaryFactory(kind, reuseIdentifier,
                                     [] { return std::make_shared<View>(CGRectZero); });
    }
    // A parked cell (prepared for reuse) or a new one of the registered class; throws
    // NSInternalInconsistencyException when nothing is registered under the identifier.
    std::shared_ptr<UICollectionViewCell> dequeueReusableCellWithReuseIdentifier(
        const std::string& reuseIdentifier, const NSIndexPath& indexPath);
    std::shared_ptr<UICollectionReusableView> dequeueReusableSupplementaryViewOfKind(
        const std::string& kind, const std::string& reuseIdentifier, const NSIndexPath& indexPath);

    // --- Data -----------------------------------------------------------------------------
    void reloadData();
    int numberOfSections();
    int numberOfItemsInSection(int section);
    std::shared_ptr<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
        const NSIndexPath& path);

    // --- Visible items ----------------------------------------------------------------------
    std::vector<std::shared_ptr<UICollectionViewCell>> visibleCells();
    std::vector<NSIndexPath> indexPathsForVisibleItems();
    // The item's cell when it is visible, else none.
    std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(const NSIndexPath& indexPath);
    std::optional<NSIndexPath> indexPathForCell(const UICollectionViewCell& cell);
    std::optional<NSIndexPath> indexPathForItemAtPoint(CGPoint point);
    // The supplementary view showing for the kind and index path, if any.
    std::shared_ptr<UICollectionReusableView> supplementaryViewForElementKind(
        const std::string& kind, const NSIndexPath& indexPath);

    // --- Updates ----------------------------------------------------------------------------
    void insertItemsAtIndexPaths(const std::vector<NSIndexPath>& paths);
    void deleteItemsAtIndexPaths(const std::vector<NSIndexPath>& paths);
    void reloadItemsAtIndexPaths(const std::vector<NSIndexPath>& paths);
    void insertSections(const NSIndexSet& sections);
    void deleteSections(const NSIndexSet& sections);
    void reloadSections(const NSIndexSet& sections);
    // Runs the updates as one (the data source changes inside the block); the completion
    // hears finished = true on the main run loop.
    void performBatchUpdates(const std::function<void()>& updates,
                             std::function<void(bool finished)> completion);

    // --- Selection and scrolling --------------------------------------------------------------
    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }
    bool allowsMultipleSelection() const { return m_allowsMultipleSelection; }
    void setAllowsMultipleSelection(bool allows) { m_allowsMultipleSelection = allows; }
    std::vector<NSIndexPath> indexPathsForSelectedItems() const;
    void selectItemAtIndexPath(const NSIndexPath& indexPath, bool animated,
                               UICollectionViewScrollPosition position);
    void deselectItemAtIndexPath(const NSIndexPath& indexPath, bool animated);
    void scrollToItemAtIndexPath(const NSIndexPath& indexPath,
                                 UICollectionViewScrollPosition position, bool animated);

    // --- Test API -------------------------------------------------------------------------------
    // A tap on the item (scrolled into view first): shouldHighlight, shouldSelect, the
    // deselection of the others (single selection), didSelect. False when not selected.
    bool tapItem(const NSIndexPath& indexPath);

    // --- Internals ------------------------------------------------------------------------------
    void layoutSubviews() override;
    void setContentOffset(CGPoint offset) override;
    using UIScrollView::setContentOffset;
    // Called by the layout's invalidateLayout.
    void layoutInvalidated();

protected:
    void resizeSubviewsWithOldSize(CGSize oldSize) override;

private:
    // Identifies a shown element: category, kind, index path.
    using ElementKey = std::tuple<int, std::string, NSIndexPath>;
    struct Pending;

    void ensureCounts();
    void ensureLayout();
    void updateVisibleElements();
    void park(const ElementKey& key, const std::shared_ptr<UICollectionReusableView>& view);
    void dropAll();
    bool validPath(const NSIndexPath& path);
    void applyPending();
    template <typename Change>
    void asUpdate(Change&& change);
    std::shared_ptr<UICollectionReusableView> dequeue(const std::string& key);

    std::shared_ptr<UICollectionViewLayout> m_layout;
    std::weak_ptr<UICollectionViewDataSource> m_dataSource;
    std::weak_ptr<UICollectionViewDelegate> m_collectionDelegate;
    std::unordered_map<std::string, ViewFactory> m_factories;
    std::unordered_map<std::string, std::vector<std::shared_ptr<UICollectionReusableView>>>
        m_parked;
    std::map<ElementKey, std::shared_ptr<UICollectionReusableView>> m_visible;
    std::vector<int> m_counts;
    std::vector<NSIndexPath> m_selected;
    std::unique_ptr<Pending> m_pending;
    int m_batchDepth = 0;
    bool m_countsValid = false;
    bool m_layoutValid = false;
    bool m_elementsValid = false;
    bool m_updating = false;
    bool m_allowsSelection = true;
    bool m_allowsMultipleSelection = false;
};
