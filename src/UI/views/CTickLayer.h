#pragma once
// The tick of a check box: a round-capped stroke whose width can animate. The layer redraws
// on every frame of a "lineWidth" animation, painting with the width of the moment.

#include <memory>
#include <string>
#include <string_view>

#include "CALayer.h"
#include "CGPath.h"
#include "UIColor.h"

class CTickLayer : public CALayer {
public:
    static constexpr const char* kLineWidthKey = "lineWidth";

    // Line width 2, white, at the main screen's scale.
    CTickLayer();
    std::string className() const override { return "CTickLayer"; }

    float lineWidth() const { return m_lineWidth; }
    void setLineWidth(float width);
    // None paints nothing.
    const std::shared_ptr<UIColor>& renderColor() const { return m_renderColor; }
    void setRenderColor(std::shared_ptr<UIColor> color);

    // The tick within a box of the size: from (2/7, 1/2) down to (3/7, 5/7) and up to
    // (11/14, 2/7) of the width and height.
    static CGPath tickPath(CGSize size);

    bool needsDisplayForKey(std::string_view key) const override;
    AnimationValue valueForKey(std::string_view key) const override;
    bool setValueForKey(std::string_view key, const AnimationValue& value) override;
    std::shared_ptr<CALayer> copyLayer() const override;
    void drawInContext(CGContext& context) override;

protected:
    CTickLayer(const CTickLayer& other) = default;

private:
    float m_lineWidth = 2;
    std::shared_ptr<UIColor> m_renderColor;
};
