#pragma once
// A serial queue, optionally marked with a queue-specific key so that a synchronous run asked
// for from the queue's own code runs inline (a re-entrant serial lock).

#include <functional>
#include <memory>

#include "Dispatch.h"

class CDispatchQueueWrapper {
public:
    // The empty label and no key: a synchronous run from the queue's own code deadlocks.
    CDispatchQueueWrapper();
    // The label; the key is the queue itself and the queue is marked with it (re-entrant).
    explicit CDispatchQueueWrapper(const char* name);
    // The label and the given key; the queue is marked only when the key is not null.
    CDispatchQueueWrapper(const char* name, const void* key);
    ~CDispatchQueueWrapper();
    CDispatchQueueWrapper(const CDispatchQueueWrapper&) = delete;
    CDispatchQueueWrapper& operator=(const CDispatchQueueWrapper&) = delete;

    static std::shared_ptr<CDispatchQueueWrapper> DispatchQueueWrapper();
    static std::shared_ptr<CDispatchQueueWrapper> DispatchQueueWrapperWithName(const char* name);
    static std::shared_ptr<CDispatchQueueWrapper> DispatchQueueWrapperWithName(const char* name,
                                                                               const void* key);

    // dispatchQueueSync with the wrapper's queue and key.
    void dispatchThreadSync(const std::function<void()>& block);
    // Queued on the wrapper's queue.
    void dispatchThreadAsync(std::function<void()> block);

    const std::shared_ptr<DispatchQueue>& queue() const { return _queue; }
    const void* key() const { return _key; }

private:
    std::shared_ptr<DispatchQueue> _queue;
    const void* _key = nullptr;
};
