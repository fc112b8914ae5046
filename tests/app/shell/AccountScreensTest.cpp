// The account forms as a person uses them on the headless host, every request over real TCP
// to the loopback gateway peer: the password reset from "忘记密码？", the demo sign-in and the
// trial application from the login's segments, and the password change on its own.

#include <gtest/gtest.h>

#include "CApplyTrialViewController.h"
#include "CLoginViewController.h"
#include "CProtocolStream.h"
#include "CQuickExperienceNavController.h"
#include "CQuickExperienceViewController.h"
#include "CResetPasswordViewController.h"
#include "CServiceAgreementsViewController.h"
#include "CVerifyCodeHelpViewController.h"
#include "ChangePSWViewController.h"
#include "DemoWire.h"
#include "GatewayPeer.h"
#include "HeadlessHost.h"
#include "HostScript.h"
#include "Keyboard.h"
#include "NetworkReachability.h"
#include "ObrinAppDelegate.h"
#include "ObrinViewController.h"
#include "PropertyList.h"
#include "ShellTestSupport.h"
#include "Snapshot.h"
#include "UIWebView.h"
#include "UIWindow.h"

using namespace shelltest;

namespace {

// Command ids that key both gateway.script (the reply to give) and gateway.requestsFor (the
// requests received), one for each request the screens send.
constexpr int16_t kAccountScreensChange = 11726;
constexpr int16_t kAccountScreensReset = 11727;
constexpr int16_t kAccountScreensRegister = 14094;
constexpr int16_t kAccountScreensSafeCode = 14095;
constexpr int16_t kAccountScreensApply = 14096;
constexpr int16_t kAccountScreensQuickCode = 14097;

// A one-byte reply body holding a single char, 1 by default, used as the success payload for
// requests answered only with a flag.
Data accountScreensFlag(int8_t value = 1) {
    CProtocolStream out;
    out.writeChar(value);
    return out.data();
}

Data accountScreensRegisterReply(const std::string& mobile, int32_t number) {
    CProtocolStream out;
    demo::wire::envelope(out, [&] {
        out.writeString(mobile);
        out.writeInt(number);
        out.writeString("246810");
        out.writeGUID(_GUID{});
    });
    return out.data();
}

// Records what the demo sign-in hands over instead of logging in.
class AccountScreensLoginRecorder : public CQuickExperienceNavControllerDelegate {
public:
    // Counts the hand-over and keeps the registration object, so a successful demo sign-in can be
    // checked without signing in.
    void quickExperienceNavControllerLoginWithRegisterObj(
        CQuickExperienceNavController&, std::shared_ptr<CRegisterObj> obj) override {
        ++calls;
        registerObj = std::move(obj);
    }
    int calls = 0;
    std::shared_ptr<CRegisterObj> registerObj;
};

class AccountScreensTest : public ShellTest {
protected:
    // The order matters: reachability is forced and the config plist, pointing at the loopback
    // gateway's host and port, is written before launch so the app reads them at start. The screen
    // is set to 320 × 568 at scale 2. After half a second and a pump the login screen is found by
    // its view tag, and recorded URLs are cleared so each test sees only its own.
    void SetUp() override {
        ShellTest::SetUp();
        NetworkReachability::overrideAllFlags(kNetworkReachabilityFlagsReachable);
        // Starts from the bundled configuration, or an empty dictionary when there is none, and
        // overrides only the four keys below.
        auto cfg = CContext::getMainBundleSysCfgDictionary().value_or(Dictionary{});
        cfg.set("vip", Value(gateway.host()));
        cfg.set("vport", Value(gateway.port()));
        cfg.set("loadbalance", Value(false));
        cfg.set("bglocation", Value(false));
        ASSERT_TRUE(PropertyList::writeDictionary(cfg, documents() + "/syscfg.plist", true));
        UIScreen::configureMainScreen(CGSize{320, 568}, 2);
        delegate = std::make_shared<ObrinAppDelegate>();
        UIApplication::sharedApplication()->launch(delegate);
        Clock::advance(0.5);
        pump();
        login = std::dynamic_pointer_cast<CLoginViewController>(
            delegate->obrinViewController()->findViewControllerWithViewTag(
                CLoginViewController::kViewId));
        ASSERT_TRUE(login);
        UIWebView::clearLoadedURLs();
    }
    // Tears down in roughly the reverse order of SetUp: the keyboard, then the test's references
    // to the controllers before the application is reset, and the reachability override last,
    // after the base teardown.
    void TearDown() override {
        Keyboard::shared().reset();
        login.reset();
        delegate.reset();
        UIApplication::sharedApplication()->reset();
        ShellTest::TearDown();
        NetworkReachability::overrideAllFlags(std::nullopt);
    }
    // Runs a host script of taps, types and waits against the app's window, writing any images to
    // the snapshot directory; callers assert on ok.
    HostScriptResult play(const std::string& script) {
        return HostScript::run(script, delegate->window().get(), Snapshot::directory());
    }
    // Advances the clock, then pumps, so timers that came due fire and the UI changes they cause
    // are processed.
    void settle(double seconds = 1) {
        Clock::advance(seconds);
        pump();
    }
    // The main loop runs, the clock standing still, until the peer's answer has arrived.
    static bool untilAnswered(const std::function<bool()>& condition) {
        ExternalWork peerAnswers;
        // Waits up to the limit of 30 given to runUntil; a false result means the condition was
        // never met.
        return RunLoop::main().runUntil(condition, 30);
    }
    // Types the text into the field as a person would: focus, empty, type, leave.
    static void enter(UITextField& field, const std::string& text) {
        field.becomeFirstResponder();
        field.setText("");
        Keyboard::type(text);
        field.resignFirstResponder();
    }
    template <class T>
    std::shared_ptr<T> presented() {
        return std::dynamic_pointer_cast<T>(login->presentedViewController());
    }

    // The peer is a member, so it exists before SetUp writes its host and port into the
    // configuration.
    GatewayPeer gateway;
    std::shared_ptr<ObrinAppDelegate> delegate;
    std::shared_ptr<CLoginViewController> login;
};

TEST_F(AccountScreensTest, ResetPasswordChecksEachFieldCountsDownAndResets) {
    // The script taps the "forgot password" link and waits half a second for the reset screen to
    // be presented.
    ASSERT_TRUE(play("tap text \"忘记密码？\"\nwait 0.5\n").ok);
    auto reset = presented<CResetPasswordViewController>();
    ASSERT_TRUE(reset);
    const auto& fields = reset->arInputField();
    // The four fields by tag: 0 account, 1 code, 2 new password, 3 confirmation. The tag also
    // serves as the field's row in section 0 and as the key in dicErrorMessage.
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_TRUE(fields[0]->isEditing());
    {
        // The list covers the screen and scrolls under the bar; its first row starts below it.
        const CGFloat barBottom = CViewBaseViewController::VclContentStartY() +
                                  CViewBaseViewController::kNavigationBarHeight;
        const auto& list = reset->tableView();
        EXPECT_EQ(list->frame(), reset->view()->bounds());
        EXPECT_EQ(list->tableView()->contentInset().top, barBottom);
        EXPECT_EQ(list->tableView()->contentOffset().y, -barBottom);
        const CGRect row = fields[0]->convertRectToView(fields[0]->bounds(), reset->view().get());
        EXPECT_GE(row.origin.y, barBottom);
        EXPECT_LT(row.origin.y, barBottom + 44);
    }

    struct Case {
        int tag;
        const char* text;
        const char* message;
    };
    // Each case makes one field show one message. The row then grows from 44 to 66 to hold the
    // message strip, and the button stays disabled. Tag 2 appears twice, and the second text
    // replaces the first message.
    const Case cases[] = {
        {2, "aaaaaa", "密码不能全部相同"},    {2, "abcde", "请输入至少6位密码"},
        {1, "12345a", "请输入6位验证码数字"}, {0, "12345", "帐号至少6位数字"},
        {0, "12345a", "帐号至少6位数字"},     {3, "abcdeg", "两次填写的密码不一致"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        enter(*fields[static_cast<size_t>(c.tag)], c.text);
        settle(0.5);
        ASSERT_TRUE(reset->dicErrorMessage().count(c.tag));
        EXPECT_EQ(reset->dicErrorMessage().at(c.tag), c.message);
        auto cell = reset->cellAtIndexPath(NSIndexPath(0, c.tag));
        EXPECT_EQ(AccountForm::errorStripText(*cell), c.message);
        EXPECT_EQ(cell->frame().size.height, 66);
        EXPECT_FALSE(reset->canSubmit());
    }
    Snapshot::save(*delegate->window(), "reset_password_errors");

    // The code field takes six characters; a seventh is refused, and so is a paste past it.
    fields[1]->becomeFirstResponder();
    fields[1]->setText("");
    Keyboard::type("246810");
    Keyboard::type("1");
    EXPECT_EQ(fields[1]->text(), "246810");
    fields[1]->setText("24");
    EXPECT_FALSE(reset->textFieldShouldChangeCharacters(*fields[1], NSMakeRange(2, 0), "68101"));
    EXPECT_TRUE(reset->textFieldShouldChangeCharacters(*fields[1], NSMakeRange(2, 0), "6810"));
    // While a field shows a message each change checks it again: correcting the new password
    // also clears the confirmation that now matches.
    enter(*fields[3], "abc123");
    // The new password is typed without leaving the field, so the recheck comes from the change
    // itself. It also clears the message at tag 3, since the confirmation now matches.
    fields[2]->becomeFirstResponder();
    fields[2]->setText("");
    Keyboard::type("abc123");
    settle(0.5);
    EXPECT_FALSE(reset->dicErrorMessage().count(2));
    EXPECT_FALSE(reset->dicErrorMessage().count(3));
    // With the last two fields valid the message map is empty, the form can be submitted and row 0
    // is back to 44.
    enter(*fields[1], "246810");
    enter(*fields[0], "13800138001");
    settle(0.5);
    EXPECT_TRUE(reset->dicErrorMessage().empty());
    EXPECT_TRUE(reset->canSubmit());
    EXPECT_EQ(reset->cellAtIndexPath(NSIndexPath(0, 0))->frame().size.height, 44);

    // The code: the button counts down and cannot be used meanwhile.
    gateway.script(kAccountScreensSafeCode, GatewayReply::ok(accountScreensFlag()));
    reset->getCodeBtnClicked();
    ASSERT_TRUE(untilAnswered([] { return !alertMessages().empty(); }));
    EXPECT_EQ(UIAlertView::visibleAlerts().front()->title(), "验证码申请已发出")
        << alertMessages().front();
    dismissAlerts();
    EXPECT_FALSE(reset->getCodeBtn()->isEnabled());
    EXPECT_EQ(reset->getCodeBtn()->currentTitle(), "60s");
    settle(1);
    EXPECT_EQ(reset->getCodeBtn()->currentTitle(), "59s");
    Snapshot::save(*delegate->window(), "reset_password_countdown");
    settle(59);
    EXPECT_TRUE(reset->getCodeBtn()->isEnabled());
    EXPECT_EQ(reset->getCodeBtn()->currentTitle(), "点击获取");
    {
        // The code request's body begins with the account string that was entered.
        auto request = gateway.requestsFor(kAccountScreensSafeCode).at(0);
        CProtocolStream in(request.body);
        EXPECT_EQ(in.readString().value_or(""), "13800138001");
    }
    // A refusal shows the server's text.
    gateway.script(kAccountScreensSafeCode, GatewayReply::error(-25050, "该手机号码尚未注册！"));
    reset->getCodeBtnClicked();
    ASSERT_TRUE(untilAnswered([] { return !alertMessages().empty(); }));
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"该手机号码尚未注册！"});
    dismissAlerts();
    EXPECT_TRUE(reset->getCodeBtn()->isEnabled());

    // The reset sends the account, no mobile number, the code and the new password.
    gateway.script(kAccountScreensReset, GatewayReply::ok(accountScreensFlag()));
    // The submit is made by tapping the button's text, so this also checks that the button is
    // enabled and reachable on screen.
    ASSERT_TRUE(play("tap text \"提交\"\n").ok);
    ASSERT_TRUE(untilAnswered([] { return !alertMessages().empty(); }));
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"密码重置成功！"});
    settle(1);
    // After the success alert and one second, the reset screen is no longer presented.
    EXPECT_FALSE(login->presentedViewController());
    // The reset body holds four strings: account, an empty one where the mobile number would go,
    // code and new password.
    auto request = gateway.requestsFor(kAccountScreensReset).at(0);
    CProtocolStream in(request.body);
    EXPECT_EQ(in.readString().value_or("?"), "13800138001");
    EXPECT_EQ(in.readString().value_or("?"), "");
    EXPECT_EQ(in.readString().value_or("?"), "246810");
    EXPECT_EQ(in.readString().value_or("?"), "abc123");
}

TEST_F(AccountScreensTest, ResetPasswordHelpPageDialsTheHotlineAndAFailedResetStays) {
    ASSERT_TRUE(play("tap text \"忘记密码？\"\nwait 0.5\n").ok);
    auto reset = presented<CResetPasswordViewController>();
    ASSERT_TRUE(reset);
    // The help page is presented from the reset screen, not from the login screen.
    ASSERT_TRUE(play("tap label \"没有收到验证码？点击这里\"\nwait 0.5\n").ok);
    auto help =
        std::dynamic_pointer_cast<CVerifyCodeHelpViewController>(reset->presentedViewController());
    ASSERT_TRUE(help);
    Snapshot::save(*delegate->window(), "verify_code_help");
    const std::string number = CVerifyCodeHelpViewController::hotlineNumber();
    ASSERT_FALSE(number.empty());
    ASSERT_TRUE(play("tap label \"咨询热线：" + number + "\"\n").ok);
    EXPECT_EQ(UIWebView::allLoadedURLs(), std::vector<std::string>{"tel://" + number});
    const CGRect b = help->hotlineButton()->frame();
    // The scroll content ends exactly at the bottom edge of the hotline button.
    EXPECT_EQ(help->scrollView()->contentSize().height, b.origin.y + b.size.height);
    ASSERT_TRUE(play("tap text \"返回\"\nwait 0.5\n").ok);
    EXPECT_FALSE(reset->presentedViewController());

    const auto& fields = reset->arInputField();
    enter(*fields[0], "13800138001");
    enter(*fields[1], "111111");
    enter(*fields[2], "abc123");
    enter(*fields[3], "abc123");
    settle(0.5);
    ASSERT_TRUE(reset->canSubmit());
    // The scripted refusal is shown as it is. The reset screen stays presented and keeps what was
    // typed.
    gateway.script(kAccountScreensReset, GatewayReply::error(-3, "验证码不正确"));
    reset->submit();
    ASSERT_TRUE(untilAnswered([] { return !alertMessages().empty(); }));
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"验证码不正确"});
    dismissAlerts();
    settle(1);
    EXPECT_EQ(login->presentedViewController(), reset);
    EXPECT_EQ(fields[2]->text(), "abc123");
}

TEST_F(AccountScreensTest, DemoSignInValidatesRegistersAndHandsOverTheRegistration) {
    ASSERT_TRUE(play("tap text \"快速体验\"\nwait 0.5\n").ok);
    auto container = presented<CQuickExperienceNavController>();
    ASSERT_TRUE(container);
    // By default the login screen itself is the container's delegate; the raw pointers are
    // compared through the weak reference.
    EXPECT_EQ(container->delegate().lock().get(),
              static_cast<CQuickExperienceNavControllerDelegate*>(login.get()));
    auto recorder = std::make_shared<AccountScreensLoginRecorder>();
    container->setDelegate(recorder);
    auto form = container->curQuickExperienceVc();
    ASSERT_TRUE(form);
    auto phone = form->inputFieldPhoneNumber();
    auto code = form->inputFieldVerify();

    // Eleven digits fit; a twelfth cannot be typed.
    ASSERT_TRUE(play("tap label \"手机号码\"\ntype \"13800138001\"\ntype \"5\"\n").ok);
    EXPECT_EQ(phone->text(), "13800138001");
    // A letter has no key on the number pad and is not pasted there either; a text that holds
    // one all the same (put there by the program) is refused when editing ends.
    enter(*phone, "1380013800a");
    // Typing through the keyboard drops the letter and leaves ten digits. The setText below
    // bypasses the keyboard, so the letter reaches the field, and the check at the end of editing
    // reports it on row 1.
    settle(0.5);
    EXPECT_EQ(phone->text(), "1380013800");
    phone->becomeFirstResponder();
    phone->setText("1380013800a");
    phone->resignFirstResponder();
    settle(0.5);
    EXPECT_EQ(form->dicErrorMessage().at(1), "请输入正确的手机号码");
    // A five-digit code shows its strip under row 2, which grows to 66.
    enter(*code, "24681");
    settle(0.5);
    EXPECT_EQ(form->dicErrorMessage().at(2), "请输入6位验证码数字");
    EXPECT_EQ(form->cellForRow(0, 2)->frame().size.height, 66);
    // Only the row with the error grows; row 0 stays at 44.
    EXPECT_EQ(form->cellForRow(0, 0)->frame().size.height, 44);
    Snapshot::save(*delegate->window(), "quick_experience_errors");
    // Correcting it removes the strip at once while typing.
    code->becomeFirstResponder();
    // The added sixth digit clears the message while the field is still being edited, because a
    // field showing a message is checked again on each change.
    Keyboard::type("0");
    settle(0.5);
    EXPECT_FALSE(form->dicErrorMessage().count(2));
    EXPECT_EQ(form->cellForRow(0, 2)->frame().size.height, 44);
    EXPECT_EQ(AccountForm::errorStripText(*form->cellForRow(0, 2)), "");
    enter(*phone, "13800138001");
    settle(0.5);
    EXPECT_TRUE(form->canSubmit());

    // The code button counts down and cannot be tapped meanwhile.
    gateway.script(kAccountScreensQuickCode, GatewayReply::ok(accountScreensFlag()));
    form->getCodeBtnClicked();
    ASSERT_TRUE(untilAnswered([] { return !alertMessages().empty(); }));
    EXPECT_EQ(UIAlertView::visibleAlerts().front()->title(), "验证码申请已发出");
    dismissAlerts();
    // The demo button's countdown title has a different form from the reset screen's.
    EXPECT_EQ(form->getCodeBtn()->currentTitle(), "60秒,短信已发送");
    settle(1);
    EXPECT_EQ(form->getCodeBtn()->currentTitle(), "59秒,短信已发送");
    Snapshot::save(*delegate->window(), "quick_experience_countdown");
    // A tap on the disabled button during the countdown sends nothing: there is still only one
    // code request.
    ASSERT_TRUE(HeadlessHost::tapView(*form->getCodeBtn()));
    pump();
    EXPECT_EQ(gateway.requestsFor(kAccountScreensQuickCode).size(), 1u);
    settle(59);
    EXPECT_TRUE(form->getCodeBtn()->isEnabled());
    EXPECT_EQ(form->getCodeBtn()->currentTitle(), "获取验证码");

    // A failed registration shows the server's text, and one without a registration object
    // "注册失败！"; the form stays as it was.
    gateway.script(kAccountScreensRegister, GatewayReply::error(-3, "验证码不正确"));
    form->submit();
    ASSERT_TRUE(untilAnswered([] { return !alertMessages().empty(); }));
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"验证码不正确"});
    dismissAlerts();
    // A success with no body yields no registration object, so the fixed failure text is shown.
    gateway.script(kAccountScreensRegister, GatewayReply::ok());
    form->submit();
    ASSERT_TRUE(untilAnswered([] { return !alertMessages().empty(); }));
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"注册失败！"});
    dismissAlerts();
    EXPECT_EQ(phone->text(), "13800138001");

    // Success: the notes page slides in; back keeps the filled form.
    gateway.script(kAccountScreensRegister,
                   GatewayReply::ok(accountScreensRegisterReply("13800138001", 5201077)));
    ASSERT_TRUE(play("tap text \"提交\"\n").ok);
    // Waits until the lookup of tag 2 in the container returns something other than INT32_MAX, as
    // the notes page comes in.
    ASSERT_TRUE(untilAnswered([&] { return container->findViewIndexWithTag(2) != 2147483647; }));
    settle(1);
    Snapshot::save(*delegate->window(), "quick_experience_notes");
    {
        // back() is the latest registration. Its body holds an int and a string, both asserted to
        // fixed values, and then the mobile and the code.
        auto request = gateway.requestsFor(kAccountScreensRegister).back();
        CProtocolStream in(request.body);
        EXPECT_EQ(in.readInt(), 1007607);
        EXPECT_EQ(in.readString().value_or(""), "a530e853-91f2-980f-b76e-601f0a441053");
        EXPECT_EQ(in.readString().value_or(""), "13800138001");
        EXPECT_EQ(in.readString().value_or(""), "246810");
    }
    // Going back keeps the same form object and its text, so a second submit needs no typing. No
    // new reply is scripted, and the registered reply answers this submit too.
    ASSERT_TRUE(play("tap text \"返回\"\nwait 1\n").ok);
    EXPECT_EQ(container->findViewIndexWithTag(2), CViewBaseViewController::kNotFound);
    EXPECT_EQ(container->curQuickExperienceVc(), form);
    EXPECT_EQ(phone->text(), "13800138001");
    EXPECT_EQ(code->text(), "246810");
    ASSERT_TRUE(play("tap text \"提交\"\n").ok);
    ASSERT_TRUE(untilAnswered([&] { return container->findViewIndexWithTag(2) != 2147483647; }));
    settle(1);
    // Entering from the notes page hands the registration to the delegate once, and the whole demo
    // container is dismissed.
    ASSERT_TRUE(play("tap text \"马上进入体验\"\nwait 1\n").ok);
    EXPECT_EQ(recorder->calls, 1);
    ASSERT_TRUE(recorder->registerObj);
    EXPECT_EQ(recorder->registerObj->userNumber(), 5201077);
    EXPECT_FALSE(login->presentedViewController());
}

TEST_F(AccountScreensTest, LeavingTheDemoSignInStopsItsRequest) {
    ASSERT_TRUE(play("tap text \"快速体验\"\nwait 0.5\n").ok);
    auto container = presented<CQuickExperienceNavController>();
    ASSERT_TRUE(container);
    auto recorder = std::make_shared<AccountScreensLoginRecorder>();
    container->setDelegate(recorder);
    // The form is held weakly so the test does not keep it alive; form.expired() at the end shows
    // it was freed.
    std::weak_ptr<CQuickExperienceViewController> form = container->curQuickExperienceVc();
    enter(*form.lock()->inputFieldPhoneNumber(), "13800138001");
    enter(*form.lock()->inputFieldVerify(), "246810");
    settle(0.5);
    // held() makes the gateway receive the request but keep back the answer until release();
    // waitForHeld(1) waits for that one held request.
    gateway.script(kAccountScreensRegister,
                   GatewayReply::ok(accountScreensRegisterReply("13800138001", 5201077)).held());
    form.lock()->submit();
    ASSERT_TRUE(gateway.waitForHeld(1));
    // The manager is kept strongly so its state can still be read after the form is gone.
    auto manager = form.lock()->userManager();
    EXPECT_TRUE(manager->isRequesting());
    ASSERT_TRUE(play("tap text \"返回\"\nwait 1\n").ok);
    EXPECT_FALSE(login->presentedViewController());
    // After the screen is dismissed and the test's reference is dropped, the manager stops
    // requesting while the answer is still held back.
    container.reset();
    ASSERT_TRUE(untilAnswered([&] { return !manager->isRequesting(); }));
    // The answer released late reaches no delegate and raises no alert.
    gateway.release();
    settle(1);
    EXPECT_EQ(recorder->calls, 0);
    // The streamed front() runs only when the expectation fails, that is only when the list is not
    // empty.
    EXPECT_TRUE(alertMessages().empty()) << alertMessages().front();
    EXPECT_TRUE(form.expired());
}

TEST_F(AccountScreensTest, TrialApplicationValidatesChoosesAndSendsTheRecord) {
    ASSERT_TRUE(play("tap text \"免费试用\"\nwait 0.5\n").ok);
    auto trial = presented<CApplyTrialViewController>();
    ASSERT_TRUE(trial);
    using T = CApplyTrialViewController;
    // The mobile field takes focus when the screen opens.
    EXPECT_TRUE(trial->field(T::kMobile)->isEditing());

    // A name error enlarges only its row.
    enter(*trial->field(T::kMobile), "13800138005");
    enter(*trial->field(T::kName), "");
    settle(0.5);
    EXPECT_EQ(trial->dicErrorMessage().at(T::kName), "请输入姓名");
    for (int row = 0; row < 7; ++row)
        EXPECT_EQ(trial->cellForRow(0, row)->frame().size.height, row == T::kName ? 62 : 40) << row;
    enter(*trial->field(T::kMobile), "1380013800x");
    settle(0.5);
    EXPECT_EQ(trial->dicErrorMessage().at(T::kMobile), "请输入正确的手机号码");
    Snapshot::save(*delegate->window(), "apply_trial_errors");

    // Choosing a size with no industry opens the industry menu at once.
    ASSERT_TRUE(play("tap text \"企业规模\"\nwait 0.5\n").ok);
    ASSERT_TRUE(trial->openMenuView());
    EXPECT_EQ(trial->openMenuView()->titles(), T::enterpriseScaleTitles());
    ASSERT_TRUE(play("tap text \"100-200人\"\nwait 0.5\n").ok);
    EXPECT_EQ(trial->selectedEnterpriseScaleIndex(), 2);
    EXPECT_EQ(trial->ddbEnterpriseScale()->title(), "100-200人");
    ASSERT_TRUE(trial->openMenuView());
    EXPECT_EQ(trial->openMenuView()->titles(), T::industryTitles());
    Snapshot::save(*delegate->window(), "apply_trial_industry_menu");
    ASSERT_TRUE(play("tap text \"酒行业\"\nwait 0.5\n").ok);
    EXPECT_EQ(trial->selectedIndustryIndex(), 1);
    // With the code still empty the code field takes the keyboard.
    EXPECT_TRUE(trial->field(T::kCode)->isEditing());

    enter(*trial->field(T::kMobile), "13800138005");
    enter(*trial->field(T::kCode), "246810");
    enter(*trial->field(T::kName), "王小明");
    enter(*trial->field(T::kEmail), "wang@example.com");
    settle(0.5);
    // The enterprise name is not needed for the button, only for the submission.
    EXPECT_TRUE(trial->canSubmit());
    // Each tap on the read selector toggles it; while it is off the form cannot be submitted.
    ASSERT_TRUE(HeadlessHost::tapView(*trial->readSelector()));
    pump();
    EXPECT_FALSE(trial->readSelector()->isSelected());
    EXPECT_FALSE(trial->canSubmit());
    ASSERT_TRUE(HeadlessHost::tapView(*trial->readSelector()));
    pump();
    EXPECT_TRUE(trial->canSubmit());
    // With the enterprise name empty, the submission is refused locally: an alert is shown, the
    // name row shows its message and no request reaches the gateway.
    ASSERT_TRUE(play("tap text \"提交\"\nwait 0.5\n").ok);
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"输入有误"});
    EXPECT_EQ(trial->dicErrorMessage().at(T::kEnterpriseName), "请输入企业名称");
    dismissAlerts();
    EXPECT_TRUE(gateway.requestsFor(kAccountScreensApply).empty());

    // The agreement page opens and closes modally.
    ASSERT_TRUE(play("tap label \"服务协议\"\nwait 0.5\n").ok);
    auto agreement = std::dynamic_pointer_cast<CServiceAgreementsViewController>(
        trial->presentedViewController());
    ASSERT_TRUE(agreement);
    {
        // The fixed text, not editable, over the whole screen and starting below the bar.
        const CGFloat barBottom = CViewBaseViewController::VclContentStartY() +
                                  CViewBaseViewController::kNavigationBarHeight;
        const auto& text = agreement->textView();
        EXPECT_EQ(text->text(), CServiceAgreementsViewController::agreementText());
        EXPECT_FALSE(text->isEditable());
        EXPECT_EQ(text->frame(), agreement->view()->bounds());
        EXPECT_EQ(text->contentInset().top, barBottom);
        EXPECT_EQ(text->contentOffset().y, -barBottom);
    }
    Snapshot::save(*delegate->window(), "service_agreements");
    ASSERT_TRUE(play("tap text \"返回\"\nwait 0.5\n").ok);
    EXPECT_FALSE(trial->presentedViewController());

    enter(*trial->field(T::kEnterpriseName), "明达商贸");
    // A failure without a message from the server keeps the form.
    gateway.script(kAccountScreensApply, GatewayReply::closeConnection());
    ASSERT_TRUE(play("tap text \"提交\"\n").ok);
    ASSERT_TRUE(untilAnswered([] { return !alertMessages().empty(); }));
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"申请发送失败!"});
    dismissAlerts();
    EXPECT_EQ(trial->confirmationPage(), nullptr);
    gateway.script(kAccountScreensApply, GatewayReply::ok(accountScreensFlag()));
    ASSERT_TRUE(play("tap text \"提交\"\n").ok);
    ASSERT_TRUE(untilAnswered([&] { return trial->confirmationPage() != nullptr; }));
    settle(1);
    // After the slide the confirmation page sits at x 0 and the table at −320, one screen width to
    // the left on the 320-wide screen set up in SetUp.
    EXPECT_EQ(trial->confirmationPage()->frame().origin.x, 0);
    EXPECT_EQ(trial->groupTableView()->frame().origin.x, -320);
    EXPECT_TRUE(HeadlessHost::findByText(*trial->confirmationPage(), "申请试用完成！"));
    Snapshot::save(*delegate->window(), "apply_trial_confirmation");

    // The apply body is mobile, code and then the enterprise record, which readObj decodes.
    auto request = gateway.requestsFor(kAccountScreensApply).at(0);
    CProtocolStream in(request.body);
    EXPECT_EQ(in.readString().value_or(""), "13800138005");
    EXPECT_EQ(in.readString().value_or(""), "246810");
    std::shared_ptr<CEnterpriseObj> record;
    CEnterpriseObj::readObj(in, record);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->szMobile().value_or(""), "13800138005");
    EXPECT_EQ(record->szContactusername().value_or(""), "王小明");
    EXPECT_EQ(record->szEmail().value_or(""), "wang@example.com");
    EXPECT_EQ(record->szFullname().value_or(""), "明达商贸");
    // The record keeps the chosen scale index plus one (2 → 3) and the industry index plus two (1
    // → 3). applicationRecord below shows the same mapping with 0 and 0 giving 1 and 2.
    EXPECT_EQ(record->nEnterprisescope(), 3);
    EXPECT_EQ(record->nIndustry(), 3);
    // The back-up items travel after the record's own fields, in this order.
    const std::string bytes(request.body.begin(), request.body.end());
    const size_t code = bytes.find("qzsystemcode");
    const size_t value = bytes.find("CQW93742");
    const size_t source = bytes.find("qzregistersource");
    ASSERT_NE(code, std::string::npos);
    EXPECT_LT(code, value);
    EXPECT_LT(value, source);
    auto made = T::applicationRecord("m", "n", "e", "f", 0, 0);
    EXPECT_EQ(made->nEnterprisescope(), 1);
    EXPECT_EQ(made->nIndustry(), 2);
    ASSERT_TRUE(made->arBackfileds());
    ASSERT_EQ(made->arBackfileds()->size(), 2u);
    EXPECT_EQ((*made->arBackfileds())[0]->szItemcode().value_or(""), "qzsystemcode");
    EXPECT_EQ((*made->arBackfileds())[0]->szItemname().value_or(""), "CQW93742");
    EXPECT_EQ((*made->arBackfileds())[1]->szItemcode().value_or(""), "qzregistersource");
    EXPECT_EQ((*made->arBackfileds())[1]->szItemname().value_or(""), "1");

    ASSERT_TRUE(play("tap text \"返回\"\nwait 0.5\n").ok);
    EXPECT_FALSE(login->presentedViewController());
}

// The trial's code button: a refusal shows the server's text, a failure without one a fixed
// text; a sent code counts down on grey and the button comes back green.
TEST_F(AccountScreensTest, TheTrialCodeCountsDownOnGreyAndFailuresSayWhy) {
    ASSERT_TRUE(play("tap text \"免费试用\"\nwait 0.5\n").ok);
    auto trial = presented<CApplyTrialViewController>();
    ASSERT_TRUE(trial);
    using T = CApplyTrialViewController;
    enter(*trial->field(T::kMobile), "13800138005");
    settle(0.5);
    // The button and its first background colour are kept, to compare against after the countdown.
    const auto button = trial->getCodeBtn();
    const auto green = button->backgroundColor();
    ASSERT_TRUE(green);
    const struct {
        GatewayReply reply;
        const char* message;
    } failures[] = {
        {GatewayReply::error(-25050, "该手机号码已申请试用"), "该手机号码已申请试用"},
        {GatewayReply::closeConnection(), "获取验证码失败！"},
    };
    // Each failure leaves the button enabled, because no countdown starts.
    for (const auto& c : failures) {
        gateway.script(kAccountScreensSafeCode, c.reply);
        trial->getCodeBtnClicked();
        ASSERT_TRUE(untilAnswered([] { return !alertMessages().empty(); }));
        EXPECT_EQ(alertMessages(), std::vector<std::string>{c.message});
        dismissAlerts();
        EXPECT_TRUE(button->isEnabled());
    }

    // On success the button is disabled and grey for the countdown, and after 60 seconds it is
    // enabled again with its idle title and its first colour.
    gateway.script(kAccountScreensSafeCode, GatewayReply::ok(accountScreensFlag()));
    trial->getCodeBtnClicked();
    ASSERT_TRUE(untilAnswered([] { return !alertMessages().empty(); }));
    dismissAlerts();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->currentTitle(), "60秒,短信已发送");
    settle(1);
    EXPECT_EQ(button->currentTitle(), "59秒,短信已发送");
    ASSERT_TRUE(button->backgroundColor());
    EXPECT_TRUE(button->backgroundColor()->isEqual(*UIColor::grayColor()));
    settle(59);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->currentTitle(), "获取验证码");
    ASSERT_TRUE(button->backgroundColor());
    EXPECT_TRUE(button->backgroundColor()->isEqual(*green));
}

TEST_F(AccountScreensTest, ChangingThePasswordChecksInOrderAndReportsEachResult) {
    auto context = CContext::GetContext();
    ASSERT_TRUE(context);
    // The stored password is what the old field is compared against.
    context->setM_szPsw("demo1234");
    context->setM_nUsernumber(5201001);
    auto root = delegate->obrinViewController();
    // The screen is made directly and added to the root, not reached by navigation; the pump lets
    // the old field take focus.
    auto change = std::make_shared<ChangePSWViewController>(root->view()->bounds(), nullptr);
    root->addViewController(change);
    pump();
    EXPECT_TRUE(change->fieldPSWOld()->isEditing());
    // A wrong old password is caught locally: an alert is shown and focus stays on the old field.
    // A mismatched confirmation moves focus to the confirmation field, and neither case sends a
    // request.
    change->fieldPSWOld()->setText("wrong");
    change->barRightBtnClick(nullptr);
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"您的当前密码输入错误"});
    EXPECT_TRUE(change->fieldPSWOld()->isEditing());
    dismissAlerts();
    change->fieldPSWOld()->setText("demo1234");
    change->fieldPSWNew()->setText("abc123");
    change->fieldPSWReNew()->setText("abc124");
    change->barRightBtnClick(nullptr);
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"您两次输入的新密码不匹配"});
    EXPECT_TRUE(change->fieldPSWReNew()->isEditing());
    dismissAlerts();
    Snapshot::save(*delegate->window(), "change_password");
    EXPECT_TRUE(gateway.requestsFor(kAccountScreensChange).empty());

    change->fieldPSWReNew()->setText("abc123");
    // Offline is checked once the fields are valid and sends nothing.
    context->setM_bIsoffline(true);
    change->barRightBtnClick(nullptr);
    ASSERT_TRUE(untilAnswered([] { return !alertMessages().empty(); }));
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"离线状态不能进行修改操作"});
    dismissAlerts();
    EXPECT_TRUE(gateway.requestsFor(kAccountScreensChange).empty());
    context->setM_bIsoffline(false);

    gateway.script(kAccountScreensChange, GatewayReply::error(-25058, "原密码不正确"));
    change->barRightBtnClick(nullptr);
    ASSERT_TRUE(untilAnswered([] { return !alertMessages().empty(); }));
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"原密码不正确"});
    dismissAlerts();
    // A failure without a message from the server.
    gateway.script(kAccountScreensChange, GatewayReply::closeConnection());
    change->barRightBtnClick(nullptr);
    ASSERT_TRUE(untilAnswered([] { return !alertMessages().empty(); }));
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"网络访问错误"});
    EXPECT_EQ(context->m_szPsw(), "demo1234");
    dismissAlerts();
    gateway.script(kAccountScreensChange, GatewayReply::ok(accountScreensFlag()));
    // Return on the confirmation submits.
    change->fieldPSWReNew()->becomeFirstResponder();
    // Pressing return on the confirmation submits. Success stores the new password in the context.
    Keyboard::pressReturn();
    ASSERT_TRUE(untilAnswered([] { return !alertMessages().empty(); }));
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"修改成功"});
    EXPECT_EQ(context->m_szPsw(), "abc123");
    dismissAlerts();
    root->deallocViewController(change);
}

// At a desk, Tab goes through the three password fields in turn as return does, and in the
// last one it stays: Tab never sends the change.
TEST_F(AccountScreensTest, TabGoesThroughThePasswordFieldsAndSubmitsNothingFromTheLast) {
    auto root = delegate->obrinViewController();
    auto change = std::make_shared<ChangePSWViewController>(root->view()->bounds(), nullptr);
    root->addViewController(change);
    pump();
    ASSERT_TRUE(change->fieldPSWOld()->isEditing());
    // Each Tab moves focus as return would. On the last field pressTab reports false and nothing
    // is sent: no alert and no request.
    ASSERT_TRUE(Keyboard::type("demo1234"));
    EXPECT_TRUE(HeadlessHost::pressTab());
    EXPECT_TRUE(change->fieldPSWNew()->isEditing());
    ASSERT_TRUE(Keyboard::type("abc123"));
    EXPECT_TRUE(HeadlessHost::pressTab());
    EXPECT_TRUE(change->fieldPSWReNew()->isEditing());
    ASSERT_TRUE(Keyboard::type("abc123"));
    EXPECT_FALSE(HeadlessHost::pressTab());
    pump();
    EXPECT_TRUE(change->fieldPSWReNew()->isEditing());
    EXPECT_EQ(change->fieldPSWOld()->text(), "demo1234");
    EXPECT_EQ(change->fieldPSWNew()->text(), "abc123");
    EXPECT_TRUE(alertMessages().empty());
    EXPECT_TRUE(gateway.requestsFor(kAccountScreensChange).empty());
    // The field gives up focus before the screen is removed.
    change->fieldPSWReNew()->resignFirstResponder();
    root->deallocViewController(change);
}

// 修改 pressed two and three times, 0-120 ms apart, while the gateway holds the answer to the
// first change: one change reaches the gateway and one answer is shown. A second change would
// find the password changed and answer over the success with the server's refusal.
TEST_F(AccountScreensTest, ChangePressedAgainSendsOnceAndShowsOneAnswer) {
    auto context = CContext::GetContext();
    ASSERT_TRUE(context);
    context->setM_nUsernumber(5201001);
    auto root = delegate->obrinViewController();
    auto change = std::make_shared<ChangePSWViewController>(root->view()->bounds(), nullptr);
    root->addViewController(change);
    pump();
    // The button is found by its title, and its centre is touched with touch id 0, as a finger
    // would do.
    UIView* button = HeadlessHost::findByText(*delegate->window(), "修改");
    ASSERT_TRUE(button);
    const CGPoint point = HeadlessHost::centerInWindow(*button);
    for (const int presses : {2, 3}) {
        for (const double gap : {0.0, 0.040, 0.080, 0.120}) {
            SCOPED_TRACE(std::to_string(presses) + " presses " + std::to_string(int(gap * 1000)) +
                         " ms apart");
            // Each round starts over: the stored password and the fields are reset, and the script
            // is cleared. Two replies are queued, a held success and then a refusal, so any second
            // change would get the refusal and show it.
            context->setM_szPsw("demo1234");
            change->fieldPSWOld()->setText("demo1234");
            change->fieldPSWNew()->setText("abc123");
            change->fieldPSWReNew()->setText("abc123");
            gateway.clearScript();
            gateway.script(kAccountScreensChange, {GatewayReply::ok(accountScreensFlag()).held(),
                                                   GatewayReply::error(-25058, "原密码不正确")});
            // Request lists build up across rounds, so only the requests after this count are this
            // round's.
            const size_t before = gateway.requestsFor(kAccountScreensChange).size();
            const auto changes = [&] {
                return gateway.requestsFor(kAccountScreensChange).size() - before;
            };
            for (int i = 0; i < presses; ++i) {
                // The gap passes with the change in flight: the main loop runs meanwhile, the
                // clock standing still (the held change would keep it from settling).
                if (i > 0 && gap > 0) RunLoop::main().runUntil([] { return false; }, gap);
                HeadlessHost::touchDown(point, 0, delegate->window().get());
                HeadlessHost::touchUp(0);
            }
            // The first change is held, so no answer can have been shown yet.
            ASSERT_TRUE(gateway.waitForHeld(1));
            EXPECT_TRUE(alertMessages().empty());
            gateway.release();
            // Every change that reached the gateway has its answer shown.
            ASSERT_TRUE(untilAnswered(
                [&] { return !alertMessages().empty() && alertMessages().size() >= changes(); }));
            EXPECT_EQ(changes(), 1u);
            EXPECT_EQ(alertMessages(), std::vector<std::string>{"修改成功"});
            EXPECT_EQ(context->m_szPsw(), "abc123");
            // Once the answer is shown the screen is no longer busy changing, so the next round
            // starts clean.
            EXPECT_FALSE(change->isChanging());
            dismissAlerts();
        }
    }
    root->deallocViewController(change);
}

}  // namespace
