#include "CDispatchHelpers.h"

#include "CTimerBlock.h"
#include "Clock.h"

void dispatchMainQueueAsync(DispatchBlock block) {
    DispatchQueue::main()->async(std::move(block));
}

void dispatchMainQueueSync(const DispatchBlock& block) {
    // The main queue's synchronous run is inline on the main thread itself.
    DispatchQueue::main()->sync(block);
}

void dispatchMainThread(bool sync, DispatchBlock block) {
    if (isMainThread()) {
        block();
    } else if (sync) {
        DispatchQueue::main()->sync(block);
    } else {
        DispatchQueue::main()->async(std::move(block));
    }
}

void dispatchOffMainThread(DispatchBlock block) {
    if (isMainThread()) {
        DispatchQueue::global()->async(std::move(block));
    } else {
        block();
    }
}

void dispatchGlobalQueueAsync(DispatchBlock block) {
    DispatchQueue::global()->async(std::move(block));
}

void dispatchMainThreadAfterDelay(double delay, DispatchBlock block) {
    // The delay counts from the call, however late the main thread makes the timer.
    const double asked = Clock::monotonic();
    auto setup = [delay, asked, block = std::move(block)] {
        auto timer =
            CTimerBlock::initTimerWithTimeInterval(0, false, [block](CTimerBlock&) { block(); });
        timer->setFireDateFromNowToTimeInterval(delay - (Clock::monotonic() - asked));
    };
    if (isMainThread()) {
        setup();
    } else {
        // Queued, never waited for: the worker may run work that the main thread waits for.
        DispatchQueue::main()->async(std::move(setup));
    }
}

void dispatchQueueRun(const std::shared_ptr<DispatchQueue>& queue, const void* key, bool sync,
                      DispatchBlock block) {
    if (!queue) return;
    if (queue->isMain()) {
        // A synchronous run meant for the main queue runs there, not on a worker.
        if (sync) {
            dispatchMainQueueSync(block);
        } else {
            queue->async(std::move(block));
        }
        return;
    }
    bool onQueueAlready = key && DispatchQueue::getSpecific(key);
    if (!sync) {
        queue->async(std::move(block));
    } else if (onQueueAlready || queue->isGlobal()) {
        block();
    } else {
        queue->sync(block);
    }
}

void dispatchQueueSync(const std::shared_ptr<DispatchQueue>& queue, const void* key,
                       const DispatchBlock& block) {
    if (!queue) return;
    if ((key && DispatchQueue::getSpecific(key)) || queue->isGlobal()) {
        block();
    } else {
        queue->sync(block);
    }
}

void dispatchGroupWaitAll(const std::vector<DispatchBlock>& blocks) {
    auto queue = DispatchQueue::global();
    DispatchGroup group;
    for (const auto& block : blocks) group.async(queue, block);
    group.wait();
}
