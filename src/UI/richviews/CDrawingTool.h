#pragma once
// One stroke in progress of a finger drawing: a path of quadratic segments through the
// midpoints of the touch positions, with its colour, width and blend mode. The base tool
// records strokes but draws nothing; the pen and the brush stroke them. A blend mode of
// 16 (clear) turns a tool into an eraser.

#include <memory>
#include <string>

#include "UIBezierPath.h"
#include "UIColor.h"

class CDrawingTool : public UIBezierPath {
public:
    static constexpr int kBlendModeNormal = 0;
    static constexpr int kBlendModeClear = 16;

    // Rounded caps, normal blend mode.
    CDrawingTool();

    std::string className() const override { return "CDrawingTool"; }

    // Starts the path at the point.
    void setInitialPoint(CGPoint point);
    // Adds a quadratic segment to the midpoint of the two positions with the previous
    // position as its control point.
    virtual void moveFromPoint(CGPoint previous, CGPoint current);
    // Draws the stroke into the current graphics context; the base draws nothing.
    virtual void draw() const {}

    const std::shared_ptr<UIColor>& m_toolColor() const { return _toolColor; }
    void setM_toolColor(std::shared_ptr<UIColor> color) { _toolColor = std::move(color); }
    float m_toolWidth() const { return _toolWidth; }
    void setM_toolWidth(float width) { _toolWidth = width; }
    CGPoint m_startPoint() const { return _startPoint; }
    void setM_startPoint(CGPoint point) { _startPoint = point; }
    CGPoint m_endPoint() const { return _endPoint; }
    void setM_endPoint(CGPoint point) { _endPoint = point; }
    int m_blendMode() const { return _blendMode; }
    void setM_blendMode(int mode) { _blendMode = mode; }

protected:
    // The pen's and the brush's drawing step: the colour strokes the path at alpha 1 with
    // the tool's blend mode.
    void strokeInColor() const;

private:
    std::shared_ptr<UIColor> _toolColor;
    float _toolWidth = 0;
    CGPoint _startPoint{};
    CGPoint _endPoint{};
    int _blendMode = kBlendModeNormal;
};
