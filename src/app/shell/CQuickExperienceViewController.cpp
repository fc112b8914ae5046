/*
 * Runs the demo sign-in form: a group table with, in group 0, an intro row, the phone field row
 * and the code row with its get-code button, and a submit row in group 1. Field edits are
 * validated through AccountForm helpers into m_dicErrorMessage, which drives row heights, error
 * strips and whether submit is enabled. The get-code button and submit each send a request through
 * the lazily made user manager, with answers delivered on the main thread. A successful submit
 * hands the registration object to the container to show the notes page; going back sets m_leaving
 * so answers arriving later show nothing.
 */
#include "CQuickExperienceViewController.h"

#include "CAlertView.h"
#include "CQuickExperienceNavController.h"
#include "CUserManager.h"
#include "CVerifyCodeHelpViewController.h"
#include "Dispatch.h"
#include "Keyboard.h"
#include "NSStringExtend.h"
#include "UIFont.h"
#include "UIImage.h"
#include "UIImageView.h"
#include "UILabel.h"
#include "UINotifications.h"

namespace {

// The phone field's return key type, given as a raw value.
constexpr UIReturnKeyType kQuickReturnNext = 4;
// The code button is 97 wide and starts 100 from the row's right edge, so it ends 3 points short
// of it.
constexpr CGFloat kQuickButtonWidth = 97;
constexpr CGFloat kQuickButtonFromRight = 100;

}  // namespace

// Built once; submit sends only the entry at index 2.
const std::vector<std::string>& CQuickExperienceViewController::roleCodes() {
    static const std::vector<std::string> codes = {"6d455434-4d85-1f63-14da-ea0ad00737cc",
                                                   "2de1e8ed-e1c2-178c-f6ae-76c79d4e4bb8",
                                                   "a530e853-91f2-980f-b76e-601f0a441053"};
    return codes;
}

const std::string& CQuickExperienceViewController::headerText() {
    static const std::string text =
        "您现在体验的帐号是一家全国性的食品饮料生产商，他们采用区域精耕的模式，对销售终端进行维护"
        "拜访。\n\n";
    return text;
}

CQuickExperienceViewController::CQuickExperienceViewController(CGRect frame, ParamPtr param)
    : CViewBaseViewController(frame, std::move(param)) {
    // Announces the optional callbacks each delegate role answers; optional callbacks left out of
    // these lists are not announced.
    CGroupTableViewDelegate::setResponds(
        {CGroupTableViewDelegateOp::NumberOfGroups, CGroupTableViewDelegateOp::HeightForRow,
         CGroupTableViewDelegateOp::DidSelectRow, CGroupTableViewDelegateOp::ViewForHeader,
         CGroupTableViewDelegateOp::ViewForFooter});
    UITextFieldDelegate::setResponds(
        {UITextFieldDelegateOp::DidBeginEditing, UITextFieldDelegateOp::DidEndEditing,
         UITextFieldDelegateOp::ShouldChangeCharacters, UITextFieldDelegateOp::ShouldReturn});
}

// The keyboard observer and countdown stop first; the user manager's delegate is cleared before
// its request is ended, so a request finishing now reports to no one.
CQuickExperienceViewController::~CQuickExperienceViewController() {
    removeKeyboardObserver();
    m_countdown.stop();
    if (m_userManager) {
        m_userManager->setDelegate({});
        m_userManager->terminateRequestAsyncComplete();
    }
}

// The static cast relies on self() holding this class.
std::shared_ptr<CQuickExperienceViewController> CQuickExperienceViewController::selfQuick() {
    return std::static_pointer_cast<CQuickExperienceViewController>(self());
}

// Made on the first call; later calls return the same field.
const std::shared_ptr<UITextField>& CQuickExperienceViewController::inputFieldPhoneNumber() {
    if (!m_inputFieldPhoneNumber) {
        auto field = std::make_shared<UITextField>();
        field->setFont(UIFont::systemFontOfSize(14));
        field->setKeyboardType(UIKeyboardTypeNumberPad);
        field->setReturnKeyType(kQuickReturnNext);
        field->setBackgroundColor(UIColor::clearColor());
        field->setPlaceholder("手机号码");
        field->setAccessibilityLabel("手机号码");
        // The tag doubles as the field's row in group 0: checkUserInputField finds the cell with
        // cellForRow(0, tag), and the error map is keyed by it.
        field->setTag(kPhoneTag);
        field->setDelegate(std::weak_ptr<UITextFieldDelegate>(selfQuick()));
        m_inputFieldPhoneNumber = field;
    }
    return m_inputFieldPhoneNumber;
}

const std::shared_ptr<UITextField>& CQuickExperienceViewController::inputFieldVerify() {
    if (!m_inputFieldVerify) {
        auto field = std::make_shared<UITextField>();
        field->setFont(UIFont::systemFontOfSize(14));
        field->setKeyboardType(UIKeyboardTypeNumberPad);
        field->setReturnKeyType(UIReturnKeyDone);
        field->setBackgroundColor(UIColor::clearColor());
        field->setPlaceholder("验证码");
        field->setAccessibilityLabel("验证码");
        field->setTag(kVerifyTag);
        field->setDelegate(std::weak_ptr<UITextFieldDelegate>(selfQuick()));
        m_inputFieldVerify = field;
    }
    return m_inputFieldVerify;
}

const std::shared_ptr<UIButton>& CQuickExperienceViewController::getCodeBtn() {
    if (!m_getCodeBtn) {
        // The action captures the controller weakly, so the button, which the controller owns,
        // does not keep it alive.
        m_getCodeBtn = AccountForm::makeCodeButton();
        std::weak_ptr<CQuickExperienceViewController> weak = selfQuick();
        m_getCodeBtn->addTarget(this,
                                UIControlAction{"code",
                                                [weak](UIControl&, UIEvent*) {
                                                    if (auto me = weak.lock())
                                                        me->getCodeBtnClicked();
                                                }},
                                UIControlEventTouchUpInside);
    }
    return m_getCodeBtn;
}

const std::shared_ptr<CRoleSelector>& CQuickExperienceViewController::roleSelector() {
    if (!m_roleSelector)
        m_roleSelector =
            std::make_shared<CRoleSelector>(CGRectMake(0, 0, view()->bounds().size.width - 40, 0));
    return m_roleSelector;
}

const std::shared_ptr<CUserManager>& CQuickExperienceViewController::userManager() {
    // Made on the first request; the manager holds this controller weakly as its delegate.
    if (!m_userManager)
        m_userManager = CManagerService::initWithManagerServiceDelegate<CUserManager>(
            std::weak_ptr<CManagerServiceDelegate>(selfQuick()));
    return m_userManager;
}

void CQuickExperienceViewController::viewDidLoad() {
    CViewBaseViewController::viewDidLoad();
    createNavigationBar(Value("快速体验"), "返回", "");
    m_groupTableView = AccountForm::groupTableBelowBar(view()->bounds(),
                                                       VclContentStartY() + kNavigationBarHeight);
    m_groupTableView->setDelegate(std::weak_ptr<CGroupTableViewDelegate>(selfQuick()));
    view()->insertSubview(m_groupTableView, 0);
    // The cells must exist before reloadData, since the cell callback reads m_cells.
    makeCells();
    m_groupTableView->reloadData();
    addKeyboardObserver();
}

void CQuickExperienceViewController::makeCells() {
    const CGFloat w = m_groupTableView->cellContentWidth();
    const CGFloat h = AccountForm::kRowHeight;
    std::weak_ptr<CQuickExperienceViewController> weak = selfQuick();
    // One action serves both fields; the cast holds because only text fields get it as a target.
    auto changed = UIControlAction{"changed", [weak](UIControl& sender, UIEvent*) {
                                       if (auto me = weak.lock())
                                           me->textChanged(static_cast<UITextField&>(sender));
                                   }};

    auto intro = std::make_shared<CGroupTableViewCell>(CGRectMake(0, 0, w, h));
    intro->setSelectable(false);
    intro->titleLable()->setText("请输入有效的手机号获取验证码");
    intro->titleLable()->setFont(UIFont::boldSystemFontOfSize(14));

    auto phoneCell = std::make_shared<CGroupTableViewCell>(CGRectMake(0, 0, w, h));
    phoneCell->setSelectable(false);
    inputFieldPhoneNumber()->setFrame(CGRectMake(10, 0, w - 20, h));
    m_inputFieldPhoneNumber->addTarget(this, changed, UIControlEventEditingChanged);
    phoneCell->addSubview(m_inputFieldPhoneNumber);

    auto codeCell = std::make_shared<CGroupTableViewCell>(CGRectMake(0, 0, w, h));
    codeCell->setSelectable(false);
    // For a content width of 300: the button spans 200 to 297, the 1-wide separator sits at 189,
    // and the code field runs from 10 to 179.
    const CGFloat buttonX = w - kQuickButtonFromRight;
    getCodeBtn()->setFrame(CGRectMake(buttonX, 5, kQuickButtonWidth, h - 10));
    auto sep = std::make_shared<UIImageView>(CGRectMake(buttonX - 10 - 1, 5, 1, h - 10));
    auto sepImage = UIImage::imageNamed("gtv_cell_sepline");
    // A missing image leaves the separator empty; the cap insets keep its top and bottom 2 points
    // unstretched.
    if (sepImage) sep->setImage(sepImage->resizableImageWithCapInsets(UIEdgeInsets{2, 0, 2, 0}));
    const CGFloat fieldRight = sep->frame().origin.x - 10;
    inputFieldVerify()->setFrame(CGRectMake(10, 0, fieldRight - 10, h));
    m_inputFieldVerify->addTarget(this, changed, UIControlEventEditingChanged);
    codeCell->addSubview(m_inputFieldVerify);
    codeCell->addSubview(sep);
    codeCell->addSubview(m_getCodeBtn);

    auto submitCell = std::make_shared<CGroupTableViewCell>(CGRectMake(0, 0, w, h));
    // The submit row starts disabled; updateSubmitState restyles it only when its verdict changes.
    AccountForm::styleSubmitCell(*submitCell, "提交", false);
    // The order is the row order: indexes 0 to 2 are group 0's rows and index 3 is the submit row.
    m_cells = {intro, phoneCell, codeCell, submitCell};
}

std::shared_ptr<CGroupTableViewCell> CQuickExperienceViewController::cellForRow(int group,
                                                                                int row) const {
    // Any group other than 0 maps to the submit row whatever the row; group 0 row 2 is the code
    // row, and a row past the list (or a negative one, which wraps) gives null.
    const size_t index = group == 0 ? static_cast<size_t>(row) : 3;
    return index < m_cells.size() ? m_cells[index] : nullptr;
}

std::shared_ptr<UIView> CQuickExperienceViewController::groupTableViewCellForRowAtIndexPath(
    CGroupTableView&, const NSIndexPath& indexPath) {
    return cellForRow(indexPath.section(), indexPath.row());
}

CGFloat CQuickExperienceViewController::groupTableViewHeightForRowAtIndexPath(
    CGroupTableView&, const NSIndexPath& indexPath) {
    // A row with a kept error grows by the error strip's height.
    if (indexPath.section() == 0 && m_dicErrorMessage.count(indexPath.row()))
        return AccountForm::kRowHeight + AccountForm::kStripHeight;
    return AccountForm::kRowHeight;
}

void CQuickExperienceViewController::groupTableViewDidSelectRowAtIndexPath(
    CGroupTableView&, const NSIndexPath& indexPath) {
    // Choosing the submit row does nothing until submitting is allowed.
    if (indexPath.section() == 1 && m_canSubmit) submit();
}

std::shared_ptr<UIView> CQuickExperienceViewController::groupTableViewViewForHeaderInGroup(
    CGroupTableView& table, int group) {
    if (group != 0) return nullptr;
    const CGFloat width = table.cellContentWidth();
    auto font = UIFont::systemFontOfSize(14);
    // The text is measured against a height limit of 100 and the label is clamped to 100, so a
    // longer text is cut off.
    const CGSize size =
        NSStringExtend::wrapStringSizeWithFont(headerText(), font, CGSize{width, 100});
    auto label =
        std::make_shared<UILabel>(CGRectMake(0, 0, width, std::min<CGFloat>(size.height, 100)));
    label->setFont(font);
    label->setNumberOfLines(0);
    label->setBackgroundColor(UIColor::clearColor());
    label->setText(headerText());
    return label;
}

std::shared_ptr<UIView> CQuickExperienceViewController::groupTableViewViewForFooterInGroup(
    CGroupTableView& table, int group) {
    if (group != 1) return nullptr;
    std::weak_ptr<CQuickExperienceViewController> weak = selfQuick();
    // A 50-high footer under the submit group; the weak capture keeps the footer from holding the
    // controller.
    return AccountForm::helpLinkFooter(table.cellContentWidth(), 50, [weak] {
        if (auto me = weak.lock()) me->helpBtnClicked();
    });
}

void CQuickExperienceViewController::helpBtnClicked() {
    endEditing();
    auto help = std::make_shared<CVerifyCodeHelpViewController>(view()->bounds(), nullptr);
    // Presented from the container when there is one, otherwise from this form itself.
    UIViewController* presenter = superViewController().get();
    if (!presenter) presenter = this;
    presenter->presentViewController(help, true, [] {});
}

void CQuickExperienceViewController::endEditing() {
    if (m_inputFieldPhoneNumber) m_inputFieldPhoneNumber->resignFirstResponder();
    if (m_inputFieldVerify) m_inputFieldVerify->resignFirstResponder();
}

// The tag picks the validator: every tag other than the phone's is checked as a code. The error is
// kept or cleared, the strip updated, and the submit state recomputed; true means no error.
bool CQuickExperienceViewController::checkUserInputField(UITextField& field) {
    const int tag = static_cast<int>(field.tag());
    const std::string message = tag == kPhoneTag ? AccountForm::quickMobileError(field.text())
                                                 : AccountForm::quickCodeError(field.text());
    AccountForm::keepRowError(m_dicErrorMessage, tag, message);
    AccountForm::updateErrorStrip(m_groupTableView, cellForRow(0, tag), tag,
                                  AccountForm::kRowHeight, message);
    updateSubmitState();
    return message.empty();
}

void CQuickExperienceViewController::updateSubmitState() {
    // Submitting needs both fields made and non-empty and no error kept for any row.
    const bool can = m_inputFieldPhoneNumber && !m_inputFieldPhoneNumber->text().empty() &&
                     m_inputFieldVerify && !m_inputFieldVerify->text().empty() &&
                     m_dicErrorMessage.empty();
    // When the verdict is unchanged the row is not restyled.
    if (can == m_canSubmit) return;
    m_canSubmit = can;
    if (auto cell = cellForRow(1, 0)) AccountForm::styleSubmitCell(*cell, "提交", can);
}

void CQuickExperienceViewController::textChanged(UITextField& field) {
    // Once a field shows an error, each edit revalidates it so the error clears as soon as the
    // text is fixed; otherwise only the submit state is updated and validation waits for editing
    // to end.
    if (m_dicErrorMessage.count(static_cast<int>(field.tag())))
        checkUserInputField(field);
    else
        updateSubmitState();
}

void CQuickExperienceViewController::textFieldDidBeginEditing(UITextField& field) {
    m_curEditRow = static_cast<unsigned>(field.tag());
}

void CQuickExperienceViewController::textFieldDidEndEditing(UITextField& field) {
    checkUserInputField(field);
}

bool CQuickExperienceViewController::textFieldShouldChangeCharacters(
    UITextField& field, NSRange range, const std::string& replacement) {
    // Each field has its own length limit, passed to the edit check.
    const size_t limit = field.tag() == kPhoneTag ? kPhoneLimit : kVerifyLimit;
    return AccountForm::acceptsEdit(field.text(), range, replacement, limit);
}

bool CQuickExperienceViewController::textFieldShouldReturn(UITextField& field) {
    // Return on the phone field moves to the code field; on the code field it closes the keyboard.
    if (field.tag() == kPhoneTag)
        inputFieldVerify()->becomeFirstResponder();
    else
        field.resignFirstResponder();
    return true;
}

void CQuickExperienceViewController::getCodeBtnClicked() {
    UITextField& phone = *inputFieldPhoneNumber();
    // An invalid phone number shows its error, puts the keyboard back on the phone field and sends
    // no request.
    if (!checkUserInputField(phone)) {
        phone.becomeFirstResponder();
        return;
    }
    // The panel is ended in codeAnswered.
    beginProgressViewPanel("请求发送中");
    std::weak_ptr<CQuickExperienceViewController> weak = selfQuick();
    userManager()->getQuickCodeWithMobileNumber(
        phone.text(), std::nullopt,
        AccountForm::answerOnMain(weak, &CQuickExperienceViewController::codeAnswered));
}

void CQuickExperienceViewController::codeAnswered(int32_t result, bool sent,
                                                  const std::shared_ptr<NSError>&) {
    // The panel is ended before the m_leaving check, so it never stays up after going back.
    endProgressViewPanel();
    if (m_leaving) return;
    // Both a result of 1 and the sent flag are needed; anything else shows the failure alert.
    if (result != 1 || !sent) {
        UIAlertViewExtend::showErrorMsg("获取验证码失败！");
        return;
    }
    auto button = getCodeBtn();
    // The button stays disabled while the countdown runs; each tick retitles it with the seconds
    // left, and at 0 it is restored. The weak capture lets the countdown outlive the button
    // harmlessly.
    button->setEnabled(false);
    button->setTitle(AccountForm::codeSentTitle(AccountCodeCountdown::kSeconds),
                     UIControlStateNormal);
    button->setBackgroundColor(UIColor::grayColor());
    std::weak_ptr<UIButton> weakButton = button;
    m_countdown.start([weakButton](int remaining) {
        auto b = weakButton.lock();
        if (!b) return;
        if (remaining > 0) {
            b->setTitle(AccountForm::codeSentTitle(remaining), UIControlStateNormal);
            return;
        }
        AccountForm::restoreCodeButton(*b);
    });
    AccountForm::showCodeSent();
}

void CQuickExperienceViewController::submit() {
    // Both fields are checked before testing either result, so both rows show their error at once.
    const bool phoneValid = checkUserInputField(*inputFieldPhoneNumber());
    const bool codeValid = checkUserInputField(*inputFieldVerify());
    if (!phoneValid || !codeValid) {
        UIAlertViewExtend::showErrorMsg("请填写正确信息");
        return;
    }
    endEditing();
    beginProgressViewPanel("申请注册中...");
    std::weak_ptr<CQuickExperienceViewController> weak = selfQuick();
    userManager()->quickRegisterWithEnterpriseNumber(
        kEnterpriseNumber, roleCodes()[2], m_inputFieldPhoneNumber->text(),
        m_inputFieldVerify->text(), std::nullopt,
        AccountForm::answerOnMain(weak, &CQuickExperienceViewController::registerAnswered));
}

void CQuickExperienceViewController::registerAnswered(
    int32_t result, const std::shared_ptr<CRegisterObj>& registerObj,
    const std::shared_ptr<NSError>& error) {
    endProgressViewPanel();
    if (m_leaving) return;
    // A success without a registration object has nothing to log in with.
    if (result == 1 && registerObj) {
        // The object is stored under kRegisterObjKey, the key the container's notes confirm reads
        // it back from.
        auto param = std::make_shared<CSwitchViewParam>();
        auto list = std::make_shared<CQueueDictionary>();
        list->setValue(Value(registerObj), Value(CQuickExperienceNavController::kRegisterObjKey));
        param->setQdParam(list);
        if (auto container = superViewController())
            container->switchViewNext(CQuickExperienceNavController::kNotes, param);
        return;
    }
    // Only a failed result with an error supplies the server's text; a result of 1 without a
    // registration object, or a failure without an error, shows the generic message.
    const std::string server = result != 1 && error ? error->domain() : "";
    UIAlertViewExtend::showErrorMsg(server.empty() ? "注册失败！" : server);
}

void CQuickExperienceViewController::barLeftBtnClick(Object*) {
    // Set first, so any answer that arrives after going back shows nothing; a request is stopped
    // only while one is running.
    m_leaving = true;
    m_countdown.stop();
    endEditing();
    if (m_userManager && m_userManager->isRequesting()) m_userManager->stopRequestAsyncComplete();
    // Tag 0 asks the container to close the whole sign-in.
    if (auto container = superViewController()) container->switchViewPrev(0, nullptr);
}

bool CQuickExperienceViewController::keyboardWillShow(const Notification& notification) {
    // When the base class declines, this does nothing more and declines too.
    if (!CViewBaseViewController::keyboardWillShow(notification)) return false;
    if (!m_groupTableView) return true;
    // The submit row is brought up with the keyboard's height below it: the scroll view's
    // visible rectangle does not leave out the bottom inset, and the row, a little higher
    // than the keyboard, counts as visible behind it. Both the row and the code button above
    // it then stand clear of the keyboard.
    std::weak_ptr<CGroupTableView> weak = m_groupTableView;
    // The keyboard height is read now and captured for the scroll step that runs later.
    const CGFloat keyboard = nKboffSet();
    AccountForm::insetAboveKeyboard(notification, m_groupTableView->scrollView(), [weak, keyboard] {
        auto table = weak.lock();
        if (!table) return;
        CGRect row = table->frameOfCellAtIndexPath(NSIndexPath(1, 0));
        row.size.height += table->borderEdgeInsets().top + keyboard;
        table->scrollView()->scrollRectToVisible(row, false);
    });
    return true;
}

bool CQuickExperienceViewController::keyboardWillHide(const Notification& notification) {
    if (!CViewBaseViewController::keyboardWillHide(notification)) return false;
    // The inset added for the keyboard is cleared when it hides.
    AccountForm::clearKeyboardInset(notification, m_groupTableView);
    return true;
}
