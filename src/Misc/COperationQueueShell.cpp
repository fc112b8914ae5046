#include "COperationQueueShell.h"

#include <mutex>

#include "Dispatch.h"

namespace {

std::mutex& queueMutex() {
    static auto* m = new std::mutex;
    return *m;
}

// The process-wide queue; empty until InitOperationQueue.
std::shared_ptr<OperationQueue>& sharedQueue() {
    static auto* q = new std::shared_ptr<OperationQueue>;
    return *q;
}

}  // namespace

std::shared_ptr<OperationQueue> COperationQueueShell::operationQueue() {
    std::lock_guard lk(queueMutex());
    return sharedQueue();
}

void COperationQueueShell::InitOperationQueue() {
    std::lock_guard lk(queueMutex());
    if (sharedQueue()) return;
    auto queue = std::make_shared<OperationQueue>();
    queue->setMaxConcurrentOperationCount(kMaxConcurrentOperations);
    sharedQueue() = std::move(queue);
}

bool COperationQueueShell::ReleaseOperationQueue() {
    auto queue = operationQueue();
    if (!queue) return true;
    // Waiting for the queue to empty from one of its own operations would never end.
    if (queue->isCurrent()) return false;
    queue->cancelAllOperations();
    if (!isMainThread()) queue->waitUntilAllOperationsAreFinished();
    std::lock_guard lk(queueMutex());
    if (sharedQueue() == queue) sharedQueue().reset();
    return true;
}

void COperationQueueShell::AddOperation(std::function<void(const Value&)> selector, Value pararm) {
    auto queue = operationQueue();
    if (!queue || !selector) return;
    queue->addOperation(Operation::invocation(
        [selector = std::move(selector), pararm = std::move(pararm)] { selector(pararm); }));
}

void COperationQueueShell::AddOperationWithBlock(std::function<void()> block) {
    auto queue = operationQueue();
    if (!queue || !block) return;
    queue->addOperationWithBlock(std::move(block));
}

void COperationQueueShell::AddOperations(const std::vector<std::shared_ptr<Operation>>& operations,
                                         bool waitUntilFinished) {
    auto queue = operationQueue();
    if (!queue) return;
    queue->addOperations(operations, waitUntilFinished);
}
