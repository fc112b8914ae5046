/*
 * Drives the UI without a screen by making the touches, wheel turns, zooms and tab presses a
 * person would, and finds views in a window's tree. Every touch call goes through inject. inject
 * keeps the fingers that are down in one shared map, builds a UITouch for each finger, marks the
 * others stationary and sends one UIEvent holding all of them to a window. A shared record of the
 * last lift turns quick repeated taps at one place into rising tap counts. Timed gestures pass
 * time through spend, which only moves a manual Clock, so the steps of a gesture are spaced in
 * time only under a manual clock.
 */
#include "HeadlessHost.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "Clock.h"
#include "Keyboard.h"
#include "UIApplication.h"
#include "UIButton.h"
#include "UIEvent.h"
#include "UILabel.h"
#include "UIScrollView.h"
#include "UITextField.h"
#include "UITextView.h"
#include "UIViewController.h"
#include "UIWindow.h"

namespace {
// One finger that is down. Its touch is kept across calls, so moves and lifts update the same
// object.
struct Finger {
    std::shared_ptr<UITouch> touch;
    std::weak_ptr<Object> window;
};
// Fingers that are down, by number.
std::map<int, Finger>& fingers() {
    static std::map<int, Finger> map;
    return map;
}
// The last lift, to count taps made in quick succession at one place.
struct LastTap {
    CGPoint point{0, 0};
    // A time of −1 marks that nothing has lifted yet, so the first touch always counts one tap.
    double time = -1;
    int count = 0;
} g_lastTap;

void spend(double seconds) {
    // Never waits: under a real clock the steps of a gesture are not spaced apart, and zero or
    // negative times do nothing.
    if (seconds > 0 && Clock::isManual()) Clock::advance(seconds);
}
}  // namespace

UIWindow* HeadlessHost::mainWindow() {
    auto app = UIApplication::sharedApplication();
    // Uses the key window first, else the last listed window that is not hidden; null when every
    // window is hidden.
    if (UIWindow* key = app->keyWindow()) return key;
    const auto windows = app->windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (!(*it)->isHidden()) return *it;
    return nullptr;
}

void HeadlessHost::inject(const std::vector<FingerStep>& steps, UIWindow* window) {
    // Read once, so every touch in a batch and the event share one timestamp.
    const double now = Clock::monotonic();
    UIWindow* target = nullptr;
    std::vector<std::shared_ptr<UITouch>> changed;
    for (const auto& step : steps) {
        auto it = fingers().find(step.finger);
        if (step.phase == UITouchPhase::Began) {
            // A finger that is already down cannot begin again, so the step is dropped.
            if (it != fingers().end()) continue;
            UIWindow* w = window ? window : mainWindow();
            if (!w) continue;
            int taps = 1;
            // A down within 0.35 s and 40 points of the last lift continues its count. A lift at
            // (100, 100) with count 1, then a down at (110, 105) 0.2 s later, gives tap count 2.
            if (g_lastTap.time >= 0 && now - g_lastTap.time <= 0.35 &&
                std::hypot(step.point.x - g_lastTap.point.x, step.point.y - g_lastTap.point.y) <=
                    40)
                taps = g_lastTap.count + 1;
            auto touch = std::make_shared<UITouch>(w, step.point, now, taps);
            fingers()[step.finger] = {touch, w->weak_from_this()};
            changed.push_back(touch);
            // The window of the latest beginning finger receives the event; without one, the
            // window of the first changed finger receives it.
            target = w;
            continue;
        }
        // Moves and lifts for a finger that is not down are dropped.
        if (it == fingers().end()) continue;
        auto& touch = it->second.touch;
        // Any phase but a move stays at its last place; moveTo still stamps it with the new time.
        if (step.phase == UITouchPhase::Moved)
            touch->moveTo(step.point, now);
        else
            touch->moveTo(touch->locationInView(nullptr), now);
        touch->setPhase(step.phase);
        changed.push_back(touch);
        if (!target) target = touch->window();
    }
    // Nothing began, moved or ended, so no event is sent.
    if (changed.empty()) return;
    // Every finger down belongs to the event; those not changed stand still.
    UITouchSet all;
    for (auto& [number, finger] : fingers()) {
        auto& touch = finger.touch;
        if (std::find(changed.begin(), changed.end(), touch) == changed.end()) {
            touch->setPhase(UITouchPhase::Stationary);
            touch->setTimestamp(now);
        }
        all.push_back(touch);
    }
    // Ended and cancelled fingers are forgotten only after being put in the event, so the event
    // still carries their last phase.
    std::erase_if(fingers(), [](const auto& entry) {
        const auto phase = entry.second.touch->phase();
        return phase == UITouchPhase::Ended || phase == UITouchPhase::Cancelled;
    });
    // Each ended finger records its place, time and tap count; when several end in one batch, the
    // last one listed wins.
    for (const auto& touch : changed) {
        if (touch->phase() == UITouchPhase::Ended) {
            const CGPoint p = touch->locationInView(nullptr);
            g_lastTap = {p, now, touch->tapCount()};
        }
    }
    if (!target) return;
    // Held so the window stays alive while it handles the event.
    auto keep = target->weak_from_this().lock();
    UIEvent event(std::move(all), now);
    target->sendEvent(event);
}

void HeadlessHost::touchDown(CGPoint point, int finger, UIWindow* window) {
    inject({{finger, UITouchPhase::Began, point}}, window);
}
void HeadlessHost::touchMove(CGPoint point, int finger) {
    inject({{finger, UITouchPhase::Moved, point}});
}
void HeadlessHost::touchUp(int finger) {
    inject({{finger, UITouchPhase::Ended, {}}});
}
void HeadlessHost::touchCancel(int finger) {
    inject({{finger, UITouchPhase::Cancelled, {}}});
}

void HeadlessHost::cancelAllTouches() {
    std::vector<FingerStep> steps;
    // All fingers are cancelled in one event. The map is then cleared and the tap record reset, so
    // the next tap counts 1.
    for (const auto& [number, finger] : fingers())
        steps.push_back({number, UITouchPhase::Cancelled, {}});
    if (!steps.empty()) inject(steps);
    fingers().clear();
    g_lastTap = {};
}

size_t HeadlessHost::activeTouchCount() {
    return fingers().size();
}

void HeadlessHost::tap(CGPoint point, UIWindow* window) {
    // A tap uses finger 0, goes down and up at the same point, and spans kTapDuration on a manual
    // clock.
    touchDown(point, 0, window);
    spend(kTapDuration);
    touchUp(0);
}

CGPoint HeadlessHost::centerInWindow(const UIView& view) {
    const CGRect b = view.bounds();
    // The middle of the bounds, converted to window coordinates, the space that touches use.
    return view.convertPointToView(CGPoint{CGRectGetMidX(b), CGRectGetMidY(b)}, nullptr);
}

bool HeadlessHost::tapView(UIView& view) {
    UIWindow* window = view.window();
    // A view outside any window cannot be tapped, so this returns false.
    if (!window) return false;
    tap(centerInWindow(view), window);
    return true;
}

bool HeadlessHost::tapView(UIView& view, CGPoint pointInView) {
    UIWindow* window = view.window();
    if (!window) return false;
    tap(view.convertPointToView(pointInView, nullptr), window);
    return true;
}

void HeadlessHost::longPress(CGPoint point, double seconds, UIWindow* window) {
    touchDown(point, 0, window);
    spend(seconds);
    touchUp(0);
}

void HeadlessHost::drag(CGPoint from, CGPoint to, int steps, double seconds, UIWindow* window) {
    // At least one step. Each step spends seconds/steps and moves a share of the way, so the last
    // step lands exactly on to: from (0, 0) to (100, 0) in 4 steps moves to 25, 50, 75 and 100.
    if (steps < 1) steps = 1;
    touchDown(from, 0, window);
    for (int i = 1; i <= steps; ++i) {
        spend(seconds / steps);
        const double f = static_cast<double>(i) / steps;
        touchMove(CGPoint{from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f}, 0);
    }
    touchUp(0);
}

void HeadlessHost::swipe(CGPoint from, CGPoint to, UIWindow* window) {
    // Five moves 0.02 s apart over 0.1 s.
    drag(from, to, 5, 0.1, window);
}

bool HeadlessHost::wheel(CGPoint point, double dx, double dy, UIWindow* window) {
    UIWindow* w = window ? window : mainWindow();
    if (!w) return false;
    auto keep = w->weak_from_this().lock();
    // Walks outward from the view under the point, giving each view the point in its own
    // coordinates. The first view whose scrollWheel takes the turn ends the walk; false when none
    // does.
    for (UIView* v = w->hitTest(point, nullptr); v; v = v->superview())
        if (v->scrollWheel(v->convertPointFromView(point, nullptr), dx, dy)) return true;
    return false;
}

namespace {

// Zooms the scroll view by the factor about a point of its window, as a pinch whose fingers
// stay about that point: the delegate hears the zoom begin, the scale change and the zoom
// end; in between, the content moves so that what lay under the point lies there again
// (within the content's edges), and the delegate's end of zoom may then place the content
// as it does after any pinch. False when the scroll view has no view to zoom.
bool zoomAbout(UIScrollView& scroll, CGPoint windowPoint, double factor) {
    // Held through the delegate calls and the zoom.
    auto keep = scroll.weak_from_this().lock();
    auto delegate = scroll.delegate().lock();
    if (!delegate || !delegate->responds(UIScrollViewDelegateOp::ViewForZooming)) return false;
    UIView* zoomed = delegate->viewForZoomingInScrollView(scroll);
    if (!zoomed) return false;
    const double minimum = scroll.minimumZoomScale();
    // A maximum below the minimum is raised to it.
    const double maximum = std::max(minimum, scroll.maximumZoomScale());
    const double from = scroll.zoomScale();
    const double to = std::clamp(from * factor, minimum, maximum);
    // A scale already at its limit counts as handled, so no outer scroll view takes the zoom.
    if (to == from) return true;
    scroll.stopScrolling();
    if (delegate->responds(UIScrollViewDelegateOp::WillBeginZooming))
        delegate->scrollViewWillBeginZooming(scroll, zoomed);
    // Where the point lies once the zoom has begun (the delegate may have moved the content).
    const CGPoint point = scroll.convertPointFromView(windowPoint, nullptr);
    // The content point under the finger, in the zoomed view's own coordinates, does not change
    // with the scale.
    const CGPoint held = zoomed->convertPointFromView(point, &scroll);
    scroll.setZoomScale(to);
    const CGPoint now = zoomed->convertPointToView(held, &scroll);
    const CGPoint low = scroll.minimumContentOffset();
    const CGPoint high = scroll.maximumContentOffset();
    const CGPoint offset = scroll.contentOffset();
    // The offset moves by how far that content point drifted, clamped to the scroll view's offset
    // range. If the point lay at x 100 before the zoom and at 150 after, the offset grows by 50.
    scroll.setContentOffset({std::clamp(offset.x + now.x - point.x, low.x, high.x),
                             std::clamp(offset.y + now.y - point.y, low.y, high.y)});
    if (delegate->responds(UIScrollViewDelegateOp::DidEndZooming))
        delegate->scrollViewDidEndZooming(scroll, zoomed, scroll.zoomScale());
    return true;
}

}  // namespace

bool HeadlessHost::zoomWheel(CGPoint point, double notches, UIWindow* window) {
    // A turn of zero, or one that is not finite, zooms nothing.
    if (!std::isfinite(notches) || notches == 0) return false;
    UIWindow* w = window ? window : mainWindow();
    if (!w) return false;
    auto keep = w->weak_from_this().lock();
    // Each notch multiplies the scale by kWheelZoomStep: two notches multiply it by the step's
    // square, and −1 divides it by the step.
    const double factor = std::pow(kWheelZoomStep, notches);
    // The innermost scroll view under the point that can zoom takes the turn.
    for (UIView* v = w->hitTest(point, nullptr); v; v = v->superview()) {
        auto* scroll = dynamic_cast<UIScrollView*>(v);
        if (scroll && zoomAbout(*scroll, point, factor)) return true;
    }
    return false;
}

// --- Keys ------------------------------------------------------------------------------

namespace {

// Whether a person can type into the view now: shown, reachable by touches, and taking the
// keyboard.
bool takesTyping(UIView& view) {
    // Only views that take key input and can become first responder count. Any hidden, fully
    // transparent or non-interactive view up to the root then rules a view out.
    if (!dynamic_cast<UIKeyInput*>(&view) || !view.canBecomeFirstResponder()) return false;
    for (const UIView* v = &view; v; v = v->superview())
        if (v->isHidden() || v->alpha() <= 0 || !v->isUserInteractionEnabled()) return false;
    return true;
}

}  // namespace

bool HeadlessHost::pressTab() {
    UIResponder* responder = UIResponder::currentFirstResponder();
    UIView* from = nullptr;
    // Tab moves on only from a text field or a text view that is first responder.
    if (auto* field = dynamic_cast<UITextField*>(responder)) from = field;
    if (auto* text = dynamic_cast<UITextView*>(responder)) from = text;
    if (!from || !from->window()) return false;
    // The screen: the view of the nearest view controller holding the field.
    UIView* screen = from->window();
    // The first view controller on the responder chain bounds the search. If its view is not
    // loaded, or no controller is found, the whole window is searched.
    for (UIResponder* r = from->nextResponder(); r; r = r->nextResponder())
        if (auto* controller = dynamic_cast<UIViewController*>(r)) {
            if (controller->isViewLoaded()) screen = controller->view().get();
            break;
        }
    const auto place = [](const UIView& view) {
        const CGPoint p = view.convertPointToView(view.bounds().origin, nullptr);
        // Places compare by y first, then by x, so the order runs row by row, left to right.
        return std::pair(p.y, p.x);
    };
    const auto at = place(*from);
    UIView* next = nullptr;
    for (UIView* candidate :
         findViews(*screen, [&](UIView& v) { return &v != from && takesTyping(v); })) {
        const auto there = place(*candidate);
        // The next field is the nearest place after the current one: from (y 100, x 20), a field
        // at (100, 200) comes before one at (150, 0). Past the last field nothing wraps, and false
        // is returned.
        if (there > at && (!next || there < place(*next))) next = candidate;
    }
    return next && next->becomeFirstResponder();
}

// --- Queries ---------------------------------------------------------------------------

namespace {
void collect(UIView& view, const std::function<bool(UIView&)>& match, std::vector<UIView*>& out) {
    // A hidden view keeps its whole subtree out of every query.
    if (view.isHidden()) return;
    // Depth-first with parents before children, so first() returns the earliest view in tree
    // order.
    if (match(view)) out.push_back(&view);
    // A copy of the list, so a match that changes the subviews does not disturb the walk.
    const auto subs = view.subviews();
    for (const auto& sub : subs) collect(*sub, match, out);
}
UIView* first(const std::vector<UIView*>& views) {
    return views.empty() ? nullptr : views.front();
}
}  // namespace

std::vector<UIView*> HeadlessHost::findViews(UIView& root,
                                             const std::function<bool(UIView&)>& match) {
    std::vector<UIView*> out;
    collect(root, match, out);
    return out;
}

UIView* HeadlessHost::findByTag(UIView& root, long tag) {
    return first(findViews(root, [&](UIView& v) { return v.tag() == tag; }));
}

UIView* HeadlessHost::findByAccessibilityLabel(UIView& root, const std::string& label) {
    return first(findViews(root, [&](UIView& v) { return v.accessibilityLabel() == label; }));
}

UIView* HeadlessHost::findByText(UIView& root, const std::string& text) {
    // Empty text matches nothing, so views without text are never found by it.
    return first(findViews(root, [&](UIView& v) { return !text.empty() && textOf(v) == text; }));
}

std::vector<UIView*> HeadlessHost::findByClassName(UIView& root, const std::string& name) {
    return findViews(root, [&](UIView& v) { return v.className() == name; });
}

std::string HeadlessHost::textOf(const UIView& view) {
    // Labels give their text and buttons their current title; any other view gives an empty
    // string.
    if (auto* label = dynamic_cast<const UILabel*>(&view)) return label->text();
    if (auto* button = dynamic_cast<const UIButton*>(&view)) return button->currentTitle();
    return {};
}

bool HeadlessHost::isShown(const UIView& view) {
    // Only the hidden flags count here, not alpha or interaction as they do for typing.
    for (const UIView* v = &view; v; v = v->superview())
        if (v->isHidden()) return false;
    return true;
}
