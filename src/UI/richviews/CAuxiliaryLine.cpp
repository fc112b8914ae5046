/*
 * Strokes one grid-line segment in the style's colour and dash, inside a saved graphics state.
 * Types other than solid and dashed return before touching the context.
 */
#include "CAuxiliaryLine.h"

#include "CGContext.h"

void CAuxiliaryLine::DrawLine(CGContext& context, CGPoint begin, CGPoint end) const {
    if (_type != kDashed && _type != kSolid) return;
    context.saveGState();
    context.setLineWidth(1);
    context.setStrokeColor(_color ? _color->cgColor() : CGColor{0, 0, 0, 1});
    // The dash phase is 0, so each line starts with a drawn segment.
    if (_type == kDashed) context.setLineDash(0, {10, 10});
    context.beginPath();
    context.moveToPoint(begin.x, begin.y);
    context.addLineToPoint(end.x, end.y);
    context.strokePath();
    context.restoreGState();
}
