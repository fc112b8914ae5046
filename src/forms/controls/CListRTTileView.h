#pragma once
// The collection view of a tile list. The list control is its data source and delegate. A
// tap on a tile selects it as the collection view's own item tap does.

#include <memory>
#include <string>

#include "UICollectionView.h"
#include "Value.h"

class CListRTTileView : public UICollectionView {
public:
    CListRTTileView(CGRect frame, std::shared_ptr<UICollectionViewLayout> layout);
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
