/*
 * Declares the quick-experience form controller, which is its own table data source, text-field
 * delegate and service delegate. The table has two groups, three rows and then one, served from
 * m_cells through cellForRow. Each text field's validation message is kept in m_dicErrorMessage,
 * and checkUserInputField feeds updateSubmitState, which sets m_canSubmit. The code button uses
 * m_countdown. Answers arrive through codeAnswered and registerAnswered, and both are read against
 * m_leaving.
 */
#pragma once
// The form of the demo sign-in: a mobile number, the SMS code asked for with the code
// button (60 s countdown), and "提交", which registers the visitor in the demonstration
// enterprise and slides in the notes page with the registration object.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AccountFormSupport.h"
#include "CGroupTableView.h"
#include "CGroupTableViewCell.h"
#include "CManagerService.h"
#include "CRegisterObj.h"
#include "CRoleSelector.h"
#include "CViewBaseViewController.h"
#include "UIButton.h"
#include "UITextField.h"

class CUserManager;

class CQuickExperienceViewController : public CViewBaseViewController,
                                       public CGroupTableViewDelegate,
                                       public UITextFieldDelegate,
                                       public CManagerServiceDelegate {
public:
    // A fixed value shared by every instance; its meaning is not explained here.
    static constexpr int32_t kEnterpriseNumber = 1007607;
    // Tags telling the phone field from the verification field inside the shared
    // UITextFieldDelegate callbacks, which receive only the field.
    static constexpr int kPhoneTag = 1;
    static constexpr int kVerifyTag = 2;
    // Length caps for the two fields, in the same unit used by textFieldShouldChangeCharacters.
    static constexpr size_t kPhoneLimit = 11;
    static constexpr size_t kVerifyLimit = 6;
    // Both are shared statics returned by reference, so callers must not hold a copy of the
    // address past the program's lifetime assumptions of static storage.
    static const std::vector<std::string>& roleCodes();
    static const std::string& headerText();

    CQuickExperienceViewController(CGRect frame, ParamPtr param);
    ~CQuickExperienceViewController() override;
    std::string className() const override { return "CQuickExperienceViewController"; }
    void viewDidLoad() override;
    void barLeftBtnClick(Object* sender) override;

    // Validates the field, stores or drops its message, updates its strip and the submit
    // state; answers whether it is valid.
    bool checkUserInputField(UITextField& field);
    void updateSubmitState();
    void getCodeBtnClicked();
    void submit();
    void helpBtnClicked();

    // --- Fields (made on first use)
    const std::shared_ptr<CGroupTableView>& groupTableView() const { return m_groupTableView; }
    // False until updateSubmitState decides otherwise.
    bool canSubmit() const { return m_canSubmit; }
    const std::shared_ptr<UITextField>& inputFieldPhoneNumber();
    const std::shared_ptr<UITextField>& inputFieldVerify();
    const std::shared_ptr<UIButton>& getCodeBtn();
    const std::shared_ptr<CRoleSelector>& roleSelector();
    const std::shared_ptr<CUserManager>& userManager();
    // Last row that began editing; starts at 0 before any field is touched.
    unsigned curEditRow() const { return m_curEditRow; }
    const std::map<int, std::string>& dicErrorMessage() const { return m_dicErrorMessage; }
    const AccountCodeCountdown& countdown() const { return m_countdown; }
    std::shared_ptr<CGroupTableViewCell> cellForRow(int group, int row) const;

    // --- CGroupTableViewDelegate
    unsigned numberOfGroupInGroupTableView(CGroupTableView&) override { return 2; }
    // Group 0 holds three rows and group 1 one row, matching the four entries of m_cells, so
    // cellForRow(1, 0) is the submit row.
    int groupTableViewNumberOfRowsInGroup(CGroupTableView&, int group) override {
        return group == 0 ? 3 : 1;
    }
    std::shared_ptr<UIView> groupTableViewCellForRowAtIndexPath(
        CGroupTableView& table, const NSIndexPath& indexPath) override;
    CGFloat groupTableViewHeightForRowAtIndexPath(CGroupTableView& table,
                                                  const NSIndexPath& indexPath) override;
    void groupTableViewDidSelectRowAtIndexPath(CGroupTableView& table,
                                               const NSIndexPath& indexPath) override;
    std::shared_ptr<UIView> groupTableViewViewForHeaderInGroup(CGroupTableView& table,
                                                               int group) override;
    std::shared_ptr<UIView> groupTableViewViewForFooterInGroup(CGroupTableView& table,
                                                               int group) override;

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
    std::shared_ptr<CQuickExperienceViewController> selfQuick();
    void makeCells();
    void endEditing();
    void textChanged(UITextField& field);
    // `sent` and `result` arrive separately from `error`, so a reply can carry a result without a
    // sent flag.
    void codeAnswered(int32_t result, bool sent, const std::shared_ptr<NSError>& error);
    void registerAnswered(int32_t result, const std::shared_ptr<CRegisterObj>& registerObj,
                          const std::shared_ptr<NSError>& error);

    std::shared_ptr<CGroupTableView> m_groupTableView;
    // Cached result of the last updateSubmitState; the submit row's look follows it.
    bool m_canSubmit = false;
    std::shared_ptr<UITextField> m_inputFieldPhoneNumber;
    std::shared_ptr<UITextField> m_inputFieldVerify;
    std::shared_ptr<UIButton> m_getCodeBtn;
    std::shared_ptr<CRoleSelector> m_roleSelector;
    std::shared_ptr<CUserManager> m_userManager;
    unsigned m_curEditRow = 0;
    // Only invalid fields have an entry; an empty map is one of the conditions for submitting.
    std::map<int, std::string> m_dicErrorMessage;
    AccountCodeCountdown m_countdown;
    // Set by "返回": answers that arrive afterwards change nothing.
    bool m_leaving = false;
    // Group 0's three rows, then the submit row.
    std::vector<std::shared_ptr<CGroupTableViewCell>> m_cells;
};
