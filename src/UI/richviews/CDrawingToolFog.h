#pragma once
// The fog: records its strokes like every tool and draws nothing.

#include <string>

#include "CDrawingTool.h"

class CDrawingToolFog : public CDrawingTool {
public:
    std::string className() const override { return "CDrawingToolFog"; }
};
