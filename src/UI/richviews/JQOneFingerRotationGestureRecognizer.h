#pragma once
// A recogniser for one finger turning around the centre of its view. Every move reports the
// angle turned since the previous move (positive clockwise on screen) through `rotation`; the
// target applies it. On release, with the inertial spin on, the recogniser itself keeps the
// view turning with a constant deceleration and tells its delegate the spin's angle so that
// the delegate can counter-rotate content.
//
// The spin decelerates at kDeceleration: from a release speed v it lasts |v| / 30 s and turns
// v·|v| / 60 rad. A longer travel is held to ±kMaximumSpin; such a spin slows down linearly
// from v to 0 over that travel, so it lasts 2·|d| / |v|. A release with no measurable time
// since the last move does not spin.

#include <memory>
#include <string>

#include "OptionalMethods.h"
#include "UIGestureRecognizer.h"

class JQOneFingerRotationGestureRecognizer;

enum class JQOneFingerRotationGestureRecognizerDelegateOp { WillDecelerate };

class JQOneFingerRotationGestureRecognizerDelegate
    : public UIGestureRecognizerDelegate,
      public OptionalMethods<JQOneFingerRotationGestureRecognizerDelegateOp> {
public:
    using OptionalMethods<JQOneFingerRotationGestureRecognizerDelegateOp>::responds;
    using UIGestureRecognizerDelegate::responds;

    // Called inside the spin animation with the angle by which the view is being turned.
    virtual void JQOneFingerRotationGestureRecognizerWillDecelerateRotate(
        JQOneFingerRotationGestureRecognizer& /*recognizer*/, float /*angle*/) {}
};

class JQOneFingerRotationGestureRecognizer : public UIGestureRecognizer {
public:
    static constexpr double kDeceleration = 30;
    // The float nearest π / 2.1.
    static constexpr float kMaximumSpin = 1.4959966f;

    using UIGestureRecognizer::UIGestureRecognizer;
    std::string className() const override { return "JQOneFingerRotationGestureRecognizer"; }
    bool isContinuous() const override { return true; }

    // The angle in radians turned by the last move, positive clockwise on screen. It is the
    // plain difference of the two bearings from the centre, so a move across the half-line left
    // of the centre reads as nearly a full turn (the same place on screen).
    float rotation() const { return rotation_; }
    void setRotation(float rotation) { rotation_ = rotation; }
    bool inertiaeffect() const { return m_inertiaeffect; }
    void setInertiaeffect(bool on) { m_inertiaeffect = on; }

    // A view's rotation angle: atan2(b, a) of its transform.
    static double rotationAngleOfView(const UIView& view);

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

private:
    void spin(double speed);

    // Clock seconds of the last move; negative before the first.
    double m_previousTouchDate = -1;
    double m_currentTransformAngle = 0;
    bool m_inertiaeffect = false;
    float rotation_ = 0;
};
