/*
 * Timing and value application of layer animations. A timing function maps elapsed fraction to
 * paced fraction. CAAnimation turns a time since the start into that fraction through speed,
 * repeats and autoreverse, and applyTo decides whether the fill mode lets anything show. The
 * subclasses write values into the presentation layer: a basic animation interpolates between its
 * endpoints, and a group re-times its members on its own paced clock.
 */
#include "CAAnimation.h"

#include <algorithm>
#include <cmath>

#include "CALayer.h"
#include "Clock.h"

double CACurrentMediaTime() {
    return Clock::monotonic();
}

// --- Timing functions -------------------------------------------------------------------

CAMediaTimingFunction CAMediaTimingFunction::functionWithName(Name name) {
    switch (name) {
        case Name::Linear:
            // These control points are the standard CSS cubic-bezier values for the same names.
            return functionWithControlPoints(0, 0, 1, 1);
        case Name::EaseIn:
            return functionWithControlPoints(0.42, 0, 1, 1);
        case Name::EaseOut:
            return functionWithControlPoints(0, 0, 0.58, 1);
        case Name::EaseInEaseOut:
            return functionWithControlPoints(0.42, 0, 0.58, 1);
        case Name::Default:
            return functionWithControlPoints(0.25, 0.1, 0.25, 1);
    }
    // Reached only for a value outside the enum, and gives the default-constructed linear curve.
    return {};
}

CAMediaTimingFunction CAMediaTimingFunction::functionWithControlPoints(double x1, double y1,
                                                                       double x2, double y2) {
    CAMediaTimingFunction f;
    // The x coordinates must stay within 0…1 for the curve to be a function of time.
    f.m_x1 = std::clamp(std::isfinite(x1) ? x1 : 0.0, 0.0, 1.0);
    // Non-finite coordinates fall back to those of the linear curve. The y values are not clamped,
    // so the pacing may overshoot 0…1.
    f.m_y1 = std::isfinite(y1) ? y1 : 0.0;
    f.m_x2 = std::clamp(std::isfinite(x2) ? x2 : 1.0, 0.0, 1.0);
    f.m_y2 = std::isfinite(y2) ? y2 : 1.0;
    return f;
}

double CAMediaTimingFunction::evaluate(double t) const {
    t = std::clamp(t, 0.0, 1.0);
    // When each control point lies on the diagonal, y(s) equals x(s), so the answer is t itself.
    // (0.25, 0.25, 0.75, 0.75) takes this shortcut too.
    if (m_x1 == m_y1 && m_x2 == m_y2) return t;  // linear
    auto bezier = [](double p1, double p2, double s) {
        const double u = 1 - s;
        return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
    };
    // Solve x(s) = t by bisection (x is monotonic for control x on 0…1).
    double lo = 0, hi = 1, s = t;
    // Sixty halvings narrow s far below double precision, and the loop exits earlier once x is
    // within 1e-12 of t.
    for (int i = 0; i < 60; ++i) {
        s = (lo + hi) / 2;
        const double x = bezier(m_x1, m_x2, s);
        if (std::fabs(x - t) < 1e-12) break;
        if (x < t) {
            lo = s;
        } else {
            hi = s;
        }
    }
    return bezier(m_y1, m_y2, s);
}

// --- CAAnimation ------------------------------------------------------------------------

std::shared_ptr<CAAnimation> CAAnimation::copy() const {
    // The copy constructor is protected, so make_shared cannot reach it. The engine flags are
    // cleared so that copying a running animation yields one that starts afresh.
    auto c = std::shared_ptr<CAAnimation>(new CAAnimation(*this));
    c->m_started = c->m_stopped = false;
    return c;
}

bool CAAnimation::repeatsForever() const {
    // Counts of 1e30 and above, such as the maximum float, are treated as infinite.
    return std::isinf(m_repeatCount) || m_repeatCount >= 1e30;
}

double CAAnimation::activeDuration() const {
    if (repeatsForever()) return INFINITY;
    // A repeat count or speed of 0 or less is taken as 1. For example, a duration of 2 with 1.5
    // repeats, autoreverse and speed 2 gives 2 × 1.5 × 2 / 2 = 3.
    const double repeats = m_repeatCount > 0 ? m_repeatCount : 1;
    const double speed = m_speed > 0 ? m_speed : 1;
    return simpleDuration() * repeats * (m_autoreverses ? 2 : 1) / speed;
}

double CAAnimation::progressAt(double localTime, double passDuration) const {
    const double speed = m_speed > 0 ? m_speed : 1;
    const double d = passDuration > 0 ? passDuration : kDefaultDuration;
    // Time is scaled by speed here, which matches activeDuration dividing by it.
    const double t = std::max(0.0, localTime * speed);
    const double pass = m_autoreverses ? 2 * d : d;
    double within;
    if (repeatsForever()) {
        within = std::fmod(t, pass);
    } else {
        const double repeats = m_repeatCount > 0 ? m_repeatCount : 1;
        const double active = pass * repeats;
        if (t >= active) {
            // The end: where the last pass stops (part-way for a fractional count).
            within = std::fmod(active, pass);
            // A whole number of passes ends at the end of a pass rather than back at its start.
            // With autoreverse, that end is fraction 2, which folds to 0.
            if (within == 0) within = pass;
        } else {
            within = std::fmod(t, pass);
        }
    }
    double fraction = within / d;
    // The second half of an autoreversing pass runs backwards. For example, with d = 1 and t =
    // 1.5, the fraction is 1.5, which folds to 0.5.
    if (m_autoreverses && fraction > 1) fraction = 2 - fraction;
    return m_timing.evaluate(std::clamp(fraction, 0.0, 1.0));
}

void CAAnimation::applyTo(CALayer& presentation, const CALayer& model, double localTime) const {
    const double active = activeDuration();
    double t = localTime;
    if (localTime < 0) {
        if (m_fillMode != CAFillMode::Backwards && m_fillMode != CAFillMode::Both) return;
        t = 0;
    } else if (localTime >= active) {
        if (m_fillMode != CAFillMode::Forwards && m_fillMode != CAFillMode::Both) return;
        t = active;
    }
    applyAtTime(presentation, model, t, simpleDuration());
}

// --- CAPropertyAnimation ----------------------------------------------------------------

std::shared_ptr<CAAnimation> CAPropertyAnimation::copy() const {
    auto c = std::shared_ptr<CAPropertyAnimation>(new CAPropertyAnimation(*this));
    return c;
}

// --- CABasicAnimation -------------------------------------------------------------------

std::shared_ptr<CABasicAnimation> CABasicAnimation::animationWithKeyPath(std::string keyPath) {
    auto a = std::make_shared<CABasicAnimation>();
    a->setKeyPath(std::move(keyPath));
    return a;
}

std::shared_ptr<CAAnimation> CABasicAnimation::copy() const {
    return std::shared_ptr<CABasicAnimation>(new CABasicAnimation(*this));
}

std::pair<AnimationValue, AnimationValue> CABasicAnimation::endpoints(
    const AnimationValue& model) const {
    const bool hasFrom = !isEmptyValue(m_from);
    const bool hasTo = !isEmptyValue(m_to);
    const bool hasBy = !isEmptyValue(m_by);
    // The first pair of set values wins: from and to, then from and by, then by and to. The model
    // value fills in for any missing end.
    if (hasFrom && hasTo) return {m_from, m_to};
    if (hasFrom && hasBy) return {m_from, addValues(m_from, m_by)};
    if (hasBy && hasTo) return {addValues(m_to, m_by) /* unused form */, m_to};
    if (hasFrom) return {m_from, model};
    if (hasTo) return {model, m_to};
    if (hasBy) return {model, addValues(model, m_by)};
    return {model, model};
}

void CABasicAnimation::applyAtTime(CALayer& presentation, const CALayer& model, double time,
                                   double passDuration) const {
    const auto [from, to] = endpoints(model.valueForKeyPath(keyPath()));
    // Nothing is written when the model value is also empty.
    if (isEmptyValue(from) && isEmptyValue(to)) return;
    presentation.setValueForKeyPath(keyPath(),
                                    interpolateValues(from, to, progressAt(time, passDuration)));
}

std::string CABasicAnimation::describe() const {
    // The by value is not shown.
    return keyPath() + " " + describeValue(m_from) + " -> " + describeValue(m_to);
}

// --- CAAnimationGroup -------------------------------------------------------------------

std::shared_ptr<CAAnimation> CAAnimationGroup::copy() const {
    auto c = std::shared_ptr<CAAnimationGroup>(new CAAnimationGroup(*this));
    for (auto& member : c->m_animations) {
        // Members are copied one by one, so an added group never shares members with the original.
        // Null members stay null.
        if (member) member = member->copy();
    }
    return c;
}

std::vector<std::string> CAAnimationGroup::keyPaths() const {
    std::vector<std::string> paths;
    for (const auto& member : m_animations) {
        if (!member) continue;
        // Paths are appended member by member, and a path that two members use appears twice.
        for (auto& p : member->keyPaths()) paths.push_back(std::move(p));
    }
    return paths;
}

void CAAnimationGroup::applyAtTime(CALayer& presentation, const CALayer& model, double time,
                                   double passDuration) const {
    // Members run on the group's paced time within one pass, and are cut at its end.
    const double groupTime = progressAt(time, passDuration) * passDuration;
    for (const auto& member : m_animations) {
        if (!member) continue;
        // A member without a duration of its own runs for the whole group.
        const double memberPass = member->duration() > 0 ? member->duration() : passDuration;
        const double repeats = member->repeatsForever()    ? INFINITY
                               : member->repeatCount() > 0 ? member->repeatCount()
                                                           : 1;
        const double memberActive = memberPass * repeats * (member->autoreverses() ? 2 : 1);
        // The clamp holds a member at its start before its beginTime and at its end after it,
        // whatever its own fill mode, because applyTo is not used here.
        const double t = std::clamp(groupTime - member->beginTime(), 0.0, memberActive);
        member->applyAtTime(presentation, model, t, memberPass);
    }
}

std::string CAAnimationGroup::describe() const {
    std::string out = "group(";
    bool first = true;
    for (const auto& member : m_animations) {
        // Null members are skipped, so the output has no separator for them, e.g. "group(a, b)".
        if (!member) continue;
        if (!first) out += ", ";
        out += member->describe();
        first = false;
    }
    return out + ")";
}
