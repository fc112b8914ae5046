/*
 * Builds a table cell around a swipe menu view that fills the cell's content view and stretches
 * with it. The more image is centred in the rightmost kMoreAreaWidth points of the menu's content.
 * The cell becomes the menu's delegate only once a shared pointer owns it, which connect() checks
 * on each menuView() call and when the cell joins a superview. Button taps go on to the cell's own
 * delegate, and state changes go there only if it declared ScrollingToState. Content taps either
 * open the menu or become a row selection through the table's delegate.
 */
#include "CSwipeHiddenMenuCell.h"

#include "UIColorExtend.h"
#include "UIFont.h"

namespace {

constexpr uint32_t kSwipeCellSubtitleHex = 0x72767D;
constexpr CGFloat kSwipeCellTextLeft = 10;
constexpr CGFloat kSwipeCellTextRightRoom = 70;

}  // namespace

CSwipeHiddenMenuCell::CSwipeHiddenMenuCell(UITableViewCellStyle style, std::string reuseIdentifier,
                                           const std::shared_ptr<UITableView>& parentTableView)
    : UITableViewCell(style, std::move(reuseIdentifier)), m_parentTableView(parentTableView) {
    // The menu takes the cell's bounds at construction, and the autoresizing mask keeps it
    // matching later size changes.
    m_menuView = std::make_shared<CSwipeHiddenMenuView>(bounds());
    m_menuView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                    UIViewAutoresizingFlexibleHeight);
    contentView()->addSubview(m_menuView);

    // Declaring these two ops makes the menu send state changes and content taps here; item taps
    // need no declaration because that method is required.
    CSwipeHiddenMenuViewDelegate::setResponds({CSwipeHiddenViewDelegateOp::ScrollingToState,
                                               CSwipeHiddenViewDelegateOp::DidClickContentView});

    m_moreImageView = std::make_shared<UIImageView>(UIImage::imageNamed("sq_more"));
    // With no image the size stays zero, so the image view is placed with zero width and height.
    const CGSize image = m_moreImageView->image() ? m_moreImageView->image()->size() : CGSize{};
    // Row height is 44 without a table; a delegate answering HeightForRow for index path (0, 0)
    // wins over the table's rowHeight, so every cell centres on that one height.
    CGFloat rowHeight = 44;
    if (parentTableView) {
        rowHeight = parentTableView->rowHeight();
        auto tableDelegate = parentTableView->tableDelegate().lock();
        if (tableDelegate && tableDelegate->responds(UITableViewDelegateOp::HeightForRow)) {
            rowHeight = tableDelegate->heightForRowAtIndexPath(*parentTableView, NSIndexPath(0, 0));
        }
    }
    // Example: table width 320, a 20×20 image and row height 44 give x = 320 − 50 + 15 = 285 and y
    // = 12, centring the image in the last 50 points.
    m_moreImageView->setFrame(
        CGRectMake(tableWidth() - kMoreAreaWidth + (kMoreAreaWidth - image.width) * 0.5,
                   (rowHeight - image.height) * 0.5, image.width, image.height));
    m_menuView->contentView()->addSubview(m_moreImageView);
}

CGFloat CSwipeHiddenMenuCell::tableWidth() const {
    auto table = m_parentTableView.lock();
    // Falls back to the cell's own width when the table is gone or was never given.
    return table ? table->frame().size.width : frame().size.width;
}

void CSwipeHiddenMenuCell::connect() {
    // The body runs at most once; until a shared pointer holds the cell, weak_from_this is empty,
    // so the call returns early and a later call retries.
    if (m_connected) return;
    auto self = std::dynamic_pointer_cast<CSwipeHiddenMenuCell>(weak_from_this().lock());
    if (!self) return;
    m_connected = true;
    // The menu keeps the cell only as a weak pointer, so this link does not keep the cell alive.
    m_menuView->setDelegate(std::weak_ptr<CSwipeHiddenMenuViewDelegate>(self));
}

void CSwipeHiddenMenuCell::didMoveToSuperview() {
    UITableViewCell::didMoveToSuperview();
    connect();
}

const std::shared_ptr<CSwipeHiddenMenuView>& CSwipeHiddenMenuCell::menuView() {
    connect();
    return m_menuView;
}

UILabel* CSwipeHiddenMenuCell::titleLable() {
    // Built once with zero height and a width that leaves kSwipeCellTextRightRoom at the right
    // (320 − 70 = 250 on a 320-wide table); the caller must set height and y.
    if (!m_titleLable) {
        m_titleLable = std::make_shared<UILabel>(
            CGRectMake(kSwipeCellTextLeft, 0, tableWidth() - kSwipeCellTextRightRoom, 0));
        m_titleLable->setFont(UIFont::systemFontOfSize(14));
        m_titleLable->setBackgroundColor(UIColor::clearColor());
        m_menuView->contentView()->addSubview(m_titleLable);
    }
    // The cell keeps the owning pointer, and callers get a non-owning one.
    return m_titleLable.get();
}

UILabel* CSwipeHiddenMenuCell::subTitleLable() {
    if (!m_subTitleLable) {
        m_subTitleLable = std::make_shared<UILabel>(
            CGRectMake(kSwipeCellTextLeft, 0, tableWidth() - kSwipeCellTextRightRoom, 0));
        m_subTitleLable->setFont(UIFont::systemFontOfSize(12));
        m_subTitleLable->setTextColor(UIColorExtend::colorWithHex(kSwipeCellSubtitleHex));
        m_subTitleLable->setBackgroundColor(UIColor::clearColor());
        m_menuView->contentView()->addSubview(m_subTitleLable);
    }
    return m_subTitleLable.get();
}

void CSwipeHiddenMenuCell::swipeHiddenMenuViewDidClickMenuItemAtIndex(
    CSwipeHiddenMenuView& /*view*/, unsigned index) {
    // Dropped silently when the cell has no live delegate.
    if (auto delegate = m_delegate.lock()) {
        delegate->swipeHiddenMenuCellDidClickMenuItemAtIndex(*this, index);
    }
}

void CSwipeHiddenMenuCell::swipeHiddenMenuViewScrollingToState(CSwipeHiddenView& /*view*/,
                                                               int state) {
    // Forwarded only if the cell's delegate declared ScrollingToState.
    sendOptional(m_delegate, CSwipeHiddenMenuCellDelegateOp::ScrollingToState,
                 [&](CSwipeHiddenMenuCellDelegate& d) {
                     d.swipeHiddenMenuCellScrollingToState(*this, state);
                 });
}

void CSwipeHiddenMenuCell::swipeHiddenMenuViewDidClickContentViewAtPoint(CSwipeHiddenMenuView& view,
                                                                         CGPoint point) {
    // A tap in the rightmost kMoreAreaWidth points opens the menu with animation instead of
    // selecting the row; on a 320-wide view that is any x above 270.
    if (point.x > view.frame().size.width - kMoreAreaWidth) {
        view.setState(CSwipeHiddenView::kStateOpen, true);
        return;
    }
    // Otherwise the tap becomes a row selection, which needs a live table, an index path for this
    // cell and a delegate that declared DidSelectRow; it stops quietly if any is missing.
    auto table = m_parentTableView.lock();
    if (!table) return;
    auto path = table->indexPathForCell(*this);
    if (!path) return;
    auto tableDelegate = table->tableDelegate().lock();
    if (tableDelegate && tableDelegate->responds(UITableViewDelegateOp::DidSelectRow)) {
        tableDelegate->didSelectRowAtIndexPath(*table, *path);
    }
}
