/*
 * Stacks the calendar in one column: each section is a full-width header band followed by one
 * full-width row per item. prepareLayout() caches every frame from the counts the collection view
 * reports, and the attribute queries read only that cache, so they answer for the last prepared
 * pass. The content height is summed instead from the view model's months, which the layout holds
 * weakly.
 */
#include "CCalendarViewLayoutMonth.h"

#include "UICollectionView.h"

namespace {

constexpr CGFloat kCalendarMonthLayoutWeekHeight = 80;
constexpr CGFloat kCalendarMonthLayoutTitleHeight = 60;

}  // namespace

void CCalendarViewLayoutMonth::prepareLayout() {
    UICollectionViewLayout::prepareLayout();
    // The heights return to 80 and 60 on every pass, so values given through the setters last only
    // until the next prepareLayout().
    m_weekHeight = kCalendarMonthLayoutWeekHeight;
    m_monthTitleHeight = kCalendarMonthLayoutTitleHeight;
    m_sections.clear();
    UICollectionView* view = collectionView();
    if (!view) return;
    const CGFloat width = view->bounds().size.width;
    // This is the running top edge. A first section of 5 rows gets its header at 0–60 and rows at
    // 60, 140, 220, 300 and 380, so the next header starts at 460.
    CGFloat y = 0;
    const int sections = view->numberOfSections();
    m_sections.resize(static_cast<size_t>(sections));
    for (int s = 0; s < sections; ++s) {
        Section& section = m_sections[static_cast<size_t>(s)];
        section.header = CGRectMake(0, y, width, m_monthTitleHeight);
        y += m_monthTitleHeight;
        const int items = view->numberOfItemsInSection(s);
        section.items.reserve(static_cast<size_t>(items));
        for (int i = 0; i < items; ++i) {
            section.items.push_back(CGRectMake(0, y, width, m_weekHeight));
            y += m_weekHeight;
        }
    }
}

CGSize CCalendarViewLayoutMonth::collectionViewContentSize() const {
    const CGFloat width = collectionView() ? collectionView()->bounds().size.width : 0;
    CGFloat height = 0;
    // A model that is gone or was never set gives height 0. Otherwise each month adds a title and
    // its rows, so 5 rows make 460.
    if (auto model = viewModel()) {
        for (const auto& month : model->monthModels())
            height += m_weekHeight * static_cast<CGFloat>(month->weekModels().size()) +
                      m_monthTitleHeight;
    }
    return CGSizeMake(width, height);
}

UICollectionViewLayoutAttributesList CCalendarViewLayoutMonth::layoutAttributesForElementsInRect(
    CGRect rect) const {
    UICollectionViewLayoutAttributesList list;
    // Scans every cached frame; each header carries item 0 of its section.
    for (size_t s = 0; s < m_sections.size(); ++s) {
        const Section& section = m_sections[s];
        if (CGRectIntersectsRect(section.header, rect)) {
            list.push_back(layoutAttributesForSupplementaryViewOfKind(
                UICollectionElementKindSectionHeader, NSIndexPath(static_cast<int>(s), 0)));
        }
        for (size_t i = 0; i < section.items.size(); ++i) {
            if (!CGRectIntersectsRect(section.items[i], rect)) continue;
            list.push_back(layoutAttributesForItemAtIndexPath(
                NSIndexPath(static_cast<int>(s), static_cast<int>(i))));
        }
    }
    return list;
}

std::shared_ptr<UICollectionViewLayoutAttributes>
CCalendarViewLayoutMonth::layoutAttributesForItemAtIndexPath(const NSIndexPath& indexPath) const {
    const int s = indexPath.section();
    const int i = indexPath.item();
    // Index paths outside the last prepared pass give no attributes.
    if (s < 0 || s >= static_cast<int>(m_sections.size())) return nullptr;
    const auto& items = m_sections[static_cast<size_t>(s)].items;
    if (i < 0 || i >= static_cast<int>(items.size())) return nullptr;
    auto attributes =
        UICollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath(indexPath);
    attributes->setFrame(items[static_cast<size_t>(i)]);
    return attributes;
}

std::shared_ptr<UICollectionViewLayoutAttributes>
CCalendarViewLayoutMonth::layoutAttributesForSupplementaryViewOfKind(
    const std::string& kind, const NSIndexPath& indexPath) const {
    const int s = indexPath.section();
    // Only section headers have frames here.
    if (kind != UICollectionElementKindSectionHeader || s < 0 ||
        s >= static_cast<int>(m_sections.size()))
        return nullptr;
    auto attributes = UICollectionViewLayoutAttributes::layoutAttributesForSupplementaryViewOfKind(
        kind, indexPath);
    attributes->setFrame(m_sections[static_cast<size_t>(s)].header);
    return attributes;
}
