#pragma once
// What the shell's tests share: one temporary home for the process (the documents path is
// fixed once per process), emptied before each test, the manual clock, the headless screen as
// at start-up, and the console lines written meanwhile.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CContext.h"
#include "CCurrentUser.h"
#include "CCustomNumberKeyBoard.h"
#include "CFileHelper.h"
#include "CNetworkExceptionListener.h"
#include "CUpdateSession.h"
#include "Clock.h"
#include "ConsoleLog.h"
#include "HeadlessUiState.h"
#include "PropertyList.h"
#include "Reachability.h"
#include "RunLoop.h"
#include "TestSupport.h"
#include "UIAlertView.h"
#include "UIApplication.h"
#include "UIScreen.h"

namespace shelltest {

inline const std::string& processHome() {
    static TempDir home;
    static const std::string path = [] {
        setenv("OBRIN_HOME", home.str().c_str(), 1);
#ifdef OBRIN_TEST_BUNDLE
        // The bundle the build makes, unless the environment names one: a test run by itself
        // reads the same configuration (servers, map access key) as under the test driver.
        setenv("OBRIN_BUNDLE", OBRIN_TEST_BUNDLE, 0);
#endif
        std::filesystem::create_directories(home.path() / "Documents");
        CFileHelper::initPath();
        return home.str();
    }();
    return path;
}

inline std::string documents() {
    return processHome() + "/Documents";
}

// The lines of the capture that start with the prefix, in order.
inline std::vector<std::string> linesStarting(const ConsoleCapture& capture,
                                              const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& line : capture.lines())
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

// The messages of the alerts showing now.
inline std::vector<std::string> alertMessages() {
    std::vector<std::string> out;
    for (const auto& alert : UIAlertView::visibleAlerts()) out.push_back(alert->message());
    return out;
}

inline void dismissAlerts() {
    for (const auto& alert : UIAlertView::visibleAlerts())
        alert->dismissWithClickedButtonIndex(0, false);
    RunLoop::main().runPending();
}

// Writes the documents' "syscfg.plist" as the bundle's, every server of it moved to a loopback
// port of this process's own where nothing listens, and points a context that exists at them:
// a launch and what follows reach nothing, whatever this machine serves on the bundle's ports
// (the demo enterprise may run beside the tests).
inline void writeUnreachableConfiguration() {
    auto cfg = CContext::getMainBundleSysCfgDictionary().value_or(Dictionary{});
    std::map<std::string, int32_t> ports;
    for (const char* key : {"vport", "eport", "hport", "pport", "lvsport1", "lvsport2", "lvport"}) {
        ports[key] = int32_t(unusedLoopbackPort());
        cfg.set(key, Value(ports[key]));
    }
    const std::string xmpp = "@localhost;127.0.0.1;" + std::to_string(unusedLoopbackPort());
    const std::string web = "127.0.0.1:" + std::to_string(unusedLoopbackPort());
    const std::vector<std::string> files{"http://" + web + "/file", "http://" + web + "/thumb"};
    cfg.set("xmpp", Value(xmpp));
    cfg.set("HTTPaddress", Value("https://" + web));
    cfg.set("fileHTTPaddress", Value(Array{Value(files[0]), Value(files[1])}));
    ASSERT_TRUE(PropertyList::writeDictionary(cfg, documents() + "/syscfg.plist", true));
    if (auto context = CContext::GetContext()) {
        context->update([&](CContextFields& f) {
            f.m_nVport = ports["vport"];
            f.m_nEport = ports["eport"];
            f.m_nHport = ports["hport"];
            f.m_nPport = ports["pport"];
            f.m_nLVSport1 = ports["lvsport1"];
            f.m_nLVSport2 = ports["lvsport2"];
            f.m_nLvport = ports["lvport"];
            f.m_szXMPP = xmpp;
            f.HTTPaddress = "https://" + web;
            f.fileHTTPaddress = files;
        });
    }
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        processHome();
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(documents()))
            std::filesystem::remove_all(entry.path(), ignored);
        CContext::releaseContext();
        resetHeadlessUi();
    }
    void TearDown() override {
        dismissAlerts();
        settleAndResetHeadlessUi();
        // What the launch and the login made process-wide goes with the test.
        CCustomNumberKeyBoard::releaseCustomNumberKeyBoard();
        Reachability::releaseReachability();
        CCurrentUser::releaseCurrentUser();
        CUpdateSession::releaseUpdateSessionTimer();
        CNetworkExceptionListener::releaseDefaultListener();
        CContext::releaseContext();
        RunLoop::main().runPending();
    }
    void pump() { RunLoop::main().runPending(); }

    ManualClockScope clock;
    ConsoleCapture console;
};

}  // namespace shelltest
