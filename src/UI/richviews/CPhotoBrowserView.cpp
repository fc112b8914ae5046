/*
 * Ties the image browser to photo pages. It dequeues CPhotoBrowserViewCell pages, fills them from
 * the delegate's info and keeps each remark above the toolbar. As each page's delegate, it locks
 * paging and hides the toolbar while a remark is edited, and passes saved remarks on to the photo
 * delegate.
 */
#include "CPhotoBrowserView.h"

CPhotoBrowserView::CPhotoBrowserView(CGRect frame) : CImageBrowserView(frame) {
    // Registered so that the dequeue below yields this class, which the static_pointer_cast relies
    // on.
    imageBrowserView()->registerClass<CPhotoBrowserViewCell>(kPhotoCellIdentifier);
}

CGFloat CPhotoBrowserView::remarkOffsetForToolbar() const {
    return showBtns() ? CPhotoBrowserViewCell::kShownOffset : 0;
}

std::shared_ptr<UICollectionViewCell> CPhotoBrowserView::collectionView(
    UICollectionView& view, const NSIndexPath& indexPath) {
    auto cell = std::static_pointer_cast<CPhotoBrowserViewCell>(
        view.dequeueReusableCellWithReuseIdentifier(kPhotoCellIdentifier, indexPath));
    std::shared_ptr<CImageBrowserViewCellInfo> info;
    if (auto delegate = this->delegate().lock())
        info = delegate->imageBrowserViewCellInfoAtIndex(*this,
                                                         static_cast<unsigned>(indexPath.item()));
    cell->updateWithCellInfo(info);
    // The toolbar offset overrides the one the info has just set.
    cell->setRemarkOffset(remarkOffsetForToolbar());
    cell->setDelegate(std::dynamic_pointer_cast<CPhotoBrowserView>(shared_from_this()));
    return cell;
}

void CPhotoBrowserView::tapGestureResponse(UIGestureRecognizer& recognizer) {
    // The base handling runs first, so showBtns() is read after it; only the current page slides,
    // and the others take the offset when dequeued.
    CImageBrowserView::tapGestureResponse(recognizer);
    auto cell = photoCellAtIndex(curImageIndex());
    if (!cell) return;
    const CGFloat offset = remarkOffsetForToolbar();
    UIView::animateWithDuration(CPhotoBrowserViewCell::kRemarkDuration,
                                [cell, offset] { cell->setRemarkOffset(offset); });
}

void CPhotoBrowserView::photoBrowserViewCellStartEditRemark(CPhotoBrowserViewCell&) {
    imageBrowserView()->setScrollEnabled(false);
    hideButtonItemsAnimated(true, nullptr);
}

void CPhotoBrowserView::photoBrowserViewCellEndEditRemark(CPhotoBrowserViewCell&) {
    imageBrowserView()->setScrollEnabled(true);
    showButtonItemsAnimated(true, nullptr);
}

void CPhotoBrowserView::photoBrowserViewCellRemarkChange(CPhotoBrowserViewCell& cell) {
    auto path = imageBrowserView()->indexPathForCell(cell);
    // There is no path when the page is not among the browser's cells, and the remark is then not
    // passed on.
    if (!path) return;
    if (auto delegate = photoDelegate())
        delegate->photoBrowserView(*this, static_cast<unsigned>(path->item()), cell.remark());
}
