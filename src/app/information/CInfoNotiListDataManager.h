#pragma once
// The model behind the notices list: every loaded notice (newest first) and a filtered subset,
// loaded from the local store or from the server (the gateway's notice list, or the
// enterprise data source "资讯通知" when the enterprise has no multi-user gateway), paged out
// of the store, filtered by text, read state or creator, marked read (the server is told),
// favourites committed, and pushed notices taken in at the top.
//
// The lists change and the delegate is called on the main thread only; loads and store work
// run on worker threads.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "CDataSourceMessageOutputObj.h"
#include "CInfoListDataManagerBase.h"
#include "CInfoLocalDataManager.h"
#include "CInfoNotiObj.h"
#include "NSError.h"

class CInfoNotiListDataManagerDelegate : public CBusinessDataRequestManagerDelegate {
public:
    // The list was replaced or filtered.
    virtual void infoNotiDataUpdate() = 0;
    // A page was appended.
    virtual void infoNotiDataAdd() = 0;
    virtual void infoNotiDataFilterStateChange(bool filtering) = 0;
    virtual void infoNotiDataError(const std::shared_ptr<NSError>& error) = 0;
};

class CInfoNotiListDataManager
    : public CInfoListDataManagerBase<CInfoNotiListDataManager, CInfoNotiSummaryData,
                                      CInfoNotiListDataManagerDelegate> {
public:
    // The enterprise data source that lists notices without a multi-user gateway.
    static constexpr const char* kDataSourceName = "资讯通知";
    // Reported when the cached list cannot be read: a first build has nothing else to show.
    static constexpr const char* kLoadFailed = "通知列表获取失败";
    static constexpr int64_t kLoadFailedCode = 2;

    CInfoNotiListDataManager();
    ~CInfoNotiListDataManager() override;

    bool hasMoreData() const;
    // YES when a next page was requested.
    bool getMoreData();
    void confirmCollect();
    void updateDataWithData(CInfoNotiList list);
    void filterWithString(const std::optional<std::string>& text);
    void filterWithCondition(const std::string& condition);

    void GetInfoNotiDataFromLocalAsyncComplete(LoadComplete complete);
    void GetInfoNotiDataFromWebAsyncComplete(LoadComplete complete);
    static ObjectArray<CInfoNotiObj> getNotiObjsFromDataSourceOutput(
        const CDataSourceMessageOutputObj& output);

    _GUID itemId(const CInfoNotiSummaryData& item) const override;

protected:
    void notifyFilterStateChange(bool filtering) override;
    void notifyDataUpdate() override;
    // A failure without an error has nothing to show.
    void notifyLoadFailure(const std::shared_ptr<NSError>& error) override;
    void loadLocalList(LoadComplete complete) override;
    void loadServerList(LoadComplete complete) override;

private:
    void storeServerList(const ObjectArray<CInfoNotiObj>& records, LoadComplete complete);

    bool m_bHasMoreData = false;
};
