/*
 * A round-capped path that follows a finger. Each moveFromPoint curves to the midpoint of the last
 * two points, using the previous point as control, which smooths corners. strokeInColor strokes
 * the path in the tool colour, or clear when there is none, with the stored blend mode.
 */
#include "CDrawingTool.h"

#include "UIGraphics.h"

CDrawingTool::CDrawingTool() {
    setLineCapStyle(CGLineCap::Round);
}

void CDrawingTool::setInitialPoint(CGPoint point) {
    moveToPoint(point);
}

void CDrawingTool::moveFromPoint(CGPoint previous, CGPoint current) {
    // Previous (0, 0) and current (10, 4) give a curve ending at (5, 2); the next call continues
    // from there.
    const CGPoint mid = CGPointMake((previous.x + current.x) / 2, (previous.y + current.y) / 2);
    // A path without a start (a move before any touch began) starts at the previous point.
    if (isEmpty()) moveToPoint(previous);
    addQuadCurveToPoint(mid, previous);
}

void CDrawingTool::strokeInColor() const {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context || isEmpty()) return;
    // Saving and restoring the state keeps the stroke colour from leaking into later drawing.
    context->saveGState();
    if (_toolColor)
        _toolColor->setStroke();
    else
        UIColor::clearColor()->setStroke();
    strokeWithBlendMode(static_cast<CGBlendMode>(_blendMode), 1);
    context->restoreGState();
}
