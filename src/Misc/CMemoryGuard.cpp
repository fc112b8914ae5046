/*
 * Checks free memory on a repeating main-run-loop timer and does the check off the main thread,
 * calling allocABigMemoryZone when at most kLowMemoryMiB remains. The timer and the queued work
 * hold the guard weakly, so they stop once it is gone.
 */
#include "CMemoryGuard.h"

#include "CDispatchHelpers.h"
#include "CFileHelper.h"
#include "RunLoop.h"

CMemoryGuard::~CMemoryGuard() {
    if (_timer) _timer->invalidate();
}

void CMemoryGuard::startMemoryGuard() {
    // A second start is ignored, so one guard never runs two timers.
    if (_timer) return;
    // weak_from_this is empty unless the guard is owned by a shared_ptr, and then no check would
    // ever run.
    std::weak_ptr<CMemoryGuard> weak = weak_from_this();
    _timer = Timer::create(kCheckInterval, true, [weak](Timer&) {
        if (const auto guard = weak.lock()) guard->checkMemory();
    });
    RunLoop::main().addTimer(_timer, RunLoopMode::Default);
    // Runs the first check at once instead of after a full interval.
    _timer->fire();
}

void CMemoryGuard::checkMemory() {
    std::weak_ptr<CMemoryGuard> weak = weak_from_this();
    dispatchOffMainThread([weak] {
        const auto guard = weak.lock();
        // The guard is looked up again on the worker, since it may have gone after the work was
        // queued.
        if (guard && DeviceInfo::currentAvailableMemory() <= kLowMemoryMiB)
            guard->allocABigMemoryZone();
    });
}

void CMemoryGuard::sharedStartMemoryGuard() {
    // Lives for the rest of the process, as its timer does.
    static const std::shared_ptr<CMemoryGuard> shared = std::make_shared<CMemoryGuard>();
    shared->startMemoryGuard();
}
