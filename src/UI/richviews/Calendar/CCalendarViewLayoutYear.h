#pragma once
// The year layout: per section (a year) a 44-point title band across the width, then the
// twelve months as tiles 100 points high, three a row with 15-point gaps at both sides and
// between them. A year block is 444 points high.

#include <memory>
#include <string>

#include "CCalendarViewLayout.h"

class CCalendarViewLayoutYear : public CCalendarViewLayout {
public:
    static constexpr const char* kSupplementaryKindOfYear = "supplementaryKindOfYear";
    static constexpr CGFloat kYearHeight = 444;
    static constexpr CGFloat kTitleHeight = 44;
    static constexpr CGFloat kMonthHeight = 100;
    static constexpr CGFloat kGap = 15;
    static constexpr int kMonthsPerRow = 3;
    static constexpr int kMonthsPerYear = 12;

    std::string className() const override { return "CCalendarViewLayoutYear"; }

    // Where the year block of the section starts.
    CGFloat yearViewStartYAtSection(int section) const;
    // The tile of the month (item) in its year (section).
    CGRect frameOfMonthCellAtIndexPath(const NSIndexPath& indexPath) const;

    void prepareLayout() override;
    // The width of the collection view; 444 points a section.
    CGSize collectionViewContentSize() const override;
    // The titles and month tiles of every section that meet the rectangle.
    UICollectionViewLayoutAttributesList layoutAttributesForElementsInRect(
        CGRect rect) const override;
    std::shared_ptr<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
        const NSIndexPath& indexPath) const override;
    std::shared_ptr<UICollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind(
        const std::string& kind, const NSIndexPath& indexPath) const override;

private:
    CGFloat width() const;
    int sectionCount() const;
    int itemCount(int section) const;
};
