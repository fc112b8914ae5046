// The login screen as a person uses it: its layout at 480 and 568 points high, the saved login
// information, the field rules, the segments of the configuration, the result table and the
// version prompts.

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "CAboutViewController.h"
#include "CAlertView.h"
#include "CCustomNumberKeyBoard.h"
#include "CEnterpriseController.h"
#include "CLoginViewController.h"
#include "CQuickExperienceIntroductionViewController.h"
#include "CRegisterObj.h"
#include "CUIStyleSkinManager.h"
#include "CUserManager.h"
#include "Dispatch.h"
#include "FileManager.h"
#include "HeadlessHost.h"
#include "HostScript.h"
#include "Json.h"
#include "KMoraUIConfig.h"
#include "Keyboard.h"
#include "ObrinAppDelegate.h"
#include "ObrinViewController.h"
#include "PropertyList.h"
#include "ShellTestSupport.h"
#include "Snapshot.h"
#include "TestPaths.h"
#include "TopicPackage.h"
#include "UIColorExtend.h"
#include "UIWebView.h"
#include "UIWindow.h"

using namespace shelltest;

namespace {

class LoginScreenTest : public ShellTest {
protected:
    // The keyboard is one shared object across tests, so its state is reset before the base
    // fixture tears the rest down. A field left first responder here would otherwise keep it in
    // the next test.
    void TearDown() override {
        Keyboard::shared().reset();
        ShellTest::TearDown();
    }
    // Launches the application on a screen of the height; the login screen once it has slid
    // in.
    std::shared_ptr<CLoginViewController> launch(CGFloat height = 480) {
        // The width is always 320 at scale 2, so one point is two pixels in every rendered screen.
        // Only the height varies between 480 and 568.
        UIScreen::configureMainScreen(CGSize{320, height}, 2);
        delegate = std::make_shared<ObrinAppDelegate>();
        UIApplication::sharedApplication()->launch(delegate);
        // Half a second of the test clock, then a pump, lets the login screen finish sliding in
        // before it is looked up.
        Clock::advance(0.5);
        pump();
        return loginScreen();
    }
    // The screen is found by its view tag under the root controller. dynamic_pointer_cast yields
    // null when nothing carries the tag or the tagged controller is of another class, which is why
    // callers assert on the result.
    std::shared_ptr<CLoginViewController> loginScreen() {
        auto root = delegate->obrinViewController();
        return std::dynamic_pointer_cast<CLoginViewController>(
            root->findViewControllerWithViewTag(CLoginViewController::kViewId));
    }
    // The documents "syscfg.plist" of the bundle with a last user.
    void writeLastUser(const Dictionary& lastuser) {
        // A bundle without a system configuration starts from an empty dictionary. Any other keys
        // it holds are kept, and only "lastuser" is replaced before the merged dictionary is
        // written to the documents folder.
        auto cfg = CContext::getMainBundleSysCfgDictionary().value_or(Dictionary{});
        cfg.set("lastuser", Value(lastuser));
        ASSERT_TRUE(PropertyList::writeDictionary(cfg, documents() + "/syscfg.plist", true));
    }
    void writeUserCfg(const std::string& user, const Dictionary& cfg) {
        // The per-user folder is named after the user number. It must exist before "usercfg.plist"
        // can be written inside it.
        std::filesystem::create_directories(documents() + "/" + user);
        ASSERT_TRUE(
            PropertyList::writeDictionary(cfg, documents() + "/" + user + "/usercfg.plist", true));
    }
    // The record always logs in by "usernumber" and carries a fixed mobile number. With the
    // default empty display key and no user configuration, the account shown is the number itself,
    // as the test at 133 expects.
    static Dictionary lastUser(const std::string& number, const std::string& displaykey = "") {
        return Dictionary{{"loginkey", Value("usernumber")},
                          {"displaykey", Value(displaykey)},
                          {"userinfo", Value(Dictionary{{"usernumber", Value(number)},
                                                        {"mobilenumber", Value("13800000001")}})}};
    }

    // The delegate is held for the whole test, so the launched application and its window stay
    // alive. loginScreen reads its root controller through it.
    std::shared_ptr<ObrinAppDelegate> delegate;
};

TEST_F(LoginScreenTest, SnapshotsAt480And568) {
    // Each height is a full launch of its own. The loop's tail releases the context and empties
    // the documents folder so the second launch starts as fresh as the first.
    for (CGFloat height : {480.0, 568.0}) {
        SCOPED_TRACE(height);
        auto login = launch(height);
        ASSERT_TRUE(login);
        const CGFloat h = height;
        // At 480 the logo start is min(108.5, 80) = 80. At 568 it is min(110.5, 94.67) = 94.67, so
        // on both screens a sixth of the height is the smaller value.
        EXPECT_FLOAT_EQ(login->logoStartY(), std::min<CGFloat>(h <= 480 ? 108.5 : 110.5, h / 6));
        // At 480 the fields start at 80 + 48 + 10 = 138. At 568 they start at 94.67 + 56.8 + 10 =
        // 161.47.
        EXPECT_FLOAT_EQ(login->inputFieldStartY(), login->logoStartY() + h / 10 + 10);
        EXPECT_FLOAT_EQ(login->bgView()->frame().origin.y, login->inputFieldStartY());
        // The background panel runs from the fields' start down to the bottom edge of the screen.
        EXPECT_EQ(login->bgView()->frame().origin.y + login->bgView()->frame().size.height, h);
        const CGRect seg = login->segmentedControl()->frame();
        // The segments' bottom is 10 points above the panel's own height, so they sit 10 points
        // above the screen bottom.
        EXPECT_EQ(seg.origin.y + seg.size.height, login->bgView()->frame().size.height - 10);
        // With the check box at x 15 and the forget button ending at 305, both controls keep a 15
        // point margin in the 320 point width.
        EXPECT_EQ(login->offlineLoginSelector()->frame().origin.x, 15);
        const CGRect forget = login->forgetButton()->frame();
        EXPECT_EQ(forget.origin.x + forget.size.width, 305);
        EXPECT_EQ(login->offlineLoginSelector()->alpha(), 1);
        // The table is as high as its three rows and the space between its sections; the
        // check box and "忘记密码？" stand 5 points below the login row, not below empty space.
        auto table = login->userInfoInputView();
        // Three 44 point rows plus 15 points between sections gives 147, with a tolerance for
        // rounding.
        EXPECT_NEAR(table->frame().size.height, 3 * 44 + 15, 0.1);
        UITableView& rows = *table->tableView();
        // The row rectangle is converted to window coordinates so it can be compared with controls
        // that live in other views.
        const CGRect loginRow =
            rows.convertRectToView(rows.rectForRowAtIndexPath(NSIndexPath(1, 0)), nullptr);
        for (UIView* below : {static_cast<UIView*>(login->offlineLoginSelector().get()),
                              static_cast<UIView*>(login->forgetButton().get())}) {
            // Each control's bounds are also taken to the window. The gap from the login row's
            // bottom edge must be 5 points.
            const CGRect shown = below->convertRectToView(below->bounds(), nullptr);
            EXPECT_NEAR(shown.origin.y - CGRectGetMaxY(loginRow), 5, 0.1);
        }
        ASSERT_TRUE(login->logo());
        const std::string name = "login_" + std::to_string(static_cast<int>(h));
        // Saving must return a non-empty result. The name carries the height, e.g. "login_480", so
        // the two snapshots do not overwrite each other.
        EXPECT_FALSE(Snapshot::save(*delegate->window(), name).empty());
        settleAndResetHeadlessUi();
        // Releasing the context and clearing the documents folder keeps the 480 launch's state out
        // of the 568 launch.
        CContext::releaseContext();
        for (const auto& entry : std::filesystem::directory_iterator(documents()))
            std::filesystem::remove_all(entry.path());
    }
}

TEST_F(LoginScreenTest, WithoutALastUserTheFieldsAreEmptyAndOfflineIsOff) {
    auto login = launch();
    // With no saved record the login information dictionary stays empty, not just without values.
    EXPECT_TRUE(login->dicUserLoginInfo().empty());
    EXPECT_EQ(login->userNameField()->text(), "");
    EXPECT_EQ(login->passwordField()->text(), "");
    EXPECT_FALSE(login->offlineLoginSelector()->isSelected());
    // Account numbers and passwords are not words: the keyboard leaves them as typed.
    for (const auto& field : {login->userNameField(), login->passwordField()})
        EXPECT_EQ(field->autocorrectionType(), UITextAutocorrectionType::No);
}

TEST_F(LoginScreenTest, ALastUserWithoutUserConfigurationFillsOnlyTheAccount) {
    writeLastUser(lastUser("1001"));
    auto login = launch();
    // Without a user configuration, the only entry is "lastuser", holding the user number. No
    // password or background entry appears.
    EXPECT_EQ(login->dicUserLoginInfo(), (Dictionary{{"lastuser", Value("1001")}}));
    EXPECT_EQ(login->userNameField()->text(), "1001");
    EXPECT_EQ(login->passwordField()->text(), "");
}

TEST_F(LoginScreenTest, TheSavedInformationShowsTheDisplayKeyThePasswordAndTheTopicBackground) {
    writeLastUser(lastUser("1001", "mobilenumber"));
    // "defaultenterprise" 2001 picks the folder under "ent" where the topic background is looked
    // for. "offlinelogin" "1" is expected to turn the check box on.
    writeUserCfg("1001", Dictionary{{"savepassword", Value(true)},
                                    {"defaultenterprise", Value(2001)},
                                    {"offlinelogin", Value("1")},
                                    {"usertype", Value(0)}});
    // The password file of the last online login ("abc").
    {
        // Binary mode writes the bytes exactly as listed, with no newline translation.
        std::ofstream out(documents() + "/1001/password", std::ios::binary);
        const unsigned char bytes[] = {0xC2, 0, 0, 0, 0xC4, 0, 0, 0, 0xC6, 0, 0, 0};
        out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    std::filesystem::create_directories(documents() + "/1001/ent/2001/topic");
    std::filesystem::copy_file(
        std::string(std::getenv("OBRIN_BUNDLE")) + "/images/loginbackground.png",
        documents() + "/1001/ent/2001/topic/loginBackground.png");
    auto login = launch();
    const Dictionary& info = login->dicUserLoginInfo();
    // The display key names "mobilenumber", so the account shown is the mobile number from the
    // record, not the user number 1001.
    EXPECT_EQ(info.get("lastuser").stringValue(), "13800000001");
    EXPECT_EQ(info.get("password").stringValue(), "abc");
    EXPECT_EQ(info.get("loginBackground.png").stringValue(),
              documents() + "/1001/ent/2001/topic/loginBackground.png");
    EXPECT_EQ(login->userNameField()->text(), "13800000001");
    EXPECT_EQ(login->passwordField()->text(), "abc");
    EXPECT_TRUE(login->offlineLoginSelector()->isSelected());
}

// The demo enterprise's login background, once its topic has arrived, shows no hard edge
// anywhere below the account rows, on either screen: looking down a column beside the login
// row, neighbouring pixel rows differ only by the gradient's and the band's soft steps.
TEST_F(LoginScreenTest, TheThemeLoginBackgroundShowsNoSeamUnderTheLoginRow) {
    const auto topicJSON = FileManager::readFile(OBRIN_DEMO_DATA + "/topic.json");
    ASSERT_TRUE(topicJSON);
    const auto topic = parseJSON(*topicJSON);
    ASSERT_TRUE(topic && topic->dictionary());
    // The colours come from the demo topic's "login" section. A missing section fails here rather
    // than in the hex parsing below.
    const Dictionary* colours = topic->dictionary()->get("login").dictionary();
    ASSERT_TRUE(colours);
    auto colour = [&](const char* key) {
        // Each colour is a hexadecimal string parsed with base 16. A value that is not a number
        // makes std::stoul throw and fails the test.
        return static_cast<uint32_t>(std::stoul(colours->get(key).stringValue(), nullptr, 16));
    };
    // The picture is made once at 320 by 480 and written unchanged for both screen heights.
    const Data background =
        demo::demoPicture(320, 480, colour("top"), colour("bottom"), colour("band"));
    for (CGFloat height : {480.0, 568.0}) {
        SCOPED_TRACE(height);
        writeLastUser(lastUser("1001"));
        writeUserCfg("1001", Dictionary{{"defaultenterprise", Value(2001)}});
        std::filesystem::create_directories(documents() + "/1001/ent/2001/topic");
        ASSERT_TRUE(FileManager::writeFile(
            background, documents() + "/1001/ent/2001/topic/loginBackground.png", true));
        auto login = launch(height);
        ASSERT_TRUE(login);
        // The measurement is only meaningful once the launch has taken up the written background,
        // so an empty path stops the test here.
        ASSERT_FALSE(login->dicUserLoginInfo().get("loginBackground.png").stringValue().empty());
        Snapshot::save(*delegate->window(), "login_theme_" + std::to_string(int(height)));
        // The scale is 2, matching the configured screen, so point positions below are doubled to
        // get pixel rows.
        auto screen = Snapshot::renderScreenOfWindow(*delegate->window(), 2, true);
        ASSERT_TRUE(screen);
        // From the bottom of the password row to the top of the segments, 5 points in from
        // the left edge: left of the login row's inset background, the check box and the
        // segments, so only the background picture shows there.
        UITableView& rows = *login->userInfoInputView()->tableView();
        const CGRect password =
            rows.convertRectToView(rows.rectForRowAtIndexPath(NSIndexPath(0, 1)), nullptr);
        const CGRect segments = login->segmentedControl()->convertRectToView(
            login->segmentedControl()->bounds(), nullptr);
        // Pixel column 10 is 5 points in from the left edge.
        const int x = 10;
        int worst = 0, worstRow = 0;
        // The scan starts 2 pixels, or one point, below the password row's bottom and stops one
        // row short of the segments' top, since each step reads rows y and y + 1.
        for (int y = int(CGRectGetMaxY(password) * 2) + 2; y + 1 < int(segments.origin.y * 2);
             ++y) {
            const RGBA8 a = screen->pixelAt(x, y), b = screen->pixelAt(x, y + 1);
            // The step is the largest difference of the three colour channels between neighbouring
            // pixels. Alpha is not compared.
            const int step = std::max(
                {std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
            // The row of the largest step is kept so a failure reports where the edge is.
            if (step > worst) worst = step, worstRow = y;
        }
        // A step above 6 in any channel counts as a hard edge.
        EXPECT_LE(worst, 6) << "pixel row " << worstRow;
        settleAndResetHeadlessUi();
        CContext::releaseContext();
        for (const auto& entry : std::filesystem::directory_iterator(documents()))
            std::filesystem::remove_all(entry.path());
    }
}

// With the user's configuration, the account shown is the value the record's "displaykey"
// names; a record that names none leaves the account field empty.
TEST_F(LoginScreenTest, TheAccountShownIsTheOneTheDisplayKeyNames) {
    struct Case {
        const char* name;
        // nullopt means the key is removed from the record. An empty string means the key is
        // present but empty.
        std::optional<std::string> displaykey;
        // nullopt means no "lastuser" entry is expected at all, and the account field shows "".
        std::optional<std::string> account;
    };
    const Case cases[] = {
        {"no display key", std::nullopt, std::nullopt},
        {"an empty display key", "", std::nullopt},
        {"the user number", "usernumber", "1001"},
        {"the mobile number", "mobilenumber", "13800000001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dictionary record = lastUser("1001");
        // lastUser always writes "displaykey", so the no-key case has to remove it explicitly.
        if (c.displaykey)
            record.set("displaykey", Value(*c.displaykey));
        else
            record.remove("displaykey");
        writeLastUser(record);
        writeUserCfg("1001", Dictionary{{"offlinelogin", Value("1")}, {"usertype", Value(0)}});
        auto login = launch();
        ASSERT_TRUE(login);
        // find returns null for an absent key, which is turned into nullopt so that absence and an
        // empty value compare differently.
        const Value* lastuser = login->dicUserLoginInfo().find("lastuser");
        EXPECT_EQ(lastuser ? std::optional<std::string>(lastuser->stringValue()) : std::nullopt,
                  c.account);
        EXPECT_EQ(login->userNameField()->text(), c.account.value_or(""));
        EXPECT_TRUE(login->offlineLoginSelector()->isSelected());
        // The snapshot name uses "none" and "empty" for the two keyless cases and the key itself
        // otherwise.
        const std::string key = !c.displaykey           ? "none"
                                : c.displaykey->empty() ? "empty"
                                                        : *c.displaykey;
        Snapshot::save(*delegate->window(), "login_display_key_" + key);
        settleAndResetHeadlessUi();
        // Each case launches again, so the context is released before the next record is written.
        CContext::releaseContext();
    }
}

// After a quick experience its registration object is gone with the run: a new login screen
// that is asked to log in at once has nothing to log in with, asks nothing and says nothing,
// and waits for the account.
TEST_F(LoginScreenTest, AfterAQuickExperienceAnAutomaticLoginWaitsForTheAccount) {
    writeLastUser(lastUser("1001", "mobilenumber"));
    writeUserCfg("1001", Dictionary{{"savepassword", Value(true)}, {"usertype", Value(1)}});
    auto login = launch();
    ASSERT_TRUE(login);
    // A second login screen is built by hand with "isAutoLogin" set to "YES", over the same frame
    // as the launched one.
    auto param = std::make_shared<CSwitchViewParam>();
    param->qdParam()->addKey(Value("isAutoLogin"), Value("YES"));
    auto automatic = std::make_shared<CLoginViewController>(login->view()->frame(), param);
    delegate->window()->addSubview(automatic->view());
    // User type 1 comes from the written user configuration. The automatic login is tried only
    // after it is confirmed.
    ASSERT_EQ(CContext::GetContext()->userType(), 1);
    // Clearing the console first means only lines written by the automatic attempt are counted
    // below.
    console.clear();
    // Moving to the centre is the point where an automatic login would start. Five seconds of test
    // clock give it time to show any alert or result line.
    automatic->viewControllerWillMoveRightToCenter();
    Clock::advance(5);
    pump();
    EXPECT_FALSE(automatic->bIsAutoLogin());
    EXPECT_EQ(alertMessages(), std::vector<std::string>{});
    EXPECT_EQ(linesStarting(console, "login: result"), std::vector<std::string>{});
    EXPECT_EQ(automatic->userNameField()->text(), "");
    EXPECT_EQ(automatic->passwordField()->text(), "");
    Snapshot::save(*delegate->window(), "login_after_quick_experience_automatic");
    // The hand-made screen's view is removed so it does not stay in the window past the test.
    automatic->view()->removeFromSuperview();
}

TEST_F(LoginScreenTest, AQuickRegistrationUserTypeLeavesTheFieldsEmptyAndTheLoginRowValidates) {
    writeLastUser(lastUser("1001"));
    writeUserCfg("1001", Dictionary{{"savepassword", Value(true)}, {"usertype", Value(1)}});
    auto login = launch();
    EXPECT_EQ(CContext::GetContext()->userType(), 1);
    EXPECT_EQ(login->userNameField()->text(), "");
    EXPECT_EQ(login->passwordField()->text(), "");
    // The login row is tapped through the host script by its visible text, as a person would.
    auto result = HostScript::run("tap text \"登录\"\n", delegate->window().get());
    ASSERT_TRUE(result.ok) << result.message;
    pump();
    // The tap itself resets the user type to 0 before the empty account is reported.
    EXPECT_EQ(CContext::GetContext()->userType(), 0);
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"帐号不可为空！"});
    dismissAlerts();
    // With the account filled, the next check that fails is the password.
    login->userNameField()->setText("1001");
    HostScript::run("tap text \"登录\"\n", delegate->window().get());
    pump();
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"密码不可为空！"});
}

// Go on the password field logs in with what was typed, as the login row does: after a quick
// experience too, the fields are validated and the account's login is the one started.
TEST_F(LoginScreenTest, AfterAQuickExperienceGoValidatesTheFieldsAsTheLoginRowDoes) {
    writeLastUser(lastUser("1001"));
    writeUserCfg("1001", Dictionary{{"usertype", Value(1)}});
    auto login = launch();
    ASSERT_EQ(CContext::GetContext()->userType(), 1);
    // The doubled backslash passes the two characters "\n" to the script's quoted text, which is
    // typed as Go after "abc". "wait 1" lets the login run before the script ends.
    auto result = HostScript::run("tap label \"请输入密码\"\ntype \"abc\\n\"\nwait 1\n",
                                  delegate->window().get());
    ASSERT_TRUE(result.ok) << result.message;
    pump();
    // Go resets the user type as the login row does. The account is still empty, so the first
    // check stops it.
    EXPECT_EQ(CContext::GetContext()->userType(), 0);
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"帐号不可为空！"});
    Snapshot::save(*delegate->window(), "login_after_quick_experience_go");
    dismissAlerts();
    // The quick experience of this run still holds its object: Go is the typed account's all
    // the same.
    auto context = CContext::GetContext();
    // A fresh registration object and user type 1 put the context back in a quick experience state
    // for the second Go.
    context->setQuickRegisterObj(std::make_shared<CRegisterObj>());
    context->setUserType(1);
    // Only Go is typed this time, so the password already in the field is reused.
    result = HostScript::run("tap label \"请输入密码\"\ntype \"\\n\"\nwait 1\n",
                             delegate->window().get());
    ASSERT_TRUE(result.ok) << result.message;
    pump();
    EXPECT_EQ(context->userType(), 0);
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"帐号不可为空！"});
}

TEST_F(LoginScreenTest, ThePasswordFieldRefusesEditsFromPosition20) {
    auto login = launch();
    ASSERT_TRUE(login->passwordField()->becomeFirstResponder());
    // Of the 26 letters, only the first 20 remain.
    Keyboard::type("abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(login->passwordField()->text(), "abcdefghijklmnopqrst");
    ASSERT_TRUE(login->userNameField()->becomeFirstResponder());
    // The account field has no such limit: all 25 digits stay.
    Keyboard::type("1234567890123456789012345");
    EXPECT_EQ(login->userNameField()->text(), "1234567890123456789012345");
}

TEST_F(LoginScreenTest, ReturnMovesFromTheAccountToThePassword) {
    auto login = launch();
    ASSERT_TRUE(login->userNameField()->becomeFirstResponder());
    Keyboard::pressReturn();
    EXPECT_TRUE(login->passwordField()->isFirstResponder());
}

TEST_F(LoginScreenTest, TheKeyboardKeepsTheReferenceControl5PointsAboveIt) {
    for (CGFloat height : {480.0, 568.0}) {
        SCOPED_TRACE(height);
        auto login = launch(height);
        ASSERT_TRUE(login->userNameField()->becomeFirstResponder());
        Clock::advance(1);
        pump();
        // The view kept above the keyboard depends on the screen: the account table at 480 and the
        // check box at 568.
        UIView* reference = height <= 480
                                ? static_cast<UIView*>(login->userInfoInputView().get())
                                : static_cast<UIView*>(login->offlineLoginSelector().get());
        const CGRect inWindow = reference->convertRectToView(reference->bounds(), nullptr);
        // The keyboard's top in window coordinates is the screen height minus its height.
        const CGFloat keyboardTop = height - Keyboard::shared().frame().size.height;
        EXPECT_NEAR(inWindow.origin.y + inWindow.size.height, keyboardTop - 5, 0.5);
        // Lifting the content must never push the logo above the top of the window.
        EXPECT_GE(login->logo()->frame().origin.y, 0);
        if (height > 480) Snapshot::save(*delegate->window(), "login_568_keyboard");
        login->userNameField()->resignFirstResponder();
        Clock::advance(1);
        pump();
        // Once the keyboard is gone, the panel and logo return exactly to their start positions
        // computed at launch.
        EXPECT_FLOAT_EQ(login->bgView()->frame().origin.y, login->inputFieldStartY());
        EXPECT_FLOAT_EQ(login->logo()->frame().origin.y, login->logoStartY());
        // The shared keyboard is reset inside the loop too, so the 568 launch does not start with
        // the 480 keyboard's frame.
        Keyboard::shared().reset();
        settleAndResetHeadlessUi();
        CContext::releaseContext();
    }
}

TEST_F(LoginScreenTest, SegmentsFollowTheConfiguration) {
    struct Case {
        Dictionary cfg;
        std::vector<int> codes;
    };
    // Code 2 is always present. A non-empty hotline adds 3, and an empty one does not.
    // "allowtaste" adds 0 and 1, "allowregist" adds 4, and codes come out in ascending order.
    const Case cases[] = {
        {Dictionary{}, {2}},
        {Dictionary{{"hotlinenumber", Value("4008207261")}}, {2, 3}},
        {Dictionary{{"allowtaste", Value(true)}}, {0, 1, 2}},
        {Dictionary{{"allowregist", Value(true)}, {"hotlinenumber", Value("")}}, {2, 4}},
        {Dictionary{{"allowtaste", Value(true)},
                    {"allowregist", Value(true)},
                    {"hotlinenumber", Value("4008207261")}},
         {0, 1, 2, 3, 4}},
    };
    // segmentItemsFor is static and takes the configuration directly, so no launch is needed for
    // these cases.
    for (const auto& c : cases)
        EXPECT_EQ(CLoginViewController::segmentItemsFor(KMoraUIConfig(c.cfg)), c.codes);
}

TEST_F(LoginScreenTest, TheHotlineSegmentDialsAndOtherSegmentsAskTheRegistry) {
    auto login = launch();
    const auto& items = login->segmentItems();
    // The launched application's configuration is expected to enable all five segments.
    ASSERT_EQ(items, (std::vector<int>{0, 1, 2, 3, 4}));
    auto result = HostScript::run("tap text \"服务热线\"\n", delegate->window().get());
    ASSERT_TRUE(result.ok) << result.message;
    // The platform offers the call first; it is placed once the person accepts.
    const std::string hotline = KMoraUIConfig::config()->hotlineNumber();
    EXPECT_EQ(UIWebView::dialPromptNumber(), hotline);
    // Tapping only raises the prompt: nothing is dialled until the prompt is answered.
    EXPECT_TRUE(UIApplication::sharedApplication()->dialledNumbers().empty());
    // Accepting the prompt must succeed, and the pump lets the call be placed.
    EXPECT_TRUE(UIWebView::answerDialPrompt(true));
    pump();
    EXPECT_EQ(UIApplication::sharedApplication()->dialledNumbers(),
              std::vector<std::string>{hotline});
    result = HostScript::run("tap text \"关于我们\"\n", delegate->window().get());
    ASSERT_TRUE(result.ok) << result.message;
    // The about screen is presented; without a previous view id its "返回" dismisses it.
    EXPECT_EQ(login->lastPresentedClass(), "CAboutViewController");
    auto about = std::dynamic_pointer_cast<CAboutViewController>(login->presentedViewController());
    ASSERT_TRUE(about);
    // The about screen's parent is the login screen, compared by raw pointer.
    EXPECT_EQ(about->parentController(), login.get());
    Clock::advance(1);
    pump();
    // The left bar button is pressed directly. With no previous view id it dismisses the about
    // screen, which the following second of clock lets finish.
    about->barLeftBtnClick(nullptr);
    Clock::advance(1);
    pump();
    EXPECT_FALSE(login->presentedViewController());
}

// The about screen, the quick trial's notes and the notice of a new default enterprise name the
// product as the window title, the bundle and the offline notices do: one name.
TEST_F(LoginScreenTest, TheAboutScreenAndTheTrialNotesNameTheProductOneWay) {
    auto login = launch();
    ASSERT_TRUE(login);
    auto result = HostScript::run("tap text \"关于我们\"\n", delegate->window().get());
    ASSERT_TRUE(result.ok) << result.message;
    auto about = std::dynamic_pointer_cast<CAboutViewController>(login->presentedViewController());
    ASSERT_TRUE(about);
    Clock::advance(1);
    pump();
    EXPECT_TRUE(HeadlessHost::findByText(*about->view(), "Obrin"));
    const std::string& notes = CQuickExperienceIntroductionViewController::notesText();
    // rfind at position 0 is a starts-with test: the notes must open with the welcome line.
    EXPECT_EQ(notes.rfind("欢迎体验Obrin！", 0), 0u) << notes.substr(0, 40);
    const std::string relogin = CEnterpriseController::kRelogin;
    EXPECT_NE(relogin.find("Obrin"), std::string::npos) << relogin;
    // Each of these names must be absent from the about screen's views, the trial notes and the
    // re-login notice.
    for (const std::string other : {"岚舟", "霁帆", "移动销售", "移动CRM"}) {
        const auto naming = HeadlessHost::findViews(*about->view(), [&](UIView& view) {
            return HeadlessHost::textOf(view).find(other) != std::string::npos;
        });
        EXPECT_TRUE(naming.empty()) << other;
        EXPECT_EQ(notes.find(other), std::string::npos) << other;
        EXPECT_EQ(relogin.find(other), std::string::npos) << other;
    }
}

TEST_F(LoginScreenTest, EachResultHasItsMessageAndClearedFields) {
    // The error's own text is the message expected when its code has no specific mapping, as the
    // -1 case shows.
    auto error = [](int64_t code) { return std::make_shared<NSError>("服务器说不行", code); };
    struct Case {
        int32_t result;
        std::shared_ptr<NSError> error;
        bool alert;
        std::string message;
        // The number of fields cleared is compared as a count: 0, 2 or 3 in the cases below.
        int clear;
    };
    const Case cases[] = {
        {0, nullptr, false, "", 0},
        {30005, nullptr, false, "", 0},
        {20001, error(-25058), true, "您输入的帐号和密码不匹配！", 2},
        {20001, error(-25009), true, "您输入的帐号和密码不匹配！", 2},
        {20001, error(-25057), true, "该e号不存在！", 3},
        {20001, error(-25051), true, "临时e号已经过期！", 2},
        {20001, error(-25050), true, "该手机号码尚未注册！", 2},
        {20001, error(-1), true, "服务器说不行", 2},
        {50003, nullptr, true, "密码错误！", 2},
        // Offline after a reset: the typed password may be the new one, for the online login.
        {CUserManager::kOfflinePasswordForgotten, nullptr, true, "密码已重置，请在联网状态下登录！",
         0},
        // The server answered, with nothing to open a session with: not a time-out.
        {CUserManager::kInvalidLoginReply, nullptr, true, "服务器返回的登录应答无效！", 0},
        {10001, nullptr, true, "登录超时！", 0},
        {50001, nullptr, true, "登录超时！", 0},
        {50002, nullptr, true, "登录超时！", 0},
        {90001, nullptr, true, "登录超时！", 0},
        {90002, nullptr, true, "登录超时！", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        // resultAction is static and maps a result code and an optional error to an action, with
        // no screen involved.
        const auto action = CLoginViewController::resultAction(c.result, c.error);
        EXPECT_EQ(action.alert, c.alert);
        EXPECT_EQ(action.message, c.message);
        EXPECT_EQ(action.clear, c.clear);
        if (c.alert) {
            // Every result that alerts shares the same title.
            EXPECT_EQ(action.title, "登录失败");
        }
    }
}

TEST_F(LoginScreenTest, VersionPromptsAreAnsweredFromTheLoginThread) {
    auto login = launch();
    struct Case {
        int32_t code;
        int button;
        int32_t expected;
    };
    // For 90001, button 0 yields 0 and button 1 yields 90001. For 90002, the single button 0
    // yields 90002.
    const Case cases[] = {{90001, 0, 0}, {90001, 1, 90001}, {90002, 0, 90002}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " button " + std::to_string(c.button));
        // The answer is written on a global-queue thread and read on the main thread, hence
        // atomic. -1 marks that the call has not returned yet.
        std::atomic<int32_t> answer{-1};
        DispatchQueue::global()->async(
            [&] { answer = login->newVersionNeedUpdate(c.code, nullptr); });
        // The prompt is called away from the main thread, and the main run loop is driven here for
        // up to 5 seconds until its alert becomes visible.
        ASSERT_TRUE(
            RunLoop::main().runUntil([] { return !UIAlertView::visibleAlerts().empty(); }, 5));
        auto alert = UIAlertView::visibleAlerts().front();
        EXPECT_EQ(alert->title(), "提示");
        EXPECT_EQ(alert->message(), c.code == 90001 ? "发现新版本需要更新，是否进行更新？"
                                                    : "发现新版本需要更新，请按确定进行更新！");
        // The first visible alert is answered with the case's button index.
        ASSERT_TRUE(UIAlertView::answerVisibleAlert(0, c.button));
        // The main run loop keeps turning until the background call has stored its answer, so the
        // references captured by the block remain valid.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return answer.load() != -1; }, 5));
        EXPECT_EQ(answer.load(), c.expected);
    }
    // A code that is neither 90001 nor 90002, called here on the main thread, returns 0.
    EXPECT_EQ(login->newVersionNeedUpdate(1, nullptr), 0);
}

TEST_F(LoginScreenTest, ANewLoginScreenOfTheMainFrameMayLogInAtOnce) {
    auto param = std::make_shared<CSwitchViewParam>();
    param->qdParam()->addKey(Value("isAutoLogin"), Value("YES"));
    CLoginViewController automatic(CGRectMake(0, 0, 320, 480), param);
    // "YES" turns the automatic login on.
    EXPECT_TRUE(automatic.bIsAutoLogin());
    param = std::make_shared<CSwitchViewParam>();
    param->qdParam()->addKey(Value("isAutoLogin"), Value("yes"));
    CLoginViewController manual(CGRectMake(0, 0, 320, 480), param);
    // The flag compares case-sensitively: "yes" leaves it off.
    EXPECT_FALSE(manual.bIsAutoLogin());
}

}  // namespace

namespace {

TEST_F(LoginScreenTest, MalformedConfigurationsReadAsEmpty) {
    // The unnamed stream is closed at the end of the statement, so the truncated plist is on disk
    // before the launch reads it.
    std::ofstream(documents() + "/syscfg.plist") << "<plist><dict><key>lastuser";
    auto login = launch();
    ASSERT_TRUE(login);
    EXPECT_TRUE(CContext::GetContext());
    EXPECT_TRUE(login->dicUserLoginInfo().empty());
    // A configuration that cannot be read gives no single sign-on either.
    EXPECT_FALSE(login->loginWithSSO());
    EXPECT_EQ(login->userNameField()->text(), "");
}

TEST_F(LoginScreenTest, AMalformedUserConfigurationLeavesOnlyTheAccount) {
    writeLastUser(lastUser("1001"));
    std::filesystem::create_directories(documents() + "/1001");
    // An unreadable user configuration leaves the same login information as none at all. The
    // offline check box stays off.
    std::ofstream(documents() + "/1001/usercfg.plist") << "not a property list";
    auto login = launch();
    EXPECT_EQ(login->dicUserLoginInfo(), (Dictionary{{"lastuser", Value("1001")}}));
    EXPECT_EQ(login->userNameField()->text(), "1001");
    EXPECT_FALSE(login->offlineLoginSelector()->isSelected());
}

TEST_F(LoginScreenTest, TheLaunchRegistersTheFourSkins) {
    launch();
    auto segmented = CUIStyleSkinManager::getSTSegmentedStyleSkin();
    ASSERT_TRUE(segmented);
    EXPECT_TRUE(segmented->normalTextColor()->isEqual(*UIColorExtend::colorWithHex(0x72767D)));
    auto bar = CUIStyleSkinManager::getNavigationBarStyleSkin();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->titleColor()->isEqual(*UIColorExtend::colorWithHex(0x464A50)));
    auto search = CUIStyleSkinManager::getCustomerBarBarStyleSkin();
    ASSERT_TRUE(search);
    // The search field's return key type is compared as a raw number.
    EXPECT_EQ(search->searchFieldReturnKeyType(), 6);
    EXPECT_TRUE(search->searchFieldBorderImage());
    auto head = CUIStyleSkinManager::getRefreshHeaderViewStyleSkin();
    ASSERT_TRUE(head);
    EXPECT_EQ(head->presentType(), 1u);
    EXPECT_EQ(head->hiddenTitle(), 1);
    EXPECT_TRUE(head->refreshIndicatorImage());
    EXPECT_TRUE(CCustomNumberKeyBoard::sharedKeyBoard());
    // The skins registered by the launch are cleared so later tests start without them.
    CUIStyleSkinManager::resetForTesting();
}

}  // namespace
