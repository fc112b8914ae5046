#pragma once
// The model behind the shared-file list: every cached file (newest first, never paged) and a
// filtered subset, loaded from the local store or from the server (the gateway's file list, or
// the enterprise data source "资讯文件" without a multi-user gateway), filtered by title, read
// state or download state, marked read (the server is told), favourites committed, pushed
// files taken in at the top. Every item follows the download of its file, so the screen
// shows its progress and state.
//
// The lists change and the delegate is called on the main thread only; loads and store work
// run on worker threads, download reports on the download manager's threads.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "CDataSourceMessageOutputObj.h"
#include "CDownloadManager.h"
#include "CInfoFileObj.h"
#include "CInfoListDataManagerBase.h"
#include "CInfoLocalDataManager.h"
#include "NSError.h"

class CInfoFileListDataManagerDelegate : public CBusinessDataRequestManagerDelegate {
public:
    virtual void infoDataUpdate() = 0;
    virtual void infoDataFilterStateChange(bool filtering) = 0;
    virtual void infoDataError(const std::shared_ptr<NSError>& error) = 0;
};

class CInfoFileListDataManager
    : public CInfoListDataManagerBase<CInfoFileListDataManager, CInfoFileSummaryData,
                                      CInfoFileListDataManagerDelegate>,
      public CDownloadManagerDeletage {
public:
    static constexpr const char* kDataSourceName = "资讯文件";
    // Reported after a reload whose list could not be written to the cache.
    static constexpr const char* kStoreFailed = "文件列表更新失败";
    static constexpr int64_t kStoreFailedCode = 1;
    // Reported when the cached list cannot be read: the screen has nothing else to show.
    static constexpr const char* kLoadFailed = "文件列表获取失败";
    static constexpr int64_t kLoadFailedCode = 2;

    CInfoFileListDataManager();
    ~CInfoFileListDataManager() override;

    void confirmCollect();
    // Replaces the full list; the old items stop following their downloads, the new ones
    // start.
    void updateDataWithData(CInfoFileList list);
    // State 4 when the copy is on disk, else 2; a listed download of the URL gives its own
    // state and progress, and the item follows it.
    void updateDownloadStateFor(const std::shared_ptr<CInfoFileSummaryData>& item);
    void initDownloadState();
    void removeAllDownload();
    void exchangeManager(CDownloadManager& manager,
                         const std::shared_ptr<CDownloadOperationItem>& item) override;
    void filterWithString(const std::optional<std::string>& text);
    void filterWithCondition(const std::string& condition);

    void GetInfoDataFromLocalAsyncComplete(LoadComplete complete);
    void GetInfoDataFromWebAsyncComplete(LoadComplete complete);
    static ObjectArray<CInfoFileObj> getFileObjsFromDataSourceOutput(
        const CDataSourceMessageOutputObj& output);

    _GUID itemId(const CInfoFileSummaryData& item) const override;

protected:
    void notifyFilterStateChange(bool filtering) override;
    void notifyDataUpdate() override;
    void notifyLoadFailure(const std::shared_ptr<NSError>& error) override;
    void loadLocalList(LoadComplete complete) override;
    void loadServerList(LoadComplete complete) override;

private:
    void storeServerList(const ObjectArray<CInfoFileObj>& records, LoadComplete complete);
};
