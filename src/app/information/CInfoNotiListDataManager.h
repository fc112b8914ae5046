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

#include "CBusinessDataRequestManager.h"
#include "CDataSourceMessageOutputObj.h"
#include "CInfoLocalDataManager.h"
#include "CInfoNotiObj.h"
#include "CInformationMessageManager.h"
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

class CInfoNotiListDataManager : public CBusinessDataRequestManager {
public:
    // The index a removal reports when the notice was not in the list it refers to.
    static constexpr uint32_t kNotFound = 2147483647u;
    // The enterprise data source that lists notices without a multi-user gateway.
    static constexpr const char* kDataSourceName = "资讯通知";

    using LoadComplete =
        std::function<void(int32_t result, CInfoNotiList notices, std::shared_ptr<NSError> error)>;

    CInfoNotiListDataManager();
    ~CInfoNotiListDataManager() override;

    // With needUpdate the list is loaded from the server, else from the store.
    static std::shared_ptr<CInfoNotiListDataManager> initWithDelegate(
        std::weak_ptr<CInfoNotiListDataManagerDelegate> delegate, bool needUpdate);

    CInfoNotiList data() const;
    CInfoNotiList allData() const;
    bool filtering() const;
    void setFiltering(bool filtering);
    bool hasMoreData() const;
    // YES when a next page was requested.
    bool getMoreData();
    void reloadData();
    void selectStateChangeAtRow(size_t row, bool state);
    void readStateChangeAtRow(size_t row, bool state);
    void confirmCollect();
    void updateDataWithData(CInfoNotiList list);
    void filterWithString(const std::optional<std::string>& text);
    void filterWithCondition(const std::string& condition);
    void filterWithCompareBlock(const std::function<bool(const CInfoNotiSummaryData&)>& keep);
    void removeData(const std::shared_ptr<CInfoNotiSummaryData>& notice,
                    const std::function<void(uint32_t index)>& complete);
    void insertData(const std::shared_ptr<CInfoNotiSummaryData>& notice);

    void GetInfoNotiDataFromLocalAsyncComplete(LoadComplete complete);
    void GetInfoNotiDataFromWebAsyncComplete(LoadComplete complete);
    static ObjectArray<CInfoNotiObj> getNotiObjsFromDataSourceOutput(
        const CDataSourceMessageOutputObj& output);

    std::shared_ptr<CInfoLocalDataManager> localDataManager() const { return m_localDataManager; }

private:
    std::shared_ptr<CInfoNotiListDataManagerDelegate> listDelegate() const;
    std::shared_ptr<CInfoNotiListDataManager> self();
    void setup(std::weak_ptr<CInfoNotiListDataManagerDelegate> delegate);
    void loadFromStore();
    void storeServerList(const ObjectArray<CInfoNotiObj>& records, LoadComplete complete);

    mutable std::mutex m_mutex;  // the lists and the flags
    std::shared_ptr<CInformationMessageManager> m_msgManager;
    std::shared_ptr<CInfoLocalDataManager> m_localDataManager;
    bool m_bFiltering = false;
    CInfoNotiList m_arCellData;
    CInfoNotiList m_arCellDataFiltered;
    std::weak_ptr<CInfoNotiListDataManagerDelegate> m_delegate;
    bool m_bHasMoreData = false;
};
