#pragma once
// Unpacking of finished package downloads. The download manager knows nothing of packages: it
// posts "OBSERVER_DOWNLOADMANAGER_DOWNLOADING_FINISH" with the finished row, and the
// process-wide registry of expanders hands the row to the expanders that claim it, one
// expansion at a time on the single queue, telling the manager's observers before and after.
//
// The claim (on the main thread, where the notification arrives) must be cheap; the expansion
// runs off the main thread over a copy of the expander list taken when it was queued. Clearing
// the registry stops between expanders and waits for a running one to end.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "CDataOperationManager.h"
#include "CDownloadOperationItem.h"
#include "CMessageInstanceObj.h"
#include "NotificationCenter.h"

// An expander of one kind of package (the offline data-source files, the topic packages).
class CExpandDataPackageDelegate {
public:
    virtual ~CExpandDataPackageDelegate() = default;
    // 1 when this expander handles the row's package.
    virtual int32_t IsCanExpandDataPackage(const CMessageInstanceObj& mi) = 0;
    // Unpacks it: 1 for success, 0 when the package file is missing or empty.
    virtual int32_t ExpandingDataPackage(const CMessageInstanceObj& mi) = 0;
};

// What observers of the download manager may also hear: an expansion beginning and ending.
class CDownloadManagerExpandDataPackageDelegate : public CDownloadManagerDeletage {
public:
    virtual void DownloadFinishWillExpandDataPackage(const CMessageInstanceObj& /*mi*/) {}
    virtual void DownloadFinishDidExpandDataPackageResutl(const CMessageInstanceObj& /*mi*/,
                                                          int32_t /*result*/) {}
};

using CExpandDataPackageList = std::vector<std::shared_ptr<CExpandDataPackageDelegate>>;

class CDownloadManagerExpandDataPackageInternal : public CDataOperationManager {
public:
    // The process-wide registry, made (and observing the finish notification) on first use.
    static std::shared_ptr<CDownloadManagerExpandDataPackageInternal>
    GetCDownloadManagerExpandDataPackageInternal();
    static void AddExpandDataPackageClassShared(const CExpandDataPackageList& expanders);
    static void ClearAllShared();

    CDownloadManagerExpandDataPackageInternal();
    ~CDownloadManagerExpandDataPackageInternal() override;

    void AddExpandDataPackageClass(const CExpandDataPackageList& expanders);
    // "OBSERVER_DOWNLOADMANAGER_DOWNLOADING_FINISH" (main thread): Add with the finished row.
    void ObserverDonwloadManagerDownloadingFinish(const Notification& notification);
    // Claims the finished row and queues its expansion.
    void Add(const std::shared_ptr<CMessageInstanceObj>& mi);
    // Stops a running expansion between expanders, then forgets every expander.
    void ClearAll();
    CExpandDataPackageList expanders() const;

private:
    void expand(const std::shared_ptr<CMessageInstanceObj>& mi, const CExpandDataPackageList& list);

    mutable std::mutex m_mutex;
    CExpandDataPackageList m_arExpandcls;
};

// The class-level front the service start and the logout call.
class CDownloadManagerExpandDataPackage {
public:
    CDownloadManagerExpandDataPackage() = delete;
    static void Add(const CExpandDataPackageList& expanders);
    static void ClearAll();
};
