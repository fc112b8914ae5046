#pragma once
// The client and the demo enterprise on 127.0.0.1 in a fresh temporary home: the base of the
// tests that play a salesperson's work against the whole client. The documents' "syscfg.plist"
// names the demo's ports, the camera's next picture is a plain coloured one and the position
// source stands where the test says; every wait lets the clock stand still while the server
// answers in real time.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "CContext.h"
#include "CCustomNumberKeyBoard.h"
#include "CLLocationManager.h"
#include "CLoginViewController.h"
#include "CMainFrameController.h"
#include "CTabViewController.h"
#include "CViewBaseViewController.h"
#include "DemoAppTestSupport.h"
#include "DemoEnterprise.h"
#include "DevicePictures.h"
#include "FileManager.h"
#include "HeadlessHost.h"
#include "HostScript.h"
#include "Keyboard.h"
#include "NetworkReachability.h"
#include "ObrinAppDelegate.h"
#include "PropertyList.h"
#include "ShellTestSupport.h"
#include "Snapshot.h"
#include "TestPaths.h"
#include "UIColorExtend.h"
#include "UIGraphics.h"
#include "UIImage.h"
#include "UIImagePickerController.h"
#include "UIPickerView.h"

class DemoDayTest : public shelltest::ShellTest {
protected:
    // The demo enterprise's salesperson.
    static constexpr const char* kSalespersonMobile = "13800138001";
    static constexpr const char* kSalespersonPassword = "demo1234";
    // The first store of the demo city, where the salesperson stands.
    static constexpr double kFirstStoreLatitude = 23.110000;
    static constexpr double kFirstStoreLongitude = 113.256000;
    // The tiles' screen.
    static constexpr int32_t kTilesViewId = 40000;

    struct Setting {
        // The demo's push server (a real prosody) runs.
        bool push = false;
        // The camera's next picture: a plain picture of this colour under this file name.
        uint32_t pictureColour = 0;
        std::string pictureName;
        CLLocationCoordinate2D position;
    };

    void startDemo(const Setting& setting) {
        ShellTest::SetUp();
        CTabViewController::registerScreenClasses();
        demo::Options options;
        options.version = demo::VersionOffer::Current;
        options.dataDir = OBRIN_DEMO_DATA;
        options.syscfgPath = OBRIN_DEMO_SYSCFG;
        options.portBase = 0;
        options.push = setting.push;
        // The demo's own pushes wait for hours: a test pushes when it needs to.
        options.pushAfter = 100000;
        server = std::make_unique<demo::Server>(options);
        NetworkReachability::overrideAllFlags(kNetworkReachabilityFlagsReachable);
        auto cfg = CContext::getMainBundleSysCfgDictionary().value_or(Dictionary{});
        demoapptest::moveUnservedEndpoints(cfg);
        cfg.set("vport", Value(server->gatewayPort()));
        cfg.set("eport", Value(server->enterprisePort()));
        cfg.set("pport", Value(server->filePort()));
        cfg.set("lvsport1", Value(server->balancerPort(1)));
        cfg.set("lvsport2", Value(server->balancerPort(2)));
        // With the push server the balancers name it, as they name the other servers.
        cfg.set("loadbalance", Value(server->push() != nullptr));
        cfg.set("bglocation", Value(false));
        ASSERT_TRUE(
            PropertyList::writeDictionary(cfg, shelltest::documents() + "/syscfg.plist", true));
        std::filesystem::create_directories(DevicePictures::folder());
        UIGraphicsBeginImageContextWithOptions(CGSizeMake(64, 48), true, 1);
        UIColorExtend::colorWithHex(setting.pictureColour)->setFill();
        UIRectFill(CGRectMake(0, 0, 64, 48));
        auto picture = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        ASSERT_TRUE(FileManager::writeFile(UIImagePNGRepresentation(*picture),
                                           DevicePictures::folder() + "/" + setting.pictureName,
                                           true));
        UserLocationService::setFixSource(std::make_shared<ConfiguredFixSource>(setting.position));
    }
    void TearDown() override {
        if (auto frame = CMainFrameController::GetMainFrameController())
            frame->switchViewPrev(CLoginViewController::kViewId, nullptr);
        RunLoop::main().runFor(1);
        delegate.reset();
        UIApplication::sharedApplication()->reset();
        ShellTest::TearDown();
        server.reset();
        NetworkReachability::overrideAllFlags(std::nullopt);
        UserLocationService::setFixSource(nullptr);
    }

    // Runs the main loop until the condition holds, the clock standing still while the demo
    // server answers in real time; gives up after the seconds of real time.
    static bool untilServerAnswers(const std::function<bool()>& condition, double seconds) {
        ExternalWork serverAnswers;
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(static_cast<int>(seconds * 1000));
        RunLoop::main().runUntil(
            [&] { return condition() || std::chrono::steady_clock::now() > deadline; }, seconds);
        return condition();
    }
    // Lets the clock move a second at a time (the send queue's timers) and the server answer
    // in between, at most the given number of rounds.
    bool alternately(const std::function<bool()>& condition, int rounds) {
        for (int i = 0; i < rounds && !condition(); ++i) {
            if (!play("wait 1\n").ok) return false;
            untilServerAnswers(condition, 1);
        }
        return condition();
    }
    static bool showing(const std::string& text) {
        auto* window = HeadlessHost::mainWindow();
        return window && HeadlessHost::findByText(*window, text) != nullptr;
    }
    HostScriptResult play(const std::string& script) {
        return HostScript::run(script, delegate->window().get(), Snapshot::directory());
    }
    void playOk(const std::string& script) {
        const auto result = play(script);
        ASSERT_TRUE(result.ok) << result.line << ": " << result.message << "\n" << script;
    }
    static bool mainFrameShown() {
        auto* window = HeadlessHost::mainWindow();
        return window && HeadlessHost::findByAccessibilityLabel(*window, "main frame");
    }
    // Starts the application and logs in with the salesperson's account on the login screen,
    // then waits for the main frame. With a name, the login screen is snapshot under it before
    // the account is typed.
    void logIn(const std::string& loginSnapshot = {}) {
        delegate = std::make_shared<ObrinAppDelegate>();
        UIApplication::sharedApplication()->launch(delegate);
        RunLoop::main().runFor(1);
        playOk(std::string("wait for label \"请输入帐号\" timeout 10\n") +
               (loginSnapshot.empty() ? "" : "snapshot \"" + loginSnapshot + "\"\n") +
               "tap label \"请输入帐号\"\nclear\ntype \"" + kSalespersonMobile +
               "\"\ntap label \"请输入密码\"\nclear\ntype \"" + kSalespersonPassword +
               "\"\ntap text \"登录\"\n");
        if (HasFatalFailure()) return;
        // The clock stands still while the server answers: the login's own time-outs cannot run
        // out however slowly the machine answers.
        const bool mainFrame = untilServerAnswers([] { return mainFrameShown(); }, 120);
        if (!mainFrame)
            for (const auto& line : console.lines()) ADD_FAILURE() << line;
        ASSERT_TRUE(mainFrame) << testing::PrintToString(shelltest::alertMessages());
        playOk("wait 1\n");
    }
    // The snapshots the form helpers below take, each before its tap; empty: none.
    struct FormShots {
        // The list of the tiles' groups.
        std::string groups;
        // The group with the form's tile or row.
        std::string group;
    };
    FormShots formShots;

    // Shows the group of the tiles: a tap on the tiles' title lists the groups. The form shows
    // in the group as a tile, or as a row of a folder's list.
    void showGroup(const std::string& group, const std::string& form) {
        ASSERT_TRUE(untilServerAnswers(
            [] {
                for (const char* name : {"拜访管理", "订单管理", "市场信息", "无分类"})
                    if (showing(name)) return true;
                return false;
            },
            60));
        playOk("wait 1\ntap 160 42\nwait 1\n");
        ASSERT_TRUE(showing(group)) << group;
        playOk(snapshotStep(formShots.groups) + "tap text \"" + group + "\"\nwait 1\n");
        ASSERT_TRUE(untilServerAnswers([&] { return tileOf(form) || showing(form); }, 30)) << form;
    }
    // The form's tile in the group shown, if it shows as a tile.
    static UIView* tileOf(const std::string& form) {
        auto* window = HeadlessHost::mainWindow();
        return window ? HeadlessHost::findByAccessibilityLabel(*window, form) : nullptr;
    }
    // Taps the form's tile, or its row, in the group shown.
    void tapForm(const std::string& form) {
        playOk("tap " + std::string(tileOf(form) ? "label" : "text") + " \"" + form + "\"\n");
    }
    // Shows the group and taps the form in it; the group is snapshot under the name given, or
    // else under formShots.group.
    void tapFormInGroup(const std::string& group, const std::string& form,
                        const std::string& shot = {}) {
        showGroup(group, form);
        if (HasFatalFailure()) return;
        playOk("wait 1\n" + snapshotStep(shot.empty() ? formShots.group : shot));
        if (HasFatalFailure()) return;
        tapForm(form);
    }
    // Opens the form from its tile (or row) in the group and waits for one of its fields.
    void openFromTile(const std::string& group, const std::string& form, const std::string& field) {
        tapFormInGroup(group, form);
        if (HasFatalFailure()) return;
        playOk("wait 1\n");
        ASSERT_TRUE(untilServerAnswers([&] { return showing(field); }, 30))
            << field << " " << testing::PrintToString(shelltest::alertMessages());
        playOk("wait 1\n");
    }
    // The window point of the row whose title is the text: where a person touches its value.
    static CGPoint rowOf(const std::string& title) {
        auto* window = HeadlessHost::mainWindow();
        UIView* label = window ? HeadlessHost::findByText(*window, title) : nullptr;
        if (!label) return CGPointMake(-1, -1);
        return CGPointMake(220, HeadlessHost::centerInWindow(*label).y);
    }
    static std::string at(CGPoint p) {
        return std::to_string(int(p.x)) + " " + std::to_string(int(p.y));
    }
    // The picker showing now (on the screen or the keyboard's place), or null.
    static UIPickerView* shownPicker() {
        std::vector<UIView*> found;
        auto match = [](UIView& v) {
            return dynamic_cast<UIPickerView*>(&v) != nullptr && HeadlessHost::isShown(v);
        };
        if (auto* window = HeadlessHost::mainWindow())
            found = HeadlessHost::findViews(*window, match);
        if (found.empty()) found = HeadlessHost::findViews(Keyboard::shared().hostView(), match);
        return found.empty() ? nullptr : static_cast<UIPickerView*>(found.front());
    }
    // The titles of the first wheel of the picker showing now.
    static std::vector<std::string> pickerTitles() {
        std::vector<std::string> titles;
        auto* picker = shownPicker();
        if (!picker) return titles;
        for (long row = 0; row < picker->numberOfRowsInComponent(0); ++row)
            titles.push_back(picker->titleForRow(row, 0));
        return titles;
    }
    // Taps the row's value: a picker comes up, which must list every name given (a picker of
    // stores or products read from their tables); the wheel is turned down by the rows, the
    // picker snapshot under the name given, and 完成 takes the choice.
    void pickInRow(const std::string& title, int rows, const std::string& shot,
                   const std::vector<std::string>& names = {}, int wheelX = 160) {
        const CGPoint row = rowOf(title);
        ASSERT_GE(row.y, 0) << title;
        playOk("tap " + at(row) + "\nwait 1\n");
        ASSERT_TRUE(showing("完成")) << "no picker for " << title;
        if (!names.empty()) {
            const auto titles = pickerTitles();
            const std::set<std::string> listed(titles.begin(), titles.end());
            std::vector<std::string> missing;
            for (const auto& name : names)
                if (!listed.count(name)) missing.push_back(name);
            EXPECT_TRUE(missing.empty())
                << title << ": " << missing.size() << " of " << names.size()
                << " not listed, the first " << missing.front();
        }
        // A row's height in 0.6 s, under half the flick speed: the wheel turns by one row and
        // settles, never spins on.
        std::string turns;
        for (int i = 0; i < rows; ++i)
            turns += "drag " + std::to_string(wheelX) + " 372 to " + std::to_string(wheelX) +
                     " 340 steps 8 seconds 0.6\nwait 1\n";
        playOk(turns + snapshotStep(shot) + "tap text \"完成\"\nwait 1\n");
    }
    // Taps the row's field and types the keys on the program's number pad, after its clear key.
    void typeOnPad(const std::string& title, const std::string& keys) {
        const CGPoint row = rowOf(title);
        ASSERT_GE(row.y, 0) << title;
        playOk("tap " + at(row) + "\nwait 1\n");
        ASSERT_TRUE(Keyboard::shared().isVisible()) << title;
        auto pad = CCustomNumberKeyBoard::sharedKeyBoard();
        ASSERT_TRUE(pad);
        ASSERT_TRUE(pad->textField()) << "the pad is not bound to " << title;
        UIView& host = Keyboard::shared().hostView();
        UIView* clear = HeadlessHost::findByTag(host, CCustomNumberKeyBoard::kClearTag);
        ASSERT_TRUE(clear && HeadlessHost::isShown(*clear)) << "no number pad for " << title;
        ASSERT_TRUE(HeadlessHost::tapView(*clear));
        for (char key : keys) {
            UIView* button = HeadlessHost::findByText(host, std::string(1, key));
            ASSERT_TRUE(button) << "no key " << key;
            ASSERT_TRUE(HeadlessHost::tapView(*button));
            playOk("wait 0.2\n");
        }
    }
    // The photo control's "点击拍照" presents the camera; its shutter, pressed as a person does
    // (the camera screen snapshot first under the name given), hands over the next picture of
    // the device's pictures folder.
    void takePhotoWithCamera(const std::string& shot = {}) {
        playOk("tap text \"点击拍照\"\nwait 1\n");
        if (HasFatalFailure()) return;
        ASSERT_TRUE(presentedPicker());
        playOk(snapshotStep(shot) + "tap label \"拍照\"\nwait 2\n");
        EXPECT_FALSE(presentedPicker());
    }
    static std::string snapshotStep(const std::string& shot) {
        return shot.empty() ? std::string() : "snapshot \"" + shot + "\"\n";
    }

    // The camera the photo control presented, if any.
    UIImagePickerController* presentedPicker() const {
        auto controller = delegate->window()->rootViewController();
        while (controller) {
            if (auto* picker = dynamic_cast<UIImagePickerController*>(controller.get()))
                return picker;
            controller = controller->presentedViewController();
        }
        return nullptr;
    }
    int32_t topViewTag() const {
        auto main = CMainFrameController::GetMainFrameController();
        auto top = main ? main->getTopViewController() : nullptr;
        return top ? top->view()->tag() : 0;
    }

    std::unique_ptr<demo::Server> server;
    std::shared_ptr<ObrinAppDelegate> delegate;
};
