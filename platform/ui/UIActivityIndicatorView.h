#pragma once
// The spinning activity indicator. Start and stop set the state; a stopped indicator hides
// when hidesWhenStopped (the default). While it animates, is not hidden and is in a window,
// its spokes step round, twelve steps a second: a timer on the main run loop moves the bright
// spoke one place and redraws the indicator. The timer exists only then: stopped, hidden,
// taken off its window or gone, the indicator has none, and draws nothing new.

#include <memory>
#include <string>

#include "UIView.h"

class Timer;

enum class UIActivityIndicatorViewStyle { WhiteLarge = 0, White = 1, Gray = 2 };

class UIActivityIndicatorView : public UIView {
public:
    explicit UIActivityIndicatorView(
        UIActivityIndicatorViewStyle style = UIActivityIndicatorViewStyle::White);
    ~UIActivityIndicatorView() override;

    std::string className() const override { return "UIActivityIndicatorView"; }

    UIActivityIndicatorViewStyle style() const { return m_style; }
    void setStyle(UIActivityIndicatorViewStyle style);
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool hides);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }

    // The time between two steps of the spokes.
    static constexpr double kStepSeconds = 1.0 / 12;

    // 37 × 37 for the large style, else 20 × 20.
    CGSize sizeThatFits(CGSize size) const override;
    CGSize intrinsicContentSize() const override;

    void setHidden(bool hidden) override;
    void didMoveToWindow() override;

    // Twelve spokes round the centre: the brightest one, then fading behind it
    // anticlockwise, as they turn clockwise. Before the first step the brightest points up.
    void drawRect(CGRect rect) override;

private:
    // Starts or ends the stepping timer as the indicator animates and can be seen.
    void updateStepping();
    void step();

    UIActivityIndicatorViewStyle m_style;
    bool m_hidesWhenStopped = true;
    bool m_animating = false;
    // Which spoke is the brightest (0: up, then clockwise).
    int m_phase = 0;
    std::shared_ptr<Timer> m_timer;
};
