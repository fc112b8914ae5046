#pragma once
// The frame of a selected tile: a white outline 4 points wide inside the tile's edge, with a
// faint shadow.

#include <string>

#include "UIView.h"

class CListRTTileViewCellBorder : public UIView {
public:
    static constexpr CGFloat kLineWidth = 4;

    explicit CListRTTileViewCellBorder(CGRect frame = CGRect{});
    std::string className() const override { return "CListRTTileViewCellBorder"; }
    void drawRect(CGRect rect) override;
};
