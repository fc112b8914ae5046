#pragma once
// The style of a chart's grid lines: a colour and a type (2 solid, 1 dashed 10 on / 10 off,
// anything else no line). A line is always 1 point wide.

#include <cstdint>
#include <memory>
#include <string>

#include "Geometry.h"
#include "UIColor.h"
#include "Value.h"

class CGContext;

class CAuxiliaryLine : public Object {
public:
    static constexpr int32_t kDashed = 1;
    static constexpr int32_t kSolid = 2;

    // Black and solid.
    CAuxiliaryLine() : _color(UIColor::blackColor()) {}
    std::string className() const override { return "CAuxiliaryLine"; }

    const std::shared_ptr<UIColor>& m_color() const { return _color; }
    void setM_color(std::shared_ptr<UIColor> color) { _color = std::move(color); }
    int32_t m_type() const { return _type; }
    void setM_type(int32_t type) { _type = type; }

    // Strokes the straight line between the points in the colour (black without one); the
    // context's state is left as it was. Other types draw nothing.
    void DrawLine(CGContext& context, CGPoint begin, CGPoint end) const;

private:
    std::shared_ptr<UIColor> _color;
    int32_t _type = kSolid;
};
