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
    : public CInfoListDataManagerBase<CInfoNotiListDataManager, CInfoNotiSummaryData> {
public:
    // The enterprise data source that lists notices without a multi-user gateway.
    static constexpr const char* kDataSourceName = "资讯通知";

    using LoadComplete =
        std::function<void(int32_t result, CInfoNotiList notices, std::shared_ptr<NSError> error)>;

    CInfoNotiListDataManager();
    ~CInfoNotiListDataManager() override;

    // With needUpdate the list is loaded from the server, else from the store.
    static std::shared_ptr<CInfoNotiListDataManager> initWithDelegate(
        std::weak_ptr<CInfoNotiListDataManagerDelegate> delegate, bool needUpdate);

    bool hasMoreData() const;
    // YES when a next page was requested.
    bool getMoreData();
    void reloadData();
    void readStateChangeAtRow(size_t row, bool state);
    void confirmCollect();
    void updateDataWithData(CInfoNotiList list);
    void filterWithString(const std::optional<std::string>& text);
    void filterWithCondition(const std::string& condition);

    void GetInfoNotiDataFromLocalAsyncComplete(LoadComplete complete);
    void GetInfoNotiDataFromWebAsyncComplete(LoadComplete complete);
    static ObjectArray<CInfoNotiObj> getNotiObjsFromDataSourceOutput(
        const CDataSourceMessageOutputObj& output);

protected:
    void notifyFilterStateChange(bool filtering) override;
    void notifyDataUpdate() override;
    _GUID itemId(const CInfoNotiSummaryData& item) const override;

private:
    std::shared_ptr<CInfoNotiListDataManagerDelegate> listDelegate() const;
    void setup(std::weak_ptr<CInfoNotiListDataManagerDelegate> delegate);
    void loadFromStore();
    void storeServerList(const ObjectArray<CInfoNotiObj>& records, LoadComplete complete);

    std::weak_ptr<CInfoNotiListDataManagerDelegate> m_delegate;
    bool m_bHasMoreData = false;
};
