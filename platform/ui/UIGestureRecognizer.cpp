/*
 * A recogniser holds the touches delivered to it, a state, targets and a delegate. deliver is
 * called once per touch phase: it adds touches that begin, passes those not ignored to the
 * subclass hook, and drops touches that end or are cancelled once the hook returns. Subclasses
 * move the state only through setState. When it leaves Possible it applies the delegate, view and
 * rival-recogniser vetoes, fails rivals on shared touches, sends actions, cancels the touches in
 * the views, and resets once no touch is held. Tap and long press use run-loop timers that the
 * reset stops.
 */
#include "UIGestureRecognizer.h"

#include <algorithm>
#include <cmath>

#include "RunLoop.h"
#include "UIView.h"

namespace {
bool isActive(UIGestureRecognizerState s) {
    return s == UIGestureRecognizerState::Began || s == UIGestureRecognizerState::Changed;
}
bool isTerminal(UIGestureRecognizerState s) {
    return s == UIGestureRecognizerState::Ended || s == UIGestureRecognizerState::Failed ||
           s == UIGestureRecognizerState::Cancelled;
}
CGPoint centroid(const UITouchSet& touches) {
    // Uses window coordinates; an empty set gives (0, 0), because n falls back to 1.
    CGPoint sum{0, 0};
    for (const auto& t : touches) {
        const CGPoint p = t->locationInView(nullptr);
        sum.x += p.x;
        sum.y += p.y;
    }
    const double n = touches.empty() ? 1.0 : static_cast<double>(touches.size());
    return CGPoint{sum.x / n, sum.y / n};
}
CGPoint toView(CGPoint windowPoint, const UIView* view) {
    // A null view means window coordinates, which stay as they are.
    return view ? view->convertPointFromView(windowPoint, nullptr) : windowPoint;
}
double distance(CGPoint a, CGPoint b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// A yes from either delegate allows both to run. Each delegate is asked with its own recogniser
// first.
bool simultaneous(UIGestureRecognizer& a, UIGestureRecognizer& b) {
    bool yes = false;
    sendOptional(a.delegate(), UIGestureRecognizerDelegateOp::ShouldRecognizeSimultaneously,
                 [&](UIGestureRecognizerDelegate& d) {
                     yes = yes || d.gestureRecognizerShouldRecognizeSimultaneously(a, b);
                 });
    sendOptional(b.delegate(), UIGestureRecognizerDelegateOp::ShouldRecognizeSimultaneously,
                 [&](UIGestureRecognizerDelegate& d) {
                     yes = yes || d.gestureRecognizerShouldRecognizeSimultaneously(b, a);
                 });
    return yes;
}
}  // namespace

UIGestureRecognizer::UIGestureRecognizer() = default;
UIGestureRecognizer::UIGestureRecognizer(const void* target, Action action) {
    addTarget(target, std::move(action));
}
UIGestureRecognizer::~UIGestureRecognizer() = default;

void UIGestureRecognizer::addTarget(const void* target, Action action) {
    // A null action is dropped. Adding the same target twice makes its action run twice.
    if (action) m_targets.push_back({target, std::move(action)});
}

void UIGestureRecognizer::removeTarget(const void* target) {
    // A null target removes every target.
    std::erase_if(m_targets, [&](const Target& t) { return !target || t.target == target; });
}

void UIGestureRecognizer::setEnabled(bool enabled) {
    m_enabled = enabled;
    // Disabling cancels a gesture under way and fails one still Possible with fingers down. A
    // recogniser that is already done, or idle, is left as it is.
    if (!enabled) {
        if (isActive(m_state))
            setState(UIGestureRecognizerState::Cancelled);
        else if (m_state == UIGestureRecognizerState::Possible && !m_touches.empty())
            setState(UIGestureRecognizerState::Failed);
    }
}

void UIGestureRecognizer::setState(UIGestureRecognizerState state) {
    // Repeating a state does nothing, except Began and Changed, so each move of a pan sends
    // another action.
    if (state == m_state && !isActive(state)) return;
    auto self = weak_from_this().lock();
    // Leaving Possible for Began (continuous) or Ended (discrete, as a tap) is where recognition
    // is decided.
    const bool starting =
        (state == UIGestureRecognizerState::Began || state == UIGestureRecognizerState::Ended) &&
        m_state == UIGestureRecognizerState::Possible;
    if (starting) {
        // The vetoes run in order: the enabled flag, the delegate's shouldBegin, the view of each
        // touch, then any rival already Began or Changed on a shared touch that is not allowed
        // alongside. Any veto turns the requested state into Failed.
        bool allowed = m_enabled;
        sendOptional(m_delegate, UIGestureRecognizerDelegateOp::ShouldBegin,
                     [&](UIGestureRecognizerDelegate& d) {
                         allowed = allowed && d.gestureRecognizerShouldBegin(*this);
                     });
        for (const auto& t : m_touches)
            if (auto* v = t->view(); allowed && v) allowed = v->gestureRecognizerShouldBegin(*this);
        // Another recogniser already under way with the same touches keeps them.
        for (const auto& t : m_touches) {
            for (auto* other : t->gestureRecognizers()) {
                if (allowed && other != this && isActive(other->state()) &&
                    !simultaneous(*this, *other))
                    allowed = false;
            }
        }
        if (!allowed) state = UIGestureRecognizerState::Failed;
    }
    m_state = state;
    const bool recognised = starting && state != UIGestureRecognizerState::Failed;
    // Rivals are failed before the actions run, so a target never sees both gestures recognised.
    if (recognised) failOthers();
    // A continuous recogniser sends on Began, Changed, Ended and Cancelled; a discrete one only on
    // Ended.
    const bool sends = isContinuous() ? (state != UIGestureRecognizerState::Possible &&
                                         state != UIGestureRecognizerState::Failed)
                                      : state == UIGestureRecognizerState::Ended;
    if (sends) sendActions();
    // The views hear that their touches were taken after the gesture's first action.
    if (recognised && m_cancelsTouchesInView) cancelTouchesInView();
    // Inside deliver the reset is put off, so the held touches are not judged mid-delivery.
    if (!m_delivering) settleIfDone();
}

void UIGestureRecognizer::sendActions() {
    // Iterates a copy, so an action that adds or removes targets does not disturb the loop.
    const auto targets = m_targets;
    for (const auto& t : targets) t.action(*this);
}

void UIGestureRecognizer::failOthers() {
    for (const auto& t : m_touches) {
        for (auto* other : t->gestureRecognizers()) {
            // Each rival fails through its own setState, which may in turn settle it.
            if (other != this && other->state() == UIGestureRecognizerState::Possible &&
                !simultaneous(*this, *other))
                other->setState(UIGestureRecognizerState::Failed);
        }
    }
}

void UIGestureRecognizer::cancelTouchesInView() {
    // Grouped by view: each view hears once of all its touches taken.
    std::vector<std::pair<UIView*, UITouchSet>> groups;
    for (const auto& t : m_touches) {
        // A touch is taken only once. It stops going to its view even when it has no view, or its
        // view never saw it begin.
        if (!t->deliversToView()) continue;
        t->setDeliversToView(false);
        UIView* view = t->view();
        if (!view || !t->viewHasBegun()) continue;
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const auto& g) { return g.first == view; });
        if (it == groups.end()) {
            groups.push_back({view, {}});
            it = groups.end() - 1;
        }
        it->second.push_back(t);
    }
    for (auto& [view, touches] : groups) {
        // Keeps the view alive through its touchesCancelled.
        auto keep = view->weak_from_this().lock();
        std::vector<UITouchPhase> phases;
        for (const auto& t : touches) {
            // Phases read Cancelled only for the view's call and are then put back, because the
            // touches are still live for the recognisers.
            phases.push_back(t->phase());
            t->setPhase(UITouchPhase::Cancelled);
        }
        // Inside deliver the view gets the event being delivered; otherwise it gets a local event
        // of just these touches, stamped with the first touch's time.
        UIEvent event(touches, touches.front()->timestamp());
        view->touchesCancelled(touches, m_event ? m_event : &event);
        for (size_t i = 0; i < touches.size(); ++i) touches[i]->setPhase(phases[i]);
    }
}

CGPoint UIGestureRecognizer::locationInView(const UIView* view) const {
    // After the last lift this reads the centroid saved at that lift.
    return toView(m_touches.empty() ? m_lastLocation : centroid(m_touches), view);
}

size_t UIGestureRecognizer::numberOfTouches() const {
    return m_touches.size();
}

CGPoint UIGestureRecognizer::locationOfTouch(size_t index, const UIView* view) const {
    // An index out of range answers the centroid rather than failing.
    if (index >= m_touches.size()) return locationInView(view);
    return m_touches[index]->locationInView(view);
}

void UIGestureRecognizer::touchesBegan(const UITouchSet&, UIEvent*) {}
void UIGestureRecognizer::touchesMoved(const UITouchSet&, UIEvent*) {}
void UIGestureRecognizer::touchesEnded(const UITouchSet&, UIEvent*) {}
void UIGestureRecognizer::touchesCancelled(const UITouchSet&, UIEvent*) {}

void UIGestureRecognizer::reset() {
    m_state = UIGestureRecognizerState::Possible;
    // Targets and held touches survive a reset; only the state and the ignored list start over.
    m_ignored.clear();
}

void UIGestureRecognizer::ignoreTouch(const UITouch& touch) {
    if (std::find(m_ignored.begin(), m_ignored.end(), &touch) == m_ignored.end())
        m_ignored.push_back(&touch);
}

bool UIGestureRecognizer::holds(const UITouch& touch) const {
    return std::any_of(m_touches.begin(), m_touches.end(),
                       [&](const auto& t) { return t.get() == &touch; });
}

void UIGestureRecognizer::deliver(UITouchPhase phase, const UITouchSet& touches, UIEvent* event) {
    auto self = weak_from_this().lock();
    if (phase == UITouchPhase::Began)
        for (const auto& t : touches)
            if (!holds(*t)) m_touches.push_back(t);
    UITouchSet live;
    // Ignored touches stay held, counting in numberOfTouches and the centroid, but reach no hook.
    for (const auto& t : touches)
        if (std::find(m_ignored.begin(), m_ignored.end(), t.get()) == m_ignored.end())
            live.push_back(t);
    // A disabled or finished recogniser skips the hooks, but its held touches are still kept up to
    // date.
    const bool listening = m_enabled && !isTerminal(m_state);
    if (!live.empty() && listening) {
        m_delivering = true;
        m_event = event;
        switch (phase) {
            case UITouchPhase::Began:
                touchesBegan(live, event);
                break;
            case UITouchPhase::Moved:
                touchesMoved(live, event);
                break;
            case UITouchPhase::Ended:
                touchesEnded(live, event);
                break;
            case UITouchPhase::Cancelled:
                touchesCancelled(live, event);
                break;
            case UITouchPhase::Stationary:
                break;
        }
        m_event = nullptr;
        m_delivering = false;
    }
    if (phase == UITouchPhase::Ended || phase == UITouchPhase::Cancelled) {
        // Saved before removal, so two fingers at (0, 0) and (100, 0) lifting together leave (50,
        // 0) as the last location.
        if (!m_touches.empty()) m_lastLocation = centroid(m_touches);
        std::erase_if(m_touches, [&](const auto& held) {
            return std::any_of(touches.begin(), touches.end(),
                               [&](const auto& t) { return t == held; });
        });
        std::erase_if(m_ignored, [&](const UITouch* ignored) {
            return std::any_of(touches.begin(), touches.end(),
                               [&](const auto& t) { return t.get() == ignored; });
        });
    }
}

void UIGestureRecognizer::settleIfDone() {
    if (!m_touches.empty()) return;
    // Resets when no touch is held and the gesture is done, or is still Possible and awaits no
    // further touch.
    if (isTerminal(m_state) ||
        (m_state == UIGestureRecognizerState::Possible && !awaitsMoreTouches()))
        reset();
}

// --- Tap -------------------------------------------------------------------------------

UITapGestureRecognizer::~UITapGestureRecognizer() {
    stopTimer();
}

void UITapGestureRecognizer::stopTimer() {
    if (m_timer) m_timer->invalidate();
    m_timer = nullptr;
}

void UITapGestureRecognizer::touchesBegan(const UITouchSet&, UIEvent*) {
    // A new finger stops the wait between taps.
    stopTimer();
    // m_maxTouches is the most fingers seen in this tap; one more than required fails at once.
    m_maxTouches = std::max(m_maxTouches, touches().size());
    if (m_maxTouches > static_cast<size_t>(m_touchesRequired)) {
        setState(UIGestureRecognizerState::Failed);
        return;
    }
    const CGPoint here = centroid(touches());
    if (m_tapsDone == 0) {
        // Where the fingers of the first tap came down; moving away from it fails the tap.
        m_start = here;
    } else if (distance(here, m_start) > kAllowableMovement * 4) {
        // A later tap far from the first is a new gesture, not the next tap of this one.
        setState(UIGestureRecognizerState::Failed);
    }
}

void UITapGestureRecognizer::touchesMoved(const UITouchSet&, UIEvent*) {
    // Every tap's movement is measured from the first tap's point.
    if (distance(centroid(touches()), m_start) > kAllowableMovement)
        setState(UIGestureRecognizerState::Failed);
}

void UITapGestureRecognizer::touchesEnded(const UITouchSet& ended, UIEvent*) {
    // The tap is done once every touch of it has lifted.
    if (ended.size() < touches().size()) return;
    // Too few fingers fail the tap, for example one finger where two are required.
    if (m_maxTouches != static_cast<size_t>(m_touchesRequired)) {
        setState(UIGestureRecognizerState::Failed);
        return;
    }
    m_maxTouches = 0;
    ++m_tapsDone;
    // For a double tap, the first lift sets tapsDone to 1 and starts the wait; the second lift
    // gives 2 and ends the gesture.
    if (m_tapsDone >= m_taps) {
        setState(UIGestureRecognizerState::Ended);
        return;
    }
    std::weak_ptr<Object> weak = weak_from_this();
    // If no next tap begins within the interval, the tap fails. settleIfDone is called here
    // directly, because the timer fires outside any delivery.
    m_timer = Timer::scheduled(kMaximumTapInterval, false, [weak](Timer&) {
        auto self = std::static_pointer_cast<UITapGestureRecognizer>(weak.lock());
        if (!self) return;
        self->m_timer = nullptr;
        if (self->state() == UIGestureRecognizerState::Possible)
            self->setState(UIGestureRecognizerState::Failed);
        self->settleIfDone();
    });
}

void UITapGestureRecognizer::touchesCancelled(const UITouchSet&, UIEvent*) {
    setState(UIGestureRecognizerState::Failed);
}

void UITapGestureRecognizer::reset() {
    UIGestureRecognizer::reset();
    stopTimer();
    // Counts and the timer start over with each new gesture.
    m_tapsDone = 0;
    m_maxTouches = 0;
}

// --- Long press ------------------------------------------------------------------------

UILongPressGestureRecognizer::~UILongPressGestureRecognizer() {
    stopTimer();
}

void UILongPressGestureRecognizer::stopTimer() {
    if (m_timer) m_timer->invalidate();
    m_timer = nullptr;
}

void UILongPressGestureRecognizer::touchesBegan(const UITouchSet&, UIEvent*) {
    // More fingers than required fail the press and stop any pending timer.
    if (touches().size() > static_cast<size_t>(m_touchesRequired)) {
        stopTimer();
        setState(UIGestureRecognizerState::Failed);
        return;
    }
    // The timer starts only once the required number of fingers is down.
    if (touches().size() < static_cast<size_t>(m_touchesRequired)) return;
    m_start = centroid(touches());
    std::weak_ptr<Object> weak = weak_from_this();
    m_timer = Timer::scheduled(m_duration, false, [weak](Timer&) {
        auto self = std::static_pointer_cast<UILongPressGestureRecognizer>(weak.lock());
        if (!self) return;
        self->m_timer = nullptr;
        // The press begins only if nothing failed it while the timer ran.
        if (self->state() == UIGestureRecognizerState::Possible)
            self->setState(UIGestureRecognizerState::Began);
    });
}

void UILongPressGestureRecognizer::touchesMoved(const UITouchSet&, UIEvent*) {
    if (state() == UIGestureRecognizerState::Possible) {
        // Moving too far fails the press only while the timer is pending; after Began, each move
        // reports Changed.
        if (m_timer && distance(centroid(touches()), m_start) > m_allowable) {
            stopTimer();
            setState(UIGestureRecognizerState::Failed);
        }
    } else if (isActive(state())) {
        setState(UIGestureRecognizerState::Changed);
    }
}

void UILongPressGestureRecognizer::touchesEnded(const UITouchSet&, UIEvent*) {
    stopTimer();
    // Lifting before the timer fires fails the press; lifting after Began ends it.
    setState(isActive(state()) ? UIGestureRecognizerState::Ended
                               : UIGestureRecognizerState::Failed);
}

void UILongPressGestureRecognizer::touchesCancelled(const UITouchSet&, UIEvent*) {
    stopTimer();
    // Cancellation after Began reports Cancelled to targets; before it, the press simply fails.
    setState(isActive(state()) ? UIGestureRecognizerState::Cancelled
                               : UIGestureRecognizerState::Failed);
}

void UILongPressGestureRecognizer::reset() {
    UIGestureRecognizer::reset();
    stopTimer();
}

// --- Swipe -----------------------------------------------------------------------------

void UISwipeGestureRecognizer::touchesBegan(const UITouchSet& began, UIEvent*) {
    // More fingers than required fail the swipe.
    if (touches().size() > static_cast<size_t>(m_touchesRequired)) {
        setState(UIGestureRecognizerState::Failed);
        return;
    }
    m_start = centroid(touches());
    // A later finger resets the start point and time.
    m_startTime = began.front()->timestamp();
}

void UISwipeGestureRecognizer::touchesMoved(const UITouchSet& moved, UIEvent*) {
    // Nothing is judged until exactly the required fingers are down.
    if (touches().size() != static_cast<size_t>(m_touchesRequired)) return;
    // A swipe taking longer than kMaximumDuration from its start fails.
    if (moved.front()->timestamp() - m_startTime > kMaximumDuration) {
        setState(UIGestureRecognizerState::Failed);
        return;
    }
    const CGPoint here = centroid(touches());
    const double dx = here.x - m_start.x;
    const double dy = here.y - m_start.y;
    struct Way {
        unsigned bit;
        double along;
        double across;
    };
    const Way ways[] = {{UISwipeGestureRecognizerDirectionRight, dx, dy},
                        {UISwipeGestureRecognizerDirectionLeft, -dx, dy},
                        {UISwipeGestureRecognizerDirectionUp, -dy, dx},
                        {UISwipeGestureRecognizerDirectionDown, dy, dx}};
    for (const auto& w : ways) {
        if ((m_direction & w.bit) == 0) continue;
        // The first allowed direction in the order right, left, up, down wins. It needs
        // kMinimumDistance along and at most half of that across: dx = 100, dy = 40 passes right
        // (40 ≤ 50), while dy = 60 passes no direction.
        if (w.along >= kMinimumDistance && std::fabs(w.across) <= w.along / 2) {
            setState(UIGestureRecognizerState::Ended);
            return;
        }
    }
}

void UISwipeGestureRecognizer::touchesEnded(const UITouchSet&, UIEvent*) {
    // A lift before recognition fails the swipe; after Ended the hooks are no longer called.
    setState(UIGestureRecognizerState::Failed);
}

void UISwipeGestureRecognizer::touchesCancelled(const UITouchSet&, UIEvent*) {
    setState(UIGestureRecognizerState::Failed);
}

// --- Pan -------------------------------------------------------------------------------

CGPoint UIPanGestureRecognizer::translationInView(const UIView* view) const {
    // Both ends are converted into the view, so its offset cancels while its scale and rotation
    // apply.
    const CGPoint now = touches().empty() ? m_last : centroid(touches());
    const CGPoint a = toView(m_origin, view);
    const CGPoint b = toView(now, view);
    return CGPoint{b.x - a.x, b.y - a.y};
}

void UIPanGestureRecognizer::setTranslation(CGPoint translation, const UIView* view) {
    // The origin moves so that the translation now reads as given.
    const CGPoint now = touches().empty() ? m_last : centroid(touches());
    const CGPoint nowInView = toView(now, view);
    const CGPoint originInView{nowInView.x - translation.x, nowInView.y - translation.y};
    // The origin is kept in window coordinates, like the centroid.
    m_origin = view ? view->convertPointToView(originInView, nullptr) : originInView;
}

CGPoint UIPanGestureRecognizer::velocityInView(const UIView* view) const {
    // A velocity is a difference of points: convert the two ends.
    const CGPoint a = toView(CGPoint{0, 0}, view);
    const CGPoint b = toView(m_velocity, view);
    return CGPoint{b.x - a.x, b.y - a.y};
}

void UIPanGestureRecognizer::touchesBegan(const UITouchSet& began, UIEvent*) {
    if (touches().size() > m_max) {
        // The fingers that began are ignored, so they reach no hook until they lift.
        for (const auto& t : began) ignoreTouch(*t);
        return;
    }
    // The origin is set only before the pan begins; a finger added later changes the centroid but
    // not the origin.
    if (state() == UIGestureRecognizerState::Possible) m_origin = centroid(touches());
    m_last = centroid(touches());
    // Another finger moves the centre: the motion is measured afresh from here.
    m_samples.clear();
    sample(began.front()->timestamp());
}

void UIPanGestureRecognizer::touchesMoved(const UITouchSet& moved, UIEvent*) {
    const CGPoint here = centroid(touches());
    sample(moved.front()->timestamp());
    m_last = here;
    if (state() == UIGestureRecognizerState::Possible) {
        // The pan begins once at least m_min fingers are down and the centroid has moved
        // kHysteresis from the origin.
        if (touches().size() >= m_min && distance(here, m_origin) >= kHysteresis)
            setState(UIGestureRecognizerState::Began);
    } else if (isActive(state())) {
        setState(UIGestureRecognizerState::Changed);
    }
}

void UIPanGestureRecognizer::touchesEnded(const UITouchSet& ended, UIEvent*) {
    // With m_min of 1, lifting one of two fingers gives 1 < 2 and 2 − 1 ≥ 1, so the pan goes on.
    if (ended.size() < touches().size() && touches().size() - ended.size() >= m_min) {
        // The fingers left behind have another centre: measured afresh from their next move.
        m_samples.clear();
        return;
    }
    // The lift is the last sample: touches that stood still before it end without speed.
    sample(ended.front()->timestamp());
    // A lift before the pan began fails it.
    setState(isActive(state()) ? UIGestureRecognizerState::Ended
                               : UIGestureRecognizerState::Failed);
}

void UIPanGestureRecognizer::sample(double time) {
    // Samples of one instant tell no speed: the last measured stands.
    if (const auto span = m_samples.add(time, centroid(touches()))) {
        const auto& [a, b] = *span;
        // Two samples 0.1 apart at x = 10 and x = 40 give a velocity of (300, 0) per unit of
        // timestamp.
        m_velocity = CGPoint{(b.position.x - a.position.x) / (b.time - a.time),
                             (b.position.y - a.position.y) / (b.time - a.time)};
    }
}

void UIPanGestureRecognizer::touchesCancelled(const UITouchSet&, UIEvent*) {
    setState(isActive(state()) ? UIGestureRecognizerState::Cancelled
                               : UIGestureRecognizerState::Failed);
}

void UIPanGestureRecognizer::reset() {
    UIGestureRecognizer::reset();
    // Velocity and samples start over; origin and last point are set afresh when touches begin.
    m_velocity = CGPoint{0, 0};
    m_samples.clear();
}
