#pragma once
// Background location reporting: samples the position inside the enterprise's daily window
// and sends the stored samples in batches.
//
// The configuration ("bglocationconfig" of the user's "usercfg.plist", pushed by the server as
// message type 20) is "interval;start;end": seconds between samples (0 turns reporting off,
// less than 600 counts as 600) and the window's two ends as hour:minute on the 24-hour clock.
// A window whose start is later than its end runs past midnight.
//
// A repeating timer on the main run loop ticks at the interval. A tick samples when the time
// lies strictly inside the window and the planned time of the next sample has passed; the
// plan then moves on along the grid start + k × interval of the day the configuration was
// applied. Each sample is stored in the user's "location.db" and is followed by one batch of
// every stored sample of the current enterprise; the enterprise server's acceptance deletes
// them, anything else keeps them for the next batch (so samples taken offline go later).
//
// Threads: ticks and pushed configurations arrive on the main thread; sampling, storing and
// sending run one step at a time on the operation manager's single queue. Every field is read
// and written under the service's mutex.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "CPositioningHelper.h"

class CDataOperationManager;
class CMessageInstanceObj;
class CSQLiteHelper;
class Timer;

class CBGLocation : public CPositioningHelperDelegate,
                    public std::enable_shared_from_this<CBGLocation> {
public:
    static constexpr const char* kConfigKey = "bglocationconfig";
    static constexpr const char* kDatabaseName = "location.db";
    // The smallest interval between samples, in seconds.
    static constexpr double kMinimumInterval = 600;

    // --- The process-wide service.
    // Creates it unless it exists.
    static void InitGBLocation();
    // The service, or null.
    static std::shared_ptr<CBGLocation> GetBGLocation();
    // StartBGLocation / StopBGLocation on the service, when it exists.
    static void StartSharedBGLocation();
    static void StopSharedBGLocation();
    // Stops and releases the service (logout, clearing of local data).
    static void ReleaseBGLoction();
    // A pushed configuration (message type 20): stored in "usercfg.plist" (a missing list is
    // not created), then applied on the service's queue between a suspend and a resume.
    // Returns at once; the work runs on the main thread.
    static void reciveMessage(const std::shared_ptr<CMessageInstanceObj>& message);

    // Reads and applies the stored configuration.
    CBGLocation();
    ~CBGLocation() override;
    CBGLocation(const CBGLocation&) = delete;
    CBGLocation& operator=(const CBGLocation&) = delete;

    // Applies a configuration text. Fewer than three fields, or an interval of 0 (also one
    // that is not a number), stops the service. A window end that is not a valid hour:minute
    // keeps its previous value. The plan restarts today at the window's start.
    void updateConfig(const std::string& config);
    // With location services on: opens "location.db" and starts the timer.
    void StartBGLocation();
    // Starts the timer and fires it at once; nothing when it runs or the interval is 0.
    // Opens "location.db" when a stop closed it.
    void SendUserGISBatchOnTimer();
    bool isNeedGetUserLocation() const;
    // Moves the plan past now along the grid.
    void updateNextTime();
    // The timer's tick: queues a sample when one is due.
    void getUserLocation();
    // Sends every stored sample of the context's enterprise in one batch (on the caller's
    // thread); deletes them when the server accepted the batch.
    void SendUserGISBatch();
    void SuspendSendUserGISBatch();
    // With location services on the timer runs again; otherwise the service stops.
    void ResumeSendUserGISBatch();
    // Drops the timer and the database connection and cancels the coordinate requests.
    void StopBGLocation();

    int startHour() const;
    int startMinute() const;
    int endHour() const;
    int endMinute() const;
    // Wall date (Clock::now() scale) of the next sample.
    double nextTime() const;
    void setNextTime(double wallDate);
    double timeInterval() const;
    std::shared_ptr<CDataOperationManager> operationManager();
    bool isTimerRunning() const;
    bool isDatabaseOpen() const;

private:
    // The steps queued on the operation manager.
    void sampleStep();
    void storeStep(const CLLocationCoordinate2D& coord);
    std::shared_ptr<CSQLiteHelper> database() const;
    // Opens "location.db" unless it is open; with m_mutex held.
    void openDatabaseLocked();
    void stopLocked(std::shared_ptr<Timer>& timer, std::shared_ptr<CSQLiteHelper>& database);

    mutable std::mutex m_mutex;
    std::shared_ptr<CSQLiteHelper> m_sqlhelper;
    std::shared_ptr<Timer> m_timer;
    int _startHour = 0;
    int _startMinute = 0;
    int _endHour = 0;
    int _endMinute = 0;
    double _nextTime = 0;
    std::shared_ptr<CDataOperationManager> _operationManager;
    double _timeInterval = 0;
};
