#pragma once
// Operation queues: operations run on workers of the global pool, at most a given number at
// once, in the order they were added.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Operation : public std::enable_shared_from_this<Operation> {
public:
    Operation();
    virtual ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    // A block operation: runs the blocks in order.
    static std::shared_ptr<Operation> block(std::function<void()> block);
    // An invocation operation: sends one message (a call bound to its target and argument).
    static std::shared_ptr<Operation> invocation(std::function<void()> call);

    // Adds another block to a block operation (before it starts).
    void addExecutionBlock(std::function<void()> block);

    // Marks the operation cancelled. A queued operation then never runs; a running one sees
    // isCancelled() and may stop early.
    void cancel();
    bool isCancelled() const;
    bool isExecuting() const;
    bool isFinished() const;
    // Waits until the operation has finished (or was cancelled before it ran).
    void waitUntilFinished();
    // Runs on the worker after the operation finished (also when cancelled).
    void setCompletionBlock(std::function<void()> block);

    struct State;
    State& state() { return *m_state; }

protected:
    // The work; the default runs the blocks given to block()/invocation().
    virtual void main();

private:
    friend class OperationQueue;
    // Runs main() (unless cancelled) and finishes.
    void start();
    // Marks it finished, runs the completion block and wakes its waiters.
    void finish();
    std::shared_ptr<State> m_state;
};

class OperationQueue {
public:
    OperationQueue();
    // Queued operations keep running after the queue object is gone.
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    static constexpr int kDefaultMaxConcurrentOperationCount = -1;  // as many as the pool runs
    // 0 holds every operation back until the limit is raised.
    void setMaxConcurrentOperationCount(int count);
    int maxConcurrentOperationCount() const;
    void setName(std::string name);
    std::string name() const;

    void addOperation(const std::shared_ptr<Operation>& operation);
    void addOperationWithBlock(std::function<void()> block);
    // Adds them in order; with `waitUntilFinished` returns when all of them have finished.
    void addOperations(const std::vector<std::shared_ptr<Operation>>& operations,
                       bool waitUntilFinished);
    // Waits until the queue holds no operation.
    void waitUntilAllOperationsAreFinished();
    // Cancels every operation in the queue (queued ones are dropped without running).
    void cancelAllOperations();
    // Operations queued or running.
    std::size_t operationCount() const;
    std::vector<std::shared_ptr<Operation>> operations() const;
    // True while the calling thread runs one of this queue's operations.
    bool isCurrent() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};
