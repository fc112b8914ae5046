#pragma once
// Watches the send queue and the download manager and passes every change of their items to
// its own delegates, per transfer type (0 uploads, 1 downloads). It remembers whether the last
// event of each type was a failure and counts the items in progress and the failed items of a
// type on request. One listener per process, made on first use.
//
// Threads: delegates register from the main thread while events arrive on the transfer
// managers' threads; the delegate lists and the failure flags are guarded, and delegates are
// told from a copy of their list (a delegate may unregister while being told).

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "CDownloadOperationItem.h"
#include "CSendQueueManager.h"

class CNetworkExceptionListener;

class CNetworkExceptionListenerDelegate {
public:
    virtual ~CNetworkExceptionListenerDelegate() = default;
    // Something of the type changed; on the thread of the event (any thread).
    virtual void networkExceptionListenerReceiveStatusChange(
        CNetworkExceptionListener& /*listener*/, int /*type*/) {}
};

class CNetworkExceptionListener : public CSendQueueManagerDelegate,
                                  public CDownloadManagerDeletage,
                                  public std::enable_shared_from_this<CNetworkExceptionListener> {
public:
    static constexpr int kTypeUpload = 0;
    static constexpr int kTypeDownload = 1;
    using DelegatePtr = std::shared_ptr<CNetworkExceptionListenerDelegate>;
    using CountComplete = std::function<void(int numberOfNormal, int numberOfFail)>;

    static std::shared_ptr<CNetworkExceptionListener> defaultListener();
    // endListen, then the shared listener is dropped.
    static void releaseDefaultListener();

    // The read states counted as in progress and as failed for a type.
    static const std::vector<int32_t>& inProgressStatus(int type);
    static const std::vector<int32_t>& failedStatus(int type);

    // Registers with the shared send queue and download manager (those that exist).
    void startListen();
    void endListen();
    bool isListening() const { return m_listening; }

    // A delegate already in the type's list stays one entry and is not told again; a new one
    // is appended and told at once (on the calling thread). Held weakly.
    void addDelegate(const DelegatePtr& delegate, int type);
    void removeDelegate(const DelegatePtr& delegate, int type);
    size_t numberOfDelegatesForType(int type) const;

    bool hasNewFailItemForType(int type) const;
    // Counts on the global queue and calls the block there.
    void numberOfExceptionItemForType(int type, CountComplete complete);
    // The number of the type's items whose read state is in the list (synchronous).
    int numberOfExceptionItemForType(int type, const std::vector<int32_t>& status);

    // Transfer events.
    void exchangeManagerSendItemStatus(CSendQueueManager& manager,
                                       const std::shared_ptr<CSendItem>& item,
                                       int32_t state) override;
    void exchangeManagerAllSendItemStatus(CSendQueueManager& manager, uint32_t from,
                                          uint32_t to) override;
    void exchangeManager(CDownloadManager& manager,
                         const std::shared_ptr<CDownloadOperationItem>& item) override;

    // The events by their states, for the managers' adapters and tests.
    void sendItemStatusChanged(int32_t readStatus);
    void allSendItemsMovedTo(uint32_t state);
    void downloadItemStatusChanged(uint32_t operationType);

private:
    void tellDelegates(int type);

    mutable std::mutex m_mutex;
    std::atomic<bool> receiveNewFailItemOfUpload{false};
    std::atomic<bool> receiveNewFailItemOfDownload{false};
    std::map<int, std::vector<std::weak_ptr<CNetworkExceptionListenerDelegate>>> delegateDictionary;
    std::atomic<bool> m_listening{false};
};
