/*
 * Shows one level of nodes in a plain table and acts as that table's data source and delegate. The
 * rows come from shown(): the nodes given by setCellItems, or, after filterWithCondition with a
 * non-empty text, the matching subset; every row lookup goes through it, so cells, taps and
 * rowOfItem agree on what each row holds. Offsets are reported shifted by the table's insets, and
 * setEdgeInsets and the drag-end hook keep a list resting at its top at its new top when the
 * insets change. The table is reloaded when the view gets a superview.
 */
#include "CCascadeListView.h"

#include <algorithm>

namespace {

using CascadeListOp = CCascadeListViewDelegateOp;

const char* const kCascadeListCellIdentifier = "cell";

}  // namespace

CCascadeListView::CCascadeListView(CGRect frame) : UIView(frame) {
    layer()->setShadowOpacity(0.5);
    // Both calls go through the table delegate role, one declaring its table calls and one its
    // scroll calls.
    UITableViewDelegate::setResponds(
        {UITableViewDelegateOp::HeightForRow, UITableViewDelegateOp::DidSelectRow});
    UITableViewDelegate::setResponds(
        {UIScrollViewDelegateOp::DidScroll, UIScrollViewDelegateOp::WillEndDragging});
    _tableView = std::make_shared<UITableView>(bounds(), UITableViewStyle::Plain);
    _tableView->setRowHeight(CCascadeListCell::kRowHeight);
    _tableView->setBackgroundColor(UIColor::whiteColor());
    addSubview(_tableView);
}

CCascadeListView::~CCascadeListView() = default;

void CCascadeListView::connect() {
    if (m_connected) return;
    // Empty while nothing shares the view; m_connected then stays false and a later call retries.
    auto self = std::dynamic_pointer_cast<CCascadeListView>(weak_from_this().lock());
    if (!self) return;
    m_connected = true;
    _tableView->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    _tableView->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
}

void CCascadeListView::didMoveToSuperview() {
    UIView::didMoveToSuperview();
    if (!superview()) return;
    connect();
    // Items set before insertion show only now, since setCellItems does not reload.
    _tableView->reloadData();
}

void CCascadeListView::setCellItems(std::vector<Node> items) {
    m_items = std::move(items);
}

void CCascadeListView::setEdgeInsets(UIEdgeInsets insets) {
    const CGFloat oldTop = _tableView->contentInset().top;
    const CGFloat y = _tableView->contentOffset().y;
    // Distance scrolled past the top inset. Example: old top 44 and offset 56 give 100; with a new
    // top of 88 the offset becomes 12, the same row at the top. At rest, offset -44 gives 0 and
    // the new offset -88.
    const CGFloat distance = y == -oldTop ? 0 : y + oldTop;
    _tableView->setContentInset(insets);
    // At rest at its top the list stays at its new top: left where it was, its first rows
    // would hide under a taller title bar (or leave a gap under a shorter one).
    _tableView->setContentOffset(CGPointMake(0, distance - insets.top));
}

std::shared_ptr<CCascadeListCell> CCascadeListView::cellAtIndexPath(const NSIndexPath& indexPath) {
    return std::dynamic_pointer_cast<CCascadeListCell>(
        _tableView->cellForRowAtIndexPath(indexPath));
}

void CCascadeListView::filterWithCondition(const std::string& condition) {
    if (condition.empty()) {
        // An empty text while not filtering skips the reload.
        if (!m_filtering) return;
        m_filtering = false;
        _tableView->reloadData();
        return;
    }
    m_filtering = true;
    m_filterItems.clear();
    for (const auto& item : m_items) {
        if (!item) continue;
        // Untitled nodes always match; otherwise the text must appear byte for byte, so case must
        // match exactly.
        if (item->title().empty() || item->title().find(condition) != std::string::npos) {
            m_filterItems.push_back(item);
        }
    }
    _tableView->reloadData();
}

std::optional<int> CCascadeListView::rowOfItem(const Node& item) const {
    // Compares pointers; a null node or one not shown gives no row.
    if (!item) return std::nullopt;
    const auto& rows = shown();
    const auto found = std::find(rows.begin(), rows.end(), item);
    if (found == rows.end()) return std::nullopt;
    return static_cast<int>(found - rows.begin());
}

void CCascadeListView::scrollToMakeItemVisible(const Node& item, bool animated) {
    // While filtered the rows are the matching nodes: scroll to the row that shows it.
    const auto row = rowOfItem(item);
    if (!row) return;
    _tableView->scrollToRowAtIndexPath(NSIndexPath(0, *row), UITableViewScrollPosition::Middle,
                                       animated);
}

int CCascadeListView::numberOfRowsInSection(UITableView& /*table*/, int /*section*/) {
    return static_cast<int>(shown().size());
}

std::shared_ptr<UITableViewCell> CCascadeListView::cellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<CCascadeListCell>(
        table.dequeueReusableCellWithIdentifier(kCascadeListCellIdentifier));
    if (!cell) {
        cell = std::make_shared<CCascadeListCell>(
            CGRectMake(0, 0, table.frame().size.width, CCascadeListCell::kRowHeight),
            kCascadeListCellIdentifier);
    }
    const auto& rows = shown();
    const auto row = static_cast<size_t>(indexPath.row());
    // A row past the shown nodes gets an empty cell.
    cell->updateWithData(row < rows.size() ? rows[row] : nullptr, false);
    return cell;
}

double CCascadeListView::heightForRowAtIndexPath(UITableView& /*table*/,
                                                 const NSIndexPath& /*indexPath*/) {
    return CCascadeListCell::kRowHeight;
}

void CCascadeListView::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    const auto& rows = shown();
    const auto row = static_cast<size_t>(indexPath.row());
    if (row >= rows.size()) return;
    const Node data = rows[row];
    auto cell = cellAtIndexPath(indexPath);
    auto delegate = m_delegate.lock();
    // No tap is reported for a row whose cell is off screen or once the delegate is gone.
    if (!cell || !delegate) return;
    // Keeps the list alive through the delegate call, which may pop and remove it.
    auto keep = weak_from_this().lock();
    delegate->cascadeListViewDidClickCellForData(*this, *cell, data);
}

CGPoint CCascadeListView::reportedOffset() const {
    const CGPoint offset = _tableView->contentOffset();
    const UIEdgeInsets insets = _tableView->contentInset();
    // Example: with a top inset of 44 and a content offset of -64 the delegate sees -20.
    return CGPointMake(offset.x + insets.left, offset.y + insets.top);
}

void CCascadeListView::scrollViewDidScroll(UIScrollView& /*scrollView*/) {
    const CGPoint offset = reportedOffset();
    sendOptional(m_delegate, CascadeListOp::DidScrollToOffset,
                 [&](CCascadeListViewDelegate& delegate) {
                     delegate.cascadeListViewDidScrollToOffset(*this, offset);
                 });
}

void CCascadeListView::scrollViewWillEndDragging(UIScrollView& /*scrollView*/, CGPoint /*velocity*/,
                                                 CGPoint& targetContentOffset) {
    // Reported as the finger lifts, before the list springs back: when the delegate
    // changes the insets then (a pull that uncovers the search field), a list that was
    // going back to its top goes back to its new top.
    const CGFloat oldTop = _tableView->contentInset().top;
    // Taken before the delegate runs, since the delegate may change the insets.
    const bool backToTop = targetContentOffset.y <= -oldTop;
    const CGPoint offset = reportedOffset();
    sendOptional(m_delegate, CascadeListOp::DidEndDragAtOffset,
                 [&](CCascadeListViewDelegate& delegate) {
                     delegate.cascadeListViewDidEndDragAtOffset(*this, offset);
                 });
    const CGFloat newTop = _tableView->contentInset().top;
    // Example: top inset 44 and a release heading to -44; if the delegate raises the inset to 88,
    // the target becomes -88.
    if (backToTop && newTop != oldTop) targetContentOffset.y = -newTop;
}
