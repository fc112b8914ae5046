#pragma once
// The first page of the information centre: the enterprise's notices, newest first, with
// read marks, a search bar with a read-state filter, a batch mode that sets and clears
// favourites, pull-to-refresh and a load-more footer. The rows follow pushed notices and
// the read and favourite marks other screens make.
//
// Main thread only; the data manager reports on the main thread and notifications posted
// elsewhere are carried there.

#include <memory>
#include <string>

#include "CInfoBaseViewController.h"
#include "CInfoNotiListCell.h"
#include "CInfoNotiListDataManager.h"

class CInfoNotiListViewController : public CInfoBaseViewController,
                                    public CInfoNotiListCellDelegate,
                                    public CInfoNotiListDataManagerDelegate {
public:
    using Manager = CBusinessDataRequestManagerDelegate::Manager;
    using CInfoBaseViewController::responds;

    static constexpr const char* kNeedUpdateKey = "kInfoNeedUpdate";
    static constexpr const char* kCellIdentifier = "cell";
    static constexpr const char* kFilterRead = "已阅读";
    static constexpr const char* kFilterUnread = "未阅读";

    // Reads "kInfoNeedUpdate" from the parameter.
    CInfoNotiListViewController(CGRect frame, ParamPtr param);
    ~CInfoNotiListViewController() override;
    std::string className() const override { return "CInfoNotiListViewController"; }

    void viewDidLoad() override;
    void viewControllerWillDestoryAppear() override;

    std::optional<std::vector<std::string>> rightMenuTitles() override;
    void startSearch() override;
    void cancelSearch() override;
    void startCollect() override;
    void cancelCollect() override;

    // --- Refresh and paging -----------------------------------------------------------------
    void refreshTableContent(CCustomBaseTableView& table) override;
    void refreashData();
    Value refreshTableContentLastUpdateTime(CCustomBaseTableView& table) override;
    void loadMoreTableContent(CCustomBaseTableView& table) override;
    void loadMoreClick(CCustomBaseTableView& table, CLoadMoreView& footer) override;
    void loadMoreViewStateChange(bool state);

    // --- Data manager -------------------------------------------------------------------------
    void infoNotiDataUpdate() override;
    void infoNotiDataAdd() override;
    void infoNotiDataFilterStateChange(bool filtering) override;
    void infoNotiDataError(const std::shared_ptr<NSError>& error) override;
    bool respondsTo(CBusinessDataRequestManagerDelegate::Op op) const override;
    void beginProgressView(const Manager& manager) override;
    void endProgressView(const Manager& manager) override;

    // --- Table ------------------------------------------------------------------------------
    int numberOfRowsInSection(UITableView& table, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const NSIndexPath& path) override;
    double heightForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
    void didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
    void infoNotiTableViewCellSelectedState(CInfoNotiListCell& cell, bool state) override;

    // --- Changes made elsewhere -------------------------------------------------------------
    void refreshCollectState(const Notification& notification);
    void refreshReadState(const Notification& notification);
    void insertData(const Notification& notification);

    const std::shared_ptr<CInfoNotiListDataManager>& m_dataManager() const { return _dataManager; }
    bool m_bNeedUpdate() const { return _bNeedUpdate; }

protected:
    void resetRefreshState() override;
    void resetLoadMoreState() override;
    void resetSelectState() override;
    void dataFilterWithString(const std::optional<std::string>& text) override;
    void dataFilterWithCondition(const std::string& condition) override;
    void confirmCollectData() override;

private:
    std::shared_ptr<CInfoNotiListViewController> page();
    void refreshState(const Notification& notification, bool collect);
    std::shared_ptr<CInfoNotiSummaryData> itemAt(size_t row) const;

    std::shared_ptr<CInfoNotiListDataManager> _dataManager;
    bool _bNeedUpdate = false;
};
