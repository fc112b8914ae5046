#pragma once
// A view that fills its bounds with a rectangle in one colour whose chosen corners are
// curved; the rest of the view stays clear.

#include <cstdint>
#include <memory>

#include "CGPath.h"
#include "UIView.h"

class CGContext;

// The corners a style curves (they combine).
enum : int32_t {
    CRoundViewCornerTopLeft = 1,
    CRoundViewCornerTopRight = 2,
    CRoundViewCornerBottomLeft = 4,
    CRoundViewCornerBottomRight = 8,
    CRoundViewCornerAll = 15,
};

class CRoundView : public UIView {
public:
    // Radius 12, all four corners curved, no colour, clear background.
    explicit CRoundView(CGRect frame = CGRect{});
    std::string className() const override { return "CRoundView"; }

    // Colours are immutable values, so holding one ties the view to nothing else.
    const std::shared_ptr<UIColor>& color() const { return m_color; }
    void setColor(std::shared_ptr<UIColor> color);
    float radius() const { return m_radius; }
    void setRadius(float radius);
    int32_t style() const { return m_style; }
    void setStyle(int32_t style);

    // The outline of the rectangle, clockwise from the top edge: each corner of the style
    // an arc of the radius as given, the others square.
    CGPath roundedPath(CGRect rect) const;
    CGPath roundedPath() const { return roundedPath(bounds()); }
    // Fills the outline of the rectangle in the colour (nothing without a colour).
    void drawRoundRect(CGContext& context, CGRect rect) const;
    void drawRect(CGRect rect) override;

private:
    std::shared_ptr<UIColor> m_color;
    float m_radius = 12;
    int32_t m_style = CRoundViewCornerAll;
};
