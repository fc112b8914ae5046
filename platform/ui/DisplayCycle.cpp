#include "DisplayCycle.h"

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
    for (UIWindow* window : UIApplication::sharedApplication()->windows()) {
        if (window) prepare(*window);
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
    for (const auto& sub : sublayers) displayTree(*sub);
}
