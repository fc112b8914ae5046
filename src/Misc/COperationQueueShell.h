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
    // An invocation operation that sends `selector` (bound to its target) the argument.
    static void AddOperation(std::function<void(const Value&)> selector, Value pararm);
    static void AddOperationWithBlock(std::function<void()> block);
    // Adds them; with `waitUntilFinished` returns when all of them have finished.
    static void AddOperations(const std::vector<std::shared_ptr<Operation>>& operations,
                              bool waitUntilFinished);
    // The queue, or null before InitOperationQueue (every add is then silently dropped).
    static std::shared_ptr<OperationQueue> operationQueue();
};
