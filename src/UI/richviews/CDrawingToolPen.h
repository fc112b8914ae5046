#pragma once
// The pen: strokes its path in its colour.

#include <string>

#include "CDrawingTool.h"

class CDrawingToolPen : public CDrawingTool {
public:
    std::string className() const override { return "CDrawingToolPen"; }
    void draw() const override { strokeInColor(); }
};
