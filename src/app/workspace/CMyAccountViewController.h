#pragma once
// The account card (view id 160000): the user number, the user's name, the current
// enterprise's name from the local enterprise information and the bound mobile number.

#include <memory>
#include <string>

#include "CCommonTableView.h"
#include "CViewBaseViewController.h"

class CMyAccountViewController : public CViewBaseViewController, public CCommonTableViewDelegate {
public:
    static constexpr int32_t kViewId = 160000;

    CMyAccountViewController(CGRect frame, ParamPtr param);
    std::string className() const override { return "CMyAccountViewController"; }
    void viewDidLoad() override;
    void barLeftBtnClick(Object* sender) override;

    // The row's title and value.
    std::string titleForRow(int row) const;
    std::string valueForRow(int row) const;
    // The enterprise's full name, else its short name; empty without local information.
    static std::string enterpriseName(int32_t enterpriseNumber);
    // The enterprise's full name only; empty when it has none or without local information.
    static std::string enterpriseFullName(int32_t enterpriseNumber);
    const std::shared_ptr<CCommonTableView>& groupView() const { return m_groupView; }

    int commonTableViewNumberOfRowsInSection(CCommonTableView& table, int section) override;
    std::shared_ptr<UITableViewCell> commonTableViewCellForRowAtIndexPath(
        CCommonTableView& table, const NSIndexPath& indexPath) override;
    bool commonTableViewShouldHighlightRowAtIndexPath(CCommonTableView&,
                                                      const NSIndexPath&) override {
        return false;
    }

private:
    std::shared_ptr<CCommonTableView> m_groupView;
};
