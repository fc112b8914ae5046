#include "AnimationEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "CAAnimation.h"
#include "CALayer.h"
#include "Clock.h"
#include "DisplayCycle.h"
#include "RunLoop.h"
#include "UIApplication.h"
#include "UIScreen.h"
#include "UIView.h"
#include "UIWindow.h"

namespace {

// Events closer than this to now count as due (fire dates round-trip through wall time).
constexpr double kEpsilon = 1e-9;

struct Record {
    CALayer* layer = nullptr;  // cleared when the layer goes
    std::shared_ptr<CAAnimation> animation;
    std::string key;
    unsigned long long order = 0;
};

struct Stop {
    std::shared_ptr<CAAnimation> animation;
    bool finished = false;
};

struct Engine {
    std::vector<Record> records;
    std::vector<AnimationLogEntry> log;
    // Callbacks waiting for the next delivery: stops of removed animations, completions of
    // blocks that animated nothing.
    std::vector<std::function<void()>> pending;
    std::shared_ptr<Timer> timer;
    double timerDue = std::numeric_limits<double>::infinity();
    unsigned long long order = 0;
    bool delivering = false;
};

Engine& engine() {
    static Engine e;
    return e;
}

double startOf(const Record& r) {
    return r.animation->startTime();
}

double endOf(const Record& r) {
    return r.animation->startTime() + r.animation->activeDuration();
}

void notifyStop(const std::shared_ptr<CAAnimation>& animation, bool finished) {
    auto delegate = animation->delegate().lock();
    if (delegate && delegate->responds(CAAnimationDelegateOp::DidStop)) {
        delegate->animationDidStop(*animation, finished);
    }
    if (animation->stopHandler()) {
        auto handler = animation->stopHandler();
        handler(finished);
    }
}

void redrawIfNeeded(CALayer* layer, const CAAnimation& animation) {
    if (!layer) return;
    for (const auto& path : animation.keyPaths()) {
        const auto dot = path.find('.');
        if (layer->needsDisplayForKey(std::string_view(path).substr(0, dot))) {
            layer->setNeedsDisplay();
            return;
        }
    }
}

}  // namespace

// The engine's private steps, as a friend of CALayer and CAAnimation.
class AnimationEngineSteps {
public:
    static void reschedule();
    static void deliver();
    static void stopRecord(size_t index, bool finished, bool queue);
    static bool canShow(const CALayer& layer);

private:
    static bool mayAnimate(const CALayer& layer, std::string_view key);
    static bool coversWindowArea(const UIWindow& window, CGRect area);
};

namespace {

// Where a window's picture goes on the screen: its bounds, drawn at its frame's origin.
CGRect screenAreaOf(const UIWindow& window) {
    return {window.frame().origin, window.bounds().size};
}

}  // namespace

// Whether an animation of the layer (running, or kept after its end) may show another value
// of the key than the layer's own; one that names no key may show anything.
bool AnimationEngineSteps::mayAnimate(const CALayer& layer, std::string_view key) {
    for (const auto& [name, animation] : layer.m_animations) {
        const auto paths = animation->keyPaths();
        if (paths.empty()) return true;
        for (const auto& path : paths)
            if (std::string_view(path).substr(0, path.find('.')) == key) return true;
    }
    return false;
}

// Whether a window's picture hides everything under it in the area (screen points): its
// own layer shows its values (no animation), fills its bounds with an opaque colour, square
// and unmasked, and whole points bound it, so that no pixel of the area is left partly
// covered.
bool AnimationEngineSteps::coversWindowArea(const UIWindow& window, CGRect area) {
    const CALayer& layer = *window.layer();
    const CGRect covered = screenAreaOf(window);
    return layer.m_animations.empty() && layer.m_opacity >= 1 && layer.m_backgroundColor &&
           layer.m_backgroundColor->alpha >= 1 && layer.m_cornerRadius <= 0 && !layer.m_mask &&
           CGRectEqualToRect(covered, CGRectIntegral(covered)) && CGRectContainsRect(covered, area);
}

// Whether what the layer shows can reach the screen now (see AnimationEngine::showingCount).
// Every state read here is a model value whose change the display cycle counts, so that a
// layer that comes into sight draws at once.
bool AnimationEngineSteps::canShow(const CALayer& layer) {
    const CALayer* node = &layer;
    for (;;) {
        // The renderer passes by a hidden or fully transparent layer and all below it.
        if (node->m_hidden && !mayAnimate(*node, "hidden")) return false;
        if (node->m_opacity <= 0 && !mayAnimate(*node, "opacity")) return false;
        // A mask shows through the layer it masks.
        const CALayer* up = node->m_superlayer ? node->m_superlayer : node->m_maskHost;
        if (!up) break;
        node = up;
    }
    // The tree's root: the layer of a shown window, else nothing of it is drawn.
    const auto* window = dynamic_cast<const UIWindow*>(node->owningView());
    if (!window || window->layer().get() != node || window->isHidden()) return false;
    const auto windows = UIApplication::sharedApplication()->windows();
    const auto at = std::find(windows.begin(), windows.end(), window);
    if (at == windows.end()) return false;
    // Where the window shows on the screen, to whole points and a point more around it (the
    // window is drawn at the nearest pixel).
    const CGRect screen = UIScreen::mainScreen()->bounds();
    const CGRect area = CGRectIntersection(screenAreaOf(*window), screen);
    if (CGRectIsNull(area) || CGRectIsEmpty(area)) return false;
    const CGRect reach = CGRectIntersection(CGRectIntegral(CGRectInset(area, -1, -1)), screen);
    // The windows drawn after it (above it): one that hides all of it.
    for (auto above = at + 1; above != windows.end(); ++above)
        if (!(*above)->isHidden() && coversWindowArea(**above, reach)) return false;
    return true;
}

void AnimationEngineSteps::reschedule() {
    Engine& e = engine();
    double due = std::numeric_limits<double>::infinity();
    const double now = Clock::monotonic();
    if (!e.pending.empty()) due = now;
    for (const auto& r : e.records) {
        if (!r.layer) {
            due = now;
            continue;
        }
        if (!r.animation->m_started) due = std::min(due, startOf(r));
        due = std::min(due, endOf(r));
    }
    if (e.timer && e.timer->isValid() && e.timerDue == due) return;
    if (e.timer) e.timer->invalidate();
    e.timer.reset();
    e.timerDue = due;
    if (!std::isfinite(due)) return;
    e.timer = Timer::create(std::max(0.0, due - now), false,
                            [](Timer&) { AnimationEngineSteps::deliver(); });
    RunLoop::main().addTimer(e.timer, RunLoopMode::Common);
}

void AnimationEngineSteps::stopRecord(size_t index, bool finished, bool queue) {
    Engine& e = engine();
    Record r = e.records[index];
    e.records.erase(e.records.begin() + static_cast<std::ptrdiff_t>(index));
    r.animation->m_stopped = true;
    if (r.layer) {
        // The layer shows its own values again (or the end kept by the animation).
        DisplayCycle::noteChange();
        if (finished && r.animation->isRemovedOnCompletion()) {
            auto& list = r.layer->m_animations;
            auto it = std::find_if(list.begin(), list.end(),
                                   [&](const auto& entry) { return entry.second == r.animation; });
            if (it != list.end()) list.erase(it);
        }
        redrawIfNeeded(r.layer, *r.animation);
    }
    auto animation = r.animation;
    if (queue) {
        e.pending.push_back([animation, finished] { notifyStop(animation, finished); });
    } else {
        notifyStop(animation, finished);
    }
}

void AnimationEngineSteps::deliver() {
    Engine& e = engine();
    if (e.delivering) return;
    e.delivering = true;
    e.timerDue = std::numeric_limits<double>::infinity();
    for (;;) {
        if (!e.pending.empty()) {
            auto callback = std::move(e.pending.front());
            e.pending.erase(e.pending.begin());
            callback();
            continue;
        }
        const double now = Clock::monotonic() + kEpsilon;
        // The earliest due event: a gone layer, a start, an end (ties in the order added;
        // a start before the end of the same animation).
        long best = -1;
        double bestTime = 0;
        bool bestIsStart = false;
        for (size_t i = 0; i < e.records.size(); ++i) {
            const Record& r = e.records[i];
            double t;
            bool isStart = false;
            if (!r.layer) {
                t = -std::numeric_limits<double>::infinity();
            } else if (!r.animation->m_started && startOf(r) <= now) {
                t = startOf(r);
                isStart = true;
            } else if (endOf(r) <= now) {
                t = endOf(r);
            } else {
                continue;
            }
            if (best < 0 || t < bestTime ||
                (t == bestTime && e.records[static_cast<size_t>(best)].order > r.order)) {
                best = static_cast<long>(i);
                bestTime = t;
                bestIsStart = isStart;
            }
        }
        if (best < 0) break;
        const size_t index = static_cast<size_t>(best);
        if (!e.records[index].layer) {
            stopRecord(index, false, false);
        } else if (bestIsStart) {
            auto animation = e.records[index].animation;
            animation->m_started = true;
            auto delegate = animation->delegate().lock();
            if (delegate && delegate->responds(CAAnimationDelegateOp::DidStart)) {
                delegate->animationDidStart(*animation);
            }
        } else {
            e.records[index].animation->m_started = true;
            stopRecord(index, true, false);
        }
    }
    e.delivering = false;
    reschedule();
}

// --- Public hooks -----------------------------------------------------------------------

const std::vector<AnimationLogEntry>& AnimationEngine::log() {
    return engine().log;
}

void AnimationEngine::clearLog() {
    engine().log.clear();
}

size_t AnimationEngine::runningCount() {
    return engine().records.size();
}

size_t AnimationEngine::showingCount() {
    const double now = Clock::monotonic() + kEpsilon;
    size_t count = 0;
    for (const auto& r : engine().records) {
        if (!r.layer || !(r.animation->m_started || startOf(r) <= now)) continue;
        if (AnimationEngineSteps::canShow(*r.layer)) ++count;
    }
    return count;
}

void AnimationEngine::advance(double seconds) {
    Clock::advance(seconds);
    flush();
}

void AnimationEngine::flush() {
    AnimationEngineSteps::deliver();
}

void AnimationEngine::completeAll() {
    Engine& e = engine();
    // Only what runs now: completions may start new animations, which keep running.
    std::vector<std::shared_ptr<CAAnimation>> now;
    for (const auto& r : e.records) now.push_back(r.animation);
    for (const auto& animation : now) {
        auto it = std::find_if(e.records.begin(), e.records.end(),
                               [&](const Record& r) { return r.animation == animation; });
        if (it == e.records.end()) continue;
        const size_t index = static_cast<size_t>(it - e.records.begin());
        it->animation->m_started = true;
        AnimationEngineSteps::stopRecord(index, it->layer != nullptr, false);
    }
    AnimationEngineSteps::deliver();
}

void AnimationEngine::interruptAll() {
    Engine& e = engine();
    // Only what runs now. Stopping one may let go of the last hold on another's layer: the
    // record's own layer is read each time (a layer that has gone is none).
    std::vector<std::shared_ptr<CAAnimation>> now;
    for (const auto& r : e.records) now.push_back(r.animation);
    for (const auto& animation : now) {
        auto it = std::find_if(e.records.begin(), e.records.end(),
                               [&](const Record& r) { return r.animation == animation; });
        if (it == e.records.end()) continue;
        if (CALayer* layer = it->layer) {
            auto& list = layer->m_animations;
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [&](const auto& entry) { return entry.second == animation; }),
                       list.end());
        }
        AnimationEngineSteps::stopRecord(static_cast<size_t>(it - e.records.begin()), false, false);
    }
    AnimationEngineSteps::deliver();
}

void AnimationEngine::interrupt(CALayer& layer) {
    layer.removeAllAnimations();
    AnimationEngineSteps::deliver();
}

void AnimationEngine::interrupt(UIView& view) {
    interrupt(*view.layer());
}

// --- Called by layers and views ---------------------------------------------------------

void AnimationEngine::animationAdded(CALayer& layer, const std::shared_ptr<CAAnimation>& animation,
                                     const std::string& key) {
    Engine& e = engine();
    e.records.push_back(Record{&layer, animation, key, e.order++});

    AnimationLogEntry entry;
    entry.kind = AnimationLogEntry::Kind::Layer;
    entry.time = CACurrentMediaTime();
    entry.layer = &layer;
    entry.view = layer.owningView();
    entry.targetClass = entry.view ? entry.view->className() : layer.className();
    entry.tag = entry.view ? entry.view->tag() : 0;
    entry.key = key;
    const auto paths = animation->keyPaths();
    for (size_t i = 0; i < paths.size(); ++i) {
        if (i) entry.keyPath += ",";
        entry.keyPath += paths[i];
    }
    if (auto* basic = dynamic_cast<const CABasicAnimation*>(animation.get())) {
        const auto [from, to] = basic->endpoints(layer.valueForKeyPath(basic->keyPath()));
        entry.from = from;
        entry.to = to;
    }
    entry.duration = animation->simpleDuration();
    entry.delay = std::max(0.0, animation->startTime() - entry.time);
    e.log.push_back(std::move(entry));
    AnimationEngineSteps::reschedule();
}

void AnimationEngine::animationRemoved(CALayer& layer,
                                       const std::shared_ptr<CAAnimation>& animation) {
    Engine& e = engine();
    auto it = std::find_if(e.records.begin(), e.records.end(), [&](const Record& r) {
        return r.animation == animation && r.layer == &layer;
    });
    if (it == e.records.end()) return;
    AnimationEngineSteps::stopRecord(static_cast<size_t>(it - e.records.begin()), false, true);
    AnimationEngineSteps::reschedule();
}

void AnimationEngine::layerGone(CALayer& layer) {
    Engine& e = engine();
    bool any = false;
    for (auto& r : e.records) {
        if (r.layer == &layer) {
            r.layer = nullptr;
            any = true;
        }
    }
    if (any) AnimationEngineSteps::reschedule();
}

void AnimationEngine::completeSoon(std::function<void()> completion) {
    engine().pending.push_back(std::move(completion));
    AnimationEngineSteps::reschedule();
}

void AnimationEngine::record(AnimationLogEntry entry) {
    engine().log.push_back(std::move(entry));
}

void AnimationEngine::amendLast(const CALayer& layer, AnimationLogEntry::Kind kind,
                                unsigned options, const UIView* view, const std::string* keyPath) {
    auto& log = engine().log;
    for (auto it = log.rbegin(); it != log.rend(); ++it) {
        if (it->layer != &layer) continue;
        it->kind = kind;
        it->options = options;
        it->view = view;
        if (keyPath) it->keyPath = *keyPath;
        return;
    }
}
