// How touch events reach recognisers and views: UIWindow::sendEvent and the recogniser
// list of views. A touch that begins on content gliding in a scroll view stops the glide and
// is the scroll view's (UIScrollView::catchGlide): only the pans from that scroll view
// outwards receive it, and no view does.

#include <algorithm>

#include "UIEvent.h"
#include "UIGestureRecognizer.h"
#include "UIScrollView.h"
#include "UIWindow.h"

void UIView::addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    if (!recognizer) return;
    if (UIView* old = recognizer->view()) {
        if (old == this) return;
        old->removeGestureRecognizer(recognizer.get());
    }
    m_gestureRecognizers.push_back(recognizer);
    recognizer->attach(this);
}

void UIView::removeGestureRecognizer(const UIGestureRecognizer* recognizer) {
    auto it = std::find_if(m_gestureRecognizers.begin(), m_gestureRecognizers.end(),
                           [&](const auto& r) { return r.get() == recognizer; });
    if (it == m_gestureRecognizers.end()) return;
    auto keep = *it;
    m_gestureRecognizers.erase(it);
    keep->attach(nullptr);
}

bool UIView::gestureRecognizerShouldBegin(UIGestureRecognizer&) {
    return true;
}

namespace {
void sendToView(UIView& view, UITouchPhase phase, const UITouchSet& touches, UIEvent& event) {
    switch (phase) {
        case UITouchPhase::Began:
            view.touchesBegan(touches, &event);
            break;
        case UITouchPhase::Moved:
            view.touchesMoved(touches, &event);
            break;
        case UITouchPhase::Ended:
            view.touchesEnded(touches, &event);
            break;
        case UITouchPhase::Cancelled:
            view.touchesCancelled(touches, &event);
            break;
        case UITouchPhase::Stationary:
            break;
    }
}
constexpr UITouchPhase kPhases[] = {UITouchPhase::Began, UITouchPhase::Moved, UITouchPhase::Ended,
                                    UITouchPhase::Cancelled};
}  // namespace

void UIWindow::sendEvent(UIEvent& event) {
    // The window, its views and the recognisers stay alive while the event is delivered.
    auto self = weak_from_this().lock();
    const UITouchSet touches = event.allTouches();

    // New touches: hit-test and fix the recognisers, nearest view first.
    for (const auto& touch : touches) {
        if (touch->phase() != UITouchPhase::Began || touch->view()) continue;
        const CGPoint point = touch->locationInView(nullptr);
        UIView* hit = hitTest(point, &event);
        touch->setView(hit);
        // A finger that comes down on gliding content catches it: every scroll view gliding
        // around the point stops, and the touch belongs to them alone. It reaches no view,
        // and of the recognisers only the pans from the innermost caught scroll view
        // outwards, so that it may drag the content on but presses and taps nothing.
        // (Held while told: a delegate hearing of the stop may take views away.)
        std::vector<std::shared_ptr<UIScrollView>> around;
        for (UIView* v = hit; v; v = v->superview())
            if (auto held = std::dynamic_pointer_cast<UIScrollView>(v->weak_from_this().lock()))
                around.push_back(std::move(held));
        UIView* caught = nullptr;
        for (const auto& scroll : around)
            if (scroll->catchGlide() && !caught) caught = scroll.get();
        if (caught) touch->setDeliversToView(false);
        std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers;
        for (UIView* v = caught ? caught : hit; v; v = v->superview()) {
            for (const auto& r : v->gestureRecognizers()) {
                if (!r->isEnabled()) continue;
                if (caught && !dynamic_cast<UIPanGestureRecognizer*>(r.get())) continue;
                bool receives = true;
                sendOptional(r->delegate(), UIGestureRecognizerDelegateOp::ShouldReceiveTouch,
                             [&](UIGestureRecognizerDelegate& d) {
                                 receives = d.gestureRecognizerShouldReceiveTouch(*r, *touch);
                             });
                if (receives) recognizers.push_back(r);
            }
        }
        touch->setGestureRecognizers(std::move(recognizers));
    }

    // Recognisers first, each once per phase with its touches of that phase.
    std::vector<std::shared_ptr<UIGestureRecognizer>> involved;
    for (const auto& touch : touches)
        for (const auto& weak : touch->recognizersWeak())
            if (auto r = weak.lock();
                r && std::find(involved.begin(), involved.end(), r) == involved.end())
                involved.push_back(r);
    for (UITouchPhase phase : kPhases) {
        for (const auto& r : involved) {
            UITouchSet mine;
            for (const auto& t : touches) {
                if (t->phase() != phase) continue;
                const auto& list = t->recognizersWeak();
                if (std::any_of(list.begin(), list.end(),
                                [&](const auto& w) { return w.lock() == r; }))
                    mine.push_back(t);
            }
            if (!mine.empty()) r->deliver(phase, mine, &event);
        }
    }

    // Then the views, for the touches no recogniser took from them.
    std::vector<std::shared_ptr<Object>> keepViews;
    for (UITouchPhase phase : kPhases) {
        std::vector<std::pair<UIView*, UITouchSet>> groups;
        for (const auto& t : touches) {
            if (t->phase() != phase || !t->deliversToView()) continue;
            UIView* view = t->view();
            if (!view) continue;
            if (phase != UITouchPhase::Began && !t->viewHasBegun()) continue;
            auto it = std::find_if(groups.begin(), groups.end(),
                                   [&](const auto& g) { return g.first == view; });
            if (it == groups.end()) {
                groups.push_back({view, {}});
                it = groups.end() - 1;
                if (auto keep = view->weak_from_this().lock()) keepViews.push_back(keep);
            }
            it->second.push_back(t);
        }
        for (auto& [view, group] : groups) {
            if (phase == UITouchPhase::Began)
                for (const auto& t : group) t->setViewHasBegun(true);
            // A recogniser of an earlier group may have cancelled these meanwhile.
            UITouchSet still;
            for (const auto& t : group)
                if (t->deliversToView()) still.push_back(t);
            if (!still.empty()) sendToView(*view, phase, still, event);
        }
    }

    for (const auto& r : involved) r->settleIfDone();
}
