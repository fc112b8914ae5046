#pragma once
// The grid of a tile list: square tiles of 140 points, as many to a row as fit with 10 points
// around each, the free width shared equally by the gaps at both edges and between the tiles.
// A grid narrower than one tile and its margin still shows one tile a row, centred, shrunk
// to the grid's width when it is narrower than a tile.

#include <string>

#include "UICollectionViewLayout.h"

class CListRTTileViewLayout : public UICollectionViewFlowLayout {
public:
    static constexpr CGFloat kTileSide = 140;
    static constexpr CGFloat kSpacing = 10;

    std::string className() const override { return "CListRTTileViewLayout"; }
    void prepareLayout() override;

    // Tiles a row in a grid that wide (at least one).
    static int tilesPerRow(CGFloat width);
    // The insets at the left and right edges.
    static CGFloat sideInset(CGFloat width);
};
