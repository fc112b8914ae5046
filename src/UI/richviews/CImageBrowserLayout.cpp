/*
 * Sizes every item to the key window and lays the items side by side horizontally. prepareLayout
 * sets the content width from the item count of section 0, and visibleAttributes asks the flow
 * layout for the rectangle at the current offset.
 */
#include "CImageBrowserLayout.h"

#include "UIApplication.h"
#include "UICollectionView.h"
#include "UIWindow.h"

CImageBrowserLayout::CImageBrowserLayout() {
    UIWindow* window = UIApplication::sharedApplication()->keyWindow();
    setItemSize(window ? window->bounds().size : CGSizeZero);
    setMinimumLineSpacing(0);
    setScrollDirection(UICollectionViewScrollDirection::Horizontal);
}

void CImageBrowserLayout::prepareLayout() {
    UICollectionViewFlowLayout::prepareLayout();
    UICollectionView* view = collectionView();
    if (!view) return;
    // Only section 0 counts, and with no sections the content is empty. For example, 5 items 320
    // wide give a content width of 1600.
    const int count = view->numberOfSections() > 0 ? view->numberOfItemsInSection(0) : 0;
    view->setContentSize(CGSizeMake(count * itemSize().width, itemSize().height));
}

UICollectionViewLayoutAttributesList CImageBrowserLayout::visibleAttributes() const {
    UICollectionView* view = collectionView();
    if (!view) return {};
    CGRect visible;
    visible.origin = view->contentOffset();
    visible.size = view->bounds().size;
    return layoutAttributesForElementsInRect(visible);
}
