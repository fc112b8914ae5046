#pragma once
// The pan that drags the top screen of a container to the right to uncover the screen
// below it; letting go far enough closes the top screen, else it slides back. The
// recogniser only holds the state of one drag; the screen base moves the screens (see
// CViewBaseViewController's pan-to-previous operations).
//
// A drag that moves no screens (it went left of where it began, or the container holds a
// single screen) is handed to the transform delegate as states 1 (began), 2 (moving) and
// 3 (ended); the side-panel container uses them to open its panels.

#include <cstdint>
#include <memory>

#include "UIGestureRecognizer.h"

class CViewBaseViewController;
class CPanToPrevVclGestureRecognizer;
class UIView;

class GestureRecognizerVclDelegate {
public:
    virtual ~GestureRecognizerVclDelegate() = default;
    virtual void panToPrevVclGestureRecognizerTransformState(
        int32_t state, CPanToPrevVclGestureRecognizer& recognizer) = 0;
};

class CPanToPrevVclGestureRecognizer : public UIPanGestureRecognizer {
public:
    using ScreenRef = std::weak_ptr<CViewBaseViewController>;

    // How far the top screen must have gone when the finger lifts for it to close.
    static constexpr float kCloseDistance = 20;
    // Where the screen below starts with move type 1.
    static constexpr float kSlideOffset = 250;
    static constexpr double kDuration = 0.3;

    // The widest move is the application frame's width; the move type is the registered
    // pan-to-previous skin's, else 1.
    CPanToPrevVclGestureRecognizer(const void* target, Action action);
    std::string className() const override { return "CPanToPrevVclGestureRecognizer"; }

    // The screens are weak: a screen that goes away during a drag ends the drag.
    ScreenRef m_firstvcl;
    ScreenRef m_secondvcl;
    ScreenRef m_parentvcl;
    ScreenRef m_gesturevcl;
    std::shared_ptr<UIView> m_mask;
    float m_nMaskalpha = 0.8f;
    bool m_bCatching = false;
    int32_t m_nMovedirection = 0;
    float m_nBeginx = 0;
    float m_nMove = 0;
    float m_nMaxmove = 0;
    float m_nMinmove = 0;
    float m_nZoomscale = 0.95f;
    bool m_bFirstmoveclose = true;
    std::weak_ptr<GestureRecognizerVclDelegate> m_delegate;
    int32_t m_transformstate = 0;

    uint32_t moveType() const { return m_moveType; }
    CGPoint shouldReceiveTouchPoint() const { return m_shouldReceiveTouchPoint; }
    void setShouldReceiveTouchPoint(CGPoint point) { m_shouldReceiveTouchPoint = point; }

    // Sends the next transform state to the delegate (0 → 1, 1 → 2, 2 stays 2).
    void advanceTransformState();
    // A drag in state 2 is told 3 and goes back to 0; any other state is left as it is.
    void endTransformState();

private:
    uint32_t m_moveType = 1;
    CGPoint m_shouldReceiveTouchPoint;
};
