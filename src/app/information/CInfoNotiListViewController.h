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

#include "CInfoListViewControllerBase.h"
#include "CInfoNotiListCell.h"
#include "CInfoNotiListDataManager.h"

class CInfoNotiListViewController
    : public CInfoListViewControllerBase<CInfoNotiListViewController, CInfoNotiListDataManager,
                                         CInfoNotiListCell> {
public:
    static constexpr const char* kFilterRead = "已阅读";
    static constexpr const char* kFilterUnread = "未阅读";

    // Reads "kInfoNeedUpdate" from the parameter.
    CInfoNotiListViewController(CGRect frame, ParamPtr param);
    std::string className() const override { return "CInfoNotiListViewController"; }

    // --- Paging -----------------------------------------------------------------------------
    void loadMoreTableContent(CCustomBaseTableView& table) override;
    void loadMoreClick(CCustomBaseTableView& table, CLoadMoreView& footer) override;
    void loadMoreViewStateChange(bool state);

    // --- Data manager -------------------------------------------------------------------------
    void infoNotiDataUpdate() override;
    void infoNotiDataAdd() override;
    void infoNotiDataFilterStateChange(bool filtering) override;
    void infoNotiDataError(const std::shared_ptr<NSError>& error) override;

    // --- Table ------------------------------------------------------------------------------
    double heightForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
    void didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
    void infoNotiTableViewCellSelectedState(CInfoNotiListCell& cell, bool state) override;

protected:
    void resetLoadMoreState() override;
};
