/*
 * Implements a scrolling view that asks a layout object for element attributes and a data source
 * for cells and supplementary views, keeping as subviews only those the layout places in the
 * bounds and parking the rest in reuse pools keyed by kind and reuse identifier. Counts, layout
 * and shown elements are cached behind validity flags and rebuilt in that order: ensureCounts,
 * ensureLayout, updateVisibleElements. Queries rebuild stale elements first. Insert, delete and
 * reload calls gather into one Pending record, with nested calls joining the outermost.
 * applyPending then checks the record against fresh counts, carries the selection to the new paths
 * and asks for every view again. The selection is a list of index paths held apart from the views
 * and pushed into cells as they are shown.
 */
#include "UICollectionView.h"

#include <algorithm>

#include "AnimationEngine.h"
#include "BatchUpdate.h"

namespace {

std::string pathText(const NSIndexPath& p) {
    return "{" + std::to_string(p.section()) + ", " + std::to_string(p.item()) + "}";
}

// The prefixes and separator keep cell and supplementary keys apart in m_factories and m_parked,
// and keep a kind apart from an identifier.
std::string cellKey(const std::string& id) {
    return "cell\x1f" + id;
}

std::string supplementaryKey(const std::string& kind, const std::string& id) {
    return "supplementary\x1f" + kind + "\x1f" + id;
}

}  // namespace

// What one update changes; a collection view does not move sections or items.
struct UICollectionView::Pending : BatchUpdate {
    Pending() : BatchUpdate({"item", "items", "collection view", false}) {}
};

UICollectionView::UICollectionView(CGRect frame, std::shared_ptr<UICollectionViewLayout> layout)
    : UIScrollView(frame) {
    setBackgroundColor(UIColor::blackColor());
    // A null layout here gets a new flow layout through setCollectionViewLayout.
    setCollectionViewLayout(std::move(layout));
}

UICollectionView::~UICollectionView() {
    // Clears the layout's back pointer only if it still names this view, so a layout handed on to
    // another collection view keeps that link.
    if (m_layout && m_layout->collectionView() == this) m_layout->setCollectionView(nullptr);
}

void UICollectionView::setCollectionViewLayout(std::shared_ptr<UICollectionViewLayout> layout) {
    // The old layout is detached the same way before the new one is attached; a null layout is
    // replaced by a new flow layout.
    if (m_layout && m_layout->collectionView() == this) m_layout->setCollectionView(nullptr);
    m_layout = layout ? std::move(layout) : std::make_shared<UICollectionViewFlowLayout>();
    m_layout->setCollectionView(this);
    // Only marks layout and elements stale; the views already shown stay until the next layout
    // pass rebuilds them.
    layoutInvalidated();
}

void UICollectionView::setDataSource(std::weak_ptr<UICollectionViewDataSource> dataSource) {
    m_dataSource = std::move(dataSource);
    // A new data source drops every shown view and the selection through reloadData.
    reloadData();
}

void UICollectionView::setDelegate(std::weak_ptr<UICollectionViewDelegate> delegate) {
    m_collectionDelegate = delegate;
    // The same object also becomes the scroll view delegate; if it has already expired, the scroll
    // view gets an empty one.
    UIScrollView::setDelegate(std::weak_ptr<UIScrollViewDelegate>(delegate.lock()));
}

void UICollectionView::layoutInvalidated() {
    m_layoutValid = false;
    m_elementsValid = false;
    setNeedsLayout();
}

// --- Reuse --------------------------------------------------------------------------------

void UICollectionView::registerCellFactory(const std::string& reuseIdentifier,
                                           ViewFactory factory) {
    // Registering again under the same identifier replaces the factory.
    m_factories[cellKey(reuseIdentifier)] = std::move(factory);
}

void UICollectionView::registerSupplementaryFactory(const std::string& kind,
                                                    const std::string& reuseIdentifier,
                                                    ViewFactory factory) {
    m_factories[supplementaryKey(kind, reuseIdentifier)] = std::move(factory);
}

std::shared_ptr<UICollectionReusableView> UICollectionView::dequeue(const std::string& key) {
    // Parked views are reused last in, first out and get prepareForReuse; views fresh from a
    // factory do not. Returns null when nothing is parked and no usable factory is registered.
    auto parked = m_parked.find(key);
    if (parked != m_parked.end() && !parked->second.empty()) {
        auto view = std::move(parked->second.back());
        parked->second.pop_back();
        view->prepareForReuse();
        return view;
    }
    auto factory = m_factories.find(key);
    if (factory == m_factories.end() || !factory->second) return nullptr;
    return factory->second();
}

std::shared_ptr<UICollectionViewCell> UICollectionView::dequeueReusableCellWithReuseIdentifier(
    const std::string& reuseIdentifier, const NSIndexPath& indexPath) {
    auto view = dequeue(cellKey(reuseIdentifier));
    // Also throws when the registered factory makes a view that is not a cell.
    auto cell = std::dynamic_pointer_cast<UICollectionViewCell>(view);
    if (!cell) {
        throw NSInternalInconsistencyException("could not dequeue a cell with identifier " +
                                               reuseIdentifier +
                                               " - must register a cell class for the identifier");
    }
    cell->setReuseIdentifier(reuseIdentifier);
    // Attributes are applied only if the layout has some for the path.
    if (auto a = layoutAttributesForItemAtIndexPath(indexPath)) cell->applyLayoutAttributes(*a);
    return cell;
}

std::shared_ptr<UICollectionReusableView> UICollectionView::dequeueReusableSupplementaryViewOfKind(
    const std::string& kind, const std::string& reuseIdentifier, const NSIndexPath& indexPath) {
    auto view = dequeue(supplementaryKey(kind, reuseIdentifier));
    if (!view) {
        throw NSInternalInconsistencyException(
            "could not dequeue a view of kind " + kind + " with identifier " + reuseIdentifier +
            " - must register a class for the kind and identifier");
    }
    view->setReuseIdentifier(reuseIdentifier);
    // The layout is brought up to date first because it is asked directly here, not through
    // layoutAttributesForItemAtIndexPath.
    ensureLayout();
    if (auto a = m_layout->layoutAttributesForSupplementaryViewOfKind(kind, indexPath))
        view->applyLayoutAttributes(*a);
    return view;
}

// --- Data ---------------------------------------------------------------------------------

void UICollectionView::ensureCounts() {
    if (m_countsValid) return;
    // The flag is set before the data source is asked, so a count query made while counting
    // returns at once instead of recursing.
    m_countsValid = true;
    m_counts.clear();
    auto ds = m_dataSource.lock();
    // Without a data source there are no sections.
    if (!ds) return;
    // A data source that does not answer the section query gets one section; negative answers for
    // sections or items count as zero.
    int sections = ds->responds(UICollectionViewDataSourceOp::NumberOfSections)
                       ? ds->numberOfSectionsInCollectionView(*this)
                       : 1;
    for (int s = 0; s < std::max(0, sections); ++s)
        m_counts.push_back(std::max(0, ds->numberOfItemsInSection(*this, s)));
}

void UICollectionView::ensureLayout() {
    ensureCounts();
    // Counts are refreshed even when the layout is still valid.
    if (m_layoutValid) return;
    m_layoutValid = true;
    m_layout->prepareLayout();
    // Each fresh layout resets the content size.
    setContentSize(m_layout->collectionViewContentSize());
}

int UICollectionView::numberOfSections() {
    ensureCounts();
    return static_cast<int>(m_counts.size());
}

int UICollectionView::numberOfItemsInSection(int section) {
    ensureCounts();
    // Sections out of range have no items, which also makes validPath false for them.
    if (section < 0 || section >= static_cast<int>(m_counts.size())) return 0;
    return m_counts[static_cast<size_t>(section)];
}

bool UICollectionView::validPath(const NSIndexPath& path) {
    return path.item() >= 0 && path.item() < numberOfItemsInSection(path.section());
}

std::shared_ptr<UICollectionViewLayoutAttributes>
UICollectionView::layoutAttributesForItemAtIndexPath(const NSIndexPath& path) {
    ensureLayout();
    return m_layout->layoutAttributesForItemAtIndexPath(path);
}

void UICollectionView::reloadData() {
    // Shown views go to the reuse pools and the selection is dropped; counts, layout and elements
    // are rebuilt on the next query or layout pass.
    dropAll();
    m_selected.clear();
    m_countsValid = false;
    layoutInvalidated();
}

// --- Visible elements -----------------------------------------------------------------------

void UICollectionView::park(const ElementKey& key,
                            const std::shared_ptr<UICollectionReusableView>& view) {
    view->removeFromSuperview();
    const auto& [category, kind, path] = key;
    // Only cells get an end-of-display call. Cells are pooled under their own reuse identifier;
    // supplementary views are pooled under the kind from the key and their identifier.
    if (category == static_cast<int>(UICollectionElementCategory::Cell)) {
        if (auto d = m_collectionDelegate.lock();
            d && d->responds(UICollectionViewDelegateOp::DidEndDisplayingCell)) {
            d->didEndDisplayingCell(*this, static_cast<UICollectionViewCell&>(*view), path);
        }
        m_parked[cellKey(view->reuseIdentifier())].push_back(view);
    } else {
        m_parked[supplementaryKey(kind, view->reuseIdentifier())].push_back(view);
    }
}

void UICollectionView::dropAll() {
    // The map is moved out first so park never runs while m_visible is being iterated; the clear
    // leaves the moved-from map empty.
    auto visible = std::move(m_visible);
    m_visible.clear();
    for (const auto& [key, view] : visible) park(key, view);
    m_elementsValid = false;
}

void UICollectionView::updateVisibleElements() {
    // A nested call made during an update returns at once; Reset clears the flag however the
    // method exits, a throw included.
    if (m_updating) return;
    m_updating = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_updating};
    ensureLayout();
    m_elementsValid = true;
    // Only elements the layout reports for the current bounds are kept.
    const auto attributes = m_layout->layoutAttributesForElementsInRect(bounds());
    std::map<ElementKey, std::shared_ptr<UICollectionViewLayoutAttributes>> wanted;
    for (const auto& a : attributes) {
        // Decoration views are never shown, and cells whose paths fall outside the current counts
        // are skipped.
        if (!a || a->representedElementCategory() == UICollectionElementCategory::DecorationView)
            continue;
        const bool cell = a->representedElementCategory() == UICollectionElementCategory::Cell;
        if (cell && !validPath(a->indexPath())) continue;
        // Cell keys use an empty kind, so cellForItemAtIndexPath can find them by path alone.
        wanted[{static_cast<int>(a->representedElementCategory()),
                cell ? std::string() : a->representedElementKind(), a->indexPath()}] = a;
    }
    // Views that are no longer wanted are parked before new ones are requested, so the data source
    // can dequeue them in this same pass.
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        if (wanted.count(it->first) != 0) {
            ++it;
            continue;
        }
        auto key = it->first;
        auto view = std::move(it->second);
        it = m_visible.erase(it);
        park(key, view);
    }
    auto ds = m_dataSource.lock();
    auto d = m_collectionDelegate.lock();
    for (const auto& [key, a] : wanted) {
        auto found = m_visible.find(key);
        if (found != m_visible.end()) {
            // A view that is already shown keeps its identity and only takes the new attributes.
            found->second->applyLayoutAttributes(*a);
            continue;
        }
        // Without a data source the loop stops at the first element that would need a new view.
        if (!ds) break;
        const auto& [category, kind, path] = key;
        std::shared_ptr<UICollectionReusableView> view;
        if (category == static_cast<int>(UICollectionElementCategory::Cell)) {
            auto cell = ds->cellForItemAtIndexPath(*this, path);
            if (!cell) {
                throw NSInternalInconsistencyException(
                    "the collection view's data source did not return a valid cell from "
                    "cellForItemAtIndexPath for " +
                    pathText(path));
            }
            // Since the selection lives in m_selected, a reused cell is told its selected state
            // each time it is shown.
            cell->setSelected(std::find(m_selected.begin(), m_selected.end(), path) !=
                              m_selected.end());
            view = cell;
        } else if (ds->responds(UICollectionViewDataSourceOp::ViewForSupplementaryElement)) {
            view = ds->viewForSupplementaryElementOfKind(*this, kind, path);
        }
        if (!view) continue;
        view->applyLayoutAttributes(*a);
        // Cells below supplementary views.
        if (category == static_cast<int>(UICollectionElementCategory::Cell)) {
            insertSubview(view, 0);
        } else {
            addSubview(view);
        }
        m_visible[key] = view;
        // willDisplayCell comes only after the cell is a subview and recorded in m_visible.
        if (category == static_cast<int>(UICollectionElementCategory::Cell) && d &&
            d->responds(UICollectionViewDelegateOp::WillDisplayCell)) {
            d->willDisplayCell(*this, static_cast<UICollectionViewCell&>(*view), path);
        }
    }
}

std::vector<std::shared_ptr<UICollectionViewCell>> UICollectionView::visibleCells() {
    // Stale elements or layout rebuild the shown views first, so the result matches the current
    // offset and data; the cells come in m_visible's key order.
    if (!m_elementsValid || !m_layoutValid) updateVisibleElements();
    std::vector<std::shared_ptr<UICollectionViewCell>> out;
    for (const auto& [key, view] : m_visible) {
        if (std::get<0>(key) == static_cast<int>(UICollectionElementCategory::Cell)) {
            out.push_back(std::static_pointer_cast<UICollectionViewCell>(view));
        }
    }
    return out;
}

std::vector<NSIndexPath> UICollectionView::indexPathsForVisibleItems() {
    if (!m_elementsValid || !m_layoutValid) updateVisibleElements();
    std::vector<NSIndexPath> out;
    for (const auto& [key, view] : m_visible) {
        if (std::get<0>(key) == static_cast<int>(UICollectionElementCategory::Cell))
            out.push_back(std::get<2>(key));
    }
    return out;
}

std::shared_ptr<UICollectionViewCell> UICollectionView::cellForItemAtIndexPath(
    const NSIndexPath& indexPath) {
    // Only shown cells are found: an item outside the bounds gives null even when its path is
    // valid.
    if (!m_elementsValid || !m_layoutValid) updateVisibleElements();
    auto found = m_visible.find(
        {static_cast<int>(UICollectionElementCategory::Cell), std::string(), indexPath});
    return found == m_visible.end() ? nullptr
                                    : std::static_pointer_cast<UICollectionViewCell>(found->second);
}

std::optional<NSIndexPath> UICollectionView::indexPathForCell(const UICollectionViewCell& cell) {
    if (!m_elementsValid || !m_layoutValid) updateVisibleElements();
    for (const auto& [key, view] : m_visible) {
        // Matches by object identity among the shown views.
        if (view.get() == &cell) return std::get<2>(key);
    }
    return std::nullopt;
}

std::optional<NSIndexPath> UICollectionView::indexPathForItemAtPoint(CGPoint point) {
    // Asks the layout instead of the shown views, so no element refresh is needed; the first cell
    // whose frame contains the point wins.
    ensureLayout();
    for (const auto& a :
         m_layout->layoutAttributesForElementsInRect(CGRectMake(point.x, point.y, 1, 1))) {
        if (a && a->representedElementCategory() == UICollectionElementCategory::Cell &&
            CGRectContainsPoint(a->frame(), point)) {
            return a->indexPath();
        }
    }
    return std::nullopt;
}

std::shared_ptr<UICollectionReusableView> UICollectionView::supplementaryViewForElementKind(
    const std::string& kind, const NSIndexPath& path) {
    if (!m_elementsValid || !m_layoutValid) updateVisibleElements();
    auto found = m_visible.find(
        {static_cast<int>(UICollectionElementCategory::SupplementaryView), kind, path});
    return found == m_visible.end() ? nullptr : found->second;
}

void UICollectionView::setContentOffset(CGPoint offset) {
    // Any offset change marks the shown elements stale, and the layout is asked, using the bounds
    // the new offset will give, whether it must be prepared again.
    m_elementsValid = false;
    CGRect next = bounds();
    next.origin = offset;
    if (m_layout && m_layout->shouldInvalidateLayoutForBoundsChange(next)) m_layoutValid = false;
    UIScrollView::setContentOffset(offset);
}

void UICollectionView::layoutSubviews() {
    UIScrollView::layoutSubviews();
    updateVisibleElements();
}

void UICollectionView::resizeSubviewsWithOldSize(CGSize oldSize) {
    UIScrollView::resizeSubviewsWithOldSize(oldSize);
    // A new size lays the items out again (the flow wraps to the width).
    layoutInvalidated();
}

// --- Updates ------------------------------------------------------------------------------

template <typename Change>
void UICollectionView::asUpdate(Change&& change) {
    // Only the outermost call snapshots the counts and opens a Pending; nested calls, such as
    // edits inside performBatchUpdates, add to it.
    if (m_batchDepth++ == 0) {
        ensureCounts();
        m_pending = std::make_unique<Pending>();
        m_pending->oldCounts = m_counts;
    }
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    };
    bool outermost = false;
    {
        // Leave lowers the depth however change exits, so outermost is read while the depth still
        // counts this call.
        Leave leave{m_batchDepth};
        try {
            change();
        } catch (...) {
            // A throw at the outermost level discards the collected changes; a nested throw leaves
            // them for the outer call.
            if (m_batchDepth == 1) m_pending.reset();
            throw;
        }
        outermost = m_batchDepth == 1;
    }
    if (!outermost) return;
    try {
        // Pending is discarded after applying, whether or not applying succeeds.
        applyPending();
    } catch (...) {
        m_pending.reset();
        throw;
    }
    m_pending.reset();
}

void UICollectionView::insertItemsAtIndexPaths(const std::vector<NSIndexPath>& paths) {
    asUpdate([&] { m_pending->insertedItems.insert(paths.begin(), paths.end()); });
}

void UICollectionView::deleteItemsAtIndexPaths(const std::vector<NSIndexPath>& paths) {
    asUpdate([&] { m_pending->deletedItems.insert(paths.begin(), paths.end()); });
}

void UICollectionView::reloadItemsAtIndexPaths(const std::vector<NSIndexPath>& paths) {
    asUpdate([&] { m_pending->reloadedItems.insert(paths.begin(), paths.end()); });
}

void UICollectionView::insertSections(const NSIndexSet& sections) {
    asUpdate([&] { BatchUpdate::addSections(m_pending->insertedSections, sections); });
}

void UICollectionView::deleteSections(const NSIndexSet& sections) {
    asUpdate([&] { BatchUpdate::addSections(m_pending->deletedSections, sections); });
}

void UICollectionView::reloadSections(const NSIndexSet& sections) {
    asUpdate([&] { BatchUpdate::addSections(m_pending->reloadedSections, sections); });
}

void UICollectionView::performBatchUpdates(const std::function<void()>& updates,
                                           std::function<void(bool finished)> completion) {
    asUpdate([&] {
        if (updates) updates();
    });
    // The completion runs later through the animation engine, always with true, and not at all if
    // the updates threw.
    if (completion)
        AnimationEngine::completeSoon([completion = std::move(completion)] { completion(true); });
}

void UICollectionView::applyPending() {
    Pending& u = *m_pending;
    // Old indexes are checked before the data source is asked for new counts.
    u.checkOldIndexes();
    m_countsValid = false;
    ensureCounts();
    try {
        const int newSections = static_cast<int>(m_counts.size());
        u.checkSectionCount(newSections);
        u.placeSections(newSections);
        u.checkNewItems(m_counts);
        u.checkItemCounts(m_counts);
    } catch (...) {
        // The update is refused whole: the counts stay as they were before it.
        m_counts = u.oldCounts;
        // Marked valid so the data source is not asked again until the next invalidation.
        m_countsValid = true;
        throw;
    }

    // Carry the selection over; the views are asked for again.
    std::vector<NSIndexPath> selected;
    // Selected paths are mapped through the update; any path for which newPath gives nothing
    // leaves the selection.
    for (const auto& p : m_selected) {
        if (auto path = u.newPath(p)) selected.push_back(*path);
    }
    m_selected = std::move(selected);
    // Every shown view is parked and asked for again instead of being moved.
    dropAll();
    m_layoutValid = false;
    ensureLayout();
    // Passing the current offset through setContentOffset marks the elements stale and lets the
    // layout judge the new bounds before the views are rebuilt.
    setContentOffset(contentOffset());
    updateVisibleElements();
}

// --- Selection ------------------------------------------------------------------------------

std::vector<NSIndexPath> UICollectionView::indexPathsForSelectedItems() const {
    return m_selected;
}

void UICollectionView::selectItemAtIndexPath(const NSIndexPath& indexPath, bool animated,
                                             UICollectionViewScrollPosition position) {
    // An invalid path throws, whereas deselect ignores unknown paths.
    if (!validPath(indexPath)) {
        throw NSInternalInconsistencyException("attempt to select item " + pathText(indexPath) +
                                               " which is beyond the items of the collection view");
    }
    if (!m_allowsMultipleSelection) {
        // Iterates a copy because deselecting erases from m_selected; unlike tapItem, no delegate
        // calls are made.
        for (const auto& p : std::vector<NSIndexPath>(m_selected))
            deselectItemAtIndexPath(p, false);
    }
    if (std::find(m_selected.begin(), m_selected.end(), indexPath) == m_selected.end())
        m_selected.push_back(indexPath);
    // Only a shown cell is updated here; other cells read m_selected when they are next shown.
    if (auto cell = cellForItemAtIndexPath(indexPath)) cell->setSelected(true);
    if (position != UICollectionViewScrollPosition::None)
        scrollToItemAtIndexPath(indexPath, position, animated);
}

void UICollectionView::deselectItemAtIndexPath(const NSIndexPath& indexPath, bool) {
    auto found = std::find(m_selected.begin(), m_selected.end(), indexPath);
    if (found == m_selected.end()) return;
    m_selected.erase(found);
    if (auto cell = cellForItemAtIndexPath(indexPath)) cell->setSelected(false);
}

void UICollectionView::scrollToItemAtIndexPath(const NSIndexPath& indexPath,
                                               UICollectionViewScrollPosition position,
                                               bool animated) {
    auto a = layoutAttributesForItemAtIndexPath(indexPath);
    if (!a) {
        throw NSInternalInconsistencyException("attempt to scroll to item " + pathText(indexPath) +
                                               " which is beyond the items of the collection view");
    }
    const CGRect frame = a->frame();
    const CGSize size = bounds().size;
    CGPoint target = contentOffset();
    const auto bits = static_cast<unsigned>(position);
    auto has = [&](UICollectionViewScrollPosition p) {
        return (bits & static_cast<unsigned>(p)) != 0;
    };
    // Within one axis later flags win, so Top with Bottom gives Bottom. CenteredVertically for a
    // frame from y 300 to 400 in 400-high bounds gives 350 − 200 = 150.
    if (has(UICollectionViewScrollPosition::Top)) target.y = frame.origin.y;
    if (has(UICollectionViewScrollPosition::CenteredVertically))
        target.y = CGRectGetMidY(frame) - size.height / 2;
    if (has(UICollectionViewScrollPosition::Bottom)) target.y = CGRectGetMaxY(frame) - size.height;
    if (has(UICollectionViewScrollPosition::Left)) target.x = frame.origin.x;
    if (has(UICollectionViewScrollPosition::CenteredHorizontally))
        target.x = CGRectGetMidX(frame) - size.width / 2;
    if (has(UICollectionViewScrollPosition::Right)) target.x = CGRectGetMaxX(frame) - size.width;
    // None only scrolls as far as needed to show the frame, with no clamping here.
    if (bits == 0) {
        scrollRectToVisible(frame, animated);
        return;
    }
    const CGPoint low = minimumContentOffset();
    const CGPoint high = maximumContentOffset();
    // Every other position is clamped to the scroll view's offset range.
    target = {std::clamp(target.x, low.x, high.x), std::clamp(target.y, low.y, high.y)};
    setContentOffset(target, animated);
}

bool UICollectionView::tapItem(const NSIndexPath& indexPath) {
    if (!validPath(indexPath) || !m_allowsSelection) return false;
    // The item is scrolled into view before the delegate is asked about it.
    scrollToItemAtIndexPath(indexPath, UICollectionViewScrollPosition::None, false);
    auto d = m_collectionDelegate.lock();
    if (d && d->responds(UICollectionViewDelegateOp::ShouldHighlightItem) &&
        !d->shouldHighlightItemAtIndexPath(*this, indexPath)) {
        return false;
    }
    auto cell = cellForItemAtIndexPath(indexPath);
    // The highlight is set and cleared at once, before the select veto is asked.
    if (cell) cell->setHighlighted(true);
    if (cell) cell->setHighlighted(false);
    if (d && d->responds(UICollectionViewDelegateOp::ShouldSelectItem) &&
        !d->shouldSelectItemAtIndexPath(*this, indexPath)) {
        return false;
    }
    const bool wasSelected =
        std::find(m_selected.begin(), m_selected.end(), indexPath) != m_selected.end();
    if (m_allowsMultipleSelection && wasSelected) {
        // A tap on a selected item of a multiple selection deselects it.
        deselectItemAtIndexPath(indexPath, false);
        if (d && d->responds(UICollectionViewDelegateOp::DidDeselectItem))
            d->didDeselectItemAtIndexPath(*this, indexPath);
        // Returns false because the tap ended with the item deselected.
        return false;
    }
    if (!m_allowsMultipleSelection) {
        // In single selection every other selected item is deselected, with a delegate call,
        // before the tapped item is selected.
        for (const auto& p : std::vector<NSIndexPath>(m_selected)) {
            if (p == indexPath) continue;
            deselectItemAtIndexPath(p, false);
            if (d && d->responds(UICollectionViewDelegateOp::DidDeselectItem))
                d->didDeselectItemAtIndexPath(*this, p);
        }
    }
    // A tap on an item already selected in single selection keeps it selected and still calls
    // didSelect.
    if (!wasSelected) m_selected.push_back(indexPath);
    if (cell) cell->setSelected(true);
    if (d && d->responds(UICollectionViewDelegateOp::DidSelectItem))
        d->didSelectItemAtIndexPath(*this, indexPath);
    return true;
}
