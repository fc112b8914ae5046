#pragma once
// A periodic free-memory check: every 60 seconds on the main run loop (and once at start),
// off the main thread, free memory at or below 200 MiB calls allocABigMemoryZone.

#include <cstdint>
#include <memory>

class Timer;

class CMemoryGuard : public std::enable_shared_from_this<CMemoryGuard> {
public:
    static constexpr double kCheckInterval = 60.0;
    static constexpr uint32_t kLowMemoryMiB = 200;

    CMemoryGuard() = default;
    virtual ~CMemoryGuard();
    CMemoryGuard(const CMemoryGuard&) = delete;
    CMemoryGuard& operator=(const CMemoryGuard&) = delete;

    // On the main thread: when no timer runs yet, schedules the repeating check on the main
    // run loop in the default mode and checks once at once.
    void startMemoryGuard();
    // Off the main thread: reads the free memory and reacts when it is low.
    void checkMemory();
    // The reaction to low memory; it does nothing.
    virtual void allocABigMemoryZone() {}

    // The class-level form: makes the shared guard once and starts it.
    static void sharedStartMemoryGuard();

private:
    std::shared_ptr<Timer> _timer;
};
