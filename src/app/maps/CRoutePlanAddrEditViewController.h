#pragma once
// A full-screen form to type the city and the address of a route's start or end. It takes
// "keyCity" and "keyAddr" from its parameter and hands back a dictionary with the same two
// keys on "确定" (or return in the address field); "返回" cancels.

#include <memory>
#include <string>

#include "CGroupTableView.h"
#include "CViewBaseViewController.h"
#include "UITextField.h"

class CRoutePlanAddrEditViewController;

// Both operations are always sent.
class CRoutePlanAddrEditViewControllerDelegate {
public:
    virtual ~CRoutePlanAddrEditViewControllerDelegate() = default;
    virtual void routePlanAddrEditViewControllerCancelEdit(CRoutePlanAddrEditViewController&) = 0;
    // "keyCity" and "keyAddr": the texts typed.
    virtual void routePlanAddrEditViewControllerDidFinishedEdit(CRoutePlanAddrEditViewController&,
                                                                const Dictionary& values) = 0;
};

class CRoutePlanAddrEditViewController : public CViewBaseViewController,
                                         public CGroupTableViewDelegate,
                                         public UITextFieldDelegate {
public:
    static constexpr const char* kKeyCity = "keyCity";
    static constexpr const char* kKeyAddr = "keyAddr";
    static constexpr CGFloat kRowHeight = 44;

    CRoutePlanAddrEditViewController(CGRect frame, ParamPtr param);
    std::string className() const override { return "CRoutePlanAddrEditViewController"; }

    void viewDidLoad() override;
    bool textFieldShouldReturn(UITextField& textField) override;
    void barLeftBtnClick(Object* sender) override;
    void barRightBtnClick(Object* sender) override;

    unsigned numberOfGroupInGroupTableView(CGroupTableView& table) override;
    int groupTableViewNumberOfRowsInGroup(CGroupTableView& table, int group) override;
    CGFloat groupTableViewHeightForRowAtIndexPath(CGroupTableView& table,
                                                  const NSIndexPath& indexPath) override;
    std::shared_ptr<UIView> groupTableViewCellForRowAtIndexPath(
        CGroupTableView& table, const NSIndexPath& indexPath) override;

    const std::weak_ptr<CRoutePlanAddrEditViewControllerDelegate>& delegate() const {
        return m_delegate;
    }
    void setDelegate(std::weak_ptr<CRoutePlanAddrEditViewControllerDelegate> d) {
        m_delegate = std::move(d);
    }
    const std::shared_ptr<UITextField>& m_cityField() const { return _cityField; }
    const std::shared_ptr<UITextField>& m_addrField() const { return _addrField; }
    const std::shared_ptr<CGroupTableView>& m_groupTableView() const { return _groupTableView; }

private:
    std::string paramText(const char* key) const;

    std::shared_ptr<UITextField> _cityField;
    std::shared_ptr<UITextField> _addrField;
    std::shared_ptr<CGroupTableView> _groupTableView;
    std::weak_ptr<CRoutePlanAddrEditViewControllerDelegate> m_delegate;
};
