#include "CTransferQueueServices.h"

#include "CSendQueueManager.h"

void CTransferQueueServices::installTransferServices() {
    CTransferServices::setShared(std::make_shared<CTransferQueueServices>());
}

void CTransferQueueServices::clearExistSameDownloadingIndexWithGUIDs(
    const std::vector<std::string>&, std::function<void(bool)>) {}

void CTransferQueueServices::clearExistSameDownloadFinishedFilesWithGUIDs(
    const std::vector<std::string>&, std::function<void(bool)>) {}

void CTransferQueueServices::initSendQueueManager() {
    CSendQueueManager::initSendQueueManager();
}

void CTransferQueueServices::releaseSendQueueManager() {
    CSendQueueManager::releaseSendQueueManager();
}
