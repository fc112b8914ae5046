/*
 * Runs the password reset screen: section 0 of the table holds four input rows (account, code, new
 * password, confirmation) and section 1 the submit row, with a hint footer and a help-link footer.
 * A field is checked when its editing ends and, once it shows an error, again on each change.
 * Errors kept in m_dicErrorMessage make their rows taller and, together with empty fields, decide
 * m_canSubmit. The code button requests a code for the account and starts a countdown on the
 * button; submit checks every field, then sends the reset. Answers come back through
 * AccountForm::answerOnMain with a weak pointer and are dropped once m_leaving is set.
 */
#include "CResetPasswordViewController.h"

#include "CAlertView.h"
#include "CUserManager.h"
#include "CVerifyCodeHelpViewController.h"
#include "Dispatch.h"
#include "Keyboard.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIImage.h"
#include "UIImageView.h"
#include "UINotifications.h"

namespace {

// Return key type of the account field; its return moves focus to the code field (see
// textFieldShouldReturn).
constexpr UIReturnKeyType kResetReturnNext = 4;
constexpr CGFloat kResetInset = 15;
// Width of the get-code button; the code field is narrowed by this plus 2 points to leave room for
// the separator.
constexpr CGFloat kResetCodeButtonWidth = 100;

}  // namespace

CResetPasswordViewController::CResetPasswordViewController(CGRect frame, ParamPtr param)
    : CViewBaseViewController(frame, std::move(param)) {
    // Registers the optional table delegate calls this controller answers, including footer height
    // and footer view, so both section footers are asked for.
    CCommonTableViewDelegate::setResponds(
        {CCommonTableViewDelegateOp::NumberOfSections, CCommonTableViewDelegateOp::HeightForRow,
         CCommonTableViewDelegateOp::ShouldHighlightRow, CCommonTableViewDelegateOp::DidSelectRow,
         CCommonTableViewDelegateOp::HeightForFooter, CCommonTableViewDelegateOp::ViewForFooter});
    UITextFieldDelegate::setResponds(
        {UITextFieldDelegateOp::DidBeginEditing, UITextFieldDelegateOp::DidEndEditing,
         UITextFieldDelegateOp::ShouldChangeCharacters, UITextFieldDelegateOp::ShouldReturn});
}

// Stops the keyboard observer and the countdown so neither keeps calling into this controller.
CResetPasswordViewController::~CResetPasswordViewController() {
    removeKeyboardObserver();
    m_countdown.stop();
    // A request still under way ends; its answer finds no screen.
    if (m_userManager) m_userManager->terminateRequestAsyncComplete();
}

std::shared_ptr<CResetPasswordViewController> CResetPasswordViewController::selfReset() {
    return std::static_pointer_cast<CResetPasswordViewController>(self());
}

// The manager is created on the first request only, so the destructor terminates a request only
// when one could have been made.
CUserManager& CResetPasswordViewController::manager() {
    if (!m_userManager) m_userManager = std::make_shared<CUserManager>();
    return *m_userManager;
}

// Per-field length limit in UTF-16 units: 6 for the code, 16 for both passwords, and 0 (no limit)
// for the account and any other tag.
size_t CResetPasswordViewController::maxLength(int tag) {
    switch (tag) {
        case kCode:
            return 6;
        case kNewPassword:
        case kConfirmation:
            return 16;
        default:
            return 0;
    }
}

// Cells are made before the table so the first reloadData finds them; the account field gets focus
// last, after the keyboard observer is in place.
void CResetPasswordViewController::viewDidLoad() {
    CViewBaseViewController::viewDidLoad();
    createNavigationBar(Value("修改密码"), "返回", "");
    const CGRect bounds = view()->bounds();
    // The table starts at the top of the view; this offset becomes both the top inset and the
    // negated initial scroll, so the first row sits just below the bar.
    const CGFloat top = VclContentStartY() + kNavigationBarHeight;
    makeCells();
    // The list covers the whole view and scrolls under the bar, its content starting below it.
    m_tableView = std::make_shared<CCommonTableView>(bounds);
    m_tableView->tableView()->setShowsVerticalScrollIndicator(false);
    m_tableView->tableView()->setContentInset(UIEdgeInsets{top, 0, 0, 0});
    m_tableView->tableView()->setContentOffset(CGPoint{0, -top});
    m_tableView->setDelegate(std::weak_ptr<CCommonTableViewDelegate>(selfReset()));
    view()->insertSubview(m_tableView, 0);
    m_tableView->reloadData();
    addKeyboardObserver();
    m_arInputField[kAccount]->becomeFirstResponder();
}

// Builds one cell per tag in order, so m_arInputField and m_dicCells are both indexed by tag; the
// submit row is appended as index 4, and the help footer is made once here.
void CResetPasswordViewController::makeCells() {
    const CGFloat width = view()->bounds().size.width;
    struct FieldRow {
        const char* placeholder;
        bool number;
        bool secure;
    };
    const FieldRow rows[] = {{"请输入您的帐号", true, false},
                             {"请输入验证码", true, false},
                             {"请输入新密码", false, true},
                             {"请输入确认密码", false, true}};
    // Actions capture this weak pointer, so the fields and buttons do not keep the controller
    // alive and do nothing after it is gone.
    std::weak_ptr<CResetPasswordViewController> weak = selfReset();
    for (int tag = 0; tag < 4; ++tag) {
        const FieldRow& row = rows[tag];
        auto cell = std::make_shared<CCommonTableViewCell>(0, "");
        cell->setFrame(CGRectMake(0, 0, width, kRowHeight));
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        // Only the code row is shortened. With a width of 320 the field spans 15 to 203, the
        // separator sits at 203 and the button spans 205 to 305, ending one inset from the edge.
        const CGFloat right = tag == kCode ? kResetCodeButtonWidth + 2 : 0;
        auto field = std::make_shared<UITextField>(
            CGRectMake(kResetInset, 0, width - 2 * kResetInset - right, kRowHeight));
        field->setTag(tag);
        field->setPlaceholder(row.placeholder);
        field->setAccessibilityLabel(row.placeholder);
        field->setFont(UIFont::systemFontOfSize(16));
        field->setClearButtonMode(UITextFieldViewMode::WhileEditing);
        // Account and code use the number pad; the two password rows use secure entry instead.
        if (row.number) field->setKeyboardType(UIKeyboardTypeNumberPad);
        field->setSecureTextEntry(row.secure);
        field->setReturnKeyType(tag == kAccount ? kResetReturnNext : UIReturnKeyDone);
        field->setDelegate(std::weak_ptr<UITextFieldDelegate>(weak.lock()));
        // Each edit forwards to inputFieldTextChange, which re-checks only fields already showing
        // an error.
        field->addTarget(
            this,
            UIControlAction{"changed",
                            [weak](UIControl& sender, UIEvent*) {
                                if (auto me = weak.lock())
                                    me->inputFieldTextChange(static_cast<UITextField&>(sender));
                            }},
            UIControlEventEditingChanged);
        cell->addSubview(field);
        // The code row alone gets the separator and the get-code button at its right edge.
        if (tag == kCode) {
            auto sep = std::make_shared<UIImageView>(
                CGRectMake(width - kResetInset - kResetCodeButtonWidth - 2, 7, 1, kRowHeight - 14));
            sep->setImage(UIImage::imageNamed("gtv_cell_sepline"));
            cell->addSubview(sep);
            m_getCodeBtn = UIButton::buttonWithType(UIButtonType::Custom);
            m_getCodeBtn->setFrame(CGRectMake(width - kResetInset - kResetCodeButtonWidth, 0,
                                              kResetCodeButtonWidth, kRowHeight));
            m_getCodeBtn->setTitle(AccountForm::kCodeButtonTitle, UIControlStateNormal);
            m_getCodeBtn->titleLabel()->setFont(UIFont::systemFontOfSize(14));
            m_getCodeBtn->setTitleColor(UIColorExtend::colorWithHex(0x3498DB),
                                        UIControlStateNormal);
            m_getCodeBtn->setTitleColor(UIColorExtend::colorWithHex(0x2980B9),
                                        UIControlStateHighlighted);
            m_getCodeBtn->setTitleColor(UIColor::grayColor(), UIControlStateDisabled);
            m_getCodeBtn->addTarget(this,
                                    UIControlAction{"code",
                                                    [weak](UIControl&, UIEvent*) {
                                                        if (auto me = weak.lock())
                                                            me->getCodeBtnClicked();
                                                    }},
                                    UIControlEventTouchUpInside);
            cell->addSubview(m_getCodeBtn);
        }
        m_arInputField.push_back(field);
        m_dicCells.push_back(cell);
    }
    // The submit row must stay at index 4: styleSubmitCell and cellAtIndexPath both rely on that
    // position.
    m_dicCells.push_back(AccountForm::makeSubmitRow(width, kRowHeight, kResetInset));
    styleSubmitCell();
    m_helpFooter = AccountForm::helpLinkFooter(width, 50, [weak] {
        if (auto me = weak.lock()) me->getCodeHelpBtnClicked();
    });
}

void CResetPasswordViewController::styleSubmitCell() {
    // Does nothing before makeCells has appended the submit row.
    if (m_dicCells.size() < 5) return;
    AccountForm::styleSubmitRow(*m_dicCells[4], m_canSubmit);
}

std::shared_ptr<CCommonTableViewCell> CResetPasswordViewController::cellAtIndexPath(
    const NSIndexPath& indexPath) const {
    // Section 0 rows map to their tag; any row of section 1 maps to the submit row at 4. An index
    // past the end gives null.
    const size_t index = indexPath.section() == 0 ? static_cast<size_t>(indexPath.row()) : 4;
    return index < m_dicCells.size() ? m_dicCells[index] : nullptr;
}

std::shared_ptr<UITableViewCell> CResetPasswordViewController::commonTableViewCellForRowAtIndexPath(
    CCommonTableView&, const NSIndexPath& indexPath) {
    return cellAtIndexPath(indexPath);
}

CGFloat CResetPasswordViewController::commonTableViewHeightForRowAtIndexPath(
    CCommonTableView&, const NSIndexPath& indexPath) {
    // A row with a kept error grows by the strip height so the message can show under the field.
    if (indexPath.section() == 0 && m_dicErrorMessage.count(indexPath.row()))
        return kRowHeight + AccountForm::kStripHeight;
    return kRowHeight;
}

bool CResetPasswordViewController::commonTableViewShouldHighlightRowAtIndexPath(
    CCommonTableView&, const NSIndexPath& indexPath) {
    // The submit row highlights and responds only while m_canSubmit is true.
    return indexPath.section() == 1 && m_canSubmit;
}

void CResetPasswordViewController::commonTableViewDidSelectRowAtIndexPath(
    CCommonTableView& table, const NSIndexPath& indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    if (indexPath.section() == 1 && m_canSubmit) submit();
}

CGFloat CResetPasswordViewController::commonTableViewHeightForFooterInSection(CCommonTableView&,
                                                                              int section) {
    // Section 0 gets the 30-point hint about the bound mobile number; section 1 gets the 50-point
    // help footer.
    return section == 0 ? 30 : 50;
}

std::shared_ptr<UIView> CResetPasswordViewController::commonTableViewViewForFooterInSection(
    CCommonTableView&, int section) {
    if (section == 1) return m_helpFooter;
    const CGFloat width = view()->bounds().size.width;
    // The hint footer is built anew on each call rather than kept.
    auto label = std::make_shared<UILabel>(CGRectMake(kResetInset, 0, width - 2 * kResetInset, 30));
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(UIFont::systemFontOfSize(13));
    label->setTextColor(UIColor::grayColor());
    label->setText("提示：验证码发送到与您帐号绑定的手机号码");
    auto footer = std::make_shared<UIView>(CGRectMake(0, 0, width, 30));
    footer->addSubview(label);
    return footer;
}

// Reads the text by tag; a tag outside 0 to 3 gives empty text and an empty message. The
// confirmation check compares against the current new-password text.
std::string CResetPasswordViewController::errorForField(int tag) const {
    const std::string text =
        tag >= 0 && tag < 4 ? m_arInputField[static_cast<size_t>(tag)]->text() : "";
    switch (tag) {
        case kAccount:
            return AccountForm::resetAccountError(text);
        case kCode:
            return AccountForm::resetCodeError(text);
        case kNewPassword:
            return AccountForm::resetNewPasswordError(text);
        case kConfirmation:
            return AccountForm::resetConfirmError(text, m_arInputField[kNewPassword]->text());
        default:
            return {};
    }
}

// Stores or clears the row's error through keepRowError, colours the text red on error, refreshes
// that row's strip and the submit state, and returns true when the field passes.
bool CResetPasswordViewController::checkUserInputField(UITextField& field) {
    const int tag = static_cast<int>(field.tag());
    const std::string message = errorForField(tag);
    AccountForm::keepRowError(m_dicErrorMessage, tag, message);
    field.setTextColor(message.empty() ? UIColor::blackColor() : UIColor::redColor());
    updateErrorMessageForCellAtIndexPath(NSIndexPath(0, tag));
    updateSubmitButtonStatus();
    return message.empty();
}

// Checks in tag order and stops at the first failing field, focusing it; fields after it are not
// checked in that pass.
bool CResetPasswordViewController::checkAllUserInput() {
    for (const auto& field : m_arInputField) {
        if (!checkUserInputField(*field)) {
            field->becomeFirstResponder();
            return false;
        }
    }
    return true;
}

void CResetPasswordViewController::updateErrorMessageForCellAtIndexPath(
    const NSIndexPath& indexPath) {
    auto it = m_dicErrorMessage.find(indexPath.row());
    const std::string message = it == m_dicErrorMessage.end() ? "" : it->second;
    AccountForm::updateErrorStrip(m_tableView, cellAtIndexPath(indexPath), kRowHeight, message);
}

// Submit is enabled only when no error is kept and no field is empty; the row is restyled only
// when that result changes.
void CResetPasswordViewController::updateSubmitButtonStatus() {
    bool can = m_dicErrorMessage.empty();
    for (const auto& field : m_arInputField)
        if (field->text().empty()) can = false;
    if (can == m_canSubmit) return;
    m_canSubmit = can;
    styleSubmitCell();
}

// A field without an error is not checked while typing. When a corrected new password passes, a
// confirmation already in error is checked again, because its result depends on the new password.
void CResetPasswordViewController::inputFieldTextChange(UITextField& field) {
    const int tag = static_cast<int>(field.tag());
    if (m_dicErrorMessage.count(tag)) {
        const bool passes = checkUserInputField(field);
        if (passes && tag == kNewPassword && m_dicErrorMessage.count(kConfirmation))
            checkUserInputField(*m_arInputField[kConfirmation]);
    }
    updateSubmitButtonStatus();
}

void CResetPasswordViewController::resignInputFieldFirstResponder() {
    for (const auto& field : m_arInputField)
        if (field->isEditing()) field->resignFirstResponder();
}

// The row being edited is remembered so the keyboard inset can keep that row visible.
void CResetPasswordViewController::textFieldDidBeginEditing(UITextField& field) {
    m_curEditRow = static_cast<unsigned>(field.tag());
}

void CResetPasswordViewController::textFieldDidEndEditing(UITextField& field) {
    checkUserInputField(field);
}

bool CResetPasswordViewController::textFieldShouldChangeCharacters(UITextField& field,
                                                                   NSRange range,
                                                                   const std::string& replacement) {
    // A limit of 0 accepts every edit; otherwise acceptsEdit decides from the current text, the
    // range and the replacement.
    const size_t limit = maxLength(static_cast<int>(field.tag()));
    return limit == 0 || AccountForm::acceptsEdit(field.text(), range, replacement, limit);
}

// Return on the account field moves focus to the code field; on any other field it dismisses the
// keyboard.
bool CResetPasswordViewController::textFieldShouldReturn(UITextField& field) {
    if (field.tag() == kAccount)
        m_arInputField[kCode]->becomeFirstResponder();
    else
        field.resignFirstResponder();
    return true;
}

// No request is sent unless the account passes its check; on failure the account field keeps
// focus.
void CResetPasswordViewController::getCodeBtnClicked() {
    UITextField& account = *m_arInputField[kAccount];
    if (!checkUserInputField(account)) {
        account.becomeFirstResponder();
        return;
    }
    resignInputFieldFirstResponder();
    beginProgressViewPanel("请求发送中");
    std::weak_ptr<CResetPasswordViewController> weak = selfReset();
    manager().getSafeCodeWithMobileNumber(
        account.text(), std::nullopt,
        AccountForm::answerOnMain(weak, &CResetPasswordViewController::codeAnswered));
}

// The progress panel ends before the m_leaving check, so it is closed even when the answer is
// ignored. A code counts as sent only when result is 1 and sent is true.
void CResetPasswordViewController::codeAnswered(int32_t result, bool sent,
                                                const std::shared_ptr<NSError>& error) {
    endProgressViewPanel();
    if (m_leaving) return;
    if (result == 1 && sent) {
        m_getCodeBtn->setEnabled(false);
        // The title shows the full count at once, before the countdown's first tick.
        m_getCodeBtn->setTitle(std::to_string(AccountCodeCountdown::kSeconds) + "s",
                               UIControlStateNormal);
        std::weak_ptr<UIButton> button = m_getCodeBtn;
        // The button is captured weakly; each tick above zero shows the remaining seconds, and at
        // zero the button is enabled again and retitled.
        m_countdown.start([button](int remaining) {
            auto b = button.lock();
            if (!b) return;
            if (remaining > 0) {
                b->setTitle(std::to_string(remaining) + "s", UIControlStateNormal);
                return;
            }
            b->setEnabled(true);
            b->setTitle("点击获取", UIControlStateNormal);
        });
        AccountForm::showCodeSent();
        return;
    }
    // Any other outcome shows the server's message when it has one, else the default text.
    UIAlertViewExtend::showErrorMsg(AccountForm::serverMessageOr(error, "获取验证码失败！"));
}

// On failed checks the submit state is recomputed, since checkAllUserInput may have stopped before
// checking later fields.
void CResetPasswordViewController::submit() {
    resignInputFieldFirstResponder();
    if (!checkAllUserInput()) {
        updateSubmitButtonStatus();
        return;
    }
    beginProgressViewPanel("密码修改中...");
    std::weak_ptr<CResetPasswordViewController> weak = selfReset();
    // The account is stored so the success block receives the account that was sent, even if the
    // field changes meanwhile.
    m_submittedAccount = m_arInputField[kAccount]->text();
    manager().resetPasswordWithUserName(
        m_submittedAccount, "", m_arInputField[kCode]->text(), m_arInputField[kNewPassword]->text(),
        AccountForm::answerOnMain(weak, &CResetPasswordViewController::resetAnswered));
}

void CResetPasswordViewController::resetAnswered(int32_t result, bool reset,
                                                 const std::shared_ptr<NSError>& error) {
    endProgressViewPanel();
    if (m_leaving) return;
    // On success the block runs before the dismiss, then the info message shows the server's text
    // or the default.
    if (result == 1 && reset) {
        if (m_passwordResetBlock) m_passwordResetBlock(m_submittedAccount);
        dismissViewControllerAnimated(true);
        UIAlertViewExtend::showInfoMsg(AccountForm::serverMessageOr(error, "密码重置成功！"));
        return;
    }
    UIAlertViewExtend::showErrorMsg(AccountForm::serverMessageOr(error, "密码重置失败！"));
}

void CResetPasswordViewController::getCodeHelpBtnClicked() {
    resignInputFieldFirstResponder();
    auto help = std::make_shared<CVerifyCodeHelpViewController>(view()->bounds(), nullptr);
    presentViewController(help, true, [] {});
}

// Setting m_leaving first makes any answer that arrives after the dismiss do nothing.
void CResetPasswordViewController::barLeftBtnClick(Object*) {
    m_leaving = true;
    m_countdown.stop();
    resignInputFieldFirstResponder();
    dismissViewControllerAnimated(true);
}

// Acts only when the base class handles the notification; the table is inset above the keyboard,
// given the row being edited.
bool CResetPasswordViewController::keyboardWillShow(const Notification& notification) {
    if (!CViewBaseViewController::keyboardWillShow(notification)) return false;
    AccountForm::insetAboveKeyboard(notification, m_tableView ? m_tableView->tableView() : nullptr,
                                    static_cast<int>(m_curEditRow), false);
    return true;
}

// Clears that inset again when the keyboard hides, again only when the base class handles it.
bool CResetPasswordViewController::keyboardWillHide(const Notification& notification) {
    if (!CViewBaseViewController::keyboardWillHide(notification)) return false;
    AccountForm::clearKeyboardInset(notification, m_tableView ? m_tableView->tableView() : nullptr);
    return true;
}
