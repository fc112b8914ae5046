#pragma once
// Layer animations: what a layer shows over time for one of its key paths, independent of
// the layer's own (model) value, which the code sets separately.
//
// An animation added to a layer (CALayer::addAnimation) is copied; the copy starts at its
// beginTime (a CACurrentMediaTime() value; 0 means at once) and runs for its duration
// (0.25 s when 0) times its repeat count (a count of CGFLOAT_MAX, HUGE_VALF or more repeats
// for ever), twice over when it autoreverses. While it runs, the layer's presentation shows
// the interpolated value. When it ends it is removed (unless removedOnCompletion is false:
// then, with a forwards fill mode, the presentation keeps the end value) and its delegate
// hears animationDidStop with finished = true. Removed before its end (by key, by
// removeAllAnimations, by an animation added under the same key, by the test hooks of
// AnimationEngine) it stops with finished = false.
//
// Time is the clock of platform/dispatch: on the manual clock, starts and stops happen as
// tests advance it, in time order, on the main run loop.

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "AnimationValue.h"
#include "OptionalMethods.h"
#include "Value.h"

class CAAnimation;

// Seconds on the monotonic clock (Clock::monotonic()).
double CACurrentMediaTime();

// Pacing of an animation: a cubic Bézier curve from (0, 0) to (1, 1).
class CAMediaTimingFunction {
public:
    enum class Name { Linear, EaseIn, EaseOut, EaseInEaseOut, Default };

    static CAMediaTimingFunction functionWithName(Name name);
    static CAMediaTimingFunction functionWithControlPoints(double x1, double y1, double x2,
                                                           double y2);
    CAMediaTimingFunction() = default;  // linear

    // The paced fraction for a fraction of the time, both on 0…1.
    double evaluate(double t) const;
    double x1() const { return m_x1; }
    double y1() const { return m_y1; }
    double x2() const { return m_x2; }
    double y2() const { return m_y2; }
    friend bool operator==(const CAMediaTimingFunction&, const CAMediaTimingFunction&) = default;

private:
    double m_x1 = 0, m_y1 = 0, m_x2 = 1, m_y2 = 1;
};

enum class CAFillMode { Removed, Forwards, Backwards, Both };

enum class CAAnimationDelegateOp { DidStart, DidStop };

class CAAnimationDelegate : public OptionalMethods<CAAnimationDelegateOp> {
public:
    virtual void animationDidStart(CAAnimation& /*animation*/) {}
    virtual void animationDidStop(CAAnimation& /*animation*/, bool /*finished*/) {}
};

class CAAnimation : public Object {
public:
    // The duration an animation of duration 0 runs.
    static constexpr double kDefaultDuration = 0.25;

    CAAnimation() = default;
    std::string className() const override { return "CAAnimation"; }

    double duration() const { return m_duration; }
    void setDuration(double seconds) { m_duration = seconds; }
    double beginTime() const { return m_beginTime; }
    void setBeginTime(double time) { m_beginTime = time; }
    double repeatCount() const { return m_repeatCount; }
    void setRepeatCount(double count) { m_repeatCount = count; }
    bool autoreverses() const { return m_autoreverses; }
    void setAutoreverses(bool autoreverses) { m_autoreverses = autoreverses; }
    double speed() const { return m_speed; }
    void setSpeed(double speed) { m_speed = speed; }
    const CAMediaTimingFunction& timingFunction() const { return m_timing; }
    void setTimingFunction(const CAMediaTimingFunction& function) { m_timing = function; }
    bool isRemovedOnCompletion() const { return m_removedOnCompletion; }
    void setRemovedOnCompletion(bool removed) { m_removedOnCompletion = removed; }
    CAFillMode fillMode() const { return m_fillMode; }
    void setFillMode(CAFillMode mode) { m_fillMode = mode; }
    const std::weak_ptr<CAAnimationDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CAAnimationDelegate> delegate) {
        m_delegate = std::move(delegate);
    }

    // A stop hook besides the delegate (block animations complete through it).
    void setStopHandler(std::function<void(bool finished)> handler) {
        m_stopHandler = std::move(handler);
    }
    const std::function<void(bool)>& stopHandler() const { return m_stopHandler; }

    // A copy of the same class (what a layer keeps when the animation is added).
    virtual std::shared_ptr<CAAnimation> copy() const;

    // --- Timing, for the engine and the presentation -------------------------------
    // The effective duration of one pass (0 → kDefaultDuration, or the group's).
    double simpleDuration() const { return m_duration > 0 ? m_duration : kDefaultDuration; }
    // The time from start to end: passes × repeats (× 2 when autoreversing); infinite when
    // the animation repeats for ever.
    double activeDuration() const;
    bool repeatsForever() const;
    // The paced fraction (0…1) at a time since the start, within the active duration.
    double progressAt(double localTime) const { return progressAt(localTime, simpleDuration()); }
    // The same for a pass of the given duration.
    double progressAt(double localTime, double passDuration) const;

    // The key paths the animation changes (a group: those of its members).
    virtual std::vector<std::string> keyPaths() const { return {}; }
    // Writes the animated values at a time since the start into the presentation copy;
    // before the start and after the end only as the fill mode says.
    void applyTo(class CALayer& presentation, const class CALayer& model, double localTime) const;
    // Writes the values at a time within the active duration (0…activeDuration).
    virtual void applyAtTime(class CALayer& /*presentation*/, const class CALayer& /*model*/,
                             double /*time*/, double /*passDuration*/) const {}
    // Describes the animation for the log: key path and values.
    virtual std::string describe() const { return className(); }

    // Absolute start (set when added to a layer).
    double startTime() const { return m_startTime; }

protected:
    CAAnimation(const CAAnimation&) = default;
    CAAnimation& operator=(const CAAnimation&) = delete;

private:
    friend class CALayer;
    friend class AnimationEngine;
    friend class AnimationEngineSteps;

    double m_duration = 0;
    double m_beginTime = 0;
    double m_repeatCount = 0;
    bool m_autoreverses = false;
    double m_speed = 1;
    CAMediaTimingFunction m_timing;
    bool m_removedOnCompletion = true;
    CAFillMode m_fillMode = CAFillMode::Removed;
    std::weak_ptr<CAAnimationDelegate> m_delegate;
    std::function<void(bool)> m_stopHandler;

    // Engine state of an added copy.
    double m_startTime = 0;
    bool m_started = false;
    bool m_stopped = false;
};

// An animation of one key path.
class CAPropertyAnimation : public CAAnimation {
public:
    std::string className() const override { return "CAPropertyAnimation"; }
    const std::string& keyPath() const { return m_keyPath; }
    void setKeyPath(std::string keyPath) { m_keyPath = std::move(keyPath); }
    std::vector<std::string> keyPaths() const override { return {m_keyPath}; }
    std::shared_ptr<CAAnimation> copy() const override;

protected:
    CAPropertyAnimation() = default;
    CAPropertyAnimation(const CAPropertyAnimation&) = default;

private:
    std::string m_keyPath;
};

// From one value to another. With only `to`, from the model value; with only `from`, to
// the model value; `by` adds to `from` (or to the model value).
class CABasicAnimation : public CAPropertyAnimation {
public:
    CABasicAnimation() = default;
    static std::shared_ptr<CABasicAnimation> animationWithKeyPath(std::string keyPath);

    std::string className() const override { return "CABasicAnimation"; }
    const AnimationValue& fromValue() const { return m_from; }
    void setFromValue(AnimationValue value) { m_from = std::move(value); }
    const AnimationValue& toValue() const { return m_to; }
    void setToValue(AnimationValue value) { m_to = std::move(value); }
    const AnimationValue& byValue() const { return m_by; }
    void setByValue(AnimationValue value) { m_by = std::move(value); }

    std::shared_ptr<CAAnimation> copy() const override;
    void applyAtTime(CALayer& presentation, const CALayer& model, double time,
                     double passDuration) const override;
    std::string describe() const override;

    // The values the animation runs between for a model value.
    std::pair<AnimationValue, AnimationValue> endpoints(const AnimationValue& model) const;

protected:
    CABasicAnimation(const CABasicAnimation&) = default;

private:
    AnimationValue m_from;
    AnimationValue m_to;
    AnimationValue m_by;
};

// Animations run together on one timeline. Members of duration 0 take the group's; a
// member runs from its beginTime (relative to the group's start) and is cut at the end of
// the group. Members' delegates are not told; the group's is.
class CAAnimationGroup : public CAAnimation {
public:
    CAAnimationGroup() = default;
    static std::shared_ptr<CAAnimationGroup> animation() {
        return std::make_shared<CAAnimationGroup>();
    }

    std::string className() const override { return "CAAnimationGroup"; }
    const std::vector<std::shared_ptr<CAAnimation>>& animations() const { return m_animations; }
    void setAnimations(std::vector<std::shared_ptr<CAAnimation>> animations) {
        m_animations = std::move(animations);
    }

    std::shared_ptr<CAAnimation> copy() const override;
    std::vector<std::string> keyPaths() const override;
    void applyAtTime(CALayer& presentation, const CALayer& model, double time,
                     double passDuration) const override;
    std::string describe() const override;

protected:
    CAAnimationGroup(const CAAnimationGroup&) = default;

private:
    std::vector<std::shared_ptr<CAAnimation>> m_animations;
};
