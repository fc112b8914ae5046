#pragma once
// One shared re-entrant serial queue that guards static tables.

#include <functional>
#include <memory>

#include "CDispatchQueueWrapper.h"

class CStaticVariableQueue {
public:
    CStaticVariableQueue();
    ~CStaticVariableQueue();
    CStaticVariableQueue(const CStaticVariableQueue&) = delete;
    CStaticVariableQueue& operator=(const CStaticVariableQueue&) = delete;

    // The shared instance, created on first use and never released.
    static CStaticVariableQueue& shared();

    // A synchronous, re-entrant run on the shared queue.
    static void accessVariable(const std::function<void()>& block);
    static void syncAccessVariable(const std::function<void()>& block);
    // Queued on the shared queue.
    static void asyncAccessVariable(std::function<void()> block);

    const std::shared_ptr<CDispatchQueueWrapper>& wapper() const { return _wapper; }

private:
    std::shared_ptr<CDispatchQueueWrapper> _wapper;
};
