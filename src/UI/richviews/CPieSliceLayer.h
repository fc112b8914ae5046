#pragma once
// One slice of a pie: a sector of the largest circle centred in the layer's bounds, from
// m_startangle to m_endangle (radians from three o'clock, clockwise on screen). Both angles
// animate and redraw the slice; a gradient fill colour shades it radially. The outline as
// last painted is kept for hit tests.

#include <memory>
#include <string>

#include "CALayer.h"
#include "CGPath.h"
#include "UIColor.h"

class CPieSliceLayer : public CALayer {
public:
    CPieSliceLayer() = default;
    std::string className() const override { return "CPieSliceLayer"; }

    const std::shared_ptr<UIColor>& m_fillcolor() const { return _fillcolor; }
    void setM_fillcolor(std::shared_ptr<UIColor> color) { _fillcolor = std::move(color); }
    const std::shared_ptr<UIColor>& m_strokecolor() const { return _strokecolor; }
    void setM_strokecolor(std::shared_ptr<UIColor> color) { _strokecolor = std::move(color); }
    float m_startangle() const { return _startangle; }
    void setM_startangle(float angle);
    float m_endangle() const { return _endangle; }
    void setM_endangle(float angle);
    float strokeWidth() const { return _strokeWidth; }
    void setStrokeWidth(float width) { _strokeWidth = width; }
    // The outline last painted, in the layer's coordinates; empty before the first paint.
    const CGPath& m_pathref() const { return _pathref; }

    // The slice's outline for the current bounds and angles.
    CGPath slicePath() const;

    bool needsDisplayForKey(std::string_view key) const override;
    AnimationValue valueForKey(std::string_view key) const override;
    bool setValueForKey(std::string_view key, const AnimationValue& value) override;
    std::shared_ptr<CALayer> copyLayer() const override;
    void drawInContext(CGContext& context) override;

protected:
    CPieSliceLayer(const CPieSliceLayer&) = default;

private:
    std::shared_ptr<UIColor> _fillcolor;
    std::shared_ptr<UIColor> _strokecolor;
    float _startangle = 0;
    float _endangle = 0;
    CGPath _pathref;
    float _strokeWidth = 0;
};
