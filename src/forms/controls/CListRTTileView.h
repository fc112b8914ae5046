#pragma once
// The collection view of a tile list. The list control is its data source and delegate.

#include <memory>
#include <string>

#include "UICollectionView.h"
#include "Value.h"

class CListRTTileView : public UICollectionView {
public:
    using UICollectionView::UICollectionView;
    std::string className() const override { return "CListRTTileView"; }

    // Plain properties that the list neither sets nor reads.
    const Array* arData() const { return m_arData; }
    void setArData(const Array* data) { m_arData = data; }
    int style() const { return m_style; }
    void setStyle(int style) { m_style = style; }

private:
    const Array* m_arData = nullptr;
    int m_style = 0;
};
