/*
 * Declares the controller of the trial application form, which serves as delegate of its own group
 * table, its text fields, the two drop-down buttons and the popup menu they open. Row names the
 * seven rows: five text rows come first, then the size and industry rows. The choices made on
 * those last two rows are kept as positions in enterpriseScaleTitles and industryTitles. Per-row
 * state (validity flags, error texts, the row being edited) sits in private members that the
 * public accessors expose read-only. The private codeAnswered and applyAnswered each take a result
 * code, a success flag and an error.
 */
#pragma once
// The trial application ("申请试用", presented by the login screen): a mobile number
// confirmed with an SMS code, the contact's name and e-mail, the enterprise's name, size
// and industry, and the agreement tick box. "提交" sends an application for an enterprise
// account; after success a confirmation page slides in.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AccountFormSupport.h"
#include "CDropDownButton.h"
#include "CEnterpriseObj.h"
#include "CGroupTableView.h"
#include "CGroupTableViewCell.h"
#include "CPopupView.h"
#include "CSelector.h"
#include "CViewBaseViewController.h"
#include "NSError.h"
#include "UIButton.h"
#include "UITextField.h"

class CUserManager;

class CApplyTrialViewController : public CViewBaseViewController,
                                  public CGroupTableViewDelegate,
                                  public UITextFieldDelegate,
                                  public CDropDownButtonDelegate,
                                  public CPopupMenuViewDelegate {
public:
    // The values are the rows' positions in the form, 0 to 6. The text rows kMobile to
    // kEnterpriseName come first and the two menu rows come last.
    enum Row {
        kMobile = 0,
        kCode = 1,
        kName = 2,
        kEmail = 3,
        kEnterpriseName = 4,
        kEnterpriseScale = 5,
        kIndustry = 6,
    };
    static constexpr CGFloat kRowHeight = 40;
    // 22 points taller than kRowHeight.
    static constexpr CGFloat kErrorRowHeight = 62;
    // The entry titles of the two menus; the selected indices and applicationRecord's scaleIndex
    // and industryIndex are positions in these lists.
    static const std::vector<std::string>& enterpriseScaleTitles();
    static const std::vector<std::string>& industryTitles();
    // The application record of the texts and the chosen positions.
    static std::shared_ptr<CEnterpriseObj> applicationRecord(const std::string& mobile,
                                                             const std::string& name,
                                                             const std::string& email,
                                                             const std::string& enterpriseName,
                                                             int scaleIndex, int industryIndex);
    // The text of the confirmation page for the applicant's name.
    static std::string confirmationText(const std::string& name);

    CApplyTrialViewController(CGRect frame, ParamPtr param);
    ~CApplyTrialViewController() override;
    std::string className() const override { return "CApplyTrialViewController"; }
    void viewDidLoad() override;
    void barLeftBtnClick(Object* sender) override;

    // Validates the text field of the row; answers whether it is valid.
    bool checkField(int row);
    void updateSubmitState();
    void getCodeBtnClicked();
    void submit();
    void showAgreement();
    void showHelp();
    void readSelectorChanged();
    // The menu of the size (kEnterpriseScale) or industry (kIndustry) row.
    void openMenu(int row);
    void chooseEntry(int row, int index);

    // --- Fields
    const std::shared_ptr<CGroupTableView>& groupTableView() const { return m_groupTableView; }
    const std::vector<std::shared_ptr<UIView>>& arrLabels() const { return m_arrLabels; }
    const std::shared_ptr<UITextField>& field(int row) const;
    const std::shared_ptr<CDropDownButton>& ddbEnterpriseScale() const {
        return m_ddbEnterpriseScale;
    }
    const std::shared_ptr<CDropDownButton>& ddbIndustry() const { return m_ddbIndustry; }
    const std::shared_ptr<UIButton>& getCodeBtn() const { return m_getCodeBtn; }
    const std::shared_ptr<CSelector>& readSelector() const { return m_readSelector; }
    int selectedEnterpriseScaleIndex() const { return m_selectedEnterpriseScaleIndex; }
    int selectedIndustryIndex() const { return m_selectedIndustryIndex; }
    bool canSubmit() const { return m_canSubmit; }
    // Starts at 0, the value of kMobile.
    unsigned curEditRow() const { return m_curEditRow; }
    const std::map<int, std::string>& dicErrorMessage() const { return m_dicErrorMessage; }
    const std::shared_ptr<CPopupMenuView>& openMenuView() const { return m_menu; }
    const std::shared_ptr<UIView>& confirmationPage() const { return m_confirmationPage; }
    const AccountCodeCountdown& countdown() const { return m_countdown; }
    std::shared_ptr<CGroupTableViewCell> cellForRow(int group, int row) const;

    // --- CGroupTableViewDelegate
    unsigned numberOfGroupInGroupTableView(CGroupTableView&) override { return 2; }
    int groupTableViewNumberOfRowsInGroup(CGroupTableView&, int group) override;
    std::shared_ptr<UIView> groupTableViewCellForRowAtIndexPath(
        CGroupTableView& table, const NSIndexPath& indexPath) override;
    CGFloat groupTableViewHeightForRowAtIndexPath(CGroupTableView& table,
                                                  const NSIndexPath& indexPath) override;
    void groupTableViewDidSelectRowAtIndexPath(CGroupTableView& table,
                                               const NSIndexPath& indexPath) override;
    std::shared_ptr<UIView> groupTableViewViewForFooterInGroup(CGroupTableView& table,
                                                               int group) override;

    // --- UITextFieldDelegate
    void textFieldDidBeginEditing(UITextField& field) override;
    void textFieldDidEndEditing(UITextField& field) override;
    bool textFieldShouldChangeCharacters(UITextField& field, NSRange range,
                                         const std::string& replacement) override;
    bool textFieldShouldReturn(UITextField& field) override;

    // --- CDropDownButtonDelegate, CPopupMenuViewDelegate
    void dropDownButtonClick(CDropDownButton& button) override;
    void popupMenuViewDidSelectTitleAtIndex(CPopupMenuView& menu, unsigned row) override;

    // --- Keyboard
    bool keyboardWillShow(const Notification& notification) override;
    bool keyboardWillHide(const Notification& notification) override;

private:
    // A shared pointer of this controller, typed as CApplyTrialViewController.
    std::shared_ptr<CApplyTrialViewController> selfTrial();
    CUserManager& manager();
    void makeControls();
    void endEditing();
    void textChanged(UITextField& field);
    void codeAnswered(int32_t result, bool sent, const std::shared_ptr<NSError>& error);
    void applyAnswered(int32_t result, bool applied, const std::shared_ptr<NSError>& error);
    void showConfirmationPage();

    std::vector<std::shared_ptr<UIView>> m_arrLabels;
    std::vector<std::shared_ptr<UITextField>> m_fields;
    std::shared_ptr<CDropDownButton> m_ddbEnterpriseScale;
    std::shared_ptr<CDropDownButton> m_ddbIndustry;
    std::shared_ptr<UIButton> m_getCodeBtn;
    std::shared_ptr<CSelector> m_readSelector;
    std::shared_ptr<CGroupTableView> m_groupTableView;
    // Both indices stay -1 until an entry is chosen.
    int m_selectedEnterpriseScaleIndex = -1;
    int m_selectedIndustryIndex = -1;
    bool m_canSubmit = false;
    unsigned m_curEditRow = 0;
    // Error texts keyed by Row value.
    std::map<int, std::string> m_dicErrorMessage;
    // Five flags, as many as the text rows kMobile to kEnterpriseName; the two menu rows are not
    // counted here.
    bool m_valid[5] = {false, false, false, false, false};
    std::shared_ptr<CUserManager> m_userManager;
    AccountCodeCountdown m_countdown;
    // Set by "返回": answers that arrive afterwards change nothing.
    bool m_leaving = false;
    std::vector<std::shared_ptr<CGroupTableViewCell>> m_cells;
    std::shared_ptr<CGroupTableViewCell> m_submitCell;
    std::shared_ptr<UIView> m_footer0;
    std::shared_ptr<UIView> m_footer1;
    std::shared_ptr<CPopupMenuView> m_menu;
    // -1 while no menu row is set; openMenu takes kEnterpriseScale or kIndustry.
    int m_menuRow = -1;
    std::shared_ptr<UIView> m_confirmationPage;
};
