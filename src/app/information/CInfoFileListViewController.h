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

#include "CInfoFileListCell.h"
#include "CInfoFileListDataManager.h"
#include "CInfoListViewControllerBase.h"

class CInfoFileListViewController
    : public CInfoListViewControllerBase<CInfoFileListViewController, CInfoFileListDataManager,
                                         CInfoFileListCell>,
      public CInfoFileSummaryDataDelegate {
public:
    static constexpr const char* kFilterDownloaded = "已下载";
    static constexpr const char* kFilterNotDownloaded = "未下载";
    static constexpr const char* kOfflineMessage = "离线登录下不能进行下载操作！";

    CInfoFileListViewController(CGRect frame, ParamPtr param);
    ~CInfoFileListViewController() override;
    std::string className() const override { return "CInfoFileListViewController"; }

    void viewDidLoad() override;

    // --- Data manager and row data ------------------------------------------------------------
    void infoDataUpdate() override;
    void infoDataFilterStateChange(bool filtering) override;
    void infoDataError(const std::shared_ptr<NSError>& error) override;
    void setCellsDataDelegate();
    void infoDocumentCellData(const std::shared_ptr<CInfoFileSummaryData>& data,
                              float progress) override;
    void infoDocumentCellDataDownloadStateUpdate(const std::shared_ptr<CInfoFileSummaryData>& data,
                                                 uint32_t state) override;

    // --- Table --------------------------------------------------------------------------------
    double heightForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
    void didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
    void infoFileTableViewCellSelectedState(CInfoFileListCell& cell, bool state) override;

    // --- Changes made elsewhere ---------------------------------------------------------------
    void delFile(const Notification& notification);

protected:
    // The rows stop following their downloads first.
    void stopDataManager() override;
    // A pushed file shows its download state and reports its download here.
    void prepareInsertedItem(const std::shared_ptr<CInfoFileSummaryData>& item) override;

private:
    bool offline() const;
};
