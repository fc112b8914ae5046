/*
 * Implements the layout attributes, the base layout that lays out nothing, and the flow layout.
 * Flow-layout setters drop non-finite or negative sizes and spacings without any change. An
 * accepted change calls invalidateLayout, which asks the attached collection view to lay out
 * again. prepareLayout walks every section once and caches the header, item and footer rectangles
 * plus the content size. The attribute queries only read that cache, so they reflect the data
 * source as of the last prepareLayout.
 */
#include "UICollectionViewLayout.h"

#include <algorithm>
#include <cmath>

#include "UICollectionView.h"

namespace {

// Rejects NaN, infinite and negative dimensions. A zero size passes, which for the header and
// footer sizes means no header or footer is laid out.
bool validSize(CGSize size) {
    return std::isfinite(size.width) && std::isfinite(size.height) && size.width >= 0 &&
           size.height >= 0;
}

bool validLength(double value) {
    return std::isfinite(value) && value >= 0;
}

}  // namespace

// --- Attributes ---------------------------------------------------------------------------

std::shared_ptr<UICollectionViewLayoutAttributes>
UICollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath(
    const NSIndexPath& indexPath) {
    // The category defaults to Cell and the kind stays empty, so only the index path is set;
    // callers fill in the frame.
    auto attributes = std::make_shared<UICollectionViewLayoutAttributes>();
    attributes->m_indexPath = indexPath;
    return attributes;
}

std::shared_ptr<UICollectionViewLayoutAttributes>
UICollectionViewLayoutAttributes::layoutAttributesForSupplementaryViewOfKind(
    const std::string& kind, const NSIndexPath& indexPath) {
    auto attributes = std::make_shared<UICollectionViewLayoutAttributes>();
    attributes->m_indexPath = indexPath;
    attributes->m_category = UICollectionElementCategory::SupplementaryView;
    attributes->m_kind = kind;
    return attributes;
}

// Moves the origin so the frame's midpoint lands on center and keeps the size: size 40x20 and
// center (100,50) give origin (80,40).
void UICollectionViewLayoutAttributes::setCenter(CGPoint center) {
    m_frame.origin = {center.x - m_frame.size.width / 2, center.y - m_frame.size.height / 2};
}

// The center is captured before resizing so the frame grows or shrinks around it: frame
// (0,0,100,100) resized to 50x50 becomes (25,25,50,50).
void UICollectionViewLayoutAttributes::setSize(CGSize size) {
    const CGPoint c = center();
    m_frame.size = size;
    setCenter(c);
}

// --- Base layout --------------------------------------------------------------------------

UICollectionViewLayoutAttributesList UICollectionViewLayout::layoutAttributesForElementsInRect(
    CGRect) const {
    // The base answers with no elements, no attributes and no invalidation on scroll, so
    // subclasses supply the real layout.
    return {};
}

std::shared_ptr<UICollectionViewLayoutAttributes>
UICollectionViewLayout::layoutAttributesForItemAtIndexPath(const NSIndexPath&) const {
    return nullptr;
}

std::shared_ptr<UICollectionViewLayoutAttributes>
UICollectionViewLayout::layoutAttributesForSupplementaryViewOfKind(const std::string&,
                                                                   const NSIndexPath&) const {
    return nullptr;
}

bool UICollectionViewLayout::shouldInvalidateLayoutForBoundsChange(CGRect) const {
    return false;
}

void UICollectionViewLayout::invalidateLayout() {
    // Without an attached collection view this does nothing; the stored values are still used at
    // the next prepareLayout.
    if (m_collectionView) m_collectionView->layoutInvalidated();
}

// --- Flow layout ----------------------------------------------------------------------------

void UICollectionViewFlowLayout::setItemSize(CGSize size) {
    // Invalid input is dropped silently and no relayout is requested; the spacing and
    // reference-size setters use the same guard.
    if (!validSize(size)) return;
    m_itemSize = size;
    invalidateLayout();
}

void UICollectionViewFlowLayout::setMinimumLineSpacing(double spacing) {
    if (!validLength(spacing)) return;
    m_lineSpacing = spacing;
    invalidateLayout();
}

void UICollectionViewFlowLayout::setMinimumInteritemSpacing(double spacing) {
    if (!validLength(spacing)) return;
    m_interitemSpacing = spacing;
    invalidateLayout();
}

void UICollectionViewFlowLayout::setScrollDirection(UICollectionViewScrollDirection direction) {
    m_direction = direction;
    invalidateLayout();
}

void UICollectionViewFlowLayout::setSectionInset(UIEdgeInsets insets) {
    m_sectionInset = insets;
    invalidateLayout();
}

void UICollectionViewFlowLayout::setHeaderReferenceSize(CGSize size) {
    if (!validSize(size)) return;
    m_headerSize = size;
    invalidateLayout();
}

void UICollectionViewFlowLayout::setFooterReferenceSize(CGSize size) {
    if (!validSize(size)) return;
    m_footerSize = size;
    invalidateLayout();
}

void UICollectionViewFlowLayout::prepareLayout() {
    // Cleared first, so a layout with no collection view answers with no elements and a zero
    // content size.
    m_sections.clear();
    m_contentSize = CGSizeZero;
    UICollectionView* view = collectionView();
    if (!view) return;
    const bool vertical = m_direction == UICollectionViewScrollDirection::Vertical;
    const CGSize bounds = view->bounds().size;
    // Work in "along" (the scrolling axis) and "across" coordinates, then map back.
    const double across = vertical ? bounds.width : bounds.height;
    const double itemAlong = vertical ? m_itemSize.height : m_itemSize.width;
    const double itemAcross = vertical ? m_itemSize.width : m_itemSize.height;
    const double insetBefore = vertical ? m_sectionInset.top : m_sectionInset.left;
    const double insetAfter = vertical ? m_sectionInset.bottom : m_sectionInset.right;
    const double insetStart = vertical ? m_sectionInset.left : m_sectionInset.top;
    const double insetEnd = vertical ? m_sectionInset.right : m_sectionInset.bottom;
    const double headerAlong = vertical ? m_headerSize.height : m_headerSize.width;
    const double footerAlong = vertical ? m_footerSize.height : m_footerSize.width;
    // Takes the along position and length first and maps them to x and y by direction, so the loop
    // below is written once for both directions.
    auto rect = [&](double along, double acrossPos, double alongLen, double acrossLen) {
        return vertical ? CGRectMake(acrossPos, along, acrossLen, alongLen)
                        : CGRectMake(along, acrossPos, alongLen, acrossLen);
    };

    // Example, scrolling vertically: width 320, left and right insets 10, item width 50 and
    // spacing 10 give available 300 and perLine floor(310 / 60) = 5.
    const double available = std::max(0.0, across - insetStart - insetEnd);
    int perLine = 1;
    // A zero across size keeps perLine at 1. In the example the spacing becomes max(10, (300 -
    // 250) / 4) = 12.5, which places items at 10, 72.5, 135, 197.5 and 260, so the last ends at
    // 310, the end-inset edge. With one item per line the spacing is 0.
    if (itemAcross > 0) {
        perLine = std::max(1, static_cast<int>(std::floor((available + m_interitemSpacing) /
                                                          (itemAcross + m_interitemSpacing))));
    }
    // A full line spreads its items out to both edges.
    const double spacing =
        perLine > 1
            ? std::max(m_interitemSpacing, (available - perLine * itemAcross) / (perLine - 1))
            : 0;

    // Running offset on the scroll axis, so each section starts where the previous one's footer
    // ended.
    double along = 0;
    const int sections = view->numberOfSections();
    for (int s = 0; s < sections; ++s) {
        SectionLayout section;
        // Headers and footers span the full across length from 0, ignoring the start and end
        // insets. They stay CGRectNull when their along length is zero.
        if (headerAlong > 0) {
            section.header = rect(along, 0, headerAlong, across);
            along += headerAlong;
        }
        along += insetBefore;
        const int items = view->numberOfItemsInSection(s);
        section.items.reserve(static_cast<size_t>(items));
        for (int i = 0; i < items; ++i) {
            const int line = i / perLine;
            const int slot = i % perLine;
            section.items.push_back(rect(along + line * (itemAlong + m_lineSpacing),
                                         insetStart + slot * (itemAcross + spacing), itemAlong,
                                         itemAcross));
        }
        // Partial lines count: 7 items at 5 per line make 2 lines, adding 2 * 50 + 10 = 110. An
        // empty section adds only its insets, header and footer.
        if (items > 0) {
            const int lines = (items + perLine - 1) / perLine;
            along += lines * itemAlong + (lines - 1) * m_lineSpacing;
        }
        along += insetAfter;
        if (footerAlong > 0) {
            section.footer = rect(along, 0, footerAlong, across);
            along += footerAlong;
        }
        m_sections.push_back(std::move(section));
    }
    // The across dimension is the view's own, so the content only grows along the scroll axis.
    m_contentSize = vertical ? CGSizeMake(bounds.width, along) : CGSizeMake(along, bounds.height);
}

// Scans every section, emitting the header, the intersecting items and then the footer in section
// order. Each call builds new attribute objects.
UICollectionViewLayoutAttributesList UICollectionViewFlowLayout::layoutAttributesForElementsInRect(
    CGRect rect) const {
    UICollectionViewLayoutAttributesList out;
    for (size_t s = 0; s < m_sections.size(); ++s) {
        const SectionLayout& section = m_sections[s];
        const int si = static_cast<int>(s);
        // Supplementary views carry item 0 of their section in the index path.
        if (!CGRectIsNull(section.header) && CGRectIntersectsRect(section.header, rect)) {
            auto a = UICollectionViewLayoutAttributes::layoutAttributesForSupplementaryViewOfKind(
                UICollectionElementKindSectionHeader, NSIndexPath(si, 0));
            a->setFrame(section.header);
            out.push_back(std::move(a));
        }
        for (size_t i = 0; i < section.items.size(); ++i) {
            if (!CGRectIntersectsRect(section.items[i], rect)) continue;
            auto a = UICollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath(
                NSIndexPath(si, static_cast<int>(i)));
            a->setFrame(section.items[i]);
            out.push_back(std::move(a));
        }
        if (!CGRectIsNull(section.footer) && CGRectIntersectsRect(section.footer, rect)) {
            auto a = UICollectionViewLayoutAttributes::layoutAttributesForSupplementaryViewOfKind(
                UICollectionElementKindSectionFooter, NSIndexPath(si, 0));
            a->setFrame(section.footer);
            out.push_back(std::move(a));
        }
    }
    return out;
}

std::shared_ptr<UICollectionViewLayoutAttributes>
UICollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(const NSIndexPath& indexPath) const {
    // Paths outside the cached sections or items give nullptr, for example when the data source
    // grew after the last prepareLayout.
    if (indexPath.section() < 0 || indexPath.section() >= static_cast<int>(m_sections.size()))
        return nullptr;
    const auto& items = m_sections[static_cast<size_t>(indexPath.section())].items;
    if (indexPath.item() < 0 || indexPath.item() >= static_cast<int>(items.size())) return nullptr;
    auto a = UICollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath(indexPath);
    a->setFrame(items[static_cast<size_t>(indexPath.item())]);
    return a;
}

std::shared_ptr<UICollectionViewLayoutAttributes>
UICollectionViewFlowLayout::layoutAttributesForSupplementaryViewOfKind(
    const std::string& kind, const NSIndexPath& indexPath) const {
    if (indexPath.section() < 0 || indexPath.section() >= static_cast<int>(m_sections.size()))
        return nullptr;
    const SectionLayout& section = m_sections[static_cast<size_t>(indexPath.section())];
    // Any kind other than header or footer maps to CGRectNull and so to nullptr. Only the section
    // is checked, and the index path is passed through unchanged.
    const CGRect frame = kind == UICollectionElementKindSectionHeader   ? section.header
                         : kind == UICollectionElementKindSectionFooter ? section.footer
                                                                        : CGRectNull;
    if (CGRectIsNull(frame)) return nullptr;
    auto a = UICollectionViewLayoutAttributes::layoutAttributesForSupplementaryViewOfKind(
        kind, indexPath);
    a->setFrame(frame);
    return a;
}
