// Every screen the client can be asked for is made: each view id of the dispatcher's table,
// each tab of the bundle's tab configuration and each class the login screen presents. A name
// that nothing is registered under, or a class that cannot be made, is a button that does
// nothing in front of a user.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Bundle.h"
#include "CMainFrameController.h"
#include "CSwitchViewParam.h"
#include "CTabViewController.h"
#include "CVclClass.h"
#include "Geometry.h"
#include "ShellTestSupport.h"

namespace {

class ScreenWalkTest : public shelltest::ShellTest {};

const CGRect kScreenWalkFrame = CGRectMake(0, 0, 320, 480);

// Makes the screen of a registered class name and says what went wrong, if anything.
std::string screenWalkMake(const std::string& name) {
    const CVclClass* cls = CVclClass::named(name);
    if (!cls) return name + ": no class registered under the name";
    if (!cls->make(kScreenWalkFrame, std::make_shared<CSwitchViewParam>()))
        return name + ": registered but makes nothing";
    return {};
}

TEST_F(ScreenWalkTest, EveryViewIdOfTheDispatcherMakesItsScreen) {
    CTabViewController::registerScreenClasses();
    const auto ids = CMainFrameController::screenViewIds();
    ASSERT_FALSE(ids.empty());
    for (int32_t id : ids) {
        const auto name = CMainFrameController::screenClassForViewId(id);
        ASSERT_TRUE(name) << id;
        EXPECT_EQ(screenWalkMake(*name), "") << "view id " << id;
    }
}

TEST_F(ScreenWalkTest, EveryTabOfTheBundleMakesItsScreen) {
    CTabViewController::registerScreenClasses();
    const auto path = Bundle::main().pathForResource(CTabViewController::kConfigFile, "");
    ASSERT_TRUE(path);
    const auto tabs = CTabViewController::readTabEntries(*path);
    ASSERT_FALSE(tabs.empty());
    for (const auto& tab : tabs) {
        const std::string name = CTabViewController::screenClassForTabId(tab.viewID);
        ASSERT_FALSE(name.empty()) << "tab " << tab.viewID << " names no screen class";
        EXPECT_EQ(screenWalkMake(name), "") << "tab " << tab.viewID;
    }
}

TEST_F(ScreenWalkTest, EveryClassTheLoginScreenPresentsIsMade) {
    CTabViewController::registerScreenClasses();
    for (const char* name :
         {"CResetPasswordViewController", "CQuickExperienceNavController",
          "CApplyTrialViewController", "CAboutViewController", "CRegistViewController"})
        EXPECT_EQ(screenWalkMake(name), "");
}

}  // namespace
