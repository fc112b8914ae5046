/*
 * Combines four roles in one object: the base information page with its batch toolbar, the
 * delegate of both list-cell types for selector taps, and the delegate of the
 * CInfoCollectListDataManager it owns. The manager keeps the item arrays and does the store and
 * server work. The page reads those arrays to fill the table, reports taps back to the manager,
 * and rebuilds the table whenever the manager says the arrays were replaced.
 */
#pragma once
// The third page of the information centre: the user's favourite notices ("资讯") and
// favourite files ("资料管理"), each section shown only while it has rows, with a batch
// mode that removes favourites. Opening a row marks it read and opens the notice's detail
// or the file. No search, filter, refresh head or paging.
//
// Main thread only.

#include <memory>
#include <string>

#include "CInfoBaseViewController.h"
#include "CInfoCollectListDataManager.h"
#include "CInfoFileListCell.h"
#include "CInfoNotiListCell.h"

class CInfoCollectListViewController : public CInfoBaseViewController,
                                       public CInfoNotiListCellDelegate,
                                       public CInfoFileListCellDelegate,
                                       public CInfoCollectListDataManagerDelegate {
public:
    using Manager = CBusinessDataRequestManagerDelegate::Manager;
    using CInfoBaseViewController::responds;

    // Titles of the single right menu item, outside and inside batch mode.
    static constexpr const char* kMenuDelete = "批量删除";
    static constexpr const char* kMenuCancelDelete = "取消批量删除";
    static constexpr const char* kDeleteTitle = "删除";
    // One identifier per cell type, so a dequeued cell casts to the type its section expects.
    static constexpr const char* kNotiCellIdentifier = "notiCell";
    static constexpr const char* kFileCellIdentifier = "fileCell";
    static constexpr const char* kNotiSectionTitle = "资讯";
    static constexpr const char* kFileSectionTitle = "资料管理";
    // Used both as the reported header height and as the height of the header view and its
    // subviews, so the two agree.
    static constexpr CGFloat kHeaderHeight = 22;
    static constexpr CGFloat kHeaderFontSize = 16;

    CInfoCollectListViewController(CGRect frame, ParamPtr param);
    ~CInfoCollectListViewController() override;
    std::string className() const override { return "CInfoCollectListViewController"; }

    void viewDidLoad() override;

    std::optional<std::vector<std::string>> rightMenuTitles() override;
    void selectRightMenuItemAtIndex(unsigned index) override;
    void startCollect() override;
    void cancelCollect() override;
    void collectToolBarConfirmBtnClecked() override;

    void infoDataUpdate() override;
    void infoDataError(const std::shared_ptr<NSError>& error) override;
    // Reloads the whole table; before the table exists it does nothing.
    void reloadData();
    bool respondsTo(CBusinessDataRequestManagerDelegate::Op op) const override;
    void beginProgressView(const Manager& manager) override;
    void endProgressView(const Manager& manager) override;

    int numberOfSectionsInTableView(UITableView& table) override;
    int numberOfRowsInSection(UITableView& table, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const NSIndexPath& path) override;
    double heightForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
    double heightForHeaderInSection(UITableView& table, int section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& table, int section) override;
    void didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
    void infoNotiTableViewCellSelectedState(CInfoNotiListCell& cell, bool state) override;
    void infoFileTableViewCellSelectedState(CInfoFileListCell& cell, bool state) override;

    // Read-only access to the manager, which is null before viewDidLoad.
    const std::shared_ptr<CInfoCollectListDataManager>& m_dataManager() const {
        return _dataManager;
    }

protected:
    // Clears every item's selection flag in both arrays.
    void resetSelectState() override;
    std::shared_ptr<CInfoCollectToolBar> createCollectToolBar() override;

private:
    // This page as its own type, for handing out weak delegate pointers.
    std::shared_ptr<CInfoCollectListViewController> page();
    void cellSelectedState(UITableViewCell& cell, bool state);

    // Created in viewDidLoad and owned here; the manager refers back to the page only weakly.
    std::shared_ptr<CInfoCollectListDataManager> _dataManager;
};
