#include "DisplayCycle.h"

#include <algorithm>
#include <atomic>

#include "CALayer.h"
#include "RunLoop.h"
#include "UIApplication.h"
#include "UIView.h"
#include "UIWindow.h"

namespace {
std::atomic<bool> g_scheduled{false};
}

void DisplayCycle::schedule() {
    if (g_scheduled.exchange(true)) return;
    RunLoop::main().perform([] {
        g_scheduled = false;
        run();
    });
}

void DisplayCycle::run() {
    auto app = UIApplication::sharedApplication();
    for (UIWindow* window : app->windows()) {
        // Laying out one window may close another: only windows still there are prepared.
        const auto now = app->windows();
        if (std::find(now.begin(), now.end(), window) != now.end()) prepare(*window);
    }
}

void DisplayCycle::prepare(UIView& root) {
    root.layoutIfNeeded();
    displayTree(*root.layer());
}

void DisplayCycle::displayTree(CALayer& layer) {
    layer.displayIfNeeded();
    if (layer.mask()) displayTree(*layer.mask());
    const auto sublayers = layer.sublayers();
    // A hidden layer is not drawn on screen, nor is anything below it: it is drawn once it is
    // shown again (drawing it is asked for anew then).
    for (const auto& sub : sublayers)
        if (!sub->isHidden()) displayTree(*sub);
}
