// Making another enterprise the default one when the choice cannot be saved: "设置失败", and
// the session stays on its own enterprise and its folder; with a writable "usercfg.plist" the
// choice is stored and the new login is asked for. Also the card's eleven rows, with and
// without a record.

#include <gtest/gtest.h>

#include <filesystem>

#include "CContext.h"
#include "CEnterpriseController.h"
#include "CEnterpriseInfoController.h"
#include "HeadlessUiState.h"
#include "PropertyList.h"
#include "RunLoop.h"
#include "TempDir.h"
#include "UIAlertView.h"

namespace fs = std::filesystem;

namespace {

// Each test starts as user 5201001 on enterprise 1007607, with the user folder made but no
// usercfg.plist in it, so a test that wants the choice saved must write that file itself.
class EnterpriseDefaultTest : public ::testing::Test {
protected:
    EnterpriseDefaultTest() {
        resetHeadlessUi();
        CContext::clearContext();
        CContext::GetContext()->update([&](CContextFields& f) {
            f.m_szUserpath = home.str() + "/5201001";
            f.m_szUsernumber = "5201001";
            f.m_nUsernumber = 5201001;
            f.m_nEnterprisenumber = 1007607;
            f.m_szUserdefaulteppath = home.str() + "/5201001/ent/1007607";
        });
        fs::create_directories(home.path() / "5201001");
    }
    ~EnterpriseDefaultTest() override {
        // Alerts left open are dismissed first, so the next test's messages() sees only its own
        // alerts.
        for (const auto& alert : UIAlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        // Work the dismissals queued on the main loop runs while the context still exists.
        RunLoop::main().runPending();
        CContext::releaseContext();
        settleAndResetHeadlessUi();
    }
    // The texts of the alerts now shown, in the order UIAlertView lists them.
    static std::vector<std::string> messages() {
        std::vector<std::string> out;
        for (const auto& alert : UIAlertView::visibleAlerts()) out.push_back(alert->message());
        return out;
    }

    TempDir home;
};

TEST_F(EnterpriseDefaultTest, AChoiceThatCannotBeSavedLeavesTheSessionWhereItWas) {
    auto screen = std::make_shared<CEnterpriseController>(CGRectMake(0, 0, 320, 480), nullptr);
    // Without usercfg.plist the choice cannot be stored, so setDefaultEnterprise reports false.
    EXPECT_FALSE(screen->setDefaultEnterprise(1007608));
    // The alert is only shown once pending main-loop work runs, so messages() is read after this.
    RunLoop::main().runPending();
    EXPECT_EQ(messages(), std::vector<std::string>{"设置失败"});
    auto context = CContext::GetContext();
    // A failed save leaves both the enterprise number and its folder as the fixture set them.
    EXPECT_EQ(context->m_nEnterprisenumber(), 1007607);
    EXPECT_EQ(context->m_szUserdefaulteppath(), home.str() + "/5201001/ent/1007607");
}

TEST_F(EnterpriseDefaultTest, ASavedChoiceAsksForTheNewLogin) {
    const std::string cfg = home.str() + "/5201001/usercfg.plist";
    // The file holds the current default as the string "1007607", which the save is expected to
    // overwrite with "1007608".
    ASSERT_TRUE(PropertyList::writeDictionary(Dictionary{{"defaultenterprise", Value("1007607")}},
                                              cfg, true));
    auto screen = std::make_shared<CEnterpriseController>(CGRectMake(0, 0, 320, 480), nullptr);
    EXPECT_TRUE(screen->setDefaultEnterprise(1007608));
    RunLoop::main().runPending();
    EXPECT_EQ(messages(), std::vector<std::string>{CEnterpriseController::kRelogin});
    EXPECT_EQ(CContext::GetContext()->m_nEnterprisenumber(), 1007608);
    auto stored = PropertyList::readDictionary(cfg);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->find("defaultenterprise")->stringValue(), "1007608");
}

TEST_F(EnterpriseDefaultTest, TheCardHasElevenRows) {
    CEnterpriseObj e;
    e.setNEnterprisenumber(1007608);
    e.setSzFullname(std::string("演示连锁便利有限公司"));
    const std::vector<std::string> titles = {"公司名称", "公司E号",  "公司地址", "邮政编码",
                                             "公司电话", "传真号码", "电子邮箱", "联系人",
                                             "企业简称", "手机号",   "企业介绍"};
    // The eleven titles are checked against kRowCount rows, and a null record gives an empty value
    // on every row.
    for (int row = 0; row < CEnterpriseInfoController::kRowCount; ++row) {
        EXPECT_EQ(CEnterpriseInfoController::rowText(&e, row).first, titles[size_t(row)]);
        EXPECT_EQ(CEnterpriseInfoController::rowText(nullptr, row).second, "");
    }
    // Row 0 shows the full name, and row 1 shows the enterprise number as text.
    EXPECT_EQ(CEnterpriseInfoController::rowText(&e, 0).second, "演示连锁便利有限公司");
    EXPECT_EQ(CEnterpriseInfoController::rowText(&e, 1).second, "1007608");
    // Without a record the card opens with empty values and no title.
    auto card = std::make_shared<CEnterpriseInfoController>(CGRectMake(0, 0, 320, 480), nullptr);
    // view() forces the card to load its views, so the group view's width can be checked against
    // the 320-point frame.
    card->view();
    EXPECT_FALSE(card->enterprise());
    EXPECT_EQ(card->m_groupView()->bounds().size.width, 320);
}

}  // namespace
