/*
 * Runs the login screen: it builds the background, logo, account and password rows, the offline
 * check box, "忘记密码？" and a segmented bar of other screens, and it fills the fields from the last
 * user's stored configuration. login() checks the typed fields, resolves the configured
 * enterprise's servers first when there is one, and hands over to startLoginFlow. startLoginFlow
 * picks a registration-object, SSO or mobile login on a CUserManager. loginComplete either saves
 * the configuration and switches to the main frame, or maps the failure through resultAction to an
 * alert and cleared fields. The context's user type is shared by every step: 0 logs in with the
 * typed account, and any other value logs in with the quick experience's registration object.
 */
#include "CLoginViewController.h"

#include <algorithm>

#include "CAboutViewController.h"
#include "CAffairTopic.h"
#include "CAlertView.h"
#include "CBundleResource.h"
#include "CContext.h"
#include "CCurrentUser.h"
#include "CFileHelper.h"
#include "CMainFrameController.h"
#include "CResetPasswordViewController.h"
#include "CSendQueueManager.h"
#include "CUserInfoManager.h"
#include "CVclClass.h"
#include "ConsoleLog.h"
#include "Dispatch.h"
#include "FileManager.h"
#include "KMoraUIConfig.h"
#include "Keyboard.h"
#include "LoadBalance.h"
#include "ObrinAppDelegate.h"
#include "PropertyList.h"
#include "UIApplication.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIGraphics.h"
#include "UINotifications.h"
#include "UITextFieldExtend.h"
#include "UIWebView.h"

namespace {

// The password field gets kLoginReturnKeyGo and the account field gets kLoginReturnKeyNext;
// textFieldShouldReturn acts on them.
constexpr UIReturnKeyType kLoginReturnKeyGo = 1;
constexpr UIReturnKeyType kLoginReturnKeyNext = 4;
// Logo and input area start 50 points below their rest positions, faded out, and rise into place
// over 0.3 seconds in viewDidLoad.
constexpr double kLoginAppearDuration = 0.3;
constexpr CGFloat kLoginAppearOffset = 50;

// A missing key gives an empty string, and a non-string value goes through stringValue, so a
// number stored as "usernumber" still yields text.
std::string loginDictText(const Dictionary& d, std::string_view key) {
    const Value* v = d.find(key);
    if (!v) return {};
    return v->isString() ? *v->string() : v->stringValue();
}

// A background of the colour with rounded corners.
std::shared_ptr<UIView> loginRowBackground(std::shared_ptr<UIColor> color) {
    auto view = std::make_shared<UIView>();
    view->setBackgroundColor(std::move(color));
    view->layer()->setCornerRadius(3);
    return view;
}

// The image drawn to fill the size, at the screen's scale: the enterprise's background is
// made for one screen height and would otherwise end short of a taller screen's bottom.
std::shared_ptr<UIImage> loginImageScaledToSize(const std::shared_ptr<UIImage>& image,
                                                CGSize size) {
    // Returns the image unchanged when there is none, or when it or the target has a zero or
    // negative side.
    if (!image || image->size().width <= 0 || image->size().height <= 0 || size.width <= 0 ||
        size.height <= 0)
        return image;
    // A scale of 0 makes UIKit use the main screen's scale.
    UIGraphicsBeginImageContextWithOptions(size, false, 0);
    image->drawInRect(CGRectMake(0, 0, size.width, size.height));
    auto scaled = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    // Falls back to the unscaled image if the context produced none.
    return scaled ? scaled : image;
}

}  // namespace

// Quick experience and trial come as a pair, "关于我们" is always present, and the hotline and
// registration items follow only when configured. For example, allowTaste on, no hotline and
// allowRegist off gives [kQuickExperience, kTrial, kAbout], so segment 2 opens the about screen.
std::vector<int> CLoginViewController::segmentItemsFor(const KMoraUIConfig& config) {
    std::vector<int> items;
    if (config.allowTaste()) {
        items.push_back(kQuickExperience);
        items.push_back(kTrial);
    }
    items.push_back(kAbout);
    if (!config.hotlineNumber().empty()) items.push_back(kHotline);
    if (config.allowRegist()) items.push_back(kRegister);
    return items;
}

// Unknown codes get an empty title.
std::string CLoginViewController::segmentTitle(int code) {
    switch (code) {
        case kQuickExperience:
            return "快速体验";
        case kTrial:
            return "免费试用";
        case kAbout:
            return "关于我们";
        case kHotline:
            return "服务热线";
        case kRegister:
            return "免费注册";
        default:
            return {};
    }
}

// Maps a login result to whether to alert, the alert's title and text, and the fields EmptyField
// clears (0 none, 2 password, 3 both). Results 0, 30005 and 1 give no alert. For example, 20001
// with error code -25057 alerts "该e号不存在！" and clears both fields.
CLoginViewController::ResultAction CLoginViewController::resultAction(
    int32_t result, const std::shared_ptr<NSError>& error) {
    const std::string failed = "登录失败";
    switch (result) {
        case 0:
        case 30005:
        case 1:
            return {};
        case 20001: {
            // With no error the code counts as 0 and falls through to the error-domain text, which
            // is then empty.
            const int64_t code = error ? error->code() : 0;
            if (code == -25058 || code == -25009)
                return {true, failed, "您输入的帐号和密码不匹配！", 2};
            if (code == -25057) return {true, failed, "该e号不存在！", 3};
            if (code == -25051) return {true, failed, "临时e号已经过期！", 2};
            if (code == -25050) return {true, failed, "该手机号码尚未注册！", 2};
            return {true, failed, error ? error->domain() : std::string(), 2};
        }
        case 50003:
            return {true, failed, "密码错误！", 2};
        case CUserManager::kOfflinePasswordForgotten:
            // The typed password may well be the new one: it stays for the online login.
            return {true, failed, kPasswordResetOfflineMessage, 0};
        case CUserManager::kInvalidLoginReply:
            // Not a time-out: the server answered, but with nothing a session can open with.
            return {true, failed, kInvalidReplyMessage, 0};
        default:
            return {true, failed, "登录超时！", 0};
    }
}

// Auto-login is set only when the "isAutoLogin" parameter is the string "YES". SSO comes from the
// system configuration's "loginwithsso", and the two setResponds calls declare which table and
// text-field callbacks this controller answers.
CLoginViewController::CLoginViewController(CGRect frame, ParamPtr param)
    : CViewBaseViewController(frame, std::move(param)) {
    if (_qdParam) {
        const Value autoLogin = _qdParam->getValueForKey(Value("isAutoLogin"));
        _bIsAutoLogin = autoLogin.isString() && *autoLogin.string() == "YES";
    }
    ObrinAppDelegate::InitView();
    if (auto cfg = CContext::getDocumentSysCfgDictionary()) {
        const Value* sso = cfg->find("loginwithsso");
        m_loginWithSSO = sso && sso->boolValue();
    }
    CCommonTableViewDelegate::setResponds(
        {CCommonTableViewDelegateOp::NumberOfSections, CCommonTableViewDelegateOp::HeightForRow,
         CCommonTableViewDelegateOp::ShouldHighlightRow, CCommonTableViewDelegateOp::DidSelectRow});
    UITextFieldDelegate::setResponds(
        {UITextFieldDelegateOp::ShouldReturn, UITextFieldDelegateOp::ShouldChangeCharacters});
}

CLoginViewController::~CLoginViewController() {
    removeKeyboardObserver();
    // The user manager is left with an empty delegate before this controller is gone.
    if (_userManager) _userManager->setDelegate({});
}

std::shared_ptr<CLoginViewController> CLoginViewController::selfLogin() {
    return std::static_pointer_cast<CLoginViewController>(self());
}

// Builds the login dictionary from the context's last user: an empty dictionary when there is no
// last user or no "usernumber". It reads <Documents>/<usernumber>/usercfg.plist, adds the stored
// password when "savepassword" is on or the screen was opened for auto-login, and adds the
// enterprise topic's background path when that file exists.
Dictionary CLoginViewController::userLoginInfo() {
    auto context = CContext::GetContext();
    const auto lastuser = context ? context->m_dicLastuser() : std::nullopt;
    if (!lastuser) return {};
    const Value& userinfoValue = lastuser->get("userinfo");
    const Dictionary* userinfo = userinfoValue.dictionary();
    const std::string usernumber = userinfo ? loginDictText(*userinfo, "usernumber") : "";
    if (usernumber.empty()) return {};
    const std::string userFolder = CFileHelper::getDocumentPath() + "/" + usernumber;
    const std::string userCfg = userFolder + "/usercfg.plist";
    // A configuration that cannot be read counts as none.
    auto stored =
        FileManager::isFile(userCfg) ? PropertyList::readDictionary(userCfg) : std::nullopt;
    // Without a readable configuration only "lastuser" is set, and it holds the user number
    // itself.
    if (!stored) return Dictionary{{"lastuser", Value(usernumber)}};
    // The account shown is the value the user typed last time, which "displaykey" names; a
    // record that does not say which one leaves the account field to the user.
    Dictionary info = std::move(*stored);
    const std::string displaykey = loginDictText(*lastuser, "displaykey");
    if (!displaykey.empty() && userinfo)
        info.set("lastuser", Value(loginDictText(*userinfo, displaykey)));
    const Value* save = info.find("savepassword");
    if ((save && save->boolValue()) || _bIsAutoLogin) {
        CUserManager reader;
        info.set("password",
                 Value(reader.GetPsw(userFolder + "/" + CUserManager::kPasswordFileName)));
    }
    const std::string background = userFolder + "/ent/" + loginDictText(info, "defaultenterprise") +
                                   "/topic/loginBackground.png";
    if (FileManager::isFile(background)) info.set("loginBackground.png", Value(background));
    // The stored "usertype" becomes the context's user type, which createAllCells and login read
    // next.
    if (context) context->setUserType(info.get("usertype").intValue());
    return info;
}

// Writes "offlinelogin" ("1" or empty, read back later through boolValue) and the context's user
// type into the current user's usercfg.plist. It does so only when that file already exists; the
// context's offline flag is set either way.
void CLoginViewController::saveUserLoginInfo() {
    auto context = CContext::GetContext();
    if (!context) return;
    const std::string path = context->m_szUserpath() + "/usercfg.plist";
    const bool offline = _offlineLoginSelector && _offlineLoginSelector->isSelected();
    if (FileManager::isFile(path)) {
        const int32_t userType = context->userType();
        // Through the serialised, atomic writer: a reader never sees half a file.
        PropertyList::updateDictionary(path, [&](Dictionary& cfg) {
            cfg.set("offlinelogin", Value(offline ? "1" : ""));
            cfg.set("usertype", Value(userType));
        });
    }
    context->setM_bIsofflinelogin(offline);
}

void CLoginViewController::viewDidLoad() {
    CViewBaseViewController::viewDidLoad();
    auto config = KMoraUIConfig::config();
    // Must run before createAllCells below, which fills the fields from this dictionary.
    _dicUserLoginInfo = userLoginInfo();
    const CGRect bounds = view()->bounds();
    const CGFloat w = bounds.size.width, h = bounds.size.height;

    m_bgImageView = std::make_shared<UIImageView>(bounds);
    const std::string topicBackground = loginDictText(_dicUserLoginInfo, "loginBackground.png");
    if (!topicBackground.empty()) {
        m_bgImageView->setImage(
            loginImageScaledToSize(UIImage::imageWithContentsOfFile(topicBackground), bounds.size));
        m_bgImageView->setContentMode(UIViewContentMode::Top);
    } else {
        // Screens 480 points high or less get the smaller bundled background.
        m_bgImageView->setImage(
            UIImage::imageNamed(h <= 480 ? "loginbackground.png" : "loginbackground568h.png"));
    }
    view()->addSubview(m_bgImageView);

    // The logo's top is the lesser of a fixed 108.5/110.5 and a sixth of the height, and the
    // inputs start a tenth of the height plus 10 below it. For example, h = 568 gives min(110.5,
    // 94.67) = 94.67 and inputs at 94.67 + 56.8 + 10 = 161.47.
    m_logoStartY = static_cast<float>(std::min<CGFloat>(h <= 480 ? 108.5 : 110.5, h / 6));
    m_inputFieldStartY = static_cast<float>(m_logoStartY + h / 10 + 10);

    std::weak_ptr<CLoginViewController> weak = selfLogin();
    // Covers the whole view and is added before the logo and input area, so only taps on empty
    // space reach it and end editing.
    m_backgroundButton = std::make_shared<UIButton>(bounds);
    m_backgroundButton->addTarget(this,
                                  UIControlAction{"endEditing",
                                                  [weak](UIControl&, UIEvent*) {
                                                      if (auto self = weak.lock())
                                                          self->endEditing();
                                                  }},
                                  UIControlEventTouchUpInside);
    view()->addSubview(m_backgroundButton);

    if (config->hasLoginLogo()) {
        auto image = UIImage::imageNamed("logo");
        CGSize size = image ? image->size() : CGSize{};
        // A logo taller than the gap above the input area is shown smaller, keeping its
        // proportions, so that it never covers the account row.
        const CGFloat room = m_inputFieldStartY - m_logoStartY - 5;
        // With h = 568 the room is 161.47 - 94.67 - 5 = 61.8, so a 200×100 logo is shown at
        // 123.6×61.8.
        if (size.height > room && size.height > 0) {
            size.width = size.width * room / size.height;
            size.height = room;
        }
        _logo = std::make_shared<UIImageView>(CGRectMake(
            (w - size.width) / 2, m_logoStartY + kLoginAppearOffset, size.width, size.height));
        _logo->setContentMode(UIViewContentMode::ScaleAspectFit);
        _logo->setImage(image);
        view()->addSubview(_logo);
    }

    // Reaches from the input start to the screen's bottom at rest; the segmented bar is laid out
    // against this height.
    _bgView = std::make_shared<UIView>(
        CGRectMake(0, m_inputFieldStartY + kLoginAppearOffset, w, h - m_inputFieldStartY));
    _bgView->setBackgroundColor(UIColor::clearColor());
    view()->addSubview(_bgView);

    createAllCells();
    // The initial height is an estimate; after reloadData it is replaced by the bottom of the last
    // section.
    _userInfoInputView =
        std::make_shared<CCommonTableView>(CGRectMake(0, 10, w, 3 * kRowHeight + kSectionSpace));
    _userInfoInputView->setSectionSpace(kSectionSpace);
    _userInfoInputView->setEdgeInsets(UIEdgeInsets{});
    _userInfoInputView->tableView()->setScrollEnabled(false);
    _userInfoInputView->setBackgroundColor(UIColor::clearColor());
    _userInfoInputView->tableView()->setBackgroundColor(UIColor::clearColor());
    _userInfoInputView->tableView()->setBackgroundView(nullptr);
    _userInfoInputView->setDelegate(std::weak_ptr<CCommonTableViewDelegate>(selfLogin()));
    _bgView->addSubview(_userInfoInputView);
    _userInfoInputView->reloadData();
    // As high as its rows and the space it keeps between its sections, no higher: the check
    // box and "忘记密码？" stand right below the login row.
    UITableView* rows = _userInfoInputView->tableView().get();
    const int sections = rows->numberOfSections();
    const CGFloat tableHeight =
        sections > 0 ? CGRectGetMaxY(rows->rectForSection(sections - 1)) : 0;
    CGRect tableFrame = _userInfoInputView->frame();
    tableFrame.size.height = tableHeight;
    _userInfoInputView->setFrame(tableFrame);

    // The table sits 10 points down inside _bgView, and the check box and "忘记密码？" start 5 points
    // below its bottom.
    const CGFloat belowTable = 10 + tableHeight + 5;
    _offlineLoginSelector = std::make_shared<CSelector>(CGRectMake(15, belowTable, w / 2, 36),
                                                        std::optional<std::string>("离线登录"), 0);
    _offlineLoginSelector->titleLabel()->setTextColor(config->loginOfflineTextColor());
    _offlineLoginSelector->setRenderColor(config->loginOfflineRanderColor());
    _offlineLoginSelector->setSelected(_dicUserLoginInfo.get("offlinelogin").boolValue());
    _bgView->addSubview(_offlineLoginSelector);

    m_forgetButton = std::make_shared<UIButton>();
    m_forgetButton->setTitle("忘记密码？", UIControlStateNormal);
    m_forgetButton->setTitleColor(config->loginPageTextColor(), UIControlStateNormal);
    m_forgetButton->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    m_forgetButton->sizeToFit();
    const CGSize forgetSize = m_forgetButton->frame().size;
    // Right-aligned with a 15-point margin, at its fitted width.
    m_forgetButton->setFrame(
        CGRectMake(w - 15 - forgetSize.width, belowTable, forgetSize.width, 36));
    m_forgetButton->addTarget(this,
                              UIControlAction{"forget",
                                              [weak](UIControl&, UIEvent*) {
                                                  if (auto self = weak.lock())
                                                      self->presentScreenNamed(
                                                          "CResetPasswordViewController", false);
                                              }},
                              UIControlEventTouchUpInside);
    _bgView->addSubview(m_forgetButton);

    // Kept so that segmentChanged can turn a segment index back into an item code.
    _segmentItems = segmentItemsFor(*config);
    std::vector<std::string> titles;
    for (int code : _segmentItems) titles.push_back(segmentTitle(code));
    m_segmentedControl = std::make_shared<CStaticSegmentedControl>(titles);
    // 30 high, with its bottom 10 points above _bgView's bottom.
    m_segmentedControl->setFrame(
        CGRectMake(10, _bgView->frame().size.height - 10 - 30, w - 20, 30));
    m_segmentedControl->setRenderColor(config->loginPageTextColor());
    m_segmentedControl->addTarget(
        this,
        UIControlAction{"segment",
                        [weak](UIControl& c, UIEvent*) {
                            auto self = weak.lock();
                            auto* seg = dynamic_cast<CSegmentedControl*>(&c);
                            if (self && seg) self->segmentChanged(seg->selectedSegmentIndex());
                        }},
        UIControlEventValueChanged);
    _bgView->addSubview(m_segmentedControl);

    // Faded out here and faded in by the animation below, together with the 50-point rise.
    for (UIView* v :
         std::initializer_list<UIView*>{_userInfoInputView.get(), _offlineLoginSelector.get(),
                                        m_forgetButton.get(), m_segmentedControl.get()})
        v->setAlpha(0);
    UIView::animateWithDuration(kLoginAppearDuration, [weak] {
        auto self = weak.lock();
        if (!self) return;
        if (self->_logo) {
            CGRect f = self->_logo->frame();
            f.origin.y = self->m_logoStartY;
            self->_logo->setFrame(f);
        }
        CGRect f = self->_bgView->frame();
        f.origin.y = self->m_inputFieldStartY;
        self->_bgView->setFrame(f);
        for (UIView* v : std::initializer_list<UIView*>{
                 self->_userInfoInputView.get(), self->_offlineLoginSelector.get(),
                 self->m_forgetButton.get(), self->m_segmentedControl.get()})
            v->setAlpha(1);
    });
    addKeyboardObserver();
}

// Builds the three cells the table shows, in the order _dicCells keeps them: account, password,
// then the login row. Each field has this controller as its delegate.
void CLoginViewController::createAllCells() {
    auto config = KMoraUIConfig::config();
    auto makeField = [this](std::shared_ptr<CCommonTableViewCell>& cell, const char* image,
                            const char* placeholder) {
        cell = std::make_shared<CCommonTableViewCell>(4, "");
        cell->setRetract(0);
        cell->headImageView()->setImage(UIImage::imageNamed(image));
        UITextField* field = cell->infoTextField();
        field->setPlaceholder(placeholder);
        // Scripts and assistive tools find the fields by what they ask for.
        field->setAccessibilityLabel(placeholder);
        field->setFont(UIFont::systemFontOfSize(16));
        field->setAutocorrectionType(UITextAutocorrectionType::No);
        field->setClearButtonMode(UITextFieldViewMode::WhileEditing);
        field->setDelegate(std::weak_ptr<UITextFieldDelegate>(selfLogin()));
    };
    std::shared_ptr<CCommonTableViewCell> account, password, loginRow;
    makeField(account, "loginusername.png", "请输入帐号");
    account->infoTextField()->setReturnKeyType(kLoginReturnKeyNext);
    NumberTextField::setNumberKeyBoardType(*account->infoTextField(), kNumberKeyBoardTypeInteger);
    makeField(password, "loginpassword.png", "请输入密码");
    password->infoTextField()->setReturnKeyType(kLoginReturnKeyGo);
    password->infoTextField()->setSecureTextEntry(true);
    // The cells own their fields; the screen keeps them through shared pointers of the cells.
    _userNameField = std::shared_ptr<UITextField>(account, account->infoTextField());
    _passwordField = std::shared_ptr<UITextField>(password, password->infoTextField());
    auto context = CContext::GetContext();
    // When the context's user type is 1, which the quick experience's login sets, the fields stay
    // empty.
    if (!context || context->userType() != 1) {
        _userNameField->setText(loginDictText(_dicUserLoginInfo, "lastuser"));
        _passwordField->setText(loginDictText(_dicUserLoginInfo, "password"));
    }
    loginRow = std::make_shared<CCommonTableViewCell>(0, "");
    loginRow->titleLable()->setText("登录");
    loginRow->titleLable()->setTextAlignment(NSTextAlignment::Center);
    loginRow->titleLable()->setFont(UIFont::boldSystemFontOfSize(18));
    loginRow->titleLable()->setTextColor(config->loginBtnTextColor());
    loginRow->titleLable()->setBackgroundColor(UIColor::clearColor());
    loginRow->setBackgroundViewEdgeInsets(UIEdgeInsets{0, 15, 0, 15});
    auto color = config->loginBtnColor();
    loginRow->setBackgroundView(loginRowBackground(color));
    // A lighter shade of the button colour when selected; with no colour both backgrounds have
    // none.
    loginRow->setSelectedBackgroundView(
        loginRowBackground(color ? UIColorExtend::lighterColorWithColor(*color) : nullptr));
    _dicCells = {account, password, loginRow};
}

// Section 0 holds the account and password rows; section 1 holds the login row.
int CLoginViewController::commonTableViewNumberOfRowsInSection(CCommonTableView&, int section) {
    return section == 0 ? 2 : 1;
}

std::shared_ptr<UITableViewCell> CLoginViewController::commonTableViewCellForRowAtIndexPath(
    CCommonTableView&, const NSIndexPath& indexPath) {
    // Section 1 maps to index 2, the login row; an index beyond _dicCells gives no cell.
    const size_t index = indexPath.section() == 0 ? static_cast<size_t>(indexPath.row()) : 2;
    return index < _dicCells.size() ? _dicCells[index] : nullptr;
}

bool CLoginViewController::commonTableViewShouldHighlightRowAtIndexPath(
    CCommonTableView&, const NSIndexPath& indexPath) {
    // Only the login row highlights.
    return indexPath.section() == 1;
}

void CLoginViewController::commonTableViewDidSelectRowAtIndexPath(CCommonTableView& table,
                                                                  const NSIndexPath& indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    if (indexPath.section() != 1) return;
    // Resets the user type so that the typed account is used even after a quick experience.
    if (auto context = CContext::GetContext()) context->setUserType(0);
    login();
}

bool CLoginViewController::textFieldShouldReturn(UITextField& field) {
    if (&field == _userNameField.get()) {
        _passwordField->becomeFirstResponder();
    } else if (&field == _passwordField.get()) {
        // Go logs in with what was typed, as the login row does, also after a quick experience.
        if (auto context = CContext::GetContext()) context->setUserType(0);
        login();
    }
    return true;
}

bool CLoginViewController::textFieldShouldChangeCharacters(UITextField& field, NSRange range,
                                                           const std::string&) {
    if (&field != _passwordField.get()) return true;
    // Refuses any edit starting at or past kPasswordLimit, so once the text holds kPasswordLimit
    // characters nothing more can be appended.
    return range.location < static_cast<size_t>(kPasswordLimit);
}

void CLoginViewController::endEditing() {
    if (_userNameField) _userNameField->resignFirstResponder();
    if (_passwordField) _passwordField->resignFirstResponder();
}

// 1 clears the account, 2 the password, 3 both; other values clear nothing. Both fields must
// already exist.
void CLoginViewController::EmptyField(int which) {
    if (which == 1 || which == 3) _userNameField->setText("");
    if (which == 2 || which == 3) _passwordField->setText("");
}

// Forgets the shown password only when the reset account is the one shown, or when both map to the
// same non-empty user number. Otherwise the fields are left as they are.
void CLoginViewController::passwordWasReset(const std::string& account) {
    if (!_userNameField || !_passwordField || account.empty()) return;
    const std::string shown = _userNameField->text();
    if (shown != account) {
        const std::string user = CUserManager::UserNumberOfAccount(account);
        if (user.empty() || CUserManager::UserNumberOfAccount(shown) != user) return;
    }
    _dicUserLoginInfo.remove("password");
    EmptyField(2);
}

// Ends editing, reads the fields and drops a stale non-zero user type. It requires both fields
// only for a typed login. It then shows the progress panel, which loginComplete closes, and starts
// the login either at once or after the enterprise's servers are resolved.
void CLoginViewController::login() {
    endEditing();
    const std::string account = _userNameField ? _userNameField->text() : "";
    const std::string password = _passwordField ? _passwordField->text() : "";
    auto context = CContext::GetContext();
    // The quick experience's registration object lives as long as the context: a user type
    // saved by an earlier run has none, and only the typed account can log in.
    if (context && context->userType() != 0 && !context->quickRegisterObj())
        context->setUserType(0);
    const int32_t userType = context ? context->userType() : 0;
    if (userType == 0) {
        if (account.empty()) {
            UIAlertViewExtend::showErrorMsg("帐号不可为空！");
            return;
        }
        if (password.empty()) {
            UIAlertViewExtend::showErrorMsg("密码不可为空！");
            return;
        }
    }
    beginProgressViewPanel("登录中");
    const bool offline = _offlineLoginSelector && _offlineLoginSelector->isSelected();
    const std::string enterprise = context ? context->m_szGetepinfo() : "";
    // No configured enterprise: no server resolution is needed.
    if (enterprise.empty()) {
        startLoginFlow(account, password, offline);
        return;
    }
    // The configured enterprise's servers are resolved first; the resolution answers exactly
    // once whatever happens there (an answer, no balancer reachable), and the login goes on.
    std::weak_ptr<CLoginViewController> weak = selfLogin();
    auto balance = std::make_shared<LoadBalance>();
    balance->loadBalanceReachabilityForEnterpriseNumber(
        enterprise, [weak, account, password, offline](int32_t result) {
            ConsoleLog::write("login: enterprise resolution answered " + std::to_string(result));
            // Posted to the main queue so that startLoginFlow runs there whatever queue the answer
            // comes on.
            DispatchQueue::main()->async([weak, account, password, offline] {
                if (auto self = weak.lock()) self->startLoginFlow(account, password, offline);
            });
        });
}

// Creates the user manager once, with this controller as its delegate, and chooses the login path:
// the registration object for a non-zero user type, SSO when configured, otherwise the mobile
// login. onMain posts the answer to the main queue before loginComplete.
void CLoginViewController::startLoginFlow(const std::string& account, const std::string& password,
                                          bool offline) {
    if (!_userManager)
        _userManager = CManagerService::initWithManagerServiceDelegate<CUserManager>(
            std::weak_ptr<CManagerServiceDelegate>(selfLogin()));
    std::weak_ptr<CLoginViewController> weak = selfLogin();
    auto onMain = [weak](int32_t result, std::shared_ptr<NSError> error) {
        DispatchQueue::main()->async([weak, result, error] {
            if (auto self = weak.lock()) self->loginComplete(result, error);
        });
    };
    auto context = CContext::GetContext();
    const int32_t userType = context ? context->userType() : 0;
    if (userType != 0) {
        _userManager->loginByRegisterObj(context ? context->quickRegisterObj() : nullptr, onMain);
    } else if (m_loginWithSSO) {
        _userManager->LoginBySSOAsyncComplete(account, password, offline, onMain);
    } else {
        _userManager->loginByMobile(account, password, offline,
                                    [weak](int32_t result, std::shared_ptr<NSError> error) {
                                        if (auto self = weak.lock())
                                            self->loginComplete(result, error);
                                    });
    }
}

// On result 1 it requests the user's info and fills the current user from it once it arrives,
// saves the login configuration, initialises the affair topic, and then switches to the main frame
// on the main queue. Any other result goes through resultAction.
void CLoginViewController::loginComplete(int32_t result, const std::shared_ptr<NSError>& error) {
    endProgressViewPanel();
    ConsoleLog::write("login: result " + std::to_string(result));
    if (result == 1) {
        auto infoManager = CManagerService::initWithManagerServiceDelegate<CUserManager>({});
        infoManager->GetUserInfo(
            true, false,
            [infoManager](int32_t, std::shared_ptr<CUserinfoObj> info, std::shared_ptr<NSError>) {
                if (!info) return;
                if (!info->szUsername()) info->setSzUsername(std::string());
                if (!info->szPosition()) info->setSzPosition(std::string());
                auto user = std::make_shared<CUserInfoManager>();
                user->setUserInfo(info);
                CCurrentUser::initCurrentUser(user);
            });
        saveUserLoginInfo();
        CAffairTopic::initAffairTopic();
        std::weak_ptr<CLoginViewController> weak = selfLogin();
        DispatchQueue::main()->async([weak] {
            if (auto self = weak.lock()) self->SwitchView();
            // Shown after the switch, also when this controller is already gone.
            if (auto notice = takeSendQueueNotice())
                UIAlertViewExtend::showMessageWithTitle("提示", *notice);
        });
        return;
    }
    const ResultAction action = resultAction(result, error);
    if (!action.alert) return;
    UIAlertViewExtend::showMessageWithTitle(action.title, action.message);
    if (action.clear != 0) EmptyField(action.clear);
}

// Gives nothing when there is no queue, or when the store is readable and nothing was set aside.
// Otherwise it builds one notice describing the store's state. When undelivered submissions exist,
// the notice also gives their count and asks that local data not be cleared.
std::optional<std::string> CLoginViewController::takeSendQueueNotice() {
    auto queue = CSendQueueManager::getSendQueueManager();
    if (!queue) return std::nullopt;
    if (queue->isStoreUnreadable()) {
        const int32_t unsent = CSendQueueManager::countUndeliveredFolders();
        // A damaged store that could not be moved aside says so; only one the engine cannot
        // read at all may be under another key. A store that could not be made names the
        // bundle's missing templates, the usual cause, or says that its file cannot be made.
        std::string notice;
        if (queue->storeState() == CSendQueueStoreState::NotMade) {
            const auto missing = CBundleResource::missingRequiredFiles();
            std::string names;
            // Quotes each missing name and joins them with "、", for example “a”、“b”.
            for (const auto& name : missing) names += (names.empty() ? "“" : "、“") + name + "”";
            notice = missing.empty()
                         ? "发送队列无法建立：本地无法创建它的数据文件。"
                         : "发送队列无法建立：应用程序包缺少建立本地数据所需的文件" + names + "。";
            if (unsent > 0)
                return notice + "有" + std::to_string(unsent) +
                       "条提交尚未发送，在处理好之前无法发送，新的提交也无法保存。"
                       "请联系管理员处理；处理好之前请勿清除本地数据，否则这些提交将丢失。";
            return notice + "在处理好之前新的提交无法保存。请联系管理员处理。";
        }
        notice = queue->storeState() == CSendQueueStoreState::DamagedNotSetAside
                     ? "发送队列的数据已损坏，且无法另存，已原样保留。"
                     : "发送队列的数据无法读取（可能是密钥不符），已原样保留。";
        if (unsent > 0)
            return notice + "其中有" + std::to_string(unsent) +
                   "条提交尚未发送，在处理好之前无法发送，新的提交也无法保存。"
                   "请联系管理员处理；处理好之前请勿清除本地数据，否则这些提交将丢失。";
        return notice + "在处理好之前新的提交无法保存。请联系管理员处理。";
    }
    auto setAside = queue->takeStoreSetAside();
    if (!setAside) return std::nullopt;
    // The file name after the last '/'; with no '/' rfind gives npos, npos + 1 wraps to 0, and the
    // whole path is used.
    const std::string name = setAside->path.substr(setAside->path.rfind('/') + 1);
    // Whether the person had stopped a submission, or the server had refused it, went with
    // the store: those are sent again too.
    const std::string kept = setAside->requeued > 0
                                 ? std::to_string(setAside->requeued) +
                                       "条尚未发送的提交已保留，并按提交的先后重新排队，原先暂停或"
                                       "被服务器拒收的也会重新发送；"
                                 : std::string("没有尚未发送的提交；");
    return "发送队列的数据已损坏，已另存为“" + name + "”，并建立了新的发送队列。" + kept +
           "完成列表中以前的记录不再显示。";
}

void CLoginViewController::SwitchView() {
    // The main frame takes this view's bounds and no parameter.
    auto main = std::make_shared<CMainFrameController>(view()->bounds(), nullptr);
    moveSwitchViewNextAndDeallocSelf(main);
}

// Stores the registration object in the context and sets user type 1, so login() takes the
// registration path. If the object is null, login() resets the type to 0 and needs a typed
// account.
void CLoginViewController::quickExperienceNavControllerLoginWithRegisterObj(
    std::shared_ptr<CRegisterObj> obj) {
    if (auto context = CContext::GetContext()) {
        context->setQuickRegisterObj(std::move(obj));
        context->setUserType(1);
    }
    login();
}

void CLoginViewController::quickExperienceNavControllerLoginWithRegisterObj(
    CQuickExperienceNavController&, std::shared_ptr<CRegisterObj> obj) {
    quickExperienceNavControllerLoginWithRegisterObj(std::move(obj));
}

void CLoginViewController::viewControllerWillMoveRightToCenter() {
    // Runs once: the flag is cleared before anything else.
    if (!_bIsAutoLogin) return;
    _bIsAutoLogin = false;
    // After a quick experience the fields stay empty and its registration object is gone:
    // there is nothing to log in with until the user types an account.
    auto context = CContext::GetContext();
    if (context && context->userType() != 0 && !context->quickRegisterObj()) {
        ConsoleLog::write("login: no registration object to log in again with");
        return;
    }
    login();
}

bool CLoginViewController::respondsToLogin(LoginOp op) const {
    // Only the status text and the update query are answered.
    return op == LoginOp::loginStatus || op == LoginOp::newVersionNeedUpdate;
}

void CLoginViewController::loginStatus(const std::string& text) {
    setProgressViewPanelText(text);
}

// 90001 asks and returns 90001 only when ButtonClickIndex() is 1, else 0. 90002 shows the alert
// and always returns 90002, and any other code returns 0.
int32_t CLoginViewController::newVersionNeedUpdate(int32_t code,
                                                   const std::shared_ptr<CUpdateSoftwareObj>&) {
    if (code == 90001) {
        auto alert = CAlertView::initWithSuspendThreadAlertView(
            "提示", "发现新版本需要更新，是否进行更新？", {}, "取消", {"更新"});
        return alert && alert->ButtonClickIndex() == 1 ? 90001 : 0;
    }
    if (code == 90002) {
        CAlertView::initWithSuspendThreadAlertView("提示", "发现新版本需要更新，请按确定进行更新！",
                                                   {}, "确定", {});
        return 90002;
    }
    return 0;
}

void CLoginViewController::segmentChanged(int index) {
    // Out-of-range indices are ignored; valid ones map through _segmentItems to the item code.
    if (index < 0 || static_cast<size_t>(index) >= _segmentItems.size()) return;
    switch (_segmentItems[static_cast<size_t>(index)]) {
        case kQuickExperience:
            presentScreenNamed("CQuickExperienceNavController", false);
            break;
        case kTrial:
            presentScreenNamed("CApplyTrialViewController", false);
            break;
        case kAbout:
            presentScreenNamed("CAboutViewController", true);
            break;
        case kHotline:
            if (!_hotLineCallView) _hotLineCallView = std::make_shared<UIWebView>(CGRectZero);
            _hotLineCallView->loadRequest("tel://" + KMoraUIConfig::config()->hotlineNumber());
            break;
        case kRegister:
            presentScreenNamed("CRegistViewController", false);
            break;
        default:
            break;
    }
}

// Records the name before the lookup, so an unknown name is still recorded but presents nothing.
// The quick experience screen gets this controller as delegate, the about screen gets it as parent
// only when withParent is true, and the reset screen reports back through passwordWasReset.
void CLoginViewController::presentScreenNamed(const std::string& name, bool withParent) {
    m_lastPresentedClass = name;
    const CVclClass* cls = CVclClass::named(name);
    if (!cls) return;
    auto screen = cls->make(view()->bounds(), nullptr);
    if (auto quick = std::dynamic_pointer_cast<CQuickExperienceNavController>(screen))
        quick->setDelegate(std::weak_ptr<CQuickExperienceNavControllerDelegate>(selfLogin()));
    if (auto about = std::dynamic_pointer_cast<CAboutViewController>(screen); about && withParent)
        about->setParentController(this);
    if (auto reset = std::dynamic_pointer_cast<CResetPasswordViewController>(screen)) {
        std::weak_ptr<CLoginViewController> weak = selfLogin();
        reset->setPasswordResetBlock([weak](const std::string& account) {
            if (auto self = weak.lock()) self->passwordWasReset(account);
        });
    }
    if (screen) presentViewController(screen, true, [] {});
}

UIView* CLoginViewController::keyboardReference() {
    // On screens 480 points high or less only the table is kept above the keyboard; taller screens
    // also keep the check box row.
    if (view()->bounds().size.height <= 480) return _userInfoInputView.get();
    return _offlineLoginSelector.get();
}

// Does nothing when the base handler declines. Otherwise it lifts the input area and background by
// the amount the reference's bottom, plus 5, reaches past the keyboard's top. For example, a
// bottom at 400 with a 216-point keyboard on a 568-point screen gives 400 + 5 - 352 = 53.
bool CLoginViewController::keyboardWillShow(const Notification& notification) {
    if (!CViewBaseViewController::keyboardWillShow(notification)) return false;
    const CGRect keyboard =
        keyboardFrameFromValue(notification.userInfo.get(UIKeyboardFrameEndUserInfoKey));
    const double duration =
        notification.userInfo.get(UIKeyboardAnimationDurationUserInfoKey).doubleValue();
    UIView* reference = keyboardReference();
    if (!reference || !_bgView) return true;
    // The reference's bottom in the screen's space with the input area at rest.
    const CGFloat bottom =
        m_inputFieldStartY + reference->frame().origin.y + reference->frame().size.height;
    const CGFloat keyboardTop = view()->bounds().size.height - keyboard.size.height;
    const CGFloat overlap = bottom + 5 - keyboardTop;
    if (overlap <= 0) return true;
    std::weak_ptr<CLoginViewController> weak = selfLogin();
    UIView::animateWithDuration(duration, [weak, overlap] {
        auto self = weak.lock();
        if (!self) return;
        CGRect f = self->_bgView->frame();
        f.origin.y = self->m_inputFieldStartY - overlap;
        self->_bgView->setFrame(f);
        CGRect b = self->m_bgImageView->frame();
        b.origin.y = -overlap;
        self->m_bgImageView->setFrame(b);
        if (self->_logo) {
            // Up by the same amount, but no higher than the middle of the space left above
            // the input area.
            CGRect l = self->_logo->frame();
            const CGFloat highest = (self->m_inputFieldStartY - overlap - l.size.height) / 2;
            l.origin.y = std::max<CGFloat>(self->m_logoStartY - overlap, highest);
            self->_logo->setFrame(l);
        }
    });
    return true;
}

// Puts the input area, background and logo back at their rest positions, at the keyboard's
// animation duration.
bool CLoginViewController::keyboardWillHide(const Notification& notification) {
    if (!CViewBaseViewController::keyboardWillHide(notification)) return false;
    const double duration =
        notification.userInfo.get(UIKeyboardAnimationDurationUserInfoKey).doubleValue();
    std::weak_ptr<CLoginViewController> weak = selfLogin();
    UIView::animateWithDuration(duration, [weak] {
        auto self = weak.lock();
        if (!self) return;
        CGRect f = self->_bgView->frame();
        f.origin.y = self->m_inputFieldStartY;
        self->_bgView->setFrame(f);
        CGRect b = self->m_bgImageView->frame();
        b.origin.y = 0;
        self->m_bgImageView->setFrame(b);
        if (self->_logo) {
            CGRect l = self->_logo->frame();
            l.origin.y = self->m_logoStartY;
            self->_logo->setFrame(l);
        }
    });
    return true;
}
