/*
 * Implements the process-wide transfer listener. defaultListener creates the shared instance
 * lazily under a file-level mutex. startListen registers it with the send queue and the download
 * manager. Each of their callbacks is reduced to one state, which sets the type's failure flag and
 * is then passed to the delegates registered for that type. Delegates are held weakly in a map
 * keyed by type and are told from a copy, so they run without the lock. Counting walks the
 * managers' current items and matches each item's read status against a list for the type.
 */
#include "CNetworkExceptionListener.h"

#include <algorithm>

#include "CDownloadManager.h"
#include "CDownloadOperation.h"
#include "CMessageInstanceObj.h"
#include "CSendItem.h"
#include "Dispatch.h"

namespace {
std::mutex networkExceptionListenerMutex;
std::shared_ptr<CNetworkExceptionListener> networkExceptionListenerShared;

bool networkExceptionListenerIsUploadFailure(int64_t state) {
    // States 5 and 6 are the upload failures, the same values as failedStatus(kTypeUpload).
    return state == 5 || state == 6;
}
}  // namespace

std::shared_ptr<CNetworkExceptionListener> CNetworkExceptionListener::defaultListener() {
    std::lock_guard lock(networkExceptionListenerMutex);
    // Created under the lock so that concurrent first calls share one instance.
    if (!networkExceptionListenerShared)
        networkExceptionListenerShared = std::make_shared<CNetworkExceptionListener>();
    return networkExceptionListenerShared;
}

void CNetworkExceptionListener::releaseDefaultListener() {
    std::shared_ptr<CNetworkExceptionListener> listener;
    {
        std::lock_guard lock(networkExceptionListenerMutex);
        // Taken out under the lock, while endListen runs after it is released. The local pointer
        // keeps the listener alive until endListen returns.
        listener = std::move(networkExceptionListenerShared);
    }
    if (listener) listener->endListen();
}

const std::vector<int32_t>& CNetworkExceptionListener::inProgressStatus(int type) {
    static const std::vector<int32_t> uploads = {4, 1, 3, 8, 9};
    static const std::vector<int32_t> downloads = {0, 1, 5, 6, 2};
    // Any type other than kTypeDownload gets the upload list.
    return type == kTypeDownload ? downloads : uploads;
}

const std::vector<int32_t>& CNetworkExceptionListener::failedStatus(int type) {
    static const std::vector<int32_t> uploads = {5, 6};
    static const std::vector<int32_t> downloads = {3};
    return type == kTypeDownload ? downloads : uploads;
}

void CNetworkExceptionListener::startListen() {
    // shared_from_this requires the listener to be owned by a shared_ptr, as defaultListener makes
    // it.
    auto me = shared_from_this();
    if (auto queue = CSendQueueManager::getSendQueueManager())
        queue->addSendQueueManagerDelegate(me);
    if (auto downloads = CDownloadManager::getDownloadManager())
        downloads->addDownloadManagerDelegate(me);
    // Set even when neither manager exists.
    m_listening = true;
}

void CNetworkExceptionListener::endListen() {
    auto me = shared_from_this();
    if (auto queue = CSendQueueManager::getSendQueueManager())
        queue->removeSendQueueManagerDelegate(me);
    if (auto downloads = CDownloadManager::getDownloadManager())
        downloads->removeDownloadManagerDelegate(me);
    m_listening = false;
}

void CNetworkExceptionListener::addDelegate(const DelegatePtr& delegate, int type) {
    if (!delegate) return;
    {
        std::lock_guard lock(m_mutex);
        auto& list = delegateDictionary[type];
        // Expired entries are pruned before the duplicate check, so the lists do not fill with
        // dead delegates.
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](const auto& weak) { return weak.expired(); }),
                   list.end());
        for (const auto& weak : list)
            if (weak.lock() == delegate) return;
        list.push_back(delegate);
    }
    // Told after the lock is released, so the delegate can call back into the listener without
    // locking the non-recursive m_mutex twice.
    delegate->networkExceptionListenerReceiveStatusChange(*this, type);
}

void CNetworkExceptionListener::removeDelegate(const DelegatePtr& delegate, int type) {
    std::lock_guard lock(m_mutex);
    auto it = delegateDictionary.find(type);
    if (it == delegateDictionary.end()) return;
    auto& list = it->second;
    // Expired entries are dropped as well; an emptied list removes its key.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const auto& weak) {
                                  auto strong = weak.lock();
                                  return !strong || strong == delegate;
                              }),
               list.end());
    if (list.empty()) delegateDictionary.erase(it);
}

size_t CNetworkExceptionListener::numberOfDelegatesForType(int type) const {
    std::lock_guard lock(m_mutex);
    auto it = delegateDictionary.find(type);
    // The size can include expired delegates that have not been pruned yet.
    return it == delegateDictionary.end() ? 0 : it->second.size();
}

bool CNetworkExceptionListener::hasNewFailItemForType(int type) const {
    return type == kTypeDownload ? receiveNewFailItemOfDownload.load()
                                 : receiveNewFailItemOfUpload.load();
}

void CNetworkExceptionListener::numberOfExceptionItemForType(int type, CountComplete complete) {
    auto me = shared_from_this();
    // Capturing me keeps the listener alive until the block runs.
    DispatchQueue::global()->async([me, type, complete = std::move(complete)] {
        // The two passes walk the items separately, so the two counts can come from different
        // moments.
        const int normal = me->numberOfExceptionItemForType(type, inProgressStatus(type));
        const int fail = me->numberOfExceptionItemForType(type, failedStatus(type));
        if (complete) complete(normal, fail);
    });
}

int CNetworkExceptionListener::numberOfExceptionItemForType(int type,
                                                            const std::vector<int32_t>& status) {
    int count = 0;
    auto counts = [&](int32_t state) {
        if (std::find(status.begin(), status.end(), state) != status.end()) ++count;
    };
    // A type that is neither upload nor download counts 0.
    if (type == kTypeUpload) {
        if (auto queue = CSendQueueManager::getSendQueueManager())
            queue->enumeSendItem([&](int32_t, bool, const std::shared_ptr<CSendItem>& item, bool*) {
                // Items without a message instance are not counted.
                if (item && item->mi()) counts(item->mi()->nReadstatus());
            });
    } else if (type == kTypeDownload) {
        if (auto downloads = CDownloadManager::getDownloadManager())
            downloads->enumDownloadingIndex(
                [&](size_t, const std::shared_ptr<CDownloadOperation>& operation, bool&) {
                    if (operation && operation->mi()) counts(operation->mi()->nReadstatus());
                });
    }
    return count;
}

void CNetworkExceptionListener::exchangeManagerSendItemStatus(CSendQueueManager&,
                                                              const std::shared_ptr<CSendItem>&,
                                                              int32_t state) {
    // The state as told: the item's own keeps changing on the queue's threads.
    sendItemStatusChanged(state);
}

void CNetworkExceptionListener::exchangeManagerAllSendItemStatus(CSendQueueManager&, uint32_t,
                                                                 uint32_t to) {
    allSendItemsMovedTo(to);
}

void CNetworkExceptionListener::exchangeManager(
    CDownloadManager&, const std::shared_ptr<CDownloadOperationItem>& item) {
    if (item) downloadItemStatusChanged(item->operationType());
}

void CNetworkExceptionListener::sendItemStatusChanged(int32_t readStatus) {
    // The flag reflects only the latest event: state 5 sets it, and a later 4 clears it.
    receiveNewFailItemOfUpload = networkExceptionListenerIsUploadFailure(readStatus);
    tellDelegates(kTypeUpload);
}

void CNetworkExceptionListener::allSendItemsMovedTo(uint32_t state) {
    receiveNewFailItemOfUpload = networkExceptionListenerIsUploadFailure(state);
    tellDelegates(kTypeUpload);
}

void CNetworkExceptionListener::downloadItemStatusChanged(uint32_t operationType) {
    // True only when the operation type equals kDownloadItemFailed; any other event clears it.
    receiveNewFailItemOfDownload = operationType == kDownloadItemFailed;
    tellDelegates(kTypeDownload);
}

void CNetworkExceptionListener::tellDelegates(int type) {
    // The list is copied under the lock so a delegate may add or remove itself while being told.
    std::vector<std::weak_ptr<CNetworkExceptionListenerDelegate>> copy;
    {
        std::lock_guard lock(m_mutex);
        auto it = delegateDictionary.find(type);
        if (it != delegateDictionary.end()) copy = it->second;
    }
    for (const auto& weak : copy)
        if (auto delegate = weak.lock())
            delegate->networkExceptionListenerReceiveStatusChange(*this, type);
}
