/*
 * Funnels blocks onto one process-wide queue wrapper: shared() builds it on first call, the two
 * sync forms run the block before returning and the async form queues it.
 */
#include "CStaticVariableQueue.h"

CStaticVariableQueue::CStaticVariableQueue()
    : _wapper(std::make_shared<CDispatchQueueWrapper>("StaticVariableQueue")) {}

CStaticVariableQueue::~CStaticVariableQueue() = default;

CStaticVariableQueue& CStaticVariableQueue::shared() {
    // Made on the heap and never deleted, so it stays usable while static objects are destroyed.
    static auto* instance = new CStaticVariableQueue;
    return *instance;
}

void CStaticVariableQueue::accessVariable(const std::function<void()>& block) {
    shared().wapper()->dispatchThreadSync(block);
}

void CStaticVariableQueue::syncAccessVariable(const std::function<void()>& block) {
    accessVariable(block);
}

void CStaticVariableQueue::asyncAccessVariable(std::function<void()> block) {
    shared().wapper()->dispatchThreadAsync(std::move(block));
}
