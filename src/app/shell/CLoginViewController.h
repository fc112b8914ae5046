#pragma once
// The login screen (view id 20000): the saved account, the offline login, one of the three
// login flows of the user manager, the progress texts it reports, the version prompts, the
// message of each result, and on success the switch to the main frame. A momentary segmented
// control at the bottom opens the quick experience, the trial, about, the hotline and the
// registration.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CCommonTableView.h"
#include "CCommonTableViewCell.h"
#include "CQuickExperienceNavController.h"
#include "CSelector.h"
#include "CStaticSegmentedControl.h"
#include "CUserManager.h"
#include "CViewBaseViewController.h"
#include "UIButton.h"
#include "UIImageView.h"
#include "UITextField.h"

class KMoraUIConfig;
class UIWebView;

class CLoginViewController : public CViewBaseViewController,
                             public CCommonTableViewDelegate,
                             public UITextFieldDelegate,
                             public CUserManagerDelegate,
                             public CQuickExperienceNavControllerDelegate {
public:
    static constexpr int32_t kViewId = 20000;
    // What the user reads when the server's login answer cannot open a session.
    static constexpr const char* kInvalidReplyMessage = "服务器返回的登录应答无效！";
    // An offline login after the account's password was reset on this device: the first
    // login after a reset checks the new password with the server.
    static constexpr const char* kPasswordResetOfflineMessage = "密码已重置，请在联网状态下登录！";
    // Edits of the password field are refused from this position on.
    static constexpr int kPasswordLimit = 20;
    static constexpr CGFloat kRowHeight = 44;
    static constexpr CGFloat kSectionSpace = 15;

    // The bottom segments, by code.
    enum SegmentCode { kQuickExperience = 0, kTrial = 1, kAbout = 2, kHotline = 3, kRegister = 4 };
    // The codes present under the configuration, in order.
    static std::vector<int> segmentItemsFor(const KMoraUIConfig& config);
    static std::string segmentTitle(int code);

    // What the screen does with a login result: whether it shows an alert, its title and
    // text, and which fields it clears (EmptyField codes; 0 none).
    struct ResultAction {
        bool alert = false;
        std::string title;
        std::string message;
        int clear = 0;
    };
    static ResultAction resultAction(int32_t result, const std::shared_ptr<NSError>& error);
    // What a login tells of the send queue's store, once the session's services have loaded
    // it: a store that cannot be read (with the submissions still unsent and what to do), or
    // a damaged one set aside by this load (told once: a later call tells nothing of it).
    // Nothing when the store is sound or there is no queue.
    static std::optional<std::string> takeSendQueueNotice();

    // Sets auto-login from the parameter's "isAutoLogin" ("YES" only), runs the second
    // start-up step and reads "loginwithsso" from the documents "syscfg.plist".
    CLoginViewController(CGRect frame, ParamPtr param);
    ~CLoginViewController() override;
    std::string className() const override { return "CLoginViewController"; }

    void viewDidLoad() override;

    void login();
    Dictionary userLoginInfo();
    void saveUserLoginInfo();
    void SwitchView();
    // 1 clears the account field, 2 the password field, 3 both.
    void EmptyField(int which);
    // The reset screen reset the account's password (the remembered one is forgotten by
    // then): when the account field shows that account, by the same text or as the same
    // user, the password field empties. Another account's field is left alone.
    void passwordWasReset(const std::string& account);
    // A registration object left by the quick experience: logs in with it.
    void quickExperienceNavControllerLoginWithRegisterObj(std::shared_ptr<CRegisterObj> obj);
    void quickExperienceNavControllerLoginWithRegisterObj(
        CQuickExperienceNavController& controller, std::shared_ptr<CRegisterObj> obj) override;

    // --- Fields
    bool loginWithSSO() const { return m_loginWithSSO; }
    bool bIsAutoLogin() const { return _bIsAutoLogin; }
    void setBIsAutoLogin(bool value) { _bIsAutoLogin = value; }
    float logoStartY() const { return m_logoStartY; }
    float inputFieldStartY() const { return m_inputFieldStartY; }
    const Dictionary& dicUserLoginInfo() const { return _dicUserLoginInfo; }
    const std::shared_ptr<UIImageView>& bgImageView() const { return m_bgImageView; }
    const std::shared_ptr<UIView>& bgView() const { return _bgView; }
    const std::shared_ptr<UIImageView>& logo() const { return _logo; }
    const std::shared_ptr<CCommonTableView>& userInfoInputView() const {
        return _userInfoInputView;
    }
    const std::shared_ptr<UITextField>& userNameField() const { return _userNameField; }
    const std::shared_ptr<UITextField>& passwordField() const { return _passwordField; }
    const std::shared_ptr<CSelector>& offlineLoginSelector() const { return _offlineLoginSelector; }
    const std::shared_ptr<UIButton>& forgetButton() const { return m_forgetButton; }
    const std::shared_ptr<CStaticSegmentedControl>& segmentedControl() const {
        return m_segmentedControl;
    }
    const std::vector<int>& segmentItems() const { return _segmentItems; }
    const std::shared_ptr<CUserManager>& userManager() const { return _userManager; }
    // The presented screens are made through the class registry; the name asked last.
    const std::string& lastPresentedClass() const { return m_lastPresentedClass; }

    // --- Screen hooks
    void viewControllerWillMoveRightToCenter() override;
    bool keyboardWillShow(const Notification& notification) override;
    bool keyboardWillHide(const Notification& notification) override;

    // --- CCommonTableViewDelegate
    int numberOfSectionInCommonTableView(CCommonTableView&) override { return 2; }
    int commonTableViewNumberOfRowsInSection(CCommonTableView& table, int section) override;
    std::shared_ptr<UITableViewCell> commonTableViewCellForRowAtIndexPath(
        CCommonTableView& table, const NSIndexPath& indexPath) override;
    CGFloat commonTableViewHeightForRowAtIndexPath(CCommonTableView&, const NSIndexPath&) override {
        return kRowHeight;
    }
    bool commonTableViewShouldHighlightRowAtIndexPath(CCommonTableView&,
                                                      const NSIndexPath& indexPath) override;
    void commonTableViewDidSelectRowAtIndexPath(CCommonTableView& table,
                                                const NSIndexPath& indexPath) override;

    // --- UITextFieldDelegate
    bool textFieldShouldReturn(UITextField& field) override;
    bool textFieldShouldChangeCharacters(UITextField& field, NSRange range,
                                         const std::string& replacement) override;

    // --- CUserManagerDelegate (on the login's worker thread)
    bool respondsToLogin(LoginOp op) const override;
    void loginStatus(const std::string& text) override;
    // The screen shows its own panel ("登录中"): the manager's progress hooks do nothing.
    using CBusinessDataRequestManagerDelegate::beginProgressView;
    using CBusinessDataRequestManagerDelegate::endProgressView;
    void beginProgressView(const CBusinessDataRequestManagerDelegate::Manager&) override {}
    void endProgressView(const CBusinessDataRequestManagerDelegate::Manager&) override {}
    int32_t newVersionNeedUpdate(int32_t code,
                                 const std::shared_ptr<CUpdateSoftwareObj>& update) override;

private:
    void createAllCells();
    void segmentChanged(int index);
    void presentScreenNamed(const std::string& name, bool withParent);
    void startLoginFlow(const std::string& account, const std::string& password, bool offline);
    void loginComplete(int32_t result, const std::shared_ptr<NSError>& error);
    void endEditing();
    std::shared_ptr<CLoginViewController> selfLogin();
    // The reference control that must stay above the keyboard.
    UIView* keyboardReference();

    bool m_loginWithSSO = false;
    float m_logoStartY = 0;
    float m_inputFieldStartY = 0;
    std::vector<std::shared_ptr<CCommonTableViewCell>> _dicCells;
    std::shared_ptr<UIImageView> m_bgImageView;
    bool _bIsAutoLogin = false;
    std::shared_ptr<UIView> _bgView;
    std::shared_ptr<UIImageView> _logo;
    std::shared_ptr<CCommonTableView> _userInfoInputView;
    std::shared_ptr<UITextField> _userNameField;
    std::shared_ptr<UITextField> _passwordField;
    std::shared_ptr<CSelector> _offlineLoginSelector;
    Dictionary _dicUserLoginInfo;
    std::shared_ptr<CUserManager> _userManager;
    std::vector<int> _segmentItems;
    std::shared_ptr<UIButton> m_backgroundButton;
    std::shared_ptr<UIButton> m_forgetButton;
    std::shared_ptr<CStaticSegmentedControl> m_segmentedControl;
    std::string m_lastPresentedClass;
    // Never shown: it takes the hotline's "tel://" address and the platform offers the call.
    std::shared_ptr<UIWebView> _hotLineCallView;
};
