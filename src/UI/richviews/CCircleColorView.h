#pragma once
// A dot of one colour: the ellipse of its bounds filled with the colour.

#include <memory>
#include <string>

#include "UIColor.h"
#include "UIView.h"

class CCircleColorView : public UIView {
public:
    // Not opaque, white.
    explicit CCircleColorView(CGRect frame = CGRect{});

    std::string className() const override { return "CCircleColorView"; }

    const std::shared_ptr<UIColor>& color() const { return m_color; }
    // Stores the colour and redraws.
    void setColor(std::shared_ptr<UIColor> color);

    void drawRect(CGRect rect) override;

private:
    std::shared_ptr<UIColor> m_color;
};
