/*
 * Keeps one process-wide OperationQueue behind a mutex, created by InitOperationQueue with a
 * concurrency cap and cleared by ReleaseOperationQueue. Each add takes a copy of the shared
 * pointer under the lock and enqueues outside it. So a queue being released stays alive for any
 * add that already holds it. Without a queue, adds log the dropped text and answer false.
 */
#include "COperationQueueShell.h"

#include <mutex>

#include "ConsoleLog.h"
#include "Dispatch.h"

namespace {

std::mutex& queueMutex() {
    // The mutex and holder are allocated once and never destroyed, so calls made while the program
    // exits still find them.
    static auto* m = new std::mutex;
    return *m;
}

// The process-wide queue; empty until InitOperationQueue.
std::shared_ptr<OperationQueue>& sharedQueue() {
    static auto* q = new std::shared_ptr<OperationQueue>;
    return *q;
}

// The queue, or null after saying that the work is dropped.
std::shared_ptr<OperationQueue> queueForWork() {
    auto queue = COperationQueueShell::operationQueue();
    if (!queue) ConsoleLog::write(COperationQueueShell::kDroppedText);
    return queue;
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
    // The lock is not held while cancelling and waiting, so running operations can still reach the
    // holder.
    auto queue = operationQueue();
    if (!queue) return true;
    // Waiting for the queue to empty from one of its own operations would never end.
    if (queue->isCurrent()) return false;
    queue->cancelAllOperations();
    // On the main thread it does not wait, so operations already running may still be running when
    // this returns.
    if (!isMainThread()) queue->waitUntilAllOperationsAreFinished();
    std::lock_guard lk(queueMutex());
    // The holder is cleared only if it still holds this queue. A queue created by
    // InitOperationQueue after another release cleared it is kept.
    if (sharedQueue() == queue) sharedQueue().reset();
    return true;
}

bool COperationQueueShell::AddOperation(std::function<void(const Value&)> selector, Value pararm) {
    if (!selector) return false;
    auto queue = queueForWork();
    if (!queue) return false;
    // The selector and its argument are moved into the operation and called later on a queue
    // thread.
    queue->addOperation(Operation::invocation(
        [selector = std::move(selector), pararm = std::move(pararm)] { selector(pararm); }));
    return true;
}

bool COperationQueueShell::AddOperationWithBlock(std::function<void()> block) {
    if (!block) return false;
    auto queue = queueForWork();
    if (!queue) return false;
    queue->addOperationWithBlock(std::move(block));
    return true;
}

bool COperationQueueShell::AddOperations(const std::vector<std::shared_ptr<Operation>>& operations,
                                         bool waitUntilFinished) {
    auto queue = queueForWork();
    if (!queue) return false;
    queue->addOperations(operations, waitUntilFinished);
    return true;
}
