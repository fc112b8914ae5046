#pragma once
// The transfer queues as the session services see them (CTransferServices): the send
// queue's start and release go to CSendQueueManager; the download manager's operations do
// nothing yet. The application start-up installs it.

#include "CNeighbourServices.h"

class CTransferQueueServices : public CTransferServices {
public:
    // Fills the services' slot with an instance of this class.
    static void installTransferServices();

    void initDownloadManager() override {}
    void releaseDownloadManager() override {}
    void addPackageExpanders() override {}
    void releasePackageExpanders() override {}
    void clearExistSameDownloadingIndexWithGUIDs(const std::vector<std::string>& guids,
                                                 std::function<void(bool)> complete) override;
    void clearExistSameDownloadFinishedFilesWithGUIDs(const std::vector<std::string>& guids,
                                                      std::function<void(bool)> complete) override;

    void initSendQueueManager() override;
    void releaseSendQueueManager() override;
};
