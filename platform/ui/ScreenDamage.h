#pragma once
// Internal to platform/ui and the window host: changes of the screen whose place is known.
//
// The window host draws a frame whenever the change count (DisplayCycle) moved. A view that
// only draws itself anew, its place, look and tree otherwise unchanged (an activity
// indicator's step, a text caret's blink), says so through redisplay(): it marks the view for
// display and notes the one change that counted together with the view's layer. When every
// change since the last frame was noted here and no animation runs, the host draws only the
// screen's boxes of those layers (boxInWindow) and keeps the rest of its last frame; any other
// change, or a note forgotten, makes it draw the whole screen. Notes are for the main thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "Geometry.h"

class CALayer;
class UIView;
class UIWindow;

class ScreenDamage {
public:
    // setNeedsDisplay on the view, noted as confined to its layer's box.
    static void redisplay(UIView& view);

    // The layers noted for the changes counted after `since` up to `upTo`, into *layers; false
    // (and *layers untouched) unless every one of those changes was noted and its layer is
    // still there.
    static bool notedBetween(uint64_t since, uint64_t upTo,
                             std::vector<std::shared_ptr<CALayer>>* layers);
    // Forgets the notes of the changes counted up to `upTo` (drawn).
    static void forget(uint64_t upTo);

    // Where a new drawing of the layer's own contents may change what a window shows: the
    // box of its bounds and of the shadows drawn from it (its own, its ancestors'), in pixels
    // of the window's bitmap at the scale (as Snapshot::renderView draws it), with the layers
    // as shown now. The window is the shown one whose tree holds the layer. False when no
    // shown window holds it.
    static bool boxInWindow(CALayer& layer, double scale, UIWindow** window, CGRect* box);
};
