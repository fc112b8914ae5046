#pragma once
// A toast: a 130 × 90 dark box with a picture above one line of text, shown in a parent
// view at its centre or sliding in from one of its edges, and hidden again one second
// after it has fully appeared.
//
// A 0.1 s timer counts the time shown down. It runs from creation while the toast is in
// its parent, stops once the toast is hidden and removed (a later show starts it again)
// and when the toast is released, so no toast keeps itself alive.

#include <cstdint>
#include <memory>
#include <string>

#include "CRoundView.h"
#include "UIImageView.h"
#include "UILabel.h"

class Timer;

enum : int32_t {
    CGlanceAlertStateHidden = 0,
    CGlanceAlertStateShown = 1,
    CGlanceAlertStateAppearing = 2,
    CGlanceAlertStateDisappearing = 3,
};

class CGlanceAlertView : public UIView {
public:
    static constexpr CGFloat kWidth = 130;
    static constexpr CGFloat kHeight = 90;
    static constexpr double kShowTime = 1.0;
    static constexpr double kTick = 0.1;
    static constexpr double kSlideDuration = 0.3;

    // Locations: 0 centre, 1 left edge, 2 top edge, 3 right edge, 4 bottom edge. Call
    // start() once the toast is owned by a shared pointer (make() does).
    CGlanceAlertView(int32_t location, UIView* parentView);
    ~CGlanceAlertView() override;
    static std::shared_ptr<CGlanceAlertView> make(int32_t location, UIView* parentView);
    std::string className() const override { return "CGlanceAlertView"; }

    // Places the toast in its hidden frame for the location; an unknown code keeps the
    // frames it had.
    void setViewLocation(int32_t location);
    // The flag has no effect.
    void setContentWithText(const std::string& text, std::shared_ptr<UIImage> image,
                            bool animate = false);
    void show();
    void hide();
    // One tick of the display timer.
    void timerSelector();

    const std::shared_ptr<CRoundView>& bgView() const { return m_bgView; }
    const std::shared_ptr<UIImageView>& imageView() const { return m_imageView; }
    const std::shared_ptr<UILabel>& textLabel() const { return m_textLabel; }
    int32_t state() const { return m_state; }
    int32_t location() const { return m_location; }
    float showTime() const { return m_showTime; }
    CGRect frameHide() const { return m_frameHide; }
    CGRect frameShow() const { return m_frameShow; }
    bool timerRunning() const;

    // Starts the timer (it holds the toast weakly).
    void start();

private:
    void stopTimer();

    std::shared_ptr<CRoundView> m_bgView;
    std::shared_ptr<UIImageView> m_imageView;
    std::shared_ptr<UILabel> m_textLabel;
    // Not owned: a parent that has gone leaves the toast with nowhere to show.
    std::weak_ptr<UIView> m_parentView;
    float m_showTime = static_cast<float>(kShowTime);
    std::shared_ptr<Timer> m_timer;
    int32_t m_state = CGlanceAlertStateHidden;
    int32_t m_location = 0;
    CGRect m_frameHide{};
    CGRect m_frameShow{};
    double m_alphaHide = 0;
    double m_alphaShow = 1;
};
