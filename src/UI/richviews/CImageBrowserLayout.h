#pragma once
// The image browser's paging layout: one page the size of the key window after another,
// left to right, without gaps.

#include <string>

#include "UICollectionViewLayout.h"

class CImageBrowserLayout : public UICollectionViewFlowLayout {
public:
    // Pages of the key window's size (zero without a key window), horizontal, no spacing.
    CImageBrowserLayout();

    std::string className() const override { return "CImageBrowserLayout"; }

    // The flow layout's preparation, then the content size: one page width per item.
    void prepareLayout() override;
    // The attributes of what shows at the collection view's offset.
    UICollectionViewLayoutAttributesList visibleAttributes() const;
};
