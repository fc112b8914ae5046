#pragma once
// The shadow of a plot element: offset, colour and blur (the blur is kept for the data
// source; nothing draws it).

#include <memory>
#include <string>

#include "Geometry.h"
#include "UIColor.h"
#include "Value.h"

class CPlotShadow : public Object {
public:
    // 5 × 5 points, black at alpha 0.5, blur 5.
    CPlotShadow() : _color(UIColor::colorWithWhite(0, 0.5)) {}
    std::string className() const override { return "CPlotShadow"; }

    CGSize m_offset() const { return _offset; }
    void setM_offset(CGSize offset) { _offset = offset; }
    const std::shared_ptr<UIColor>& m_color() const { return _color; }
    void setM_color(std::shared_ptr<UIColor> color) { _color = std::move(color); }
    float m_nBlur() const { return _nBlur; }
    void setM_nBlur(float blur) { _nBlur = blur; }

private:
    CGSize _offset{5, 5};
    std::shared_ptr<UIColor> _color;
    float _nBlur = 5;
};
