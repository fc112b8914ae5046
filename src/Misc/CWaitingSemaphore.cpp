/*
 * Blocks a thread until a done signal arrives, using a semaphore that starts at zero, so each
 * waitingFinish returns for a stopWaiting that came earlier or later.
 */
#include "CWaitingSemaphore.h"

CWaitingSemaphore::CWaitingSemaphore() : _semaphore(std::make_unique<DispatchSemaphore>(0)) {}

CWaitingSemaphore::~CWaitingSemaphore() = default;

void CWaitingSemaphore::waitingFinish() {
    if (_semaphore) _semaphore->wait();
}

void CWaitingSemaphore::stopWaiting() {
    if (_semaphore) _semaphore->signal();
}

void CWaitingSemaphore::waitUntilSignal(
    const std::function<void(std::function<void()> done)>& block) {
    auto waiting = std::make_shared<CWaitingSemaphore>();
    // The done-block keeps the semaphore alive for callers that signal late.
    block([waiting] { waiting->stopWaiting(); });
    // Done calls after the first only raise the count on a semaphore that is no longer waited on.
    waiting->waitingFinish();
}
