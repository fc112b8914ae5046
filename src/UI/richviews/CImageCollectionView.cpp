/*
 * Stores the new content size, then tells the live image delegate, but only when the width or
 * height changed.
 */
#include "CImageCollectionView.h"

void CImageCollectionView::setContentSize(CGSize size) {
    const CGSize old = contentSize();
    UICollectionView::setContentSize(size);
    if (old.width == size.width && old.height == size.height) return;
    if (auto delegate = m_imageDelegate.lock()) delegate->imageCollectionViewSizeChange(*this);
}
