#pragma once
// The password change of the logged-in user (view id 620000, from the more menu): the old
// password, the new one and its confirmation, checked in order before the request; the
// result is shown and the screen stays.

#include <memory>
#include <string>

#include "CCommonTableView.h"
#include "CCommonTableViewCell.h"
#include "CManagerService.h"
#include "CViewBaseViewController.h"
#include "UITextField.h"

class CUserManager;

class ChangePSWViewController : public CViewBaseViewController,
                                public CCommonTableViewDelegate,
                                public UITextFieldDelegate,
                                public CManagerServiceDelegate {
public:
    static constexpr int32_t kViewId = 620000;

    ChangePSWViewController(CGRect frame, ParamPtr param);
    ~ChangePSWViewController() override;
    std::string className() const override { return "ChangePSWViewController"; }

    void viewDidLoad() override;
    void barLeftBtnClick(Object* sender) override;
    void barRightBtnClick(Object* sender) override;

    // The message shown for a result of the change.
    static std::string resultMessage(int32_t result, const std::shared_ptr<NSError>& error);
    // Whether a change has been sent and its answer not yet shown (main thread): 修改 and
    // return on the confirmation do nothing meanwhile, so a quick second tap sends nothing.
    bool isChanging() const { return m_changing; }

    const std::shared_ptr<CCommonTableView>& groupView() const { return m_groupView; }
    const std::shared_ptr<UITextField>& fieldPSWOld() const { return m_fieldPSWOld; }
    const std::shared_ptr<UITextField>& fieldPSWNew() const { return m_fieldPSWNew; }
    const std::shared_ptr<UITextField>& fieldPSWReNew() const { return m_fieldPSWReNew; }

    // --- CCommonTableViewDelegate
    int commonTableViewNumberOfRowsInSection(CCommonTableView&, int) override { return 3; }
    std::shared_ptr<UITableViewCell> commonTableViewCellForRowAtIndexPath(
        CCommonTableView& table, const NSIndexPath& indexPath) override;
    bool commonTableViewShouldHighlightRowAtIndexPath(CCommonTableView&,
                                                      const NSIndexPath&) override {
        return false;
    }

    // --- UITextFieldDelegate
    bool textFieldShouldReturn(UITextField& field) override;

private:
    std::shared_ptr<ChangePSWViewController> selfChange();
    void endEditing();
    void finished(int32_t result, const std::shared_ptr<NSError>& error);

    std::shared_ptr<CCommonTableView> m_groupView;
    std::shared_ptr<UITextField> m_fieldPSWOld;
    std::shared_ptr<UITextField> m_fieldPSWNew;
    std::shared_ptr<UITextField> m_fieldPSWReNew;
    std::vector<std::shared_ptr<CCommonTableViewCell>> m_cells;
    std::shared_ptr<CUserManager> m_userManager;
    bool m_changing = false;
};
