#pragma once
// A one-shot wait for a done signal.

#include <functional>
#include <memory>

#include "Dispatch.h"

class CWaitingSemaphore {
public:
    CWaitingSemaphore();
    ~CWaitingSemaphore();
    CWaitingSemaphore(const CWaitingSemaphore&) = delete;
    CWaitingSemaphore& operator=(const CWaitingSemaphore&) = delete;

    // Waits without time limit for stopWaiting (a signal given earlier is not lost).
    void waitingFinish();
    void stopWaiting();

    // Calls the block with a done-block and returns once the done-block has been called (at
    // once when it was called before the block returned). The done-block may be called from
    // any thread, and more than once.
    static void waitUntilSignal(const std::function<void(std::function<void()> done)>& block);

private:
    std::unique_ptr<DispatchSemaphore> _semaphore;
};
