#pragma once
// Layouts of collection views: where each item and supplementary view (a section header,
// a year label) goes. The collection view asks its layout, on each layout pass after an
// invalidation: prepareLayout, then collectionViewContentSize (which it sets as its
// content size through the overridable setContentSize), then the attributes of the
// elements in its visible rectangle. Subclasses override those to post-process the
// base's answers or to lay out on their own.

#include <memory>
#include <string>
#include <vector>

#include "Geometry.h"
#include "NSIndexPath.h"
#include "Value.h"

class UICollectionView;

enum class UICollectionElementCategory { Cell = 0, SupplementaryView = 1, DecorationView = 2 };

inline constexpr const char* UICollectionElementKindSectionHeader =
    "UICollectionElementKindSectionHeader";
inline constexpr const char* UICollectionElementKindSectionFooter =
    "UICollectionElementKindSectionFooter";

class UICollectionViewLayoutAttributes : public Object {
public:
    static std::shared_ptr<UICollectionViewLayoutAttributes> layoutAttributesForCellWithIndexPath(
        const NSIndexPath& indexPath);
    static std::shared_ptr<UICollectionViewLayoutAttributes>
    layoutAttributesForSupplementaryViewOfKind(const std::string& kind,
                                               const NSIndexPath& indexPath);

    std::string className() const override { return "UICollectionViewLayoutAttributes"; }

    CGRect frame() const { return m_frame; }
    void setFrame(CGRect frame) { m_frame = frame; }
    CGPoint center() const { return {CGRectGetMidX(m_frame), CGRectGetMidY(m_frame)}; }
    void setCenter(CGPoint center);
    CGSize size() const { return m_frame.size; }
    void setSize(CGSize size);
    double alpha() const { return m_alpha; }
    void setAlpha(double alpha) { m_alpha = alpha; }
    long zIndex() const { return m_zIndex; }
    void setZIndex(long z) { m_zIndex = z; }
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }
    const NSIndexPath& indexPath() const { return m_indexPath; }
    void setIndexPath(const NSIndexPath& path) { m_indexPath = path; }
    UICollectionElementCategory representedElementCategory() const { return m_category; }
    // The kind of a supplementary view; empty for cells.
    const std::string& representedElementKind() const { return m_kind; }

private:
    CGRect m_frame;
    double m_alpha = 1;
    long m_zIndex = 0;
    bool m_hidden = false;
    NSIndexPath m_indexPath;
    UICollectionElementCategory m_category = UICollectionElementCategory::Cell;
    std::string m_kind;
};

using UICollectionViewLayoutAttributesList =
    std::vector<std::shared_ptr<UICollectionViewLayoutAttributes>>;

class UICollectionViewLayout : public Object {
public:
    std::string className() const override { return "UICollectionViewLayout"; }

    // The collection view it lays out (not owned); none before it is set on one.
    UICollectionView* collectionView() const { return m_collectionView; }

    // Computes what the other questions answer; the base does nothing.
    virtual void prepareLayout() {}
    virtual CGSize collectionViewContentSize() const { return CGSizeZero; }
    virtual UICollectionViewLayoutAttributesList layoutAttributesForElementsInRect(
        CGRect rect) const;
    virtual std::shared_ptr<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
        const NSIndexPath& indexPath) const;
    virtual std::shared_ptr<UICollectionViewLayoutAttributes>
    layoutAttributesForSupplementaryViewOfKind(const std::string& kind,
                                               const NSIndexPath& indexPath) const;
    // Whether a change of the bounds (a scroll) needs a new layout; no by default.
    virtual bool shouldInvalidateLayoutForBoundsChange(CGRect newBounds) const;
    // Has the collection view lay out again on its next pass.
    virtual void invalidateLayout();

    // --- For the collection view ---
    void setCollectionView(UICollectionView* view) { m_collectionView = view; }

private:
    UICollectionView* m_collectionView = nullptr;
};

enum class UICollectionViewScrollDirection { Vertical = 0, Horizontal = 1 };

// Items of one size in lines: rows wrapped to the width when scrolling vertically,
// columns wrapped to the height when scrolling horizontally. Items of a full line spread
// out evenly (never closer than the minimum spacing); sections follow each other with
// their header and footer (when the reference sizes are not zero) and insets.
class UICollectionViewFlowLayout : public UICollectionViewLayout {
public:
    std::string className() const override { return "UICollectionViewFlowLayout"; }

    CGSize itemSize() const { return m_itemSize; }
    void setItemSize(CGSize size);
    double minimumLineSpacing() const { return m_lineSpacing; }
    void setMinimumLineSpacing(double spacing);
    double minimumInteritemSpacing() const { return m_interitemSpacing; }
    void setMinimumInteritemSpacing(double spacing);
    UICollectionViewScrollDirection scrollDirection() const { return m_direction; }
    void setScrollDirection(UICollectionViewScrollDirection direction);
    UIEdgeInsets sectionInset() const { return m_sectionInset; }
    void setSectionInset(UIEdgeInsets insets);
    CGSize headerReferenceSize() const { return m_headerSize; }
    void setHeaderReferenceSize(CGSize size);
    CGSize footerReferenceSize() const { return m_footerSize; }
    void setFooterReferenceSize(CGSize size);

    void prepareLayout() override;
    CGSize collectionViewContentSize() const override { return m_contentSize; }
    UICollectionViewLayoutAttributesList layoutAttributesForElementsInRect(
        CGRect rect) const override;
    std::shared_ptr<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
        const NSIndexPath& indexPath) const override;
    std::shared_ptr<UICollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind(
        const std::string& kind, const NSIndexPath& indexPath) const override;

private:
    struct SectionLayout {
        std::vector<CGRect> items;
        CGRect header = CGRectNull;
        CGRect footer = CGRectNull;
    };
    std::vector<SectionLayout> m_sections;
    CGSize m_contentSize;
    CGSize m_itemSize{50, 50};
    double m_lineSpacing = 10;
    double m_interitemSpacing = 10;
    UICollectionViewScrollDirection m_direction = UICollectionViewScrollDirection::Vertical;
    UIEdgeInsets m_sectionInset;
    CGSize m_headerSize;
    CGSize m_footerSize;
};
