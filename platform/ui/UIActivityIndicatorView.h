#pragma once
// The spinning activity indicator. Its spinning is recorded, not drawn: start and stop
// set the state; a stopped indicator hides when hidesWhenStopped (the default).

#include <string>

#include "UIView.h"

enum class UIActivityIndicatorViewStyle { WhiteLarge = 0, White = 1, Gray = 2 };

class UIActivityIndicatorView : public UIView {
public:
    explicit UIActivityIndicatorView(
        UIActivityIndicatorViewStyle style = UIActivityIndicatorViewStyle::White);

    std::string className() const override { return "UIActivityIndicatorView"; }

    UIActivityIndicatorViewStyle style() const { return m_style; }
    void setStyle(UIActivityIndicatorViewStyle style);
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool hides);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }

    // 37 × 37 for the large style, else 20 × 20.
    CGSize sizeThatFits(CGSize size) const override;
    CGSize intrinsicContentSize() const override;

    // Twelve spokes round the centre, fading from the brightest one clockwise.
    void drawRect(CGRect rect) override;

private:
    UIActivityIndicatorViewStyle m_style;
    bool m_hidesWhenStopped = true;
    bool m_animating = false;
};
