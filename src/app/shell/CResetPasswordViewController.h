#pragma once
// The reset of a forgotten password (presented by the login's "忘记密码？"): the account, a
// verification code sent by SMS, the new password and its confirmation. Each field is
// checked when its edit ends and shows its message in a strip under its row; the submit
// row is enabled only while every field has text and none shows a message. The code
// button counts 60 s down before a new code can be asked for.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AccountFormSupport.h"
#include "CCommonTableView.h"
#include "CCommonTableViewCell.h"
#include "CViewBaseViewController.h"
#include "NSError.h"
#include "UIButton.h"
#include "UITextField.h"

class CUserManager;

class CResetPasswordViewController : public CViewBaseViewController,
                                     public CCommonTableViewDelegate,
                                     public UITextFieldDelegate {
public:
    enum Field { kAccount = 0, kCode = 1, kNewPassword = 2, kConfirmation = 3 };
    static constexpr CGFloat kRowHeight = AccountForm::kRowHeight;

    CResetPasswordViewController(CGRect frame, ParamPtr param);
    ~CResetPasswordViewController() override;
    std::string className() const override { return "CResetPasswordViewController"; }

    void viewDidLoad() override;
    void barLeftBtnClick(Object* sender) override;

    // The most characters (UTF-16 units) a field takes; 0 for no limit.
    static size_t maxLength(int tag);
    // The first failing check of the field's text (field 3 compares with field 2's text).
    std::string errorForField(int tag) const;

    void getCodeBtnClicked();
    void getCodeHelpBtnClicked();
    // Checks the field, stores or drops its message, colours it and updates its strip and
    // the submit state. Answers whether it passes.
    bool checkUserInputField(UITextField& field);
    // Every field in order; the first failing one becomes first responder.
    bool checkAllUserInput();
    static bool isSimplePassword(const std::string& text) {
        return AccountForm::isSimplePassword(text);
    }
    void updateErrorMessageForCellAtIndexPath(const NSIndexPath& indexPath);
    void updateSubmitButtonStatus();
    void inputFieldTextChange(UITextField& field);
    void resignInputFieldFirstResponder();
    void submit();

    // What the presenter learns of a successful reset, on the main thread, with the account
    // the reset was for (as typed), before the screen goes.
    using PasswordResetBlock = std::function<void(const std::string& account)>;
    void setPasswordResetBlock(PasswordResetBlock block) {
        m_passwordResetBlock = std::move(block);
    }

    // --- Fields
    bool canSubmit() const { return m_canSubmit; }
    const std::vector<std::shared_ptr<UITextField>>& arInputField() const { return m_arInputField; }
    const std::shared_ptr<UIButton>& getCodeBtn() const { return m_getCodeBtn; }
    const std::shared_ptr<CCommonTableView>& tableView() const { return m_tableView; }
    const std::map<int, std::string>& dicErrorMessage() const { return m_dicErrorMessage; }
    unsigned curEditRow() const { return m_curEditRow; }
    const AccountCodeCountdown& countdown() const { return m_countdown; }
    std::shared_ptr<CCommonTableViewCell> cellAtIndexPath(const NSIndexPath& indexPath) const;
    const std::shared_ptr<CUserManager>& userManager() const { return m_userManager; }

    // --- CCommonTableViewDelegate
    int numberOfSectionInCommonTableView(CCommonTableView&) override { return 2; }
    int commonTableViewNumberOfRowsInSection(CCommonTableView&, int section) override {
        return section == 0 ? 4 : 1;
    }
    std::shared_ptr<UITableViewCell> commonTableViewCellForRowAtIndexPath(
        CCommonTableView& table, const NSIndexPath& indexPath) override;
    CGFloat commonTableViewHeightForRowAtIndexPath(CCommonTableView&,
                                                   const NSIndexPath& indexPath) override;
    bool commonTableViewShouldHighlightRowAtIndexPath(CCommonTableView&,
                                                      const NSIndexPath& indexPath) override;
    void commonTableViewDidSelectRowAtIndexPath(CCommonTableView& table,
                                                const NSIndexPath& indexPath) override;
    CGFloat commonTableViewHeightForFooterInSection(CCommonTableView&, int section) override;
    std::shared_ptr<UIView> commonTableViewViewForFooterInSection(CCommonTableView&,
                                                                  int section) override;

    // --- UITextFieldDelegate
    void textFieldDidBeginEditing(UITextField& field) override;
    void textFieldDidEndEditing(UITextField& field) override;
    bool textFieldShouldChangeCharacters(UITextField& field, NSRange range,
                                         const std::string& replacement) override;
    bool textFieldShouldReturn(UITextField& field) override;

    // --- Keyboard
    bool keyboardWillShow(const Notification& notification) override;
    bool keyboardWillHide(const Notification& notification) override;

private:
    std::shared_ptr<CResetPasswordViewController> selfReset();
    CUserManager& manager();
    void makeCells();
    void styleSubmitCell();
    void codeAnswered(int32_t result, bool sent, const std::shared_ptr<NSError>& error);
    void resetAnswered(int32_t result, bool reset, const std::shared_ptr<NSError>& error);

    std::shared_ptr<UIButton> m_getCodeBtn;
    std::shared_ptr<CCommonTableView> m_tableView;
    bool m_canSubmit = false;
    std::vector<std::shared_ptr<UITextField>> m_arInputField;
    AccountCodeCountdown m_countdown;
    // Set by "返回": answers that arrive afterwards change nothing.
    bool m_leaving = false;
    std::shared_ptr<CUserManager> m_userManager;
    std::map<int, std::string> m_dicErrorMessage;
    // Made cells: section 0's four fields, then the submit row.
    std::vector<std::shared_ptr<CCommonTableViewCell>> m_dicCells;
    unsigned m_curEditRow = 0;
    std::shared_ptr<UIView> m_helpFooter;
    PasswordResetBlock m_passwordResetBlock;
    // The account of the reset last sent.
    std::string m_submittedAccount;
};
