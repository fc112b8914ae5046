/*
 * Lays out years as fixed 444-point blocks, one per section, each holding a title band and a grid
 * of month tiles. Every frame is computed on demand from the collection view's width and counts,
 * and nothing is cached in prepareLayout(). Without a collection view the width and counts are 0.
 */
#include "CCalendarViewLayoutYear.h"

#include <algorithm>

#include "CCalendarYearSupplementaryViewAttributes.h"
#include "UICollectionView.h"

CGFloat CCalendarViewLayoutYear::width() const {
    return collectionView() ? collectionView()->bounds().size.width : 0;
}

int CCalendarViewLayoutYear::sectionCount() const {
    return collectionView() ? collectionView()->numberOfSections() : 0;
}

int CCalendarViewLayoutYear::itemCount(int section) const {
    if (!collectionView()) return 0;
    // Items past twelve get no tile.
    return std::min(kMonthsPerYear, collectionView()->numberOfItemsInSection(section));
}

void CCalendarViewLayoutYear::prepareLayout() {
    CCalendarViewLayout::prepareLayout();
}

CGFloat CCalendarViewLayoutYear::yearViewStartYAtSection(int section) const {
    // 444 is a 44-point title plus four rows of 100-point tiles (twelve months, three a row), so
    // section 2 starts at 888.
    return kYearHeight * section;
}

CGRect CCalendarViewLayoutYear::frameOfMonthCellAtIndexPath(const NSIndexPath& indexPath) const {
    // Three tiles and four 15-point gaps share the width: at 375 points each tile is (375 − 60) /
    // 3 = 105. Item 4 then sits in column 1, row 1, at x 15 + 120 = 135 and y 144 below its
    // block's top.
    const CGFloat w = (width() - kGap * (kMonthsPerRow + 1)) / kMonthsPerRow;
    const int i = indexPath.item();
    return CGRectMake(kGap + (i % kMonthsPerRow) * (w + kGap),
                      yearViewStartYAtSection(indexPath.section()) + kTitleHeight +
                          kMonthHeight * (i / kMonthsPerRow),
                      w, kMonthHeight);
}

CGSize CCalendarViewLayoutYear::collectionViewContentSize() const {
    return CGSizeMake(width(), kYearHeight * sectionCount());
}

UICollectionViewLayoutAttributesList CCalendarViewLayoutYear::layoutAttributesForElementsInRect(
    CGRect /*rect*/) const {
    // Every year's title and month tiles, whatever the rectangle; never a tile the source
    // does not have.
    UICollectionViewLayoutAttributesList list;
    const int sections = sectionCount();
    for (int s = 0; s < sections; ++s) {
        list.push_back(layoutAttributesForSupplementaryViewOfKind(kSupplementaryKindOfYear,
                                                                  NSIndexPath(s, 0)));
        const int items = itemCount(s);
        for (int i = 0; i < items; ++i) list.push_back(layoutAttributesForItemAtIndexPath({s, i}));
    }
    return list;
}

std::shared_ptr<UICollectionViewLayoutAttributes>
CCalendarViewLayoutYear::layoutAttributesForItemAtIndexPath(const NSIndexPath& indexPath) const {
    // Only the item number is checked, not the section.
    if (indexPath.item() < 0 || indexPath.item() >= kMonthsPerYear) return nullptr;
    auto attributes =
        UICollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath(indexPath);
    attributes->setFrame(frameOfMonthCellAtIndexPath(indexPath));
    return attributes;
}

std::shared_ptr<UICollectionViewLayoutAttributes>
CCalendarViewLayoutYear::layoutAttributesForSupplementaryViewOfKind(
    const std::string& kind, const NSIndexPath& indexPath) const {
    auto attributes =
        CCalendarYearSupplementaryViewAttributes::layoutAttributesForSupplementaryViewOfKind(
            kind, indexPath);
    // The title is always fully opaque and spans the width at the block's top; any kind is
    // accepted.
    attributes->setAlpha(1);
    attributes->setFrame(
        CGRectMake(0, yearViewStartYAtSection(indexPath.section()), width(), kTitleHeight));
    return attributes;
}
