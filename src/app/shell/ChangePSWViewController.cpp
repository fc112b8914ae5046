/*
 * Builds three secure rows for the old, new and confirmed password, and return moves focus down
 * them. On 修改 the fields are checked with the form rules against the context's stored password
 * before the change is sent on a background queue. The answer is brought back to the main thread
 * and shown as an info or error alert. m_changing spans the time from send to answer, and the user
 * manager is made once and reused.
 */
#include "ChangePSWViewController.h"

#include "AccountFormSupport.h"
#include "CAlertView.h"
#include "CContext.h"
#include "CUserManager.h"
#include "Dispatch.h"

namespace {

// Return key type of the old and new password rows; the confirmation row uses Done instead.
constexpr UIReturnKeyType kChangePSWReturnNext = 4;

}  // namespace

ChangePSWViewController::ChangePSWViewController(CGRect frame, ParamPtr param)
    : CViewBaseViewController(frame, std::move(param)) {
    // Declares which optional delegate calls this screen answers: row highlighting and the return
    // key.
    CCommonTableViewDelegate::setResponds({CCommonTableViewDelegateOp::ShouldHighlightRow});
    UITextFieldDelegate::setResponds({UITextFieldDelegateOp::ShouldReturn});
}

ChangePSWViewController::~ChangePSWViewController() {
    // A change still under way goes on without a screen to report to.
    if (m_userManager) m_userManager->setDelegate({});
}

std::shared_ptr<ChangePSWViewController> ChangePSWViewController::selfChange() {
    return std::static_pointer_cast<ChangePSWViewController>(self());
}

void ChangePSWViewController::viewDidLoad() {
    CViewBaseViewController::viewDidLoad();
    createNavigationBar(Value("修改密码"), "返回", "修改");
    const CGRect bounds = view()->bounds();
    const CGFloat top = VclContentStartY() + kNavigationBarHeight;
    struct Row {
        const char* title;
        const char* placeholder;
        UIReturnKeyType returnKey;
        std::shared_ptr<UITextField>* field;
    };
    const Row rows[] = {
        {"旧密码", "请输入您的当前密码", kChangePSWReturnNext, &m_fieldPSWOld},
        {"新密码", "请输入您的新密码", kChangePSWReturnNext, &m_fieldPSWNew},
        {"确认新密码", "请再次输入您的新密码", UIReturnKeyDone, &m_fieldPSWReNew},
    };
    for (const Row& row : rows) {
        auto cell = std::make_shared<CCommonTableViewCell>(3, "");
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        cell->titleLable()->setText(row.title);
        UITextField* field = cell->infoTextField();
        field->setPlaceholder(row.placeholder);
        field->setAccessibilityLabel(row.placeholder);
        field->setSecureTextEntry(true);
        field->setClearButtonMode(UITextFieldViewMode::WhileEditing);
        field->setReturnKeyType(row.returnKey);
        // Each field holds only a weak delegate reference to the screen.
        field->setDelegate(std::weak_ptr<UITextFieldDelegate>(selfChange()));
        // The cells own their fields; the screen keeps them through the cells.
        *row.field = std::shared_ptr<UITextField>(cell, field);
        m_cells.push_back(cell);
    }
    m_groupView = std::make_shared<CCommonTableView>(
        CGRectMake(0, top, bounds.size.width, bounds.size.height - top));
    m_groupView->setDelegate(std::weak_ptr<CCommonTableViewDelegate>(selfChange()));
    view()->addSubview(m_groupView);
    m_groupView->reloadData();
    // The screen opens with the keyboard on the old password.
    m_fieldPSWOld->becomeFirstResponder();
}

std::shared_ptr<UITableViewCell> ChangePSWViewController::commonTableViewCellForRowAtIndexPath(
    CCommonTableView&, const NSIndexPath& indexPath) {
    const auto row = static_cast<size_t>(indexPath.row());
    // Rows past the three built cells get no cell.
    return row < m_cells.size() ? m_cells[row] : nullptr;
}

bool ChangePSWViewController::textFieldShouldReturn(UITextField& field) {
    if (&field == m_fieldPSWOld.get()) {
        m_fieldPSWNew->becomeFirstResponder();
    } else if (&field == m_fieldPSWNew.get()) {
        m_fieldPSWReNew->becomeFirstResponder();
    } else if (&field == m_fieldPSWReNew.get()) {
        // Return on the confirmation submits under the same guard as the button.
        barRightBtnClick(nullptr);
    }
    return true;
}

void ChangePSWViewController::endEditing() {
    // Fields not made yet are skipped.
    for (const auto* field : {&m_fieldPSWOld, &m_fieldPSWNew, &m_fieldPSWReNew})
        if (*field) (*field)->resignFirstResponder();
}

void ChangePSWViewController::barLeftBtnClick(Object*) {
    endEditing();
    auto container = std::dynamic_pointer_cast<CViewBaseViewController>(
        findViewControllerWithView(view()->superview()));
    if (container) container->switchViewPrev(prevVclID(), nullptr);
}

void ChangePSWViewController::barRightBtnClick(Object*) {
    // One change per tap: a tap while one runs would send it again and, the password being
    // changed meanwhile, answer over its success with an error.
    if (!m_fieldPSWOld || m_changing) return;
    endEditing();
    auto context = CContext::GetContext();
    // Without a context the current password is compared as empty.
    const std::string current = context ? context->m_szPsw() : "";
    const std::string oldPassword = m_fieldPSWOld->text();
    const std::string newPassword = m_fieldPSWNew->text();
    // On the first failing rule its message is shown and focus goes to its field, index 0, 1 or 2
    // for the old, new or confirmation field.
    if (auto error = AccountForm::changePasswordError(oldPassword, newPassword,
                                                      m_fieldPSWReNew->text(), current)) {
        UIAlertViewExtend::showErrorMsg(error->message);
        const std::shared_ptr<UITextField> fields[] = {m_fieldPSWOld, m_fieldPSWNew,
                                                       m_fieldPSWReNew};
        fields[error->field]->becomeFirstResponder();
        return;
    }
    // Made on the first valid submit and reused afterwards; it reports to this screen through a
    // weak delegate reference.
    if (!m_userManager)
        m_userManager = CManagerService::initWithManagerServiceDelegate<CUserManager>(
            std::weak_ptr<CManagerServiceDelegate>(selfChange()));
    std::weak_ptr<ChangePSWViewController> weak = selfChange();
    auto manager = m_userManager;
    // Set before dispatch and cleared only in finished.
    m_changing = true;
    // The copied manager stays alive for the request even if the screen goes. The callback hops to
    // the main queue and reaches finished only while the screen still exists.
    DispatchQueue::global()->async([manager, weak, newPassword, oldPassword] {
        manager->ChangePasswordWithNewPassword(
            newPassword, oldPassword, [weak](int32_t result, bool, std::shared_ptr<NSError> error) {
                DispatchQueue::main()->async([weak, result, error] {
                    if (auto self = weak.lock()) self->finished(result, error);
                });
            });
    });
}

std::string ChangePSWViewController::resultMessage(int32_t result,
                                                   const std::shared_ptr<NSError>& error) {
    // Result 1 is success and 10001 has its own message. Otherwise a non-empty error domain is
    // shown as is, else the generic network message; result 5 with domain "x" shows "x".
    if (result == 1) return "修改成功";
    if (result == 10001) return "离线状态不能进行修改操作";
    if (error && !error->domain().empty()) return error->domain();
    return "网络访问错误";
}

void ChangePSWViewController::finished(int32_t result, const std::shared_ptr<NSError>& error) {
    m_changing = false;
    const std::string message = resultMessage(result, error);
    if (result == 1)
        UIAlertViewExtend::showInfoMsg(message);
    else
        UIAlertViewExtend::showErrorMsg(message);
}
