#pragma once
// A horizontal progress bar: a rounded track across the bounds and, over its left part, a
// fill as long as the progress (0 to 1, values outside clamped). The bar is drawn centred
// in its bounds at its natural height of 2 points (9 for the bar style).

#include <memory>
#include <string>

#include "UIView.h"

class UIColor;

enum class UIProgressViewStyle { Default = 0, Bar = 1 };

class UIProgressView : public UIView {
public:
    explicit UIProgressView(UIProgressViewStyle style = UIProgressViewStyle::Default);

    std::string className() const override { return "UIProgressView"; }

    UIProgressViewStyle progressViewStyle() const { return m_style; }
    void setProgressViewStyle(UIProgressViewStyle style);
    float progress() const { return m_progress; }
    void setProgress(float progress);
    void setProgress(float progress, bool animated);
    // The fill's colour (blue when unset) and the track's (light grey when unset).
    std::shared_ptr<UIColor> progressTintColor() const { return m_progressTintColor; }
    void setProgressTintColor(std::shared_ptr<UIColor> color);
    std::shared_ptr<UIColor> trackTintColor() const { return m_trackTintColor; }
    void setTrackTintColor(std::shared_ptr<UIColor> color);

    // The width asked for (at least the default 150) and the style's natural height.
    CGSize sizeThatFits(CGSize size) const override;
    CGSize intrinsicContentSize() const override;
    void drawRect(CGRect rect) override;

    // The fill's rectangle in the bounds, as drawn.
    CGRect fillRect() const;
    CGRect trackRect() const;

private:
    UIProgressViewStyle m_style;
    float m_progress = 0;
    std::shared_ptr<UIColor> m_progressTintColor;
    std::shared_ptr<UIColor> m_trackTintColor;
};
