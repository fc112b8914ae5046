/*
 * Builds the toolkit table and its optional parts. The constructor sets a light grey background,
 * 50-point rows and the header operations the table answers, and then lets the style skin override
 * the separators and background. The refresh header and the load-more footer are made on demand
 * and hold the table as a weak delegate. They call back into the table, which passes each call on
 * to its own weak delegate. The owner must forward its scroll callbacks to the footer through the
 * two forwarding methods. reloadData resizes the search bar's custom area to match the data
 * source's index titles and empties the head cache before the platform reload.
 */
#include "CCustomBaseTableView.h"

#include "CCustomBaseTableViewCell.h"
#include "CFileHelper.h"
#include "CUIStyleSkin.h"
#include "CUIStyleSkinManager.h"
#include "UIColor.h"
#include "UIImage.h"
#include "UIMenuController.h"

namespace {

using Op = CCustomBaseTableViewDelegateOp;

// The width the section index strip takes from the search bar's custom area.
constexpr CGFloat kIndexStripWidth = 15;
// Used instead of the value above when the platform is older than iOS 7.
constexpr CGFloat kIndexStripWidthBefore7 = 25;

}  // namespace

CCustomBaseTableView::CCustomBaseTableView(CGRect frame, UITableViewStyle style)
    : UITableView(frame, style) {
    // 245/255 on each channel gives an opaque light grey, which stays unless the skin supplies its
    // own background.
    setBackgroundColor(UIColor::colorWithRed(245 / 255.0, 245 / 255.0, 245 / 255.0, 1));
    setRowHeight(50);
    // Declares that the table answers the header's last-update and begin-refreshing operations, so
    // the header may call them.
    CRefreshHeaderViewDelegate::setResponds({CRefreshHeaderViewDelegateOp::LastUpdateTime,
                                             CRefreshHeaderViewDelegateOp::BeginRefreshing});
    // Runs last so that the skin's separator and background colours win over the defaults set
    // above.
    applySkin();
}

CCustomBaseTableView::~CCustomBaseTableView() = default;

void CCustomBaseTableView::applySkin() {
    auto skin = CUIStyleSkinManager::getCustomerTableViewStyleSkin();
    // Without a skin the constructor's defaults stand.
    if (!skin) return;
    // Separator insets are set only on iOS 7 or newer, and only when the skin defines them.
    if (DeviceInfo::isIOS7OrNewer() && skin->hasSeparatorInset()) {
        setSeparatorInset(skin->separatorInset());
    }
    if (skin->separatorColor()) setSeparatorColor(skin->separatorColor());
    if (skin->backgroundColor()) setBackgroundColor(skin->backgroundColor());
}

void CCustomBaseTableView::layoutSubviews() {
    UITableView::layoutSubviews();
    // Every layout pass asks the delegate again for the last-update value, so the header's line
    // follows what the owner reports; this is skipped while the header hides its title.
    if (m_refreshHeaderView && !m_refreshHeaderView->hiddenTitle()) {
        m_refreshHeaderView->setLastUpdateTime(
            refreshHeaderViewLastUpdateTime(*m_refreshHeaderView));
    }
}

void CCustomBaseTableView::setSeparatorExistFollowCell(bool follow) {
    m_separatorExistFollowCell = follow;
    // A cell checks this flag only in didMoveToSuperview, so a cell already in the table picks up
    // a change only the next time it moves to a superview.
    setSeparatorStyle(follow ? UITableViewCellSeparatorStyle::None
                             : UITableViewCellSeparatorStyle::SingleLine);
}

void CCustomBaseTableView::createRefreshHead() {
    // The header is made once; a later call only adds the existing header back as a subview, for
    // instance after removeRefreshHead.
    if (!m_refreshHeaderView) {
        // shared_from_this needs the table to be owned by a shared_ptr already; the header gets
        // only a weak pointer, so it does not keep the table alive.
        m_refreshHeaderView =
            std::make_shared<CRefreshHeaderView>(std::weak_ptr<CRefreshHeaderViewDelegate>(
                std::static_pointer_cast<CCustomBaseTableView>(shared_from_this())));
    }
    addSubview(m_refreshHeaderView);
}

void CCustomBaseTableView::removeRefreshHead() {
    // The header object is kept, so createRefreshHead later puts the same one back.
    if (m_refreshHeaderView) m_refreshHeaderView->removeFromSuperview();
}

CGFloat CCustomBaseTableView::searchAreaWidth() {
    const CGFloat width = frame().size.width;
    auto source = dataSource().lock();
    // Full width when there is no data source or when it returns no index titles.
    if (!source || source->sectionIndexTitlesForTableView(*this).empty()) return width;
    // Example: a 320-point table with index titles gives 320 - 15 = 305 on iOS 7 or newer, and 320
    // - 25 = 295 before.
    return width - (DeviceInfo::isIOS7OrNewer() ? kIndexStripWidth : kIndexStripWidthBefore7);
}

void CCustomBaseTableView::createSearchBar() {
    // Each call makes a new search bar, which replaces any earlier one as the table header.
    m_searchBar = std::make_shared<CCustomSearchBar>(
        CGRectMake(0, 0, frame().size.width, kSearchBarHeight), 1, searchAreaWidth());
    m_searchBar->setBackgroundimage(UIImage::imageNamed("tableviewheaderbg.png"));
    setTableHeaderView(m_searchBar);
}

void CCustomBaseTableView::createLoadMoreView() {
    // removeLoadMoreView drops the footer, unlike removeRefreshHead, so after a removal this makes
    // a fresh one.
    if (!m_loadMoreView) {
        m_loadMoreView = std::make_shared<CLoadMoreView>(
            CGRectMake(0, 0, frame().size.width, kLoadMoreHeight),
            std::weak_ptr<CLoadMoreViewDelegate>(
                std::static_pointer_cast<CCustomBaseTableView>(shared_from_this())));
    }
    setTableFooterView(m_loadMoreView);
}

void CCustomBaseTableView::removeLoadMoreView() {
    // The footer is detached from the table first and then released.
    setTableFooterView(nullptr);
    m_loadMoreView.reset();
}

void CCustomBaseTableView::showRefreshView() {
    // This and the three methods below do nothing until the matching part has been created.
    if (m_refreshHeaderView) m_refreshHeaderView->showRefreshing();
}

void CCustomBaseTableView::hideRefreshView() {
    if (m_refreshHeaderView) m_refreshHeaderView->endRefreshing();
}

void CCustomBaseTableView::showLoadMoreStatus() {
    if (m_loadMoreView) m_loadMoreView->loadMoreRefreshScrollViewDidLoading();
}

void CCustomBaseTableView::hideLoadMoreStatus() {
    if (m_loadMoreView) m_loadMoreView->loadMoreRefreshScrollViewDidFinishLoading();
}

// The footer does not watch scrolling itself: the owner's scroll delegate must call this method
// and the end-dragging method below.
void CCustomBaseTableView::loadMoreViewRefreshScrollViewDidScroll(UIScrollView& scrollView) {
    if (m_loadMoreView) m_loadMoreView->loadMoreRefreshScrollViewDidScroll(scrollView);
}

void CCustomBaseTableView::loadMoreViewRefreshScrollViewDidEndDragging(UIScrollView& scrollView) {
    if (m_loadMoreView) m_loadMoreView->loadMoreRefreshScrollViewDidEndDragging(scrollView);
}

void CCustomBaseTableView::selectRowAtIndexPath(const NSIndexPath& indexPath) {
    // Always animated, and the row is never scrolled into view.
    UITableView::selectRowAtIndexPath(indexPath, true, UITableViewScrollPosition::None);
}

void CCustomBaseTableView::deselectRowAtIndexPath(const std::optional<NSIndexPath>& indexPath) {
    // An empty argument falls back to the selected row; when there is neither, nothing happens.
    const auto path = indexPath ? indexPath : indexPathForSelectedRow();
    if (path) UITableView::deselectRowAtIndexPath(*path, true);
}

void CCustomBaseTableView::reloadData() {
    // Index titles can change with the data, so the custom area is recomputed before each reload.
    if (m_searchBar) m_searchBar->setCustomAreaW(searchAreaWidth());
    // The cached section head views belong to the old data, so they are dropped before the rows
    // are rebuilt.
    m_dicCellhead.clear();
    UITableView::reloadData();
}

void CCustomBaseTableView::showMenuAtCell(const std::shared_ptr<UITableViewCell>& cell) {
    // Works as a toggle: while any cell's menu is recorded, a call closes that menu and returns
    // without opening one for the new cell.
    if (m_showmenucell) {
        resignFirstResponderMenuAtCell();
        return;
    }
    if (!cell) return;
    // The cell is recorded before the checks below, so a cell that offers no menu still counts as
    // showing one until the next call or resignFirstResponderMenuAtCell.
    m_showmenucell = cell;
    auto* menuCell = dynamic_cast<CCustomBaseTableViewCellMenuDelegate*>(cell.get());
    if (!menuCell) return;
    auto items = menuCell->menuItem();
    const CGRect target = menuCell->menuFrame();
    // An empty item list or a zero rectangle, which is what the base cell returns, means the cell
    // has no menu.
    if (items.empty() || target == CGRect{}) return;
    // The cell becomes first responder before the shared menu is configured and shown.
    cell->becomeFirstResponder();
    const auto& menu = UIMenuController::sharedMenuController();
    menu->setMenuItems(std::move(items));
    // The target rectangle is given in the table's coordinates.
    menu->setTargetRect(target, this);
    menu->setMenuVisible(true, true);
}

void CCustomBaseTableView::resignFirstResponderMenuAtCell() {
    if (!m_showmenucell) return;
    // Hides the shared menu, drops the cell's first-responder status and clears the record, so the
    // next showMenuAtCell opens a menu again.
    UIMenuController::sharedMenuController()->setMenuVisible(false, true);
    m_showmenucell->resignFirstResponder();
    m_showmenucell.reset();
}

std::shared_ptr<UITableViewCell> CCustomBaseTableView::findVisibleCellWithTag(
    const std::string& tag) {
    // Only visible cells are searched, and only CCustomBaseTableViewCell ones carry a tag; the
    // first match wins, and no match gives null.
    for (const auto& cell : visibleCells()) {
        auto* base = dynamic_cast<CCustomBaseTableViewCell*>(cell.get());
        if (base && base->szTag() == tag) return cell;
    }
    return nullptr;
}

std::shared_ptr<CCustomBaseTableViewDelegate> CCustomBaseTableView::delegate() const {
    // Null once the owner is gone, because the table holds it weakly.
    return m_delegate.lock();
}

void CCustomBaseTableView::setDelegate(
    const std::shared_ptr<CCustomBaseTableViewDelegate>& delegate) {
    m_delegate = delegate;
    // The same object is also registered as the platform delegate, so one owner serves both roles.
    UITableView::setDelegate(std::weak_ptr<UITableViewDelegate>(delegate));
}

Value CCustomBaseTableView::refreshHeaderViewLastUpdateTime(CRefreshHeaderView& /*header*/) {
    auto owner = delegate();
    // Returns an empty Value when the delegate is gone or does not declare the operation.
    if (!owner || !owner->responds(Op::RefreshTableContentLastUpdateTime)) return {};
    return owner->refreshTableContentLastUpdateTime(*this);
}

void CCustomBaseTableView::refreshHeaderViewBeginRefreshing(CRefreshHeaderView& /*header*/) {
    // Passes the header's begin-refreshing on to the owner under the RefreshTableContent
    // operation.
    sendOptional(m_delegate, Op::RefreshTableContent,
                 [&](CCustomBaseTableViewDelegate& owner) { owner.refreshTableContent(*this); });
}

bool CCustomBaseTableView::loadMoreRefreshScrollViewIsLoading(UIScrollView* /*scrollView*/) {
    auto owner = delegate();
    // False, meaning "not loading", when the delegate is gone or does not declare the operation,
    // so the footer then accepts drags and taps.
    return owner && owner->responds(Op::LoadMoreDataSourceIsLoading) &&
           owner->loadMoreDataSourceIsLoading(*this);
}

void CCustomBaseTableView::loadMoreRefreshScrollViewDidEndDragging(UIScrollView& /*scrollView*/) {
    // The footer's end-dragging becomes the owner's load-more request.
    sendOptional(m_delegate, Op::LoadMoreTableContent,
                 [&](CCustomBaseTableViewDelegate& owner) { owner.loadMoreTableContent(*this); });
}

void CCustomBaseTableView::loadMoreClick(CLoadMoreView& footer) {
    // Passes the footer along with the table.
    sendOptional(m_delegate, Op::LoadMoreClick,
                 [&](CCustomBaseTableViewDelegate& owner) { owner.loadMoreClick(*this, footer); });
}
