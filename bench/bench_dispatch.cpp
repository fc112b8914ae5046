// What a thread hop of the dispatch layer costs, beside a bare std::thread hand-off.

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "CDispatchHelpers.h"
#include "COperationQueueShell.h"
#include "Dispatch.h"
#include "RunLoop.h"

namespace {

// Main thread → main queue → main loop runs the block.
void BM_MainQueueAsyncPumped(benchmark::State& state) {
    for (auto _ : state) {
        bool done = false;
        dispatchMainQueueAsync([&] { done = true; });
        RunLoop::main().runUntil([&] { return done; }, 10);
    }
}
BENCHMARK(BM_MainQueueAsyncPumped);

// Main thread → global queue → main queue → main loop: a worker reporting back to a screen.
void BM_MainQueueAsyncRoundTrip(benchmark::State& state) {
    for (auto _ : state) {
        std::atomic<bool> done{false};
        dispatchGlobalQueueAsync([&] { dispatchMainQueueAsync([&] { done = true; }); });
        RunLoop::main().runUntil([&] { return done.load(); }, 10);
    }
}
BENCHMARK(BM_MainQueueAsyncRoundTrip);

// One operation on the shared queue (7 at once), added and waited for.
void BM_SharedQueueOperation(benchmark::State& state) {
    COperationQueueShell::InitOperationQueue();
    for (auto _ : state) {
        int runs = 0;
        COperationQueueShell::AddOperations({Operation::block([&] { ++runs; })}, true);
        benchmark::DoNotOptimize(runs);
    }
}
BENCHMARK(BM_SharedQueueOperation);

// A synchronous run on a serial queue from outside it (the request-state queue of a manager).
void BM_SerialQueueSync(benchmark::State& state) {
    auto queue = DispatchQueue::createSerial("bench");
    int value = 0;
    for (auto _ : state) queue->sync([&] { ++value; });
    benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_SerialQueueSync);

// Baseline: hand a task to a waiting std::thread and wait until it has run it.
void BM_StdThreadHandOff(benchmark::State& state) {
    std::mutex m;
    std::condition_variable cv;
    std::function<void()> task;
    bool done = false;
    bool quit = false;
    std::thread worker([&] {
        std::unique_lock lk(m);
        for (;;) {
            cv.wait(lk, [&] { return task || quit; });
            if (quit) return;
            task();
            task = nullptr;
            done = true;
            cv.notify_all();
        }
    });
    int runs = 0;
    for (auto _ : state) {
        std::unique_lock lk(m);
        done = false;
        task = [&] { ++runs; };
        cv.notify_all();
        cv.wait(lk, [&] { return done; });
    }
    {
        std::lock_guard lk(m);
        quit = true;
    }
    cv.notify_all();
    worker.join();
    benchmark::DoNotOptimize(runs);
}
BENCHMARK(BM_StdThreadHandOff);

// Baseline: a new std::thread per task.
void BM_StdThreadSpawnJoin(benchmark::State& state) {
    int runs = 0;
    for (auto _ : state) std::thread([&] { ++runs; }).join();
    benchmark::DoNotOptimize(runs);
}
BENCHMARK(BM_StdThreadSpawnJoin);

}  // namespace
