/*
 * Builds serial queues and runs blocks on them. A synchronous run goes through dispatchQueueSync
 * with the wrapper's key, so code already on a marked queue runs inline. An asynchronous run is
 * always queued.
 */
#include "CDispatchQueueWrapper.h"

#include "CDispatchHelpers.h"

CDispatchQueueWrapper::CDispatchQueueWrapper() : _queue(DispatchQueue::createSerial("")) {}

CDispatchQueueWrapper::CDispatchQueueWrapper(const char* name)
    : _queue(DispatchQueue::createSerial(name ? name : "")) {
    // The queue marks itself, so code already running on it gets synchronous runs inline.
    _key = _queue.get();
    _queue->setSpecific(_key, _queue.get());
}

// A null key leaves the queue unmarked, so a synchronous run asked for from the queue's own code
// waits on itself.
CDispatchQueueWrapper::CDispatchQueueWrapper(const char* name, const void* key)
    : _queue(DispatchQueue::createSerial(name ? name : "")), _key(key) {
    if (_key) _queue->setSpecific(_key, _queue.get());
}

CDispatchQueueWrapper::~CDispatchQueueWrapper() = default;

// Each factory call makes a new queue, so two wrappers with the same label never share one.
std::shared_ptr<CDispatchQueueWrapper> CDispatchQueueWrapper::DispatchQueueWrapper() {
    return std::make_shared<CDispatchQueueWrapper>();
}

std::shared_ptr<CDispatchQueueWrapper> CDispatchQueueWrapper::DispatchQueueWrapperWithName(
    const char* name) {
    return std::make_shared<CDispatchQueueWrapper>(name);
}

std::shared_ptr<CDispatchQueueWrapper> CDispatchQueueWrapper::DispatchQueueWrapperWithName(
    const char* name, const void* key) {
    return std::make_shared<CDispatchQueueWrapper>(name, key);
}

void CDispatchQueueWrapper::dispatchThreadSync(const std::function<void()>& block) {
    dispatchQueueSync(_queue, _key, block);
}

void CDispatchQueueWrapper::dispatchThreadAsync(std::function<void()> block) {
    _queue->async(std::move(block));
}
