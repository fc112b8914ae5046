#pragma once
// Internal to platform/ui: the display pass. Marking a view for layout or a layer for
// display asks for one pass on the main run loop; the pass lays out and redraws the trees
// of the application's windows. The renderer prepares the tree it draws the same way.
//
// Every change of what the screen may show moves a change count: a layer's look, place or
// tree, an animation added or ended, a window shown, hidden or gone, a pass asked for. The
// window host draws a frame only when the count moved since its last one (or an animation
// that can be seen runs), so that a screen at rest costs nothing.

#include <cstdint>

class UIView;
class CALayer;

class DisplayCycle {
public:
    // Asks for a pass at the next turn of the main run loop (one for many requests).
    static void schedule();
    // Whether a pass is asked for and has not run yet.
    static bool isScheduled();
    // Runs the pass now for every window.
    static void run();
    // Lays out the tree of a view and redraws its layers that need it.
    static void prepare(UIView& root);
    // Redraws the layers of a tree that need it (sublayers and masks included).
    static void displayTree(CALayer& layer);

    // What the screen shows may have changed: called after the change is made. From any
    // thread; off the main thread it also ends a wait of the main run loop, so that the
    // window sees the change.
    static void noteChange();
    // Moves with every noteChange (and every schedule).
    static uint64_t changeCount();
};
