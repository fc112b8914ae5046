#pragma once
// Rest after a drag. A finger's drag that leaves at the flick speed or faster glides on after
// the lift, and a press on content that still glides only stops it (it taps nothing inside),
// as a person's would. A test that taps after a drag therefore first lets the content come to
// rest, as a person waits for a list to stand still before touching a row.
//
// A scripted drag keeps clearly to one side of the flick speed
// (UIScrollView::kMinimumFlickSpeed, measured over the last tenth of a second before the
// lift), so that the sums of the clock's steps never decide whether it glides: one that must
// stop where the finger leaves it moves at under half of it, one that must glide at over twice
// it.

#include <vector>

#include "HeadlessHost.h"
#include "RunLoop.h"
#include "UIApplication.h"
#include "UIScrollView.h"
#include "UIWindow.h"

// The scroll views shown in any window that a finger drags or that still move on after a drag
// (a glide, a bounce back to an edge, a turn to a page).
inline std::vector<UIScrollView*> scrollViewsInMotion() {
    std::vector<UIScrollView*> moving;
    for (UIWindow* window : UIApplication::sharedApplication()->windows()) {
        if (!window || window->isHidden()) continue;
        for (UIScrollView* scroll : HeadlessHost::findByClass<UIScrollView>(*window))
            if (scroll->isDragging() || scroll->isDecelerating()) moving.push_back(scroll);
    }
    return moving;
}

// Runs the main loop, the clock moving on a frame at a time, until no scroll view shown is
// dragged or moves on after a drag. False when one still moves after `limit` seconds (a glide
// lasts two and a half seconds at most).
inline bool waitForScrollRest(double limit = 5) {
    constexpr double kStep = 1.0 / 60;
    RunLoop::main().runPending();
    for (double waited = 0; !scrollViewsInMotion().empty(); waited += kStep) {
        if (waited >= limit) return false;
        RunLoop::main().runFor(kStep);
    }
    return true;
}
