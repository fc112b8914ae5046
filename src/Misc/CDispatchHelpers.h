#pragma once
// The nine helpers through which every thread hop of the client goes. Each decides whether
// its block runs inline on the calling thread (before the helper returns) or is queued.

#include <functional>
#include <memory>
#include <vector>

#include "Dispatch.h"

using DispatchBlock = std::function<void()>;

// Queued on the main queue, from any thread.
void dispatchMainQueueAsync(DispatchBlock block);
// From a worker: waits until the main queue has run the block. On the main thread it runs
// inline (waiting for the main queue from the main thread could never end).
void dispatchMainQueueSync(const DispatchBlock& block);
// On the main thread: inline. Elsewhere: a synchronous run on the main queue when `sync`,
// else queued there.
void dispatchMainThread(bool sync, DispatchBlock block);
// On the main thread: queued on the default-priority global queue. Elsewhere: inline (the
// caller's thread is the work thread).
void dispatchOffMainThread(DispatchBlock block);
// Queued on the default-priority global queue, from any thread.
void dispatchGlobalQueueAsync(DispatchBlock block);
// Runs the block once on the main thread at the first pass of the main run loop in the default
// mode at or after now + delay; never inline, even for a delay of 0. From a worker it queues
// the making of the timer on the main queue and returns without waiting for the main thread.
void dispatchMainThreadAfterDelay(double delay, DispatchBlock block);
// Main queue: sync runs inline on the main thread and as a synchronous run on the main queue
// elsewhere; async queues on the main queue. Other queues: when the current queue carries a
// value under `key` (or `queue` is the global queue) sync runs inline; otherwise sync waits for
// a synchronous run on `queue`; async always queues on `queue`.
void dispatchQueueRun(const std::shared_ptr<DispatchQueue>& queue, const void* key, bool sync,
                      DispatchBlock block);
// Inline when the current queue carries a value under `key` or `queue` is the global queue;
// otherwise a synchronous run on `queue`.
void dispatchQueueSync(const std::shared_ptr<DispatchQueue>& queue, const void* key,
                       const DispatchBlock& block);
// Queues every block on the global queue in one new group (they may run concurrently) and
// waits until all of them have run.
void dispatchGroupWaitAll(const std::vector<DispatchBlock>& blocks);
