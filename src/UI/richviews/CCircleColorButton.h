#pragma once
// A round button showing a dot of colour in its middle (a pen colour or, by the dot's size,
// a pen width). A new colour or size cross-fades from the old dot to a new one.

#include <memory>
#include <string>

#include "CCircleButton.h"
#include "CCircleColorView.h"

class CCircleColorButton : public CCircleButton {
public:
    // The plain button with a dot radius of half the width less 1.
    explicit CCircleColorButton(CGRect frame = CGRect{});

    std::string className() const override { return "CCircleColorButton"; }

    // The dot, made on first use: centred, of the dot radius, taking no touches.
    std::shared_ptr<CCircleColorView> colorView();
    void setColorView(std::shared_ptr<CCircleColorView> view) { m_colorView = std::move(view); }
    CGFloat colorRadius() const { return m_colorRadius; }
    void setColorRadius(CGFloat radius) { m_colorRadius = radius; }

    using CCircleButton::setRadius;

    // The dot takes the colour; animated, a new dot fades in over the old one in 0.25 s.
    void setColor(std::shared_ptr<UIColor> color, bool animated);
    // The dot takes the radius (centred); animated, a new dot grows or shrinks to it while
    // fading in over the old one.
    void setRadius(CGFloat radius, bool animated);

    void drawRect(CGRect rect) override;

private:
    CGRect dotFrame(CGFloat radius) const;
    // Fades the new dot in and the old one out, the new one taking the frame; at the end
    // the new one is the dot and the old one leaves.
    void crossFade(const std::shared_ptr<CCircleColorView>& next, CGRect frame);

    std::shared_ptr<CCircleColorView> m_colorView;
    CGFloat m_colorRadius = 0;
};
