#pragma once
// The transfer queues as the session services see them (CTransferServices): the download
// manager's and the send queue's start and release, the package expanders and the download
// clears. The application start-up installs it, with the source of the package expanders
// (the data-source expander, then the topic expander), which live in layers above this one.

#include <functional>

#include "CDownloadManagerExpandDataPackage.h"
#include "CNeighbourServices.h"

class CTransferQueueServices : public CTransferServices {
public:
    using ExpanderSource = std::function<CExpandDataPackageList()>;

    explicit CTransferQueueServices(ExpanderSource expanders = {})
        : m_expanders(std::move(expanders)) {}

    // Fills the services' slot with an instance of this class.
    static void installTransferServices(ExpanderSource expanders = {});

    void initDownloadManager() override;
    void releaseDownloadManager() override;
    void addPackageExpanders() override;
    void releasePackageExpanders() override;
    void clearExistSameDownloadingIndexWithGUIDs(const std::vector<std::string>& guids,
                                                 std::function<void(bool)> complete) override;
    void clearExistSameDownloadFinishedFilesWithGUIDs(const std::vector<std::string>& guids,
                                                      std::function<void(bool)> complete) override;

    void initSendQueueManager() override;
    void releaseSendQueueManager() override;

private:
    ExpanderSource m_expanders;
};
