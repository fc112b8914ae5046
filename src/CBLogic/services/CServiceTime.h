#pragma once
// The server clock: "now" as the server sees it, for forms, controls and workspace screens.
//
// The clock is set from the server's time and then advanced locally in steps of 10 s on the
// main run loop; when 300 s have been counted since the last attempt it asks the server
// again. When the server cannot be asked it falls back to the device's time: a forced
// verification (the return to the foreground) always does, an unforced one only when the
// clock does not hold a server time. Until the first verification has ended the clock reads
// the device's time.
//
// One clock per process (startService / endService). The class-level `date` reads it from
// any thread, and the device's date when there is no clock. The instance operations whose
// names the class-level ones take are the `instance...` ones.
//
// Threads: the counting step runs on the main thread, the verification on the global queue;
// the reading and the counters are kept under one lock, so a reading is never half updated.

#include <cstdint>
#include <memory>
#include <mutex>

#include "CDataOperationManager.h"
#include "CServiceToolMessageManager.h"
#include "CTimerBlock.h"
#include "Value.h"

class CServiceTime : public CDataOperationManager {
public:
    static constexpr double kCountStep = 10.0;
    // Counted seconds after which the clock asks the server again.
    static constexpr int64_t kVerifyAfter = 300;

    // Where the clock's time came from.
    enum TimeType : int32_t { kDeviceTime = 0, kServerTime = 1 };

    CServiceTime();
    ~CServiceTime() override;

    // --- The one clock of the process.
    // Creates and starts the clock unless it exists.
    static void startService();
    // Stops the clock (a running verification is cancelled) and drops it.
    static void endService();
    static bool isServiceStart();
    static void verifyTime(bool force);
    // The clock's reading, or the device's date without a clock.
    static Date date();
    // The clock's time type; kDeviceTime without a clock.
    static int32_t currentTimeType();
    // The clock; null when it does not run.
    static std::shared_ptr<CServiceTime> sharedServiceTime();

    // --- Instance operations.
    // The start of a new clock: a forced verification, then the counter.
    void start();
    Date instanceDate() const;
    int32_t instanceCurrentTimeType() const;
    // A verification is in progress.
    bool isVerifing() const;
    // Starts the repeating 10 s counter unless it runs; its first step comes 10 s from now.
    void startCountTime();
    // Stops a running verification (waiting until it ended), then the counter.
    void endCountTime();
    // Verifies on the global queue (see the header comment).
    void instanceVerifyTime(bool force);

private:
    // One counting step (main thread).
    void countStep();
    void verify(bool force);

    mutable std::mutex m_mutex;  // guards the fields below
    int64_t m_verifyTime = 0;    // seconds since 1970 of the last setting
    int64_t m_countTime = 0;     // seconds counted since then
    int64_t m_verifyCount = 0;   // seconds counted since the last attempt began
    int32_t m_curTimeType = kDeviceTime;
    bool m_bVerifing = false;
    std::shared_ptr<CTimerBlock> m_timeBlock;
    std::shared_ptr<CServiceToolMessageManager> _mm;
};
