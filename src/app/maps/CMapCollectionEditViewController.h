#pragma once
// The favourite edit screen "收藏点编辑" (view id 540000): the favourite's alias and
// address, saved with "确定". The edit works on a copy: the favourite shown on the map and
// in the list takes the new texts only once the store has saved them, and then hears
// "kUserMapUpdateAnnotationData"; a failed save leaves it as it was and shows the error.

#include <memory>
#include <string>

#include "CGroupTableView.h"
#include "CViewBaseViewController.h"
#include "FavoriteAnnotationObj.h"
#include "UITextField.h"

class CMapCollectionEditViewController;

inline constexpr const char* kUserMapUpdateAnnotationData = "kUserMapUpdateAnnotationData";
inline constexpr const char* kUserMapDeleteFavoriteAnnotation = "kUserMapDeleteFavoriteAnnotation";

class CMapCollectionEditViewControllerDelegate {
public:
    virtual ~CMapCollectionEditViewControllerDelegate() = default;
    virtual void mapCollectionEditViewControllerReturnBtnClicked(
        CMapCollectionEditViewController& screen) = 0;
};

class CMapCollectionEditViewController : public CViewBaseViewController,
                                         public CGroupTableViewDelegate,
                                         public UITextFieldDelegate {
public:
    static constexpr int32_t kViewId = 540000;
    static constexpr const char* kSaveFailed = "修改结果存储失败！";

    // The favourite is the parameter's "1".
    CMapCollectionEditViewController(CGRect frame, ParamPtr param);
    std::string className() const override { return "CMapCollectionEditViewController"; }

    void viewDidLoad() override;
    void barLeftBtnClick(Object* sender) override;
    bool textFieldShouldReturn(UITextField& textField) override;
    // Stores the typed texts (see the class comment).
    void saveModify();

    unsigned numberOfGroupInGroupTableView(CGroupTableView& table) override;
    int groupTableViewNumberOfRowsInGroup(CGroupTableView& table, int group) override;
    CGFloat groupTableViewHeightForRowAtIndexPath(CGroupTableView& table,
                                                  const NSIndexPath& indexPath) override;
    std::shared_ptr<UIView> groupTableViewCellForRowAtIndexPath(
        CGroupTableView& table, const NSIndexPath& indexPath) override;
    void groupTableViewDidSelectRowAtIndexPath(CGroupTableView& table,
                                               const NSIndexPath& indexPath) override;

    const std::weak_ptr<CMapCollectionEditViewControllerDelegate>& delegate() const {
        return m_delegate;
    }
    void setDelegate(std::weak_ptr<CMapCollectionEditViewControllerDelegate> d) {
        m_delegate = std::move(d);
    }
    const std::shared_ptr<FavoriteAnnotationObj>& favObj() const { return m_favObj; }
    const std::shared_ptr<UITextField>& aliasNameField() const { return _aliasNameField; }
    const std::shared_ptr<UITextField>& addrField() const { return _addrField; }
    const std::shared_ptr<CGroupTableView>& tableView() const { return _tableView; }

private:
    std::shared_ptr<CGroupTableView> _tableView;
    std::shared_ptr<UITextField> _aliasNameField;
    std::shared_ptr<UITextField> _addrField;
    std::weak_ptr<CMapCollectionEditViewControllerDelegate> m_delegate;
    std::shared_ptr<FavoriteAnnotationObj> m_favObj;
    // A save runs or has succeeded (the screen is leaving): 确定 does nothing.
    bool m_saving = false;
};
