#pragma once
// The favourites list "我的收藏" (view id 510000): every favourite of the current
// enterprise with its title and address. A tap shows the favourite on the map; the swipe
// menu of a row edits ("编辑", the edit screen presented over the list) or deletes ("删除")
// it. At most one row's menu is open; scrolling closes it.

#include <memory>
#include <string>
#include <vector>

#include "CMapCollectionEditViewController.h"
#include "CSwipeHiddenMenuCell.h"
#include "CViewBaseViewController.h"
#include "FavoriteAnnotationObj.h"
#include "NotificationCenter.h"
#include "UITableView.h"

class CMapCollectionListViewController : public CViewBaseViewController,
                                         public UITableViewDataSource,
                                         public UITableViewDelegate,
                                         public CSwipeHiddenMenuCellDelegate,
                                         public CMapCollectionEditViewControllerDelegate {
public:
    static constexpr int32_t kViewId = 510000;
    static constexpr double kRowHeight = 60;

    CMapCollectionListViewController(CGRect frame, ParamPtr param);
    ~CMapCollectionListViewController() override;
    std::string className() const override { return "CMapCollectionListViewController"; }

    void viewDidLoad() override;
    void barLeftBtnClick(Object* sender) override;

    int numberOfRowsInSection(UITableView& table, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const NSIndexPath& path) override;
    double heightForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
    void didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
    void scrollViewDidScroll(UIScrollView& scrollView) override;

    void swipeHiddenMenuCellDidClickMenuItemAtIndex(CSwipeHiddenMenuCell& cell,
                                                    unsigned index) override;
    void swipeHiddenMenuCellScrollingToState(CSwipeHiddenMenuCell& cell, int state) override;
    void mapCollectionEditViewControllerReturnBtnClicked(
        CMapCollectionEditViewController& screen) override;
    // A favourite saved by the edit screen: its row is shown anew.
    void collectionDataUpdate(const Notification& notification);

    const std::shared_ptr<UITableView>& annotationsTableView() const { return m_tableView; }
    const std::vector<std::shared_ptr<FavoriteAnnotationObj>>& arCollectedObjs() const {
        return m_arCollectedObjs;
    }
    CSwipeHiddenMenuCell* curUnfoldCell() const { return _curUnfoldCell; }

private:
    int rowOf(const FavoriteAnnotationObj& obj) const;

    CSwipeHiddenMenuCell* _curUnfoldCell = nullptr;
    std::shared_ptr<UITableView> m_tableView;
    std::vector<std::shared_ptr<FavoriteAnnotationObj>> m_arCollectedObjs;
};
