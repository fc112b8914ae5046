#pragma once
// The session keep-alive: tells the gateway that the session is still in use and asks
// whether it is still valid (a one-byte flag, non-zero while valid).
//
// One object per process, created after login and dropped at logout or when the network
// goes away. The application shell sends one update when the background keep-alive wakes the
// engines and checks the session when the application returns to the foreground. The object
// can also carry a repeating 900 s timer, but only resumeUpdateSessionTimer schedules it:
// initUpdateSessionTimer, which the post-login start and the reachability handler call,
// creates the object and schedules nothing.
//
// The class-level operations act on the one object and do nothing without it, except
// initUpdateSessionTimer (which creates it) and the foreground check (which answers 30005
// at once, so a caller waiting for its answer never waits for ever). The instance operations
// of the same names are the `instance...` ones.
//
// Threads: the timer fires on the main run loop; each update runs on a worker through
// requestAsyncComplete and blocks that worker on the gateway call. Releasing or suspending
// waits until a running update has ended (its exchange is cancelled).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "CManagerService.h"
#include "RunLoop.h"

class CUpdateSession : public CManagerService {
public:
    // The result code and whether the gateway said the session has expired.
    using CheckBlock = std::function<void(int32_t result, bool timedOut)>;

    static constexpr double kUpdateInterval = 900.0;

    CUpdateSession() = default;
    ~CUpdateSession() override;

    // --- The one object of the process.
    // Creates it unless it exists; schedules nothing.
    static void initUpdateSessionTimer();
    // Stops it (waiting for a running update), drops it.
    static void releaseUpdateSessionTimer();
    // Schedules its periodic update.
    static void resumeUpdateSessionTimer();
    // Stops its timer and a running update; the object stays.
    static void suspendUpdateSessionTimer();
    // One update now.
    static void updateSessionNow();
    static void foregroundCheckSessionIsTimeoutAsyncComplete(CheckBlock complete);
    // The object; null before initUpdateSessionTimer and after releaseUpdateSessionTimer.
    static std::shared_ptr<CUpdateSession> sharedUpdateSession();

    // --- Instance operations.
    // Sends the session update with the context's user number through the lasting gateway
    // service; `valid` gets the gateway's flag. Updates go out one after the other: one asked
    // for while another runs waits for it (30005 when the manager was stopped meanwhile).
    int32_t UpdateSession(bool* valid, CGWService::ErrorPtr* protocolerror);
    // 10001 offline (nothing scheduled); otherwise schedules the repeating timer unless it
    // runs already, and answers 1. The first update comes one interval later.
    int32_t instanceInitUpdateSessionTimer();
    // One update on a worker, unless the manager was stopped, the context is offline or an
    // update is already on its way; its result is dropped. `timer` is the firing timer, or
    // null for an update now.
    void addUpdateSessionTimer(Timer* timer);
    // Stops a running update (waiting until it ended) and the timer.
    void instanceReleaseUpdateSessionTimer();
    // Runs the update on a worker and calls the block there with the result code and
    // timedOut, which is true only when the gateway answered and its flag says the session
    // is no longer valid (a failed exchange says nothing about the session). A manager that
    // refuses the work calls the block at once with 30005 and false; one that drops it unrun
    // (released or suspended meanwhile) calls it with the same. The block is called once.
    void instanceForegroundCheckSessionIsTimeoutAsyncComplete(CheckBlock complete);

private:
    // The update itself, with m_updateMutex held.
    int32_t update(bool* valid, CGWService::ErrorPtr* protocolerror);

    std::mutex m_updateMutex;  // held while an update runs
    std::mutex m_timerMutex;   // guards the two fields below
    std::shared_ptr<Timer> _timer;
    bool _bRunning = false;
};
