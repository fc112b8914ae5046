#pragma once
// One shared file of the information centre: the server's file record, the user's marks, the
// local path of its downloaded copy and the state of its download.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "CDownloadManager.h"
#include "CDownloadOperationItem.h"
#include "CInfoFileObj.h"
#include "CInfoListData.h"

class CInfoFileSummaryData;

// Receives the download progress and state of a file item (normally the file list screen).
class CInfoFileSummaryDataDelegate {
public:
    virtual ~CInfoFileSummaryDataDelegate() = default;
    virtual void infoDocumentCellData(const std::shared_ptr<CInfoFileSummaryData>& /*data*/,
                                      float /*progress*/) {}
    virtual void infoDocumentCellDataDownloadStateUpdate(
        const std::shared_ptr<CInfoFileSummaryData>& /*data*/, uint32_t /*state*/) {}
};

class CInfoFileSummaryData : public CInfoListData, public CDownloadOperationDelegate {
public:
    // The download states the information centre sets itself.
    static constexpr uint32_t kStateStopped = 2;
    static constexpr uint32_t kStateFinished = 4;
    // The download source type of information files.
    static constexpr int32_t kDownloadSourceType = 5;

    CInfoFileSummaryData() : _fileObj(std::make_shared<CInfoFileObj>()) {}

    std::string className() const override { return "CInfoFileSummaryData"; }

    const std::shared_ptr<CInfoFileObj>& m_fileObj() const { return _fileObj; }
    // Takes the record and recomputes the local path from its URL.
    void setM_fileObj(std::shared_ptr<CInfoFileObj> value);
    // <user path>/ent/<enterprise>/download/<the URL's local file name> (CFileHelper::
    // localFileName); empty when the URL names no file that can be kept there.
    void updateFilePath();
    // The download folder's path for a URL (the same rule), for callers without an item.
    static std::string localPathForUrl(const std::string& url);

    std::string m_szPath() const;
    float m_downloadProgress() const;
    void setM_downloadProgress(float value);
    bool m_bDownloading() const;
    void setM_bDownloading(bool value);
    uint32_t m_downloadState() const;
    void setM_downloadState(uint32_t value);
    std::shared_ptr<CInfoFileSummaryDataDelegate> m_delegate() const;
    void setM_delegate(std::weak_ptr<CInfoFileSummaryDataDelegate> delegate);

    // The download manager reports progress on its own threads: a report for this item's URL
    // sets the progress and tells the delegate on the main queue; other URLs change nothing.
    void refreshDownloadOperationItemPercent(
        const std::shared_ptr<CDownloadOperationItem>& item) override;
    // The download of the item's URL through the process-wide download manager: started
    // (with the list model as the manager's observer), stopped, asked for its stored state,
    // restarted from the beginning, or left running without this item following it.
    void startDownloadWith(const std::shared_ptr<CDownloadManagerDeletage>& observer);
    void pauseDownload();
    void resumeDownload();
    void downloadAgain();
    void stopDownload();
    // Sets the state and tells the delegate on the calling thread.
    void updateDownloadState(uint32_t state);

private:
    std::string url() const;
    std::shared_ptr<CInfoFileSummaryData> self();

    mutable std::mutex m_mutex;  // progress and state change on download threads
    std::shared_ptr<CInfoFileObj> _fileObj;
    std::string _szPath;
    float _downloadProgress = 0;
    bool _bDownloading = false;
    uint32_t _downloadState = 0;
    std::weak_ptr<CInfoFileSummaryDataDelegate> _delegate;
};
