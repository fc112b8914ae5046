#pragma once
// The second page of the information centre: the files the enterprise shares, each with its
// download state. A tap downloads a file, pauses its download or, once it is downloaded,
// marks it read and opens it in the file viewer. A search bar filters by title or download
// state; batch mode sets and clears favourites among the downloaded files. The rows follow
// download progress, pushed files, deleted downloads and marks made on other screens.
//
// Main thread only; the row data reports its downloads on the main thread and notifications
// posted elsewhere are carried there.

#include <memory>
#include <string>

#include "CInfoBaseViewController.h"
#include "CInfoFileListCell.h"
#include "CInfoFileListDataManager.h"

class CInfoFileListViewController : public CInfoBaseViewController,
                                    public CInfoFileListCellDelegate,
                                    public CInfoFileSummaryDataDelegate,
                                    public CInfoFileListDataManagerDelegate {
public:
    using Manager = CBusinessDataRequestManagerDelegate::Manager;
    using CInfoBaseViewController::responds;

    static constexpr const char* kNeedUpdateKey = "kInfoNeedUpdate";
    static constexpr const char* kCellIdentifier = "cell";
    static constexpr const char* kFilterDownloaded = "已下载";
    static constexpr const char* kFilterNotDownloaded = "未下载";
    static constexpr const char* kOfflineMessage = "离线登录下不能进行下载操作！";

    CInfoFileListViewController(CGRect frame, ParamPtr param);
    ~CInfoFileListViewController() override;
    std::string className() const override { return "CInfoFileListViewController"; }

    void viewDidLoad() override;
    void viewControllerWillDestoryAppear() override;

    std::optional<std::vector<std::string>> rightMenuTitles() override;
    void startSearch() override;
    void cancelSearch() override;
    void startCollect() override;
    void cancelCollect() override;

    void refreshTableContent(CCustomBaseTableView& table) override;
    void refreashData();
    Value refreshTableContentLastUpdateTime(CCustomBaseTableView& table) override;

    // --- Data manager and row data ------------------------------------------------------------
    void infoDataUpdate() override;
    void infoDataFilterStateChange(bool filtering) override;
    void infoDataError(const std::shared_ptr<NSError>& error) override;
    void setCellsDataDelegate();
    void infoDocumentCellData(const std::shared_ptr<CInfoFileSummaryData>& data,
                              float progress) override;
    void infoDocumentCellDataDownloadStateUpdate(const std::shared_ptr<CInfoFileSummaryData>& data,
                                                 uint32_t state) override;
    bool respondsTo(CBusinessDataRequestManagerDelegate::Op op) const override;
    void beginProgressView(const Manager& manager) override;
    void endProgressView(const Manager& manager) override;

    // --- Table --------------------------------------------------------------------------------
    int numberOfRowsInSection(UITableView& table, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const NSIndexPath& path) override;
    double heightForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
    void didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
    void infoFileTableViewCellSelectedState(CInfoFileListCell& cell, bool state) override;

    // --- Changes made elsewhere ---------------------------------------------------------------
    void refreshCollectState(const Notification& notification);
    void refreshReadState(const Notification& notification);
    void insertData(const Notification& notification);
    void delFile(const Notification& notification);

    const std::shared_ptr<CInfoFileListDataManager>& m_dataManager() const { return _dataManager; }
    bool m_bNeedUpdate() const { return _bNeedUpdate; }

protected:
    void resetSelectState() override;
    void dataFilterWithString(const std::optional<std::string>& text) override;
    void dataFilterWithCondition(const std::string& condition) override;
    void confirmCollectData() override;

private:
    std::shared_ptr<CInfoFileListViewController> page();
    void refreshState(const Notification& notification, bool collect);
    std::shared_ptr<CInfoFileSummaryData> itemAt(size_t row) const;
    // The row of the item in the shown list, when it is there.
    std::optional<NSIndexPath> pathOf(const std::shared_ptr<CInfoFileSummaryData>& item) const;
    std::shared_ptr<CInfoFileListCell> visibleCell(const NSIndexPath& path) const;
    bool offline() const;

    std::shared_ptr<CInfoFileListDataManager> _dataManager;
    bool _bNeedUpdate = false;
};
