#pragma once
// Gesture recognisers: objects attached to a view that watch the touches going to it and
// its subviews and turn them into gestures.
//
// A touch that begins is given to the recognisers of its hit view and of the view's
// ancestors (nearest first) that are enabled and whose delegate lets them receive it;
// they see every phase of it before the views do. A recogniser starts Possible. A
// discrete one (tap, swipe) goes to Ended (recognised) or Failed; a continuous one (long
// press, pan) goes Began, Changed…, then Ended or Cancelled, or Failed before it began.
// Its actions are sent at Ended for a discrete recogniser, and at every state but
// Possible and Failed for a continuous one. Once all its touches have ended it resets to
// Possible.
//
// When a recogniser begins (or recognises) and cancelsTouchesInView (the default), the
// views stop receiving its touches: those that had begun get touchesCancelled. A
// recogniser that fails changes nothing: the touches go on to the views, which see
// touchesEnded as usual. When one recogniser begins, the others still Possible for the
// same touches fail unless one of the delegates lets both recognise together.
//
// Subclasses make custom recognisers: override the touch methods (and reset), and move
// the state with setState.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OptionalMethods.h"
#include "RecentMotion.h"
#include "UIEvent.h"

class UIView;
class UIGestureRecognizer;
class Timer;

enum class UIGestureRecognizerState {
    Possible = 0,
    Began = 1,
    Changed = 2,
    Ended = 3,
    Cancelled = 4,
    Failed = 5,
    Recognized = Ended,
};

enum class UIGestureRecognizerDelegateOp {
    ShouldBegin,
    ShouldReceiveTouch,
    ShouldRecognizeSimultaneously,
};

class UIGestureRecognizerDelegate : public OptionalMethods<UIGestureRecognizerDelegateOp> {
public:
    // Default yes.
    virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer&) { return true; }
    virtual bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer&, UITouch&) {
        return true;
    }
    // Default no.
    virtual bool gestureRecognizerShouldRecognizeSimultaneously(UIGestureRecognizer&,
                                                                UIGestureRecognizer&) {
        return false;
    }
};

class UIGestureRecognizer : public Object {
public:
    using Action = std::function<void(UIGestureRecognizer& recognizer)>;

    UIGestureRecognizer();
    // With one target's action.
    UIGestureRecognizer(const void* target, Action action);
    ~UIGestureRecognizer() override;

    std::string className() const override { return "UIGestureRecognizer"; }

    void addTarget(const void* target, Action action);
    // Removes the target's actions (none: every target's).
    void removeTarget(const void* target);

    UIGestureRecognizerState state() const { return m_state; }
    // Moves the state (subclasses; the host for tests). Sends the actions the state calls
    // for, and cancels the touches in the view when it begins or recognises. Moving to
    // Began or Ended asks the delegate (and the hit view) whether to begin; a refusal
    // makes it Failed.
    void setState(UIGestureRecognizerState state);

    // The view it is attached to (not owned); none when detached.
    UIView* view() const { return m_view; }
    bool isEnabled() const { return m_enabled; }
    // Disabling a recogniser that is under way cancels it.
    void setEnabled(bool enabled);
    bool cancelsTouchesInView() const { return m_cancelsTouchesInView; }
    void setCancelsTouchesInView(bool cancels) { m_cancelsTouchesInView = cancels; }
    // Recorded only: the views receive touchesEnded as the touches end, not held back
    // until the recogniser has decided.
    bool delaysTouchesEnded() const { return m_delaysTouchesEnded; }
    void setDelaysTouchesEnded(bool delays) { m_delaysTouchesEnded = delays; }
    std::weak_ptr<UIGestureRecognizerDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<UIGestureRecognizerDelegate> delegate) {
        m_delegate = std::move(delegate);
    }
    // Continuous recognisers send actions at every change.
    virtual bool isContinuous() const { return false; }

    // The centroid of its touches in the view's space (none: the window's); of the last
    // touches when none is down.
    CGPoint locationInView(const UIView* view) const;
    size_t numberOfTouches() const;
    CGPoint locationOfTouch(size_t index, const UIView* view) const;

    // --- For subclasses --------------------------------------------------------------
    virtual void touchesBegan(const UITouchSet& touches, UIEvent* event);
    virtual void touchesMoved(const UITouchSet& touches, UIEvent* event);
    virtual void touchesEnded(const UITouchSet& touches, UIEvent* event);
    virtual void touchesCancelled(const UITouchSet& touches, UIEvent* event);
    // Back to Possible after a gesture; subclasses call the base.
    virtual void reset();
    // Stops receiving the touch.
    void ignoreTouch(const UITouch& touch);
    // The touches it holds now.
    const UITouchSet& touches() const { return m_touches; }
    // Whether it waits for more touches though none is down (a tap waiting for the next
    // tap); a recogniser that does not stays Possible only while it holds touches.
    virtual bool awaitsMoreTouches() const { return false; }

    // --- For the event delivery ------------------------------------------------------
    void attach(UIView* view) { m_view = view; }
    // Hands a phase of touches on (keeps track of the touches it holds first).
    void deliver(UITouchPhase phase, const UITouchSet& touches, UIEvent* event);
    // Whether it holds the touch.
    bool holds(const UITouch& touch) const;
    // Ends a gesture whose touches are all gone: resets when it is over.
    void settleIfDone();

private:
    void sendActions();
    void cancelTouchesInView();
    void failOthers();

    struct Target {
        const void* target;
        Action action;
    };
    std::vector<Target> m_targets;
    UIGestureRecognizerState m_state = UIGestureRecognizerState::Possible;
    UIView* m_view = nullptr;
    std::weak_ptr<UIGestureRecognizerDelegate> m_delegate;
    UITouchSet m_touches;
    std::vector<const UITouch*> m_ignored;
    CGPoint m_lastLocation;
    UIEvent* m_event = nullptr;
    bool m_enabled = true;
    bool m_cancelsTouchesInView = true;
    bool m_delaysTouchesEnded = true;
    bool m_delivering = false;
};

// --- Tap -------------------------------------------------------------------------------
// Recognises when the taps required (each lifted within kMaximumTapInterval of the last
// and without moving more than kAllowableMovement) have been made with the touches
// required.
class UITapGestureRecognizer : public UIGestureRecognizer {
public:
    static constexpr double kMaximumTapInterval = 0.35;
    static constexpr CGFloat kAllowableMovement = 10;
    using UIGestureRecognizer::UIGestureRecognizer;
    ~UITapGestureRecognizer() override;
    std::string className() const override { return "UITapGestureRecognizer"; }

    int numberOfTapsRequired() const { return m_taps; }
    void setNumberOfTapsRequired(int taps) { m_taps = taps < 1 ? 1 : taps; }
    int numberOfTouchesRequired() const { return m_touchesRequired; }
    void setNumberOfTouchesRequired(int n) { m_touchesRequired = n < 1 ? 1 : n; }

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    void reset() override;
    bool awaitsMoreTouches() const override { return m_timer != nullptr; }

private:
    void stopTimer();
    int m_taps = 1;
    int m_touchesRequired = 1;
    int m_tapsDone = 0;
    size_t m_maxTouches = 0;
    CGPoint m_start;
    std::shared_ptr<Timer> m_timer;
};

// --- Long press ------------------------------------------------------------------------
// Begins once the touches required have stayed down for the minimum duration without
// moving more than the allowable movement; changes as they move, ends when they lift.
class UILongPressGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;
    ~UILongPressGestureRecognizer() override;
    std::string className() const override { return "UILongPressGestureRecognizer"; }
    bool isContinuous() const override { return true; }

    double minimumPressDuration() const { return m_duration; }
    void setMinimumPressDuration(double seconds) { m_duration = seconds; }
    CGFloat allowableMovement() const { return m_allowable; }
    void setAllowableMovement(CGFloat points) { m_allowable = points; }
    int numberOfTouchesRequired() const { return m_touchesRequired; }
    void setNumberOfTouchesRequired(int n) { m_touchesRequired = n < 1 ? 1 : n; }

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    void reset() override;

private:
    void stopTimer();
    double m_duration = 0.5;
    CGFloat m_allowable = 10;
    int m_touchesRequired = 1;
    CGPoint m_start;
    std::shared_ptr<Timer> m_timer;
};

// --- Swipe -----------------------------------------------------------------------------
enum : unsigned {
    UISwipeGestureRecognizerDirectionRight = 1u << 0,
    UISwipeGestureRecognizerDirectionLeft = 1u << 1,
    UISwipeGestureRecognizerDirectionUp = 1u << 2,
    UISwipeGestureRecognizerDirectionDown = 1u << 3,
};

// Recognises a movement of at least kMinimumDistance in one of its directions, made
// within kMaximumDuration, straying at most half as far across it.
class UISwipeGestureRecognizer : public UIGestureRecognizer {
public:
    static constexpr CGFloat kMinimumDistance = 50;
    static constexpr double kMaximumDuration = 0.5;
    using UIGestureRecognizer::UIGestureRecognizer;
    std::string className() const override { return "UISwipeGestureRecognizer"; }

    // Right by default.
    unsigned direction() const { return m_direction; }
    void setDirection(unsigned direction) { m_direction = direction; }
    int numberOfTouchesRequired() const { return m_touchesRequired; }
    void setNumberOfTouchesRequired(int n) { m_touchesRequired = n < 1 ? 1 : n; }

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

private:
    unsigned m_direction = UISwipeGestureRecognizerDirectionRight;
    int m_touchesRequired = 1;
    CGPoint m_start;
    double m_startTime = 0;
};

// --- Pan -------------------------------------------------------------------------------
// Begins once its touches have moved kHysteresis points; changes as they move, ends when
// they lift. The translation is measured from where the touches came down (settable);
// the velocity, in points per second, is the motion of the last kVelocityWindow seconds up to
// the latest move or the lift: touches that stood still that long before lifting have none,
// and a last move that repeats the point it reached (a release echoed as a move) only adds
// the time it stood there.
class UIPanGestureRecognizer : public UIGestureRecognizer {
public:
    static constexpr CGFloat kHysteresis = 10;
    static constexpr double kVelocityWindow = 0.1;
    using UIGestureRecognizer::UIGestureRecognizer;
    std::string className() const override { return "UIPanGestureRecognizer"; }
    bool isContinuous() const override { return true; }

    size_t minimumNumberOfTouches() const { return m_min; }
    void setMinimumNumberOfTouches(size_t n) { m_min = n < 1 ? 1 : n; }
    size_t maximumNumberOfTouches() const { return m_max; }
    void setMaximumNumberOfTouches(size_t n) { m_max = n; }

    // In the view's space (none: the window's).
    CGPoint translationInView(const UIView* view) const;
    void setTranslation(CGPoint translation, const UIView* view);
    CGPoint velocityInView(const UIView* view) const;

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    void reset() override;

private:
    // Adds where the touches are at the time and measures the velocity over the samples of
    // the last kVelocityWindow seconds.
    void sample(double time);

    size_t m_min = 1;
    size_t m_max = static_cast<size_t>(-1);
    // Window space.
    CGPoint m_origin;
    CGPoint m_last;
    CGPoint m_velocity;
    // Where the touches' centre was: those of the window and the one before.
    RecentMotion<CGPoint> m_samples{kVelocityWindow};
};
