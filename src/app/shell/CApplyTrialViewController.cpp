/*
 * Runs the trial-application form: a group table whose first group holds five text rows (mobile,
 * code, name, email, enterprise name) and two drop-down rows (enterprise scale, industry), a
 * second group holding the submit row, and footers for the agreement and the help link. Each text
 * row is checked with AccountForm's trial checks when editing ends, and while typing once it
 * already shows an error; the result lands in m_valid and m_dicErrorMessage, which set the row
 * heights and, through updateSubmitState, the submit row's style. The code button asks
 * CUserManager for a code, then counts down on m_countdown. Submit checks the rows again, builds a
 * CEnterpriseObj and sends it. Answers reach the screen on the main queue through a weak pointer,
 * are dropped once the back button sets m_leaving, and a success slides a confirmation page in
 * over the table.
 */
#include "CApplyTrialViewController.h"

#include "CAlertView.h"
#include "CCustomNavigationBar.h"
#include "CDictionaryObj.h"
#include "CServiceAgreementsViewController.h"
#include "CUserManager.h"
#include "CVerifyCodeHelpViewController.h"
#include "Dispatch.h"
#include "Keyboard.h"
#include "NSStringExtend.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIImage.h"
#include "UIImageView.h"
#include "UILabel.h"
#include "UINotifications.h"

namespace {

constexpr UIReturnKeyType kTrialReturnNext = 4;
constexpr CGFloat kTrialButtonWidth = 97;
constexpr CGFloat kTrialButtonFromRight = 100;

// The drop-down titles use this colour until a choice is made; chooseEntry then turns them black.
std::shared_ptr<UIColor> trialPlaceholderColor() {
    return UIColor::colorWithWhite(0.667, 0.7);
}

}  // namespace

// Function-local statics are built once and returned by reference. The chosen index into this list
// is what m_selectedEnterpriseScaleIndex keeps.
const std::vector<std::string>& CApplyTrialViewController::enterpriseScaleTitles() {
    static const std::vector<std::string> titles = {"0-50人",    "50-100人",   "100-200人",
                                                    "200-500人", "500-1000人", "1000人以上"};
    return titles;
}

const std::vector<std::string>& CApplyTrialViewController::industryTitles() {
    static const std::vector<std::string> titles = {"食品饮料行业", "酒行业", "日化行业"};
    return titles;
}

// Builds the record from its arguments alone, reading no screen state. Indices are stored offset:
// a scale index of 0 becomes 1, and an industry index of 0 becomes 2. The back fields add two
// fixed dictionary items.
std::shared_ptr<CEnterpriseObj> CApplyTrialViewController::applicationRecord(
    const std::string& mobile, const std::string& name, const std::string& email,
    const std::string& enterpriseName, int scaleIndex, int industryIndex) {
    auto record = std::make_shared<CEnterpriseObj>();
    record->setSzMobile(mobile);
    record->setSzContactusername(name);
    record->setSzEmail(email);
    record->setSzFullname(enterpriseName);
    record->setNEnterprisescope(scaleIndex + 1);
    record->setNIndustry(industryIndex + 2);
    record->setArBackfileds(
        ObjectArray<CDictionaryObj>{CDictionaryObj::InitWithItemcode("qzsystemcode", "CQW93742"),
                                    CDictionaryObj::InitWithItemcode("qzregistersource", "1")});
    return record;
}

// The user's name is spliced in between the fixed greeting and the body; an empty name leaves the
// greeting without one.
std::string CApplyTrialViewController::confirmationText(const std::string& name) {
    return "尊敬的" + name +
           "用户，您的试用申请已经成功提交。\n\n我们的400客服人员将会电话联系您，并尽快为您开通"
           "帐号！\n\n届时您的手机将会收到短信提醒，内容包含登录帐号和密码。";
}

// Declares to each delegate base which of its operations this controller answers; the views only
// call the ones listed.
CApplyTrialViewController::CApplyTrialViewController(CGRect frame, ParamPtr param)
    : CViewBaseViewController(frame, std::move(param)) {
    CGroupTableViewDelegate::setResponds(
        {CGroupTableViewDelegateOp::NumberOfGroups, CGroupTableViewDelegateOp::HeightForRow,
         CGroupTableViewDelegateOp::DidSelectRow, CGroupTableViewDelegateOp::ViewForFooter});
    UITextFieldDelegate::setResponds(
        {UITextFieldDelegateOp::DidBeginEditing, UITextFieldDelegateOp::DidEndEditing,
         UITextFieldDelegateOp::ShouldChangeCharacters, UITextFieldDelegateOp::ShouldReturn});
    CDropDownButtonDelegate::setResponds({CDropDownButtonDelegateOp::DropDownButtonClick});
    CPopupMenuViewDelegate::setResponds({CPopupViewDelegateOp::DidSelectTitle});
}

// Each step stands on its own. The menu is taken off its superview because that view may outlive
// this controller. Requests are ended only if manager() ever created the manager.
CApplyTrialViewController::~CApplyTrialViewController() {
    removeKeyboardObserver();
    m_countdown.stop();
    if (m_menu) m_menu->removeFromSuperview();
    if (m_userManager) m_userManager->terminateRequestAsyncComplete();
}

std::shared_ptr<CApplyTrialViewController> CApplyTrialViewController::selfTrial() {
    return std::static_pointer_cast<CApplyTrialViewController>(self());
}

// Created lazily on the first request, so a form that never sends anything makes no manager.
CUserManager& CApplyTrialViewController::manager() {
    if (!m_userManager) m_userManager = std::make_shared<CUserManager>();
    return *m_userManager;
}

// Rows outside the text fields give an empty pointer. It has to be a static because a reference to
// it is returned; checkField treats such a row as passing.
const std::shared_ptr<UITextField>& CApplyTrialViewController::field(int row) const {
    static const std::shared_ptr<UITextField> none;
    return row >= 0 && row < static_cast<int>(m_fields.size()) ? m_fields[static_cast<size_t>(row)]
                                                               : none;
}

// The table has to exist before makeControls, which reads its cell content width. reloadData runs
// only once the cells and footers exist, and focus then starts on the mobile field.
void CApplyTrialViewController::viewDidLoad() {
    CViewBaseViewController::viewDidLoad();
    createNavigationBar(Value("申请试用"), "返回", "");
    m_groupTableView = AccountForm::groupTableBelowBar(view()->bounds(),
                                                       VclContentStartY() + kNavigationBarHeight);
    m_groupTableView->setDelegate(std::weak_ptr<CGroupTableViewDelegate>(selfTrial()));
    view()->insertSubview(m_groupTableView, 0);
    makeControls();
    m_groupTableView->reloadData();
    addKeyboardObserver();
    m_fields[kMobile]->becomeFirstResponder();
}

// Builds every row once, and cellForRow hands them out later. Each control's action captures the
// controller weakly, so the views never keep it alive.
void CApplyTrialViewController::makeControls() {
    const CGFloat w = m_groupTableView->cellContentWidth();
    const CGFloat h = kRowHeight;
    std::weak_ptr<CApplyTrialViewController> weak = selfTrial();
    struct TextRow {
        const char* placeholder;
        bool number;
        UIReturnKeyType returnKey;
    };
    const TextRow rows[] = {{"手机号码", true, UIReturnKeyDone},
                            {"验证码", true, UIReturnKeyDone},
                            {"姓名", false, kTrialReturnNext},
                            {"电子邮箱", false, kTrialReturnNext},
                            {"企业名称", false, kTrialReturnNext}};
    auto changed = UIControlAction{"changed", [weak](UIControl& sender, UIEvent*) {
                                       if (auto me = weak.lock())
                                           me->textChanged(static_cast<UITextField&>(sender));
                                   }};
    // The five text rows are built in the order of the rows array. Each field is tagged with its
    // index, and every delegate callback turns that tag back into the row.
    for (int row = 0; row < 5; ++row) {
        auto cell = std::make_shared<CGroupTableViewCell>(CGRectMake(0, 0, w, h));
        cell->setSelectable(false);
        auto f = std::make_shared<UITextField>(CGRectMake(10, 0, w - 20, h));
        f->setTag(row);
        f->setFont(UIFont::systemFontOfSize(14));
        f->setBackgroundColor(UIColor::clearColor());
        f->setPlaceholder(rows[row].placeholder);
        f->setAccessibilityLabel(rows[row].placeholder);
        if (rows[row].number) f->setKeyboardType(UIKeyboardTypeNumberPad);
        f->setReturnKeyType(rows[row].returnKey);
        f->setDelegate(std::weak_ptr<UITextFieldDelegate>(weak.lock()));
        f->addTarget(this, changed, UIControlEventEditingChanged);
        cell->addSubview(f);
        // Lays out the code row. Taking w as 300 and h as 44: the button starts at x 200, is 97
        // wide and 34 high at y 3; the separator sits at x 189, and the field is narrowed to 169
        // from x 10, so it ends 10 before the separator.
        if (row == kCode) {
            const CGFloat buttonX = w - kTrialButtonFromRight;
            m_getCodeBtn = AccountForm::makeCodeButton();
            m_getCodeBtn->setFrame(CGRectMake(buttonX, 3, kTrialButtonWidth, h - 10));
            m_getCodeBtn->addTarget(this,
                                    UIControlAction{"code",
                                                    [weak](UIControl&, UIEvent*) {
                                                        if (auto me = weak.lock())
                                                            me->getCodeBtnClicked();
                                                    }},
                                    UIControlEventTouchUpInside);
            auto sep = std::make_shared<UIImageView>(CGRectMake(buttonX - 10 - 1, 5, 1, h - 10));
            auto sepImage = UIImage::imageNamed("gtv_cell_sepline");
            if (sepImage)
                sep->setImage(sepImage->resizableImageWithCapInsets(UIEdgeInsets{2, 0, 2, 0}));
            f->setFrame(CGRectMake(10, 0, sep->frame().origin.x - 10 - 10, h));
            cell->addSubview(sep);
            cell->addSubview(m_getCodeBtn);
        }
        m_fields.push_back(f);
        m_arrLabels.push_back(f);
        m_cells.push_back(cell);
    }
    // The two drop-down rows are appended after the text rows, in both m_arrLabels and m_cells, so
    // they come last in the first group.
    for (int row : {kEnterpriseScale, kIndustry}) {
        auto cell = std::make_shared<CGroupTableViewCell>(CGRectMake(0, 0, w, h));
        cell->setSelectable(false);
        auto button = std::make_shared<CDropDownButton>(CGRectMake(10, 0, w - 20, h));
        button->setFont(UIFont::systemFontOfSize(14));
        button->setLeftSpace(0);
        button->setBackgroundImage(nullptr);
        button->setTitle(row == kEnterpriseScale ? "企业规模" : "所在行业");
        button->setFontColor(trialPlaceholderColor());
        button->setTag(row);
        button->setDelegate(std::weak_ptr<CDropDownButtonDelegate>(weak.lock()));
        cell->addSubview(button);
        (row == kEnterpriseScale ? m_ddbEnterpriseScale : m_ddbIndustry) = button;
        m_arrLabels.push_back(button);
        m_cells.push_back(cell);
    }
    m_submitCell = std::make_shared<CGroupTableViewCell>(CGRectMake(0, 0, w, h));
    // Starts in the disabled style; m_canSubmit starts false to match, so updateSubmitState only
    // restyles when the state actually flips.
    AccountForm::styleSubmitCell(*m_submitCell, "提交", false);

    m_footer0 = std::make_shared<UIView>(CGRectMake(0, 0, w, 40));
    m_readSelector = std::make_shared<CSelector>(CGRectMake(30, 5, 130, 30),
                                                 std::optional<std::string>("我已阅读并同意"), 0);
    // The agreement starts as accepted. Clearing it disables submitting through updateSubmitState.
    m_readSelector->setSelected(true);
    m_readSelector->addTarget(this,
                              UIControlAction{"read",
                                              [weak](UIControl&, UIEvent*) {
                                                  if (auto me = weak.lock())
                                                      me->readSelectorChanged();
                                              }},
                              UIControlEventValueChanged);
    m_footer0->addSubview(m_readSelector);
    auto agreement = AccountForm::underlinedButton(CGRectMake(w - 110, 0, 80, 40), "服务协议", 0,
                                                   14, UIColorExtend::colorWithHex(0x3498DB));
    agreement->addTarget(this,
                         UIControlAction{"agreement",
                                         [weak](UIControl&, UIEvent*) {
                                             if (auto me = weak.lock()) me->showAgreement();
                                         }},
                         UIControlEventTouchUpInside);
    m_footer0->addSubview(agreement);
    m_footer1 = AccountForm::helpLinkFooter(w, 50, [weak] {
        if (auto me = weak.lock()) me->showHelp();
    });
}

std::shared_ptr<CGroupTableViewCell> CApplyTrialViewController::cellForRow(int group,
                                                                           int row) const {
    // The second group has only the submit row, whatever row is asked for.
    if (group == 1) return m_submitCell;
    return row >= 0 && row < static_cast<int>(m_cells.size()) ? m_cells[static_cast<size_t>(row)]
                                                              : nullptr;
}

int CApplyTrialViewController::groupTableViewNumberOfRowsInGroup(CGroupTableView&, int group) {
    // The first group counts every text and drop-down row, seven in all; every other group has one
    // row.
    return group == 0 ? static_cast<int>(m_arrLabels.size()) : 1;
}

std::shared_ptr<UIView> CApplyTrialViewController::groupTableViewCellForRowAtIndexPath(
    CGroupTableView&, const NSIndexPath& indexPath) {
    return cellForRow(indexPath.section(), indexPath.row());
}

CGFloat CApplyTrialViewController::groupTableViewHeightForRowAtIndexPath(
    CGroupTableView&, const NSIndexPath& indexPath) {
    // Only first-group rows with a kept message grow to make room for their error strip.
    if (indexPath.section() == 0 && m_dicErrorMessage.count(indexPath.row()))
        return kErrorRowHeight;
    return kRowHeight;
}

void CApplyTrialViewController::groupTableViewDidSelectRowAtIndexPath(
    CGroupTableView&, const NSIndexPath& indexPath) {
    // A tap on the submit row does nothing while the form can't be sent, even though the row may
    // still be tapped.
    if (indexPath.section() == 1 && m_canSubmit) submit();
}

std::shared_ptr<UIView> CApplyTrialViewController::groupTableViewViewForFooterInGroup(
    CGroupTableView&, int group) {
    // Any group other than the first gets the help-link footer.
    return group == 0 ? m_footer0 : m_footer1;
}

// Marks the row invalid before checking, then keeps or drops its message, resizes the row's strip
// and answers whether the row passed. Any row that isn't mobile, code, name or email falls to the
// enterprise-name check.
bool CApplyTrialViewController::checkField(int row) {
    const auto& f = field(row);
    if (!f) return true;
    m_valid[row] = false;
    const std::string& text = f->text();
    std::string message;
    switch (row) {
        case kMobile:
            message = AccountForm::trialMobileError(text);
            break;
        case kCode:
            message = AccountForm::trialCodeError(text);
            break;
        case kName:
            message = AccountForm::trialNameError(text);
            break;
        case kEmail:
            message = AccountForm::trialEmailError(text);
            break;
        default:
            message = AccountForm::trialEnterpriseNameError(text);
            break;
    }
    m_valid[row] = AccountForm::keepRowError(m_dicErrorMessage, row, message);
    AccountForm::updateErrorStrip(m_groupTableView, cellForRow(0, row), row, kRowHeight, message);
    return message.empty();
}

// Enabling needs the agreement ticked, both drop-downs chosen, and the mobile, code, name and
// email rows valid. The cell is restyled only when that answer changes.
void CApplyTrialViewController::updateSubmitState() {
    const bool can = m_readSelector && m_readSelector->isSelected() &&
                     m_selectedEnterpriseScaleIndex >= 0 && m_selectedIndustryIndex >= 0 &&
                     m_valid[kMobile] && m_valid[kCode] && m_valid[kName] && m_valid[kEmail];
    if (can == m_canSubmit) return;
    m_canSubmit = can;
    if (m_submitCell) AccountForm::styleSubmitCell(*m_submitCell, "提交", can);
}

// Re-checks only rows that already show an error, so a message clears or changes while typing, but
// a row being filled for the first time is not flagged until editing ends.
void CApplyTrialViewController::textChanged(UITextField& f) {
    const int row = static_cast<int>(f.tag());
    if (m_dicErrorMessage.count(row)) checkField(row);
    updateSubmitState();
}

void CApplyTrialViewController::endEditing() {
    for (const auto& f : m_fields)
        if (f->isEditing()) f->resignFirstResponder();
}

// Remembers the edited row so keyboardWillShow can scroll it into view.
void CApplyTrialViewController::textFieldDidBeginEditing(UITextField& f) {
    m_curEditRow = static_cast<unsigned>(f.tag());
}

void CApplyTrialViewController::textFieldDidEndEditing(UITextField& f) {
    checkField(static_cast<int>(f.tag()));
    updateSubmitState();
}

// The mobile field is held to 11 UTF-16 units and the code to 6, and a paste that would go past
// the limit is refused whole. The other fields are unlimited.
bool CApplyTrialViewController::textFieldShouldChangeCharacters(UITextField& f, NSRange range,
                                                                const std::string& replacement) {
    if (f.tag() == kMobile) return AccountForm::acceptsEdit(f.text(), range, replacement, 11);
    if (f.tag() == kCode) return AccountForm::acceptsEdit(f.text(), range, replacement, 6);
    return true;
}

// Every row before enterprise name hands focus to the next field by index; the last row just
// closes the keyboard.
bool CApplyTrialViewController::textFieldShouldReturn(UITextField& f) {
    const int row = static_cast<int>(f.tag());
    f.resignFirstResponder();
    if (row < kEnterpriseName) m_fields[static_cast<size_t>(row + 1)]->becomeFirstResponder();
    return true;
}

void CApplyTrialViewController::readSelectorChanged() {
    endEditing();
    updateSubmitState();
}

void CApplyTrialViewController::dropDownButtonClick(CDropDownButton& button) {
    openMenu(static_cast<int>(button.tag()));
}

// Ends editing so the keyboard doesn't cover the menu. Only one menu is shown at a time. m_menuRow
// records which drop-down the coming choice belongs to.
void CApplyTrialViewController::openMenu(int row) {
    endEditing();
    auto anchor = row == kEnterpriseScale ? m_ddbEnterpriseScale : m_ddbIndustry;
    if (!anchor) return;
    if (m_menu) m_menu->removeFromSuperview();
    m_menuRow = row;
    m_menu = std::make_shared<CPopupMenuView>(std::weak_ptr<CPopupMenuViewDelegate>(selfTrial()),
                                              anchor);
    m_menu->setTitles(row == kEnterpriseScale ? enterpriseScaleTitles() : industryTitles(), anchor);
    m_menu->show();
}

void CApplyTrialViewController::popupMenuViewDidSelectTitleAtIndex(CPopupMenuView& menu,
                                                                   unsigned row) {
    // A choice from a menu that has already been replaced is ignored.
    if (&menu != m_menu.get()) return;
    // The local copy keeps the menu alive through dismiss. With m_menu cleared first, an openMenu
    // triggered by chooseEntry won't remove the menu that is still closing.
    auto keep = m_menu;
    m_menu.reset();
    keep->dismiss();
    chooseEntry(m_menuRow, static_cast<int>(row));
}

// An out-of-range index changes nothing. After choosing a scale, the industry menu opens on its
// own if no industry is chosen yet. After choosing an industry, focus moves to the code field if
// it is still empty.
void CApplyTrialViewController::chooseEntry(int row, int index) {
    const auto& titles = row == kEnterpriseScale ? enterpriseScaleTitles() : industryTitles();
    if (index < 0 || index >= static_cast<int>(titles.size())) return;
    auto button = row == kEnterpriseScale ? m_ddbEnterpriseScale : m_ddbIndustry;
    button->setTitle(titles[static_cast<size_t>(index)]);
    button->setFontColor(UIColor::blackColor());
    if (row == kEnterpriseScale) {
        m_selectedEnterpriseScaleIndex = index;
        if (m_selectedIndustryIndex < 0) openMenu(kIndustry);
    } else {
        m_selectedIndustryIndex = index;
        if (m_fields[kCode]->text().empty()) m_fields[kCode]->becomeFirstResponder();
    }
    updateSubmitState();
}

// No request is sent unless the mobile number passes. On failure the strip shows, the submit state
// is refreshed and focus goes back to the mobile field.
void CApplyTrialViewController::getCodeBtnClicked() {
    if (!checkField(kMobile)) {
        updateSubmitState();
        m_fields[kMobile]->becomeFirstResponder();
        return;
    }
    beginProgressViewPanel("请求发送中");
    std::weak_ptr<CApplyTrialViewController> weak = selfTrial();
    manager().getSafeCodeWithMobileNumber(
        m_fields[kMobile]->text(), std::nullopt,
        AccountForm::answerOnMain(weak, &CApplyTrialViewController::codeAnswered));
}

// The progress panel is closed before the m_leaving check, so it never stays up after the answer
// arrives.
void CApplyTrialViewController::codeAnswered(int32_t result, bool sent,
                                             const std::shared_ptr<NSError>& error) {
    endProgressViewPanel();
    if (m_leaving) return;
    // Counts as sent only when the result is 1 and the sent flag is set; anything else shows the
    // server's message or the fallback.
    if (result == 1 && sent) {
        m_getCodeBtn->setEnabled(false);
        // Shows 60 straight away, because the countdown's first tick reports 59. The tick holds
        // the button weakly and restores it at 0.
        m_getCodeBtn->setTitle(AccountForm::codeSentTitle(AccountCodeCountdown::kSeconds),
                               UIControlStateNormal);
        std::weak_ptr<UIButton> weakButton = m_getCodeBtn;
        m_countdown.start([weakButton](int remaining) {
            auto b = weakButton.lock();
            if (!b) return;
            if (remaining > 0) {
                b->setTitle(AccountForm::codeSentTitle(remaining), UIControlStateNormal);
                b->setBackgroundColor(UIColor::grayColor());
                return;
            }
            AccountForm::restoreCodeButton(*b);
        });
        AccountForm::showCodeSent();
        return;
    }
    UIAlertViewExtend::showErrorMsg(AccountForm::serverMessageOr(error, "获取验证码失败！"));
}

void CApplyTrialViewController::submit() {
    endEditing();
    bool valid = true;
    // Checks the rows in this order and stops at the first failure; later rows keep whatever state
    // they had. updateSubmitState then reflects the changed m_valid.
    for (int row : {kName, kMobile, kEmail, kEnterpriseName, kCode}) {
        if (!checkField(row)) {
            valid = false;
            break;
        }
    }
    updateSubmitState();
    if (!valid) {
        UIAlertViewExtend::showErrorMsg("输入有误");
        return;
    }
    // The drop-down indices are known to be chosen here, because the submit row only acts while
    // updateSubmitState allows it.
    auto record = applicationRecord(m_fields[kMobile]->text(), m_fields[kName]->text(),
                                    m_fields[kEmail]->text(), m_fields[kEnterpriseName]->text(),
                                    m_selectedEnterpriseScaleIndex, m_selectedIndustryIndex);
    beginProgressViewPanel("申请发送中...");
    std::weak_ptr<CApplyTrialViewController> weak = selfTrial();
    manager().applyEnterpriseAccountWithMobileNo(
        m_fields[kMobile]->text(), m_fields[kCode]->text(), record, std::nullopt,
        AccountForm::answerOnMain(weak, &CApplyTrialViewController::applyAnswered));
}

void CApplyTrialViewController::applyAnswered(int32_t result, bool applied,
                                              const std::shared_ptr<NSError>& error) {
    endProgressViewPanel();
    if (m_leaving) return;
    // Success needs both a result of 1 and the applied flag.
    if (result == 1 && applied) {
        showConfirmationPage();
        return;
    }
    UIAlertViewExtend::showErrorMsg(AccountForm::serverMessageOr(error, "申请发送失败!"));
}

// Builds the page only once. It starts one width to the right, and the animation moves the table
// left by its own width while bringing the page to x 0. Taking a bar bottom of 64: the title sits
// at y 74 and the body at y 114, with the body's height capped at 300.
void CApplyTrialViewController::showConfirmationPage() {
    if (m_confirmationPage) return;
    const CGRect bounds = view()->bounds();
    const CGFloat w = bounds.size.width;
    const CGFloat barBottom = VclContentStartY() + kNavigationBarHeight;
    m_confirmationPage = std::make_shared<UIView>(CGRectMake(w, 0, w, bounds.size.height));
    // Takes the table's background so the slide looks seamless, falling back to the view's
    // background when the table has none.
    m_confirmationPage->setBackgroundColor(m_groupTableView->backgroundColor()
                                               ? m_groupTableView->backgroundColor()
                                               : view()->backgroundColor());
    auto title = std::make_shared<UILabel>(CGRectMake(10, barBottom + 10, w - 20, 30));
    title->setFont(UIFont::systemFontOfSize(18));
    title->setTextColor(UIColorExtend::colorWithHex(0x3498DB));
    title->setBackgroundColor(UIColor::clearColor());
    title->setText("申请试用完成！");
    m_confirmationPage->addSubview(title);
    const std::string text = confirmationText(m_fields[kName]->text());
    auto font = UIFont::systemFontOfSize(14);
    const CGSize size = NSStringExtend::wrapStringSizeWithFont(text, font, CGSize{w - 20, 300});
    auto body = std::make_shared<UILabel>(
        CGRectMake(10, barBottom + 10 + 30 + 10, w - 20, std::min<CGFloat>(size.height, 300)));
    body->setFont(font);
    body->setNumberOfLines(0);
    body->setBackgroundColor(UIColor::clearColor());
    body->setText(text);
    m_confirmationPage->addSubview(body);
    // Behind the navigation bar in the view stack.
    if (_navBar)
        view()->insertSubviewBelow(m_confirmationPage, _navBar.get());
    else
        view()->addSubview(m_confirmationPage);
    std::weak_ptr<CApplyTrialViewController> weak = selfTrial();
    // The animation holds the controller weakly, so a screen closed meanwhile is left as it is.
    UIView::animateWithDuration(0.25, [weak, w] {
        auto me = weak.lock();
        if (!me) return;
        CGRect t = me->m_groupTableView->frame();
        t.origin.x = -t.size.width;
        me->m_groupTableView->setFrame(t);
        CGRect p = me->m_confirmationPage->frame();
        p.origin.x = 0;
        me->m_confirmationPage->setFrame(p);
        (void)w;
    });
}

void CApplyTrialViewController::showAgreement() {
    endEditing();
    presentViewController(
        std::make_shared<CServiceAgreementsViewController>(view()->bounds(), nullptr), true, [] {});
}

void CApplyTrialViewController::showHelp() {
    endEditing();
    presentViewController(
        std::make_shared<CVerifyCodeHelpViewController>(view()->bounds(), nullptr), true, [] {});
}

// m_leaving is set first so that request answers still in flight are dropped. The countdown and
// the menu are stopped before the screen goes away.
void CApplyTrialViewController::barLeftBtnClick(Object*) {
    m_leaving = true;
    m_countdown.stop();
    endEditing();
    if (m_menu) {
        m_menu->removeFromSuperview();
        m_menu.reset();
    }
    dismissViewControllerAnimated(true);
}

// When the base class declines, the inset is left alone. Otherwise the row being edited in the
// first group is scrolled into view above the keyboard.
bool CApplyTrialViewController::keyboardWillShow(const Notification& notification) {
    if (!CViewBaseViewController::keyboardWillShow(notification)) return false;
    AccountForm::insetAboveKeyboard(notification, m_groupTableView,
                                    NSIndexPath(0, static_cast<int>(m_curEditRow)), true);
    return true;
}

// Puts the bottom inset back to 0 only when the base class accepts the notification.
bool CApplyTrialViewController::keyboardWillHide(const Notification& notification) {
    if (!CViewBaseViewController::keyboardWillHide(notification)) return false;
    AccountForm::clearKeyboardInset(notification, m_groupTableView);
    return true;
}
