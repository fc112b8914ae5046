/*
 * Sets up a vertical flow layout for the tile grid at the start of each layout pass, working out
 * the tile size and side insets from the collection view's width. The flow layout then places the
 * tiles.
 */
#include "CListRTTileViewLayout.h"

#include <algorithm>
#include <cmath>

#include "UICollectionView.h"

int CListRTTileViewLayout::tilesPerRow(CGFloat width) {
    // Example: width 320 gives floor(320 / 150) = 2 tiles; width 100 gives 0, which is raised to
    // 1.
    return std::max(1, static_cast<int>(std::floor(width / (kSpacing + kTileSide))));
}

CGFloat CListRTTileViewLayout::sideInset(CGFloat width) {
    const int n = tilesPerRow(width);
    // Example: width 320 gives (320 - 280) / 3, about 13.3 points. A width narrower than one tile
    // would go negative, so it is clamped at 0.
    return std::max<CGFloat>(0, (width - n * kTileSide) / (n + 1));
}

void CListRTTileViewLayout::prepareLayout() {
    if (UICollectionView* view = collectionView()) {
        const CGFloat width = view->bounds().size.width;
        // The side is at most kTileSide, shrinks to a narrower width, and is at least 1 for a zero
        // width.
        const CGFloat side = std::min(kTileSide, std::max<CGFloat>(width, 1));
        const CGFloat inset = sideInset(width);
        // Each setter asks for a new layout: set only what changed, so that this pass is the
        // last one for this width.
        if (!CGSizeEqualToSize(itemSize(), CGSizeMake(side, side)))
            setItemSize(CGSizeMake(side, side));
        if (minimumLineSpacing() != kSpacing) setMinimumLineSpacing(kSpacing);
        if (minimumInteritemSpacing() != kSpacing) setMinimumInteritemSpacing(kSpacing);
        if (scrollDirection() != UICollectionViewScrollDirection::Vertical)
            setScrollDirection(UICollectionViewScrollDirection::Vertical);
        const UIEdgeInsets insets = UIEdgeInsetsMake(kSpacing, inset, kSpacing, inset);
        const UIEdgeInsets now = sectionInset();
        if (now.top != insets.top || now.left != insets.left || now.bottom != insets.bottom ||
            now.right != insets.right)
            setSectionInset(insets);
    }
    // The base pass runs with the settings just made.
    UICollectionViewFlowLayout::prepareLayout();
}
