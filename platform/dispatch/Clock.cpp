#include "Clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

#include "Dispatch.h"
#include "DispatchInternal.h"

using namespace dispatch_internal;

namespace {

std::atomic<bool> g_manual{false};
// Manual clock: the virtual monotonic time, and wall time minus monotonic time.
std::atomic<double> g_virtualMonotonic{0};
std::atomic<double> g_wallOffset{0};

double systemNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

double systemMonotonic() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Virtual time never goes back, even when two threads advance at once.
void setVirtual(double t) {
    double cur = g_virtualMonotonic.load();
    while (cur < t && !g_virtualMonotonic.compare_exchange_weak(cur, t)) {
    }
}

double nextDeadlineAfter(double after) {
    return std::min(nextEntryAfter(after), loopsNextDeadlineAfter(after));
}

}  // namespace

double Clock::now() {
    if (g_manual.load(std::memory_order_acquire))
        return g_wallOffset.load() + g_virtualMonotonic.load();
    return systemNow();
}

double Clock::monotonic() {
    if (g_manual.load(std::memory_order_acquire)) return g_virtualMonotonic.load();
    return systemMonotonic();
}

void Clock::installManual(double wallStart) {
    // Virtual monotonic time starts where the real one stands (so that deadlines set before
    // keep their meaning), rounded up to a whole second so that sums of whole and half
    // seconds stay exact.
    double start = std::ceil(std::max(systemMonotonic(), g_virtualMonotonic.load()));
    g_virtualMonotonic.store(start);
    g_wallOffset.store(wallStart - start);
    g_manual.store(true, std::memory_order_release);
    schedulerClockChanged();
    loopsWakeAll();
}

void Clock::installSystem() {
    g_manual.store(false, std::memory_order_release);
    schedulerClockChanged();
    loopsWakeAll();
}

bool Clock::isManual() {
    return g_manual.load(std::memory_order_acquire);
}

void Clock::advance(double seconds) {
    if (!isManual()) return;
    advanceTo(monotonic() + std::max(0.0, seconds));
}

void Clock::advanceTo(double monotonicTarget) {
    if (!isManual()) return;
    settleNow();
    for (;;) {
        double now = g_virtualMonotonic.load();
        double next = nextDeadlineAfter(now);
        if (next == kNever || next > monotonicTarget) break;
        setVirtual(next);
        loopsWakeAll();
        settleNow();
    }
    if (monotonicTarget > g_virtualMonotonic.load()) {
        setVirtual(monotonicTarget);
        loopsWakeAll();
        settleNow();
    }
}

double Clock::nextDeadline() {
    if (!isManual()) return -1;
    double next = nextDeadlineAfter(g_virtualMonotonic.load());
    return next == kNever ? -1 : next;
}

namespace dispatch_internal {

bool settleNow() {
    if (!Clock::isManual()) return false;
    bool onMain = isMainThread();
    bool any = false;
    for (;;) {
        double now = g_virtualMonotonic.load();
        bool did = runDueEntries(now);
        did = loopsFireDue(onMain, now) || did;
        if (onMain) {
            mainPumpUntilQuiet(false);
        } else {
            waitActivityZeroOffMain();
        }
        any = any || did;
        now = g_virtualMonotonic.load();
        if (!hasDueEntries(now) && !loopsAnyDue(onMain, now)) break;
    }
    return any;
}

}  // namespace dispatch_internal
