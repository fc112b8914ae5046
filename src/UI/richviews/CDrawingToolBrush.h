#pragma once
// The brush: draws like the pen and keeps the two positions of its last segment.

#include <string>

#include "CDrawingTool.h"

class CDrawingToolBrush : public CDrawingTool {
public:
    std::string className() const override { return "CDrawingToolBrush"; }
    void moveFromPoint(CGPoint previous, CGPoint current) override {
        setM_startPoint(previous);
        setM_endPoint(current);
        CDrawingTool::moveFromPoint(previous, current);
    }
    void draw() const override { strokeInColor(); }
};
