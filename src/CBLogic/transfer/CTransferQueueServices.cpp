/*
 * Forwards the session's transfer services to the static calls of CDownloadManager and
 * CSendQueueManager, and supplies the package expanders from the source it was built with.
 */
#include "CTransferQueueServices.h"

#include "CDownloadManager.h"
#include "CSendQueueManager.h"

void CTransferQueueServices::installTransferServices(ExpanderSource expanders) {
    // Replaces whatever instance the shared slot held.
    CTransferServices::setShared(std::make_shared<CTransferQueueServices>(std::move(expanders)));
}

void CTransferQueueServices::initDownloadManager() {
    CDownloadManager::initDownloadManager();
}

void CTransferQueueServices::releaseDownloadManager() {
    CDownloadManager::releaseDownloadManager();
}

void CTransferQueueServices::addPackageExpanders() {
    // With an empty source nothing is added; otherwise each call asks the source for a new list.
    if (m_expanders) CDownloadManagerExpandDataPackage::Add(m_expanders());
}

void CTransferQueueServices::releasePackageExpanders() {
    CDownloadManagerExpandDataPackage::ClearAll();
}

void CTransferQueueServices::clearExistSameDownloadingIndexWithGUIDs(
    const std::vector<std::string>& guids, std::function<void(bool)> complete) {
    CDownloadManager::sharedClearExistSameDownloadingIndexWithGUIDs(guids, std::move(complete));
}

void CTransferQueueServices::clearExistSameDownloadFinishedFilesWithGUIDs(
    const std::vector<std::string>& guids, std::function<void(bool)> complete) {
    CDownloadManager::sharedClearExistSameDownloadFinishedFilesWithGUIDs(guids,
                                                                         std::move(complete));
}

void CTransferQueueServices::initSendQueueManager() {
    CSendQueueManager::initSendQueueManager();
}

void CTransferQueueServices::releaseSendQueueManager() {
    CSendQueueManager::releaseSendQueueManager();
}
