#pragma once
// Holder of the one process-wide operation queue for background work (7 at once).

#include <functional>
#include <memory>
#include <vector>

#include "OperationQueue.h"
#include "Value.h"

class COperationQueueShell {
public:
    COperationQueueShell() = delete;

    static constexpr int kMaxConcurrentOperations = 7;

    // Creates the queue when it does not exist yet; otherwise does nothing.
    static void InitOperationQueue();
    // Cancels every operation (queued ones never run) and forgets the queue. Off the main
    // thread it first waits until the running operations have ended. From inside one of the
    // queue's own operations it does nothing and answers false (the wait could never end).
    static bool ReleaseOperationQueue();
    // The adds answer whether the work was queued. Without a queue (before InitOperationQueue,
    // or after ReleaseOperationQueue, when late work must not run) the work is dropped: the
    // answer is false and the console says so, so that a lost refresh is never silent.
    // An invocation operation that sends `selector` (bound to its target) the argument.
    static bool AddOperation(std::function<void(const Value&)> selector, Value pararm);
    static bool AddOperationWithBlock(std::function<void()> block);
    // Adds them; with `waitUntilFinished` returns when all of them have finished.
    static bool AddOperations(const std::vector<std::shared_ptr<Operation>>& operations,
                              bool waitUntilFinished);
    // The console line written for dropped work.
    static constexpr const char* kDroppedText = "operation queue: none, work dropped";
    // The queue, or null before InitOperationQueue and after ReleaseOperationQueue.
    static std::shared_ptr<OperationQueue> operationQueue();
};
