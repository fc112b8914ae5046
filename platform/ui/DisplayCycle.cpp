#include "DisplayCycle.h"

#include <algorithm>
#include <atomic>

#include "CALayer.h"
#include "Dispatch.h"
#include "RunLoop.h"
#include "UIApplication.h"
#include "UIView.h"
#include "UIWindow.h"

namespace {
std::atomic<bool> g_scheduled{false};
std::atomic<uint64_t> g_changes{0};
// A wake-up of the main loop is on its way for changes made on other threads.
std::atomic<bool> g_wakePosted{false};
}  // namespace

void DisplayCycle::schedule() {
    // What the pass lays out or redraws is a change of the screen.
    noteChange();
    if (g_scheduled.exchange(true)) return;
    RunLoop::main().perform([] {
        g_scheduled = false;
        run();
    });
}

bool DisplayCycle::isScheduled() {
    return g_scheduled.load();
}

void DisplayCycle::noteChange() {
    // Released: the thread that reads the new count sees what was changed before it.
    g_changes.fetch_add(1, std::memory_order_release);
    if (isMainThread()) return;
    // The main thread may be asleep waiting for work: a change made elsewhere ends its wait.
    // One wake-up serves every change counted before it runs; the exchanges order those
    // changes before the main thread's next look at the count, or post another wake-up.
    if (!g_wakePosted.exchange(true)) RunLoop::main().perform([] { g_wakePosted.exchange(false); });
}

uint64_t DisplayCycle::changeCount() {
    return g_changes.load(std::memory_order_acquire);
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
