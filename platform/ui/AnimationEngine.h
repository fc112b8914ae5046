#pragma once
// The clock work behind every animation: it starts and stops the animations added to
// layers (by code, by view animation blocks, by transitions) at their times on the clock
// of platform/dispatch, delivering animationDidStart / animationDidStop and view
// completions on the main run loop in time order. With the manual clock, tests move time
// with Clock::advance (or AnimationEngine::advance) and everything due happens in order.
//
// The hooks below let tests finish or interrupt what runs and read a log of every
// animation added. All of it is for the main thread.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AnimationValue.h"

class CALayer;
class CAAnimation;
class UIView;

struct AnimationLogEntry {
    enum class Kind {
        // Added to a layer by code.
        Layer,
        // A property change inside a view animation block.
        View,
        // A view transition (transitionFromView / transitionWithView).
        Transition,
    };
    Kind kind = Kind::Layer;
    // CACurrentMediaTime() when it was added.
    double time = 0;
    // The animated layer and, for view animations, its view: identities only (they may be
    // gone when the log is read).
    const CALayer* layer = nullptr;
    const UIView* view = nullptr;
    // The class name of the view (or of the layer without one) and the view's tag.
    std::string targetClass;
    long tag = 0;
    // The key the animation was added under, and what it animates: the key path, the
    // members' key paths joined by "," for a group, the transition's name for a transition
    // ("flipFromLeft", "flipFromTop", "crossDissolve", …).
    std::string key;
    std::string keyPath;
    // The values it runs between (empty for groups and transitions).
    AnimationValue from;
    AnimationValue to;
    // One pass, the delay before it starts, the view animation options (0 for layers).
    double duration = 0;
    double delay = 0;
    unsigned options = 0;
};

class AnimationEngine {
public:
    // Every animation added since the last clearLog, in the order added.
    static const std::vector<AnimationLogEntry>& log();
    static void clearLog();

    // Animations added to layers that have not stopped (those kept after their end by
    // removedOnCompletion = false do not count).
    static size_t runningCount();
    // Of those, the ones the screen can show now: past their delay, on a layer that is drawn.
    // A layer is not drawn while it or a layer above it (or the layer it masks) is hidden or
    // fully transparent, while its tree is in no window, or its window is hidden, off the
    // screen, or under an opaque window that covers it. The window draws animation frames
    // for these only; the others run on the clock as ever (they start, stop and call back on
    // time), and one that comes into sight draws, as showing it is a change.
    static size_t showingCount();
    // Moves the manual clock on (Clock::advance): starts and stops fall due in order.
    static void advance(double seconds);
    // Stops every running animation now as finished (also those that repeat for ever):
    // delegates and completions hear finished = YES, in the order the animations were
    // added; completions that start new animations leave them running.
    static void completeAll();
    // Stops every running animation now as interrupted (finished = NO).
    static void interruptAll();
    // Stops the running animations of one layer (of a view: its layer) as interrupted.
    static void interrupt(CALayer& layer);
    static void interrupt(UIView& view);
    // Delivers what is due now (starts, stops, completions of empty animation blocks)
    // without moving the clock.
    static void flush();

    // --- Internal to platform/ui ---
    // Called by CALayer.
    static void animationAdded(CALayer& layer, const std::shared_ptr<CAAnimation>& animation,
                               const std::string& key);
    static void animationRemoved(CALayer& layer, const std::shared_ptr<CAAnimation>& animation);
    static void layerGone(CALayer& layer);
    // Called by UIView for a completion that has no animation to wait for.
    static void completeSoon(std::function<void()> completion);
    // A log entry from a view animation or transition.
    static void record(AnimationLogEntry entry);
    // Tells the last log entry added for (layer, key) what kind it is and its options.
    static void amendLast(const CALayer& layer, AnimationLogEntry::Kind kind, unsigned options,
                          const UIView* view, const std::string* keyPath = nullptr);
};
