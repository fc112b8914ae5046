/*
 * Sizes the preview grid's items from its CImagePreview on each layout pass. In the single-image
 * case, it moves each returned item to the horizontal centre of a width, at the top. prepareLayout
 * picks the size. Both attribute queries apply centring through centre, so lookups by rect and by
 * index place the item alike.
 */
#include "CImagePreviewLayout.h"

#include "CImagePreview.h"
#include "UIImageExtend.h"

// With a limit of 1 but no image yet, this is false and the grid keeps square thumbnails.
bool CImagePreviewLayout::singleImage() const {
    return m_imagePreview && m_imagePreview->limitImageNum() == 1 &&
           m_imagePreview->imageNum() == 1;
}

void CImagePreviewLayout::prepareLayout() {
    if (m_imagePreview) {
        CGSize size = m_imagePreview->minImageSize();
        if (singleImage()) {
            auto image = m_imagePreview->imageAtIndex(0);
            const CGSize natural = image ? image->size() : CGSizeZero;
            // A missing image, or one with a zero side, keeps the minimum size instead of fitting
            // a degenerate size into maxImageSize.
            if (natural.width > 0 && natural.height > 0)
                size = UIImageExtend::caleFitImageSize(natural, m_imagePreview->maxImageSize());
        }
        // The setters lay out again: only a real change may call them, or the passes would
        // never settle.
        if (size.width > 0 && size.height > 0 &&
            (itemSize().width != size.width || itemSize().height != size.height))
            setItemSize(size);
    }
    // The spacing setters are guarded like the item size: each is called only when the value
    // differs from 5.
    if (minimumInteritemSpacing() != 5) setMinimumInteritemSpacing(5);
    if (minimumLineSpacing() != 5) setMinimumLineSpacing(5);
    UICollectionViewFlowLayout::prepareLayout();
}

void CImagePreviewLayout::centre(UICollectionViewLayoutAttributes& attributes,
                                 CGFloat width) const {
    const CGSize size = itemSize();
    // Example: a width of 320 and a 200 × 150 item give the frame (60, 0, 200, 150).
    attributes.setFrame(CGRectMake((width - size.width) / 2, 0, size.width, size.height));
}

UICollectionViewLayoutAttributesList CImagePreviewLayout::layoutAttributesForElementsInRect(
    CGRect rect) const {
    auto list = UICollectionViewFlowLayout::layoutAttributesForElementsInRect(rect);
    if (!singleImage()) return list;
    // Only items that touch rect are moved, and they are centred within the queried rect's width,
    // not the collection view's.
    for (const auto& attributes : list)
        if (attributes && CGRectIntersectsRect(attributes->frame(), rect))
            centre(*attributes, rect.size.width);
    return list;
}

std::shared_ptr<UICollectionViewLayoutAttributes>
CImagePreviewLayout::layoutAttributesForItemAtIndexPath(const NSIndexPath& indexPath) const {
    auto attributes = UICollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(indexPath);
    // There is no rect here, so the collection view's own width is used.
    if (attributes && singleImage() && collectionView())
        centre(*attributes, collectionView()->bounds().size.width);
    return attributes;
}
