#pragma once
// What the session services use of the layers above them. The login's service start, the
// teardown and the push dispatch call into the transfer queues, the form layer's data-source
// store and package expander, the workspace's topic expander, the affair tags and the
// information centre; those classes live above this layer, so each layer hands its
// implementation to the slot of its interface at start-up.
//
// With a slot empty the calls do nothing and the questions answer as if the service had
// nothing to offer (no duplicates, nothing queued); `shared()` lets a caller see whether the
// layer is there.
//
// | interface             | filled by                        | used by                            |
// |-----------------------|----------------------------------|------------------------------------|
// | CTransferServices     | download manager, send queue     | service start, teardown, dispatch  |
// | CFormDataServices     | data-source store and expanders  | service start, teardown, dispatch  |
// | CWorkspaceServices    | the topic package expander       | service start, teardown, dispatch  |
// | CAffairServices       | the new-affair tag manager       | dispatch (type 15)                 |
// | CInformationServices  | the information message manager  | service start, teardown, dispatch  |

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDataFileObj;
class CDataSourceMessageOutputObj;
class CMessageInstanceObj;
class NSError;

using CDataFileList = std::vector<std::shared_ptr<CDataFileObj>>;

// The download manager, its list of package expanders and the send queue.
class CTransferServices {
public:
    virtual ~CTransferServices() = default;

    // Creates the process-wide download manager once and loads its pending downloads.
    virtual void initDownloadManager() = 0;
    virtual void releaseDownloadManager() = 0;
    // Registers the data-source expander, then the topic expander, as the receivers of
    // finished package downloads.
    virtual void addPackageExpanders() = 0;
    virtual void releasePackageExpanders() = 0;
    // Removes the download entries with these ids from the running downloads and their
    // index, or from the finished downloads with their files (off the main thread). The
    // block gets whether it worked.
    virtual void clearExistSameDownloadingIndexWithGUIDs(const std::vector<std::string>& guids,
                                                         std::function<void(bool)> complete) = 0;
    virtual void clearExistSameDownloadFinishedFilesWithGUIDs(
        const std::vector<std::string>& guids, std::function<void(bool)> complete) = 0;

    // Creates the process-wide send queue once and loads its waiting items.
    virtual void initSendQueueManager() = 0;
    virtual void releaseSendQueueManager() = 0;

    static void setShared(std::shared_ptr<CTransferServices> services);
    static std::shared_ptr<CTransferServices> shared();
};

// The form layer's data-source databases, its expander of data-source packages and the
// enterprise's offline data-source updater.
class CFormDataServices {
public:
    virtual ~CFormDataServices() = default;

    // Opens the enterprise's data-source database of the type (0 plain, else encrypted) as
    // the process-wide one when its file exists.
    virtual void InitDataSourceHelperDSHandler(int32_t enterprisenumber, int32_t type) = 0;
    virtual void releaseDataSourceHandler() = 0;
    // Deletes the enterprise's data-source databases and puts the empty templates back.
    virtual void DestoryDataSource(int32_t enterprisenumber) = 0;

    virtual void InitEntDataExpand() = 0;
    virtual void releaseEntDataExpand() = 0;
    // Ids of the running downloads, or of the finished ones, that fetch the same data sources
    // as the files; empty when there are none.
    virtual std::vector<std::string> ExistSameDownloadTasksForEnterpriseDataSourceUpdate(
        const CDataFileList& files) = 0;
    virtual std::vector<std::string> ExistSameDownloadOKFilesForEnterpriseDataSourceUpdate(
        int32_t enterprisenumber, const CDataFileList& files) = 0;

    // The offline data-source updater, each call on a fresh updater without a delegate.
    // At most once a day queues the changed offline data-source files; 10001 offline.
    virtual int32_t AutoUpdateDownloadOfflineDataSourceFile() = 0;
    // The server's data files and the local list of offline data sources; the gateway's
    // result (10001 offline, 30005 not completed).
    virtual int32_t CheckEnterpriseLocalDSUpdate(
        int32_t enterprisenumber, CDataFileList* datafile,
        std::shared_ptr<CDataSourceMessageOutputObj>* output,
        std::shared_ptr<NSError>* protocolerror) = 0;
    // Stores the file's download path in it; 1 on success.
    virtual int32_t GetEnterpriseLocalDSFilePath(int32_t enterprisenumber,
                                                 const std::shared_ptr<CDataFileObj>& datafile,
                                                 std::shared_ptr<NSError>* protocolerror) = 0;
    // Queues the files as offline data-source downloads.
    virtual int32_t AddEnterpriseOfflineDataFileDownloadIndex(int32_t enterprisenumber,
                                                              const CDataFileList& datafile) = 0;

    static void setShared(std::shared_ptr<CFormDataServices> services);
    static std::shared_ptr<CFormDataServices> shared();
};

// The workspace's expander of topic packages.
class CWorkspaceServices {
public:
    virtual ~CWorkspaceServices() = default;

    virtual void InitEntTopicDataExpand() = 0;
    virtual void releaseEntTopicDataExpand() = 0;
    // Queues a newer topic package of the enterprise for download: 10001 offline, else 1.
    virtual int32_t checkAndDownloadEnterprisenumberTopic(int32_t enterprisenumber) = 0;
    // Empties the enterprise's "topic" folder and puts the bundle's "hpcfg.plist" back.
    virtual void DestoryTopic(int32_t enterprisenumber) = 0;

    static void setShared(std::shared_ptr<CWorkspaceServices> services);
    static std::shared_ptr<CWorkspaceServices> shared();
};

// The new-affair tags.
class CAffairServices {
public:
    virtual ~CAffairServices() = default;

    // Counts a new-affair message (type 15) for its affair.
    virtual void reciveNewMessage(const std::shared_ptr<CMessageInstanceObj>& message) = 0;

    static void setShared(std::shared_ptr<CAffairServices> services);
    static std::shared_ptr<CAffairServices> shared();
};

// The information centre's message manager.
class CInformationServices {
public:
    virtual ~CInformationServices() = default;

    // Creates the process-wide information message manager once.
    virtual void initInfoMsgManager() = 0;
    virtual void releaseInfoMsgManager() = 0;
    // Stores a notice (type 1) or information file (type 2) unless it is already there.
    virtual void NewMessageObj(const std::shared_ptr<CMessageInstanceObj>& message) = 0;

    static void setShared(std::shared_ptr<CInformationServices> services);
    static std::shared_ptr<CInformationServices> shared();
};
