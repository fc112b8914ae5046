#pragma once
// The lines of a text laid out within a path (its bounding rectangle), as a framesetter
// makes them. Coordinates are y-up: line origins are relative to the bottom-left of the
// path's rectangle, and the first line sits at the top.

#include <memory>
#include <vector>

#include "CGContext.h"
#include "CGPath.h"
#include "CTLine.h"
#include "Geometry.h"
#include "NSRange.h"

class CTFrame {
public:
    CTFrame(CGPath path, NSRange stringRange, NSRange visibleRange, std::vector<CTLineRef> lines,
            std::vector<CGPoint> origins);

    const std::vector<CTLineRef>& lines() const { return m_lines; }
    // The baseline origins of the lines of the range (of line indexes; length 0: to the
    // end), relative to the path rectangle's origin.
    std::vector<CGPoint> lineOrigins(NSRange range = {0, 0}) const;
    // The range the frame was asked to lay out, and the part of it that fitted.
    NSRange stringRange() const { return m_stringRange; }
    NSRange visibleStringRange() const { return m_visibleRange; }
    const CGPath& path() const { return m_path; }

    // Draws every line at its origin (offset by the path rectangle's origin), y-up.
    void draw(CGContext& context) const;

private:
    CGPath m_path;
    NSRange m_stringRange;
    NSRange m_visibleRange;
    std::vector<CTLineRef> m_lines;
    std::vector<CGPoint> m_origins;
};

using CTFrameRef = std::shared_ptr<const CTFrame>;
