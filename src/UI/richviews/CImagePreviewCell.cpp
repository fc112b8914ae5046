/*
 * Builds the preview grid's thumbnail cell. The constructor puts a clipping image view in the
 * content view, and layoutSubviews keeps that view filling the content view and re-centres the
 * delete mark. setEditing makes the mark the first time edit mode is turned on, then adds or
 * removes it, with a scale animation if asked. The mark is kept once made, so later toggles reuse
 * the same view and its cross image.
 */
#include "CImagePreviewCell.h"

#include "CALayer.h"
#include "UIColor.h"
#include "UIImage.h"

CImagePreviewCell::CImagePreviewCell(CGRect frame) : UICollectionViewCell(frame) {
    m_imageView = std::make_shared<UIImageView>(bounds());
    // Clipping keeps any drawing beyond the cell's bounds from showing over neighbouring cells.
    m_imageView->setClipsToBounds(true);
    contentView()->addSubview(m_imageView);
}

void CImagePreviewCell::layoutSubviews() {
    UICollectionViewCell::layoutSubviews();
    m_imageView->setFrame(contentView()->bounds());
    placeMark();
}

void CImagePreviewCell::placeMark() {
    // There is no mark until edit mode has first been turned on, so there is nothing to place.
    if (!m_delView) return;
    const CGSize size = m_imageView->frame().size;
    // Placed by centre so that a running scale is left alone.
    m_delView->setCenter(CGPointMake(size.width / 2, size.height / 2));
}

void CImagePreviewCell::setEditing(bool editing, bool animated) {
    m_editing = editing;
    // The mark is made only once, on the first turn-on. Turning off before that leaves m_delView
    // null and returns at the next check.
    if (editing && !m_delView) {
        m_delView = std::make_shared<UIView>(CGRectMake(0, 0, kMarkSide, kMarkSide));
        m_delView->setBackgroundColor(UIColor::colorWithWhite(1, 0.7));
        m_delView->layer()->setCornerRadius(kMarkSide / 2);
        auto cross = std::make_shared<UIImageView>(UIImage::imageNamed("map_cancel"));
        cross->setCenter(CGPointMake(kMarkSide / 2, kMarkSide / 2));
        m_delView->addSubview(cross);
    }
    if (!m_delView) return;
    // The animation blocks capture this local reference, so they always act on this same mark
    // view.
    auto mark = m_delView;
    if (editing) {
        // The mark is centred before it is added, so it appears in place at once.
        placeMark();
        contentView()->addSubview(mark);
        if (!animated) {
            // Full size at once, which also ends any shrink left by an earlier off animation.
            mark->setTransform(CGAffineTransformIdentity);
            return;
        }
        // The mark starts at a tenth of its side (3 of 30 points) and grows to full size.
        mark->setTransform(CGAffineTransformMakeScale(kMarkStartScale, kMarkStartScale));
        UIView::animateWithDuration(kMarkDuration,
                                    [mark] { mark->setTransform(CGAffineTransformIdentity); });
        return;
    }
    // If there is no animation, or the mark is not shown, it is removed at once and reset for the
    // next turn-on.
    if (!animated || !mark->superview()) {
        mark->setTransform(CGAffineTransformIdentity);
        mark->removeFromSuperview();
        return;
    }
    mark->setTransform(CGAffineTransformIdentity);
    UIView::animateWithDuration(
        kMarkDuration,
        [mark] {
            mark->setTransform(CGAffineTransformMakeScale(kMarkStartScale, kMarkStartScale));
        },
        [weak = weak_from_this(), mark](bool) {
            // Turned on again meanwhile: the mark stays.
            auto self = std::static_pointer_cast<CImagePreviewCell>(weak.lock());
            if (self && self->m_editing && self->m_delView == mark) return;
            // The mark is removed before its transform is reset, so it does not flash back to full
            // size while still shown.
            mark->removeFromSuperview();
            mark->setTransform(CGAffineTransformIdentity);
        });
}
