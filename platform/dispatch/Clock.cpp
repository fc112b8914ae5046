#include "Clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>

#include "ClockTesting.h"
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

// The machine's steady clock in nanoseconds (on Linux: since it started), now and when the
// process first read it.
struct MachineReading {
    int64_t now;
    int64_t atStart;
};

int64_t steadyNanos() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// A test's pretended reading at the process's start (negative: none).
std::atomic<int64_t> g_pretendedUptimeAtStart{-1};

MachineReading machineReading() {
    static const int64_t first = steadyNanos();
    const int64_t now = steadyNanos();
    const int64_t pretended = g_pretendedUptimeAtStart.load(std::memory_order_relaxed);
    if (pretended < 0) return {now, first};
    return {pretended + (now - first), pretended};
}

// How far the system clock has been moved on to where manual clocks stopped (seconds).
std::atomic<double> g_systemAhead{0};

// The process's monotonic clock: the seconds since its first reading, from the fixed origin,
// whatever the machine's uptime; moved on by the virtual time that manual clocks added.
double systemMonotonic() {
    using namespace std::chrono;
    const MachineReading m = machineReading();
    return Clock::kMonotonicOrigin + duration<double>(nanoseconds(m.now - m.atStart)).count() +
           g_systemAhead.load();
}

// Moves the system clock on to the virtual time when it is behind it, so that the system
// clock goes on from where a manual clock stopped.
void systemCatchUp() {
    const double behind = g_virtualMonotonic.load() - systemMonotonic();
    if (behind > 0) g_systemAhead.fetch_add(behind);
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
    // Virtual monotonic time starts where the system clock stands (so that deadlines set
    // before keep their meaning), or where the manual clock stands when one is installed
    // again, rounded up to a whole second. Whole seconds within the binade the process's
    // clock runs in (see kMonotonicOrigin) make sums and differences of virtual times round
    // alike whatever the start, so alike on every machine.
    double start = std::ceil(std::max(systemMonotonic(), g_virtualMonotonic.load()));
    g_virtualMonotonic.store(start);
    g_wallOffset.store(wallStart - start);
    g_manual.store(true, std::memory_order_release);
    schedulerClockChanged();
    loopsWakeAll();
}

void Clock::installSystem() {
    // Deadlines set on the manual clock keep the time that was left of them.
    systemCatchUp();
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

namespace clock_testing {

void setMachineUptimeAtStart(double seconds) {
    g_pretendedUptimeAtStart.store(seconds < 0 ? -1 : std::llround(seconds * 1e9),
                                   std::memory_order_relaxed);
}

}  // namespace clock_testing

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
