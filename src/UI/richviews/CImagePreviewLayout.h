#pragma once
// The preview grid's layout: square thumbnails with 5-point gaps, or, when the grid takes a
// single image and has it, that image alone at its fitted size, centred at the top.

#include <string>

#include "UICollectionViewLayout.h"

class CImagePreview;

class CImagePreviewLayout : public UICollectionViewFlowLayout {
public:
    std::string className() const override { return "CImagePreviewLayout"; }

    CImagePreview* imagePreview() const { return m_imagePreview; }
    void setImagePreview(CImagePreview* preview) { m_imagePreview = preview; }

    void prepareLayout() override;
    UICollectionViewLayoutAttributesList layoutAttributesForElementsInRect(
        CGRect rect) const override;
    std::shared_ptr<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
        const NSIndexPath& indexPath) const override;

private:
    // Whether the one image allowed is there and shown alone.
    bool singleImage() const;
    void centre(UICollectionViewLayoutAttributes& attributes, CGFloat width) const;

    CImagePreview* m_imagePreview = nullptr;
};
