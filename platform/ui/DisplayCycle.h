#pragma once
// Internal to platform/ui: the display pass. Marking a view for layout or a layer for
// display asks for one pass on the main run loop; the pass lays out and redraws the trees
// of the application's windows. The renderer prepares the tree it draws the same way.

class UIView;
class CALayer;

class DisplayCycle {
public:
    // Asks for a pass at the next turn of the main run loop (one for many requests).
    static void schedule();
    // Runs the pass now for every window.
    static void run();
    // Lays out the tree of a view and redraws its layers that need it.
    static void prepare(UIView& root);
    // Redraws the layers of a tree that need it (sublayers and masks included).
    static void displayTree(CALayer& layer);
};
