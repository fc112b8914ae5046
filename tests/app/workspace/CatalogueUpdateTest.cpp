// The form catalogue's "更新表单" against the loopback enterprise server: three new forms are
// loaded one after the other, one the server refuses is skipped (and the closing message stays
// away), a second update loads only what is still missing and says "更新表单完成！"; a
// definitions refresh that does not complete cancels the update.

#include <gtest/gtest.h>

#include "CBusinessProtocols.h"
#include "CMobileOfficeController.h"
#include "COperationQueueShell.h"
#include "CProtocolStream.h"
#include "FileManager.h"
#include "HeadlessUiState.h"
#include "SendQueueTestSupport.h"
#include "UIAlertView.h"

namespace {

_GUID catalogueForm(uint8_t n) {
    _GUID guid{};
    guid.byte15 = n;
    return guid;
}

void catalogueWriteForm(CProtocolStream& out, uint8_t id, const std::string& node) {
    uint32_t at = CModelBaseObj::writeEnvelopeHead(out);
    out.writeGUID(catalogueForm(id));
    out.writeString("Form " + std::to_string(id));
    out.writeInt(0);
    out.writeString("");
    out.writeString("K");
    out.writeInt(0);
    out.writeInt(0);
    out.writeDateTime(Date{1000.0 + id});
    out.writeDateTime(Date{0});
    out.writeDateTime(Date{0});
    out.writeInt(0);
    out.writeGUID(_GUID{});
    out.writeInt(sqtest::kEnt);
    out.writeString("");
    out.writeString(node);
    CDictionaryObj::writeObjs(out, std::optional<ObjectArray<CDictionaryObj>>());
    out.writeString("");
    out.writeString("");
    CDictionaryObj::writeObjs(out, std::optional<ObjectArray<CDictionaryObj>>());
    CModelBaseObj::patchEnvelope(out, at);
}

Data catalogueList(const std::vector<std::pair<uint8_t, std::string>>& forms) {
    CProtocolStream out;
    out.writeInt(static_cast<int32_t>(forms.size()));
    if (forms.empty()) out.writeChar(0);
    for (const auto& [id, node] : forms) catalogueWriteForm(out, id, node);
    return out.data();
}

Data catalogueForm(uint8_t id, const std::string& node) {
    CProtocolStream out;
    catalogueWriteForm(out, id, node);
    return out.data();
}

class CatalogueUpdateTest : public sqtest::SendQueueTest {
protected:
    CatalogueUpdateTest() {
        resetHeadlessUi();
        COperationQueueShell::InitOperationQueue();
        // The forms' folder, as the login prepares it.
        FileManager::createDirectory(mgrtest::entFolder(sqtest::kEnt) + "/affair", true);
        enterprise.clearScript();
        enterprise.script(CGetDataSourceDefine::kCommandID, GatewayReply::error(-1, "none"));
        enterprise.script(
            CGetDirectoryArrayByNodeProtocol::kCommandID,
            GatewayReply::ok(mgrtest::directoryReply({{"[A]Visits", "N1"}, {"[B]Orders", "N2"}})));
        enterprise.script(CGetBusinessList::kCommandID,
                          GatewayReply::ok(catalogueList({{1, "N1"}, {2, "N1"}, {3, "N2"}})));
    }
    ~CatalogueUpdateTest() override {
        for (const auto& alert : UIAlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        screen.reset();
        RunLoop::main().runPending();
        COperationQueueShell::ReleaseOperationQueue();
        settleAndResetHeadlessUi();
    }
    // Runs the queued work to its end, the server answering in real time.
    void settleWork() {
        ExternalWork serverAnswers;
        RunLoop::main().runUntil(
            [] { return COperationQueueShell::operationQueue()->operationCount() == 0; }, 30);
        RunLoop::main().runPending();
    }
    static std::vector<std::string> messages() {
        std::vector<std::string> out;
        for (const auto& alert : UIAlertView::visibleAlerts()) out.push_back(alert->message());
        return out;
    }

    std::shared_ptr<CMobileOfficeController> screen;
};

TEST_F(CatalogueUpdateTest, FormsLoadOneByOneAndARefusedOneIsSkipped) {
    screen = std::make_shared<CMobileOfficeController>(CGRectMake(0, 0, 320, 480), nullptr);
    screen->view();
    settleWork();
    ASSERT_TRUE(screen->m_allDA());
    EXPECT_EQ(screen->m_menuTitleArray(), (std::vector<std::string>{"A", "B"}));

    enterprise.script(CGetBusiness::kCommandID,
                      std::vector<GatewayReply>{GatewayReply::ok(catalogueForm(1, "N1")),
                                                GatewayReply::error(-2, "broken"),
                                                GatewayReply::ok(catalogueForm(3, "N2"))});
    screen->actionSheetDidDismissWithButtonIndex(0);
    settleWork();
    EXPECT_EQ(enterprise.requestsFor(CGetBusiness::kCommandID).size(), 3u);
    EXPECT_TRUE(messages().empty()) << testing::PrintToString(messages());

    // Only the refused one is still to load; this time all is done.
    enterprise.script(CGetBusiness::kCommandID, GatewayReply::ok(catalogueForm(2, "N1")));
    screen->actionSheetDidDismissWithButtonIndex(0);
    settleWork();
    EXPECT_EQ(enterprise.requestsFor(CGetBusiness::kCommandID).size(), 4u);
    EXPECT_EQ(messages(), std::vector<std::string>{"更新表单完成！"});
    for (const auto& alert : UIAlertView::visibleAlerts())
        alert->dismissWithClickedButtonIndex(0, false);

    // Nothing left: done at once.
    screen->actionSheetDidDismissWithButtonIndex(0);
    settleWork();
    EXPECT_EQ(enterprise.requestsFor(CGetBusiness::kCommandID).size(), 4u);
    EXPECT_EQ(messages(), std::vector<std::string>{"更新表单完成！"});
    EXPECT_EQ(CMobileOfficeController::formsProgressText(2, 3), "已更新2个表单，共需更新3个");
}

TEST_F(CatalogueUpdateTest, ADefinitionsRefreshThatDoesNotCompleteCancelsTheUpdate) {
    screen = std::make_shared<CMobileOfficeController>(CGRectMake(0, 0, 320, 480), nullptr);
    screen->view();
    settleWork();
    const size_t lists = enterprise.requestsFor(CGetBusinessList::kCommandID).size();
    const size_t refreshes = enterprise.requestsFor(CGetDataSourceDefine::kCommandID).size();
    enterprise.script(CGetDataSourceDefine::kCommandID, GatewayReply::never());
    screen->actionSheetDidDismissWithButtonIndex(1);
    {
        ExternalWork serverAnswers;
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] {
                return enterprise.requestsFor(CGetDataSourceDefine::kCommandID).size() > refreshes;
            },
            30));
    }
    // Leaving the screen cuts the refresh: nothing follows it.
    screen->viewControllerWillDestoryAppear();
    settleWork();
    EXPECT_EQ(enterprise.requestsFor(CGetBusinessList::kCommandID).size(), lists);
    EXPECT_TRUE(messages().empty()) << testing::PrintToString(messages());
}

}  // namespace
