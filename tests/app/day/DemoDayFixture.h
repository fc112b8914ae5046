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
#include <string>

#include "CContext.h"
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
