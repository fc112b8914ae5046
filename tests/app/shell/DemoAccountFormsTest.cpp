// The account forms against the demo enterprise on 127.0.0.1, played as host scripts: a
// visitor signs in through "快速体验" and lands on the tab bar; a prospective customer applies
// for a trial; the salesperson changes the password from the more menu and logs in again
// with the new one.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>

#include "AlbumPickerController.h"
#include "CApplyTrialViewController.h"
#include "CContext.h"
#include "CFeedbackViewController.h"
#include "CGContext.h"
#include "CLoginViewController.h"
#include "CMainFrameController.h"
#include "CQuickExperienceNavController.h"
#include "CSendQueueManager.h"
#include "CTabViewController.h"
#include "CUserManager.h"
#include "DemoAppTestSupport.h"
#include "DemoEnterprise.h"
#include "HeadlessHost.h"
#include "HostScript.h"
#include "Keyboard.h"
#include "NetworkReachability.h"
#include "ObrinAppDelegate.h"
#include "ObrinViewController.h"
#include "PropertyList.h"
#include "ScrollRest.h"
#include "ShellTestSupport.h"
#include "Snapshot.h"
#include "UIGraphics.h"

using namespace shelltest;

namespace {

class DemoAccountFormsTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        demo::Options options = demoapptest::demoServerOptions();
        options.log = [this](const std::string& line) {
            std::lock_guard lock(logMutex);
            serverLog.push_back(line);
        };
        server = std::make_unique<demo::Server>(options);
        NetworkReachability::overrideAllFlags(kNetworkReachabilityFlagsReachable);
        demoapptest::writeDemoConfiguration(*server, documents(),
                                            Dictionary{{"vip", Value("127.0.0.1")}});
        if (HasFatalFailure()) return;
        demoapptest::registerDemoLogoutAction();
        delegate = std::make_shared<ObrinAppDelegate>();
        UIApplication::sharedApplication()->launch(delegate);
        RunLoop::main().runFor(1);
    }
    void TearDown() override {
        if (auto frame = CMainFrameController::GetMainFrameController())
            frame->switchViewPrev(CLoginViewController::kViewId, nullptr);
        RunLoop::main().runFor(1);
        HostScript::registerAction("logout", nullptr);
        Keyboard::shared().reset();
        delegate.reset();
        UIApplication::sharedApplication()->reset();
        ShellTest::TearDown();
        server.reset();
        NetworkReachability::overrideAllFlags(std::nullopt);
    }
    HostScriptResult play(const std::string& script) {
        return HostScript::run(script, delegate->window().get(), Snapshot::directory());
    }
    // The main loop runs, the clock standing still, until the server's answer has arrived.
    static bool untilServerAnswers(const std::function<bool()>& condition, double seconds = 60) {
        ExternalWork serverAnswers;
        return RunLoop::main().runUntil(condition, seconds);
    }
    // Resets the account's password on the reset screen the login screen opens, with the
    // demo's SMS code; the server's answer is the notice that the reset succeeded, dismissed.
    void resetPassword(const std::string& account, const std::string& password) {
        auto result = play(
            "tap text \"忘记密码？\"\nwait 0.5\n"
            "tap label \"请输入您的帐号\"\ntype \"" +
            account +
            "\"\n"
            "tap label \"请输入验证码\"\ntype \"246810\"\n"
            "tap label \"请输入新密码\"\ntype \"" +
            password +
            "\"\n"
            "tap label \"请输入确认密码\"\ntype \"" +
            password +
            "\"\n"
            "tap label \"请输入验证码\"\n"
            "tap text \"提交\"\n");
        ASSERT_TRUE(result.ok) << result.message;
        ASSERT_TRUE(untilServerAnswers([] { return !alertMessages().empty(); }));
        EXPECT_EQ(alertMessages(), std::vector<std::string>{"密码重置成功！"});
        dismissAlerts();
        RunLoop::main().runFor(1);
    }
    // Opens the form from the login screen's button, types the mobile number and asks for a
    // code: the server's answer is the notice that the code was sent.
    void requestCode(const std::string& button, const std::string& mobile) {
        auto result =
            play("tap text \"" + button + "\"\nwait 0.5\ntap label \"手机号码\"\ntype \"" + mobile +
                 "\"\ntap text \"获取验证码\"\n");
        ASSERT_TRUE(result.ok) << result.message;
        ASSERT_TRUE(untilServerAnswers([] { return !alertMessages().empty(); }));
        EXPECT_EQ(UIAlertView::visibleAlerts().front()->title(), "验证码申请已发出");
        dismissAlerts();
    }
    // Logs out, then logs in offline with the account and password: the main frame shows.
    void logOutAndInOffline(const std::string& account, const std::string& password) {
        auto result = play("perform \"logout\"\nwait 2\n");
        ASSERT_TRUE(result.ok) << result.message;
        auto screen = login();
        ASSERT_TRUE(screen);
        screen->offlineLoginSelector()->setSelected(true);
        screen->userNameField()->setText(account);
        screen->passwordField()->setText(password);
        result = play("tap text \"登录\"\nwait for label \"main frame\" timeout 120\nwait 1\n");
        ASSERT_TRUE(result.ok) << result.message;
        EXPECT_TRUE(CContext::GetContext()->m_bIsofflinelogin());
    }
    std::shared_ptr<CLoginViewController> login() {
        return std::dynamic_pointer_cast<CLoginViewController>(
            delegate->obrinViewController()->findViewControllerWithViewTag(
                CLoginViewController::kViewId));
    }

    std::vector<std::string> serverLines(const std::string& prefix) {
        std::lock_guard lock(logMutex);
        std::vector<std::string> lines;
        for (const auto& line : serverLog)
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        return lines;
    }

    std::mutex logMutex;
    std::vector<std::string> serverLog;
    std::unique_ptr<demo::Server> server;
    std::shared_ptr<ObrinAppDelegate> delegate;
};

TEST_F(DemoAccountFormsTest, AVisitorSignsInThroughTheQuickExperienceAndLandsOnTheTabBar) {
    requestCode("快速体验", "13900139077");
    if (HasFatalFailure()) return;
    auto result = play(
        "tap label \"验证码\"\ntype \"246810\"\n"
        "snapshot \"demo_quick_experience_form.png\"\n"
        "tap text \"提交\"\n");
    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_TRUE(untilServerAnswers([&] {
        auto presented = login() ? login()->presentedViewController() : nullptr;
        auto container = std::dynamic_pointer_cast<CQuickExperienceNavController>(presented);
        return container &&
               container->findViewIndexWithTag(2) != CViewBaseViewController::kNotFound;
    }));
    result = play(
        "wait 1\nsnapshot \"demo_quick_experience_notes.png\"\n"
        "tap text \"马上进入体验\"\n"
        "wait for label \"main frame\" timeout 120\nwait 1\n"
        "snapshot \"demo_quick_experience_signed_in.png\"\n");
    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_TRUE(CTabViewController::GetTabViewController());
    auto context = CContext::GetContext();
    ASSERT_TRUE(context);
    EXPECT_EQ(context->userType(), 1);
    EXPECT_TRUE(context->m_bLogined());
    EXPECT_EQ(context->m_szAccountno(), "13900139077");
}

// A finger on the view's centre, where the desktop window sends it: into the front-most window
// shown there, the keyboard's when the keyboard covers the view.
void pressAsAPerson(const std::string& text) {
    auto* window = HeadlessHost::mainWindow();
    UIView* view = window ? HeadlessHost::findByText(*window, text) : nullptr;
    ASSERT_TRUE(view) << text;
    const CGPoint point = HeadlessHost::centerInWindow(*view);
    UIWindow* front = window;
    for (UIWindow* shown : UIApplication::sharedApplication()->windows())
        if (!shown->isHidden() && CGRectContainsPoint(shown->frame(), point)) front = shown;
    EXPECT_EQ(front, window) << text << " lies under another window";
    HeadlessHost::tap(point, front);
}

// The number pad stays up while the number and the code are typed: the form scrolls so that
// 获取验证码 and 提交 stand above it, and each answers a finger.
TEST_F(DemoAccountFormsTest, WithThePadUpTheCodeButtonAndSubmitAnswer) {
    auto result = play(
        "tap text \"快速体验\"\nwait 0.5\ntap label \"手机号码\"\ntype \"13900139066\"\n"
        "wait 0.5\nsnapshot \"demo_quick_experience_pad_number.png\"\n");
    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_TRUE(Keyboard::shared().isVisible());
    pressAsAPerson("获取验证码");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(untilServerAnswers([] { return !alertMessages().empty(); }, 10))
        << "获取验证码 did not answer";
    EXPECT_EQ(UIAlertView::visibleAlerts().front()->title(), "验证码申请已发出");
    dismissAlerts();
    result = play(
        "wait 0.5\ntap label \"验证码\"\ntype \"246810\"\nwait 0.5\n"
        "snapshot \"demo_quick_experience_pad_code.png\"\n");
    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_TRUE(Keyboard::shared().isVisible());
    pressAsAPerson("提交");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(untilServerAnswers(
        [&] {
            auto presented = login() ? login()->presentedViewController() : nullptr;
            auto container = std::dynamic_pointer_cast<CQuickExperienceNavController>(presented);
            return container &&
                   container->findViewIndexWithTag(2) != CViewBaseViewController::kNotFound;
        },
        10))
        << "提交 did not answer " << testing::PrintToString(alertMessages());
    result = play("wait 1\nsnapshot \"demo_quick_experience_pad_submitted.png\"\n");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_TRUE(HeadlessHost::findByText(*HeadlessHost::mainWindow(), "马上进入体验"));
}

TEST_F(DemoAccountFormsTest, AProspectiveCustomerAppliesForATrial) {
    requestCode("免费试用", "13900139088");
    if (HasFatalFailure()) return;
    auto result = play(
        "tap label \"验证码\"\ntype \"246810\"\n"
        "tap label \"姓名\"\ntype \"赵一鸣\"\n"
        "tap label \"电子邮箱\"\ntype \"zhao@example.com\"\n"
        "tap label \"企业名称\"\ntype \"鸣远食品\"\n"
        "tap text \"企业规模\"\nwait 0.5\ntap text \"50-100人\"\nwait 0.5\n"
        "tap text \"日化行业\"\nwait 0.5\n"
        "snapshot \"demo_trial_form.png\"\n"
        "tap text \"提交\"\n");
    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_TRUE(untilServerAnswers([&] {
        auto trial = std::dynamic_pointer_cast<CApplyTrialViewController>(
            login()->presentedViewController());
        return trial && trial->confirmationPage();
    }));
    result = play(
        "wait 1\nwait for text \"申请试用完成！\"\nsnapshot \"demo_trial_done.png\"\n"
        "tap text \"返回\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_FALSE(login()->presentedViewController());
    EXPECT_TRUE(alertMessages().empty());
}

TEST_F(DemoAccountFormsTest, TheSalespersonChangesThePasswordAndLogsInWithTheNewOne) {
    auto result = play(
        "tap label \"请输入帐号\"\ntype \"13800138001\"\n"
        "tap label \"请输入密码\"\ntype \"demo1234\"\ntap text \"登录\"\n"
        "wait for label \"main frame\" timeout 120\nwait 1\n"
        "tap label \"更多\"\nwait 0.5\n"
        "tap text \"修改密码\"\nwait 1\n"
        "wait for text \"旧密码\"\n"
        "tap label \"请输入您的当前密码\"\ntype \"demo1234\"\n"
        "tap label \"请输入您的新密码\"\ntype \"lin2026x\"\n"
        "tap label \"请再次输入您的新密码\"\ntype \"lin2026x\"\n"
        "snapshot \"demo_change_password.png\"\n"
        "tap text \"修改\"\n");
    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_TRUE(untilServerAnswers([] { return !alertMessages().empty(); }));
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"修改成功"});
    dismissAlerts();
    result = play("tap text \"返回\"\nwait 1\nperform \"logout\"\nwait 2\n");
    ASSERT_TRUE(result.ok) << result.message;
    auto screen = login();
    ASSERT_TRUE(screen);
    // The old password is refused now; the new one logs in.
    screen->userNameField()->setText("13800138001");
    screen->passwordField()->setText("demo1234");
    ASSERT_TRUE(play("tap text \"登录\"\n").ok);
    ASSERT_TRUE(untilServerAnswers([] { return !alertMessages().empty(); }, 120));
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"您输入的帐号和密码不匹配！"});
    dismissAlerts();
    screen->passwordField()->setText("lin2026x");
    result = play("tap text \"登录\"\nwait for label \"main frame\" timeout 120\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_TRUE(CContext::GetContext()->m_bLogined());
    // The offline login takes the new password too.
    logOutAndInOffline("13800138001", "lin2026x");
}

}  // namespace

namespace {

TEST_F(DemoAccountFormsTest, AForgottenPasswordIsResetWithTheSmsCodeByUserNumber) {
    resetPassword("5201002", "zhou2026");
    if (HasFatalFailure()) return;
    // The server's log names the account whose password was reset.
    EXPECT_EQ(serverLines("password reset for "),
              std::vector<std::string>{"password reset for 13800138002"});
    auto screen = login();
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->presentedViewController());
    screen->userNameField()->setText("13800138002");
    screen->passwordField()->setText("zhou2026");
    const auto result = play("tap text \"登录\"\nwait for label \"main frame\" timeout 120\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.message;
}

// Offline, the first login after a reset cannot check the new password (the remembered one
// was forgotten): it is refused with a message that says the network is needed, not that the
// password is wrong; online the new password logs in, and offline after that as well.
TEST_F(DemoAccountFormsTest, AfterAPasswordResetTheOfflineLoginSaysItNeedsTheNetwork) {
    auto result = play(demoapptest::demoLoginScript() + "perform \"logout\"\nwait 2\n");
    ASSERT_TRUE(result.ok) << result.message;
    resetPassword("13800138001", "lin2026x");
    if (HasFatalFailure()) return;
    EXPECT_EQ(serverLines("password reset for "),
              std::vector<std::string>{"password reset for 13800138001"});

    auto screen = login();
    ASSERT_TRUE(screen);
    screen->offlineLoginSelector()->setSelected(true);
    screen->userNameField()->setText("13800138001");
    screen->passwordField()->setText("lin2026x");
    result = play("tap text \"登录\"\n");
    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_TRUE(untilServerAnswers([] { return !alertMessages().empty(); }));
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"密码已重置，请在联网状态下登录！"});
    result = play("snapshot \"demo_offline_after_reset.png\"\n");
    ASSERT_TRUE(result.ok) << result.message;
    dismissAlerts();
    EXPECT_FALSE(CContext::GetContext() && CContext::GetContext()->m_bLogined());
    // The typed password stays for the online login.
    EXPECT_EQ(screen->passwordField()->text(), "lin2026x");

    screen->offlineLoginSelector()->setSelected(false);
    result = play("tap text \"登录\"\nwait for label \"main frame\" timeout 120\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_TRUE(CContext::GetContext()->m_bLogined());
    logOutAndInOffline("13800138001", "lin2026x");
}

// A reset makes the password remembered for that account stale: the login screen offers it no
// more and the password file holds none, while the other account remembered on the phone
// keeps its own and nothing else of either changes; the new password, typed, logs in at once.
TEST_F(DemoAccountFormsTest, APasswordResetClearsTheStaleLoginPasswordOfThatAccountOnly) {
    // Both salespeople have logged in on this phone, 林晓峰 last.
    for (const char* mobile : {"13800138002", "13800138001"}) {
        // What the last login left in the fields goes, as with their clear buttons.
        login()->userNameField()->setText("");
        login()->passwordField()->setText("");
        auto result = play(demoapptest::demoLoginScript(mobile) + "perform \"logout\"\nwait 2\n");
        ASSERT_TRUE(result.ok) << result.message;
    }
    ASSERT_TRUE(login());
    EXPECT_EQ(login()->userNameField()->text(), "13800138001");
    EXPECT_EQ(login()->passwordField()->text(), "demo1234");
    CUserManager reader;
    auto stored = [&](const std::string& user) {
        return reader.GetPsw(documents() + "/" + user + "/password");
    };
    auto userCfg = [](const std::string& user) {
        return PropertyList::readDictionary(documents() + "/" + user + "/usercfg.plist");
    };
    const auto lastUser =
        CContext::getDocumentSysCfgDictionary().value_or(Dictionary{}).get("lastuser");
    const auto cfg1 = userCfg("5201001"), cfg2 = userCfg("5201002");
    ASSERT_TRUE(cfg1 && cfg2);

    struct Case {
        std::string account;  // as typed on the reset screen
        std::string password;
        std::string fieldAfter;
        std::string stored5201001, stored5201002;
    };
    const Case cases[] = {
        // The other account, by its user number: the field shown is not its password.
        {"5201002", "zhou2026", "demo1234", "demo1234", ""},
        // The account shown, by the mobile number it shows.
        {"13800138001", "lin2026x", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account);
        resetPassword(c.account, c.password);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(login());
        EXPECT_FALSE(login()->presentedViewController());
        EXPECT_EQ(login()->userNameField()->text(), "13800138001");
        EXPECT_EQ(login()->passwordField()->text(), c.fieldAfter);
        EXPECT_EQ(stored("5201001"), c.stored5201001);
        EXPECT_EQ(stored("5201002"), c.stored5201002);
        // Only the password went: the password files are there, empty, and the rest is as it was.
        for (const char* user : {"5201001", "5201002"})
            EXPECT_TRUE(std::filesystem::is_regular_file(documents() + "/" + user + "/password"));
        EXPECT_EQ(userCfg("5201001"), cfg1);
        EXPECT_EQ(userCfg("5201002"), cfg2);
        EXPECT_EQ(CContext::getDocumentSysCfgDictionary().value_or(Dictionary{}).get("lastuser"),
                  lastUser);
    }
    // The new password, typed into the empty field, logs in at once.
    auto result = play(
        "tap label \"请输入密码\"\ntype \"lin2026x\"\ntap text \"登录\"\n"
        "wait for label \"main frame\" timeout 120\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_TRUE(alertMessages().empty());
    EXPECT_TRUE(CContext::GetContext()->m_bLogined());
    EXPECT_EQ(stored("5201001"), "lin2026x");
}

}  // namespace

namespace {

std::shared_ptr<UIImage> demoFeedbackPicture(CGFloat width, CGFloat height, double green) {
    UIGraphicsBeginImageContext(CGSize{width, height});
    if (CGContext* context = UIGraphicsGetCurrentContext()) {
        context->setFillColor(UIColor::colorWithRed(0.9, green, 0.3, 1)->cgColor());
        context->fillRect(CGRectMake(0, 0, width, height));
    }
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

TEST_F(DemoAccountFormsTest, FeedbackWithTwoPhotosIsDeliveredThroughTheSendQueue) {
    AlbumPickerController::setAlbumImages(
        {demoFeedbackPicture(2000, 1000, 0.4), demoFeedbackPicture(1000, 3000, 0.8)});
    auto result = play(
        "tap label \"请输入帐号\"\ntype \"13800138001\"\n"
        "tap label \"请输入密码\"\ntype \"demo1234\"\ntap text \"登录\"\n"
        "wait for label \"main frame\" timeout 120\nwait 1\n"
        "tap label \"更多\"\nwait 0.5\n"
        "drag 160 400 to 160 100 steps 10\nwait 3\n");
    ASSERT_TRUE(result.ok) << result.message;
    // The menu flung up to its last rows, which are tapped once it stands still.
    ASSERT_TRUE(waitForScrollRest());
    result = play("tap text \"用户反馈\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.message;
    auto frame = CMainFrameController::GetMainFrameController();
    ASSERT_TRUE(frame);
    auto feedback =
        std::dynamic_pointer_cast<CFeedbackViewController>(frame->getTopViewController());
    ASSERT_TRUE(feedback);
    feedback->takePhoto();
    RunLoop::main().runFor(0.5);
    ASSERT_TRUE(play("tap text \"从手机相册选择\"\nwait 0.5\n").ok);
    auto picker =
        std::dynamic_pointer_cast<AlbumPickerController>(feedback->presentedViewController());
    ASSERT_TRUE(picker);
    picker->choose({0, 1});
    result = play(
        "wait 1\ntap label \"请填写您的意见反馈\"\ntype \"门店拜访希望能离线拍照\"\n"
        "snapshot \"demo_feedback_two_photos.png\"\n"
        "tap text \"提交\"\nwait 0.5\n");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"您的反馈意见已经加入上传队列中"});
    dismissAlerts();
    RunLoop::main().runFor(1);
    EXPECT_FALSE(std::dynamic_pointer_cast<CFeedbackViewController>(frame->getTopViewController()));
    // The queue delivers it: the photos first, then the record with their uploaded names.
    // The queue's timers need the clock to move; the server answers in real time while it
    // stands still, however slowly a loaded machine does.
    for (int i = 0; i < 120 && server->rows("feedback").empty(); ++i) {
        RunLoop::main().runFor(1);
        demoapptest::untilDemoServerAnswers([&] { return !server->rows("feedback").empty(); }, 1);
    }
    const auto rows = server->rows("feedback");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("qzcontent"), "门店拜访希望能离线拍照");
    EXPECT_EQ(rows[0].at("qzenterprisenumber"), "1007607");
    EXPECT_EQ(rows[0].at("qzusernumber"), "5201001");
    // Both photos went up whole by packages, under the names the record gives them.
    const std::string images = rows[0].at("qzimageurl");
    EXPECT_EQ(std::count(images.begin(), images.end(), '|'), 1) << images;
    const auto uploads = serverLines("upload complete");
    EXPECT_EQ(uploads.size(), 2u);
    for (const auto& line : uploads) {
        const std::string name = line.substr(line.rfind(" as ") + 4);
        EXPECT_NE(images.find(name), std::string::npos) << line;
    }
    auto queue = CSendQueueManager::getSendQueueManager();
    ASSERT_TRUE(queue);
    // Told on the queue's thread.
    std::atomic<bool> found = false, done = false;
    for (int i = 0; i < 30 && !found; ++i) {
        done = false;
        queue->getFinishSendItemsAsyncComplete([&](const ObjectArray<CMessageInstanceObj>& items) {
            for (const auto& item : items)
                if (item && item->szTitle().value_or("") == "用户反馈") found = true;
            done = true;
        });
        RunLoop::main().runUntil([&] { return done.load(); }, 5);
        if (!found) RunLoop::main().runFor(1);
    }
    EXPECT_TRUE(found.load());
    AlbumPickerController::setAlbumImages({});
}

}  // namespace
