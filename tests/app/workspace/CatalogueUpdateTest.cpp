// The form catalogue's "更新表单" against the loopback enterprise server: three new forms are
// loaded one after the other, one the server refuses is skipped (and the closing message stays
// away), a second update loads only what is still missing and says "更新表单完成！"; a
// definitions refresh that does not complete cancels the update; the network going in the middle
// ends the update instead of leaving it waiting under its panel.

#include <gtest/gtest.h>

#include "CBusinessProtocols.h"
#include "CContext.h"
#include "CCustomNavigationBarItemContent.h"
#include "CMobileOfficeController.h"
#include "COperationQueueShell.h"
#include "CProtocolStream.h"
#include "FileManager.h"
#include "HeadlessUiState.h"
#include "HostScript.h"
#include "SendQueueTestSupport.h"
#include "Snapshot.h"
#include "UIAlertView.h"
#include "UILabel.h"
#include "UIWindow.h"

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
        if (window) window->setRootViewController(nullptr);
        window.reset();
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

    // The catalogue as a person sees it: the key window's root.
    void openInWindow() {
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        screen = std::make_shared<CMobileOfficeController>(CGRectMake(0, 0, 320, 480), nullptr);
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        screen->view();
        settleWork();
    }
    HostScriptResult play(const std::string& script) {
        return HostScript::run(script, window.get(), Snapshot::directory());
    }
    void serveDirectories(const std::vector<mgrtest::Node>& directories) {
        enterprise.script(CGetDirectoryArrayByNodeProtocol::kCommandID,
                          GatewayReply::ok(mgrtest::directoryReply(directories)));
    }
    std::string title() const {
        auto* label = dynamic_cast<UILabel*>(screen->centerItem()->customview().get());
        return label && !label->isHidden() ? label->text() : std::string();
    }
    std::vector<std::string> heads() const {
        std::vector<std::string> out;
        for (const auto& head : screen->foldList()->m_arHead()) out.push_back(head->m_szTitle());
        return out;
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<CMobileOfficeController> screen;
};

TEST_F(CatalogueUpdateTest, TheDropDownOpensTheCategoryMenuAndAChoiceRefillsTheList) {
    openInWindow();
    // The screen's manager reports to the screen, whose panel lingers a moment after it.
    ASSERT_TRUE(screen->m_bm());
    EXPECT_EQ(dynamic_cast<CMobileOfficeController*>(screen->m_bm()->delegate().get()),
              screen.get());
    EXPECT_DOUBLE_EQ(screen->m_bm()->progressViewReleaseDelayTime(),
                     CMobileOfficeController::kProgressReleaseDelay);

    ASSERT_TRUE(screen->dropdownButton());
    EXPECT_EQ(screen->dropdownButton()->textLabel()->text(), "A");
    EXPECT_EQ(title(), "") << "the drop-down takes the title's place";
    EXPECT_EQ(heads(), std::vector<std::string>{"Visits"});
    ASSERT_TRUE(screen->popupMenu());
    EXPECT_EQ(screen->popupMenu()->titles(), (std::vector<std::string>{"A", "B"}));

    auto result = play("tap text \"A\"\nwait 1\nsnapshot \"catalogue_category_menu.png\"\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    EXPECT_TRUE(screen->popupMenu()->superview()) << "the menu shows";
    result = play("tap text \"B\"\nwait 1\nsnapshot \"catalogue_category_b.png\"\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    EXPECT_FALSE(screen->popupMenu()->superview()) << "a choice closes the menu";
    EXPECT_EQ(screen->m_menuIndex(), 1);
    EXPECT_EQ(screen->m_currentMenuTitle(), std::optional<std::string>("B"));
    EXPECT_EQ(screen->dropdownButton()->textLabel()->text(), "B");
    EXPECT_EQ(heads(), std::vector<std::string>{"Orders"});

    // The current category again only closes the menu.
    result = play("tap text \"B\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    ASSERT_TRUE(screen->popupMenu()->superview());
    const auto before = screen->m_da();
    screen->popupMenuViewDidSelectTitleAtIndex(*screen->popupMenu(), 1);
    ASSERT_TRUE(play("wait 1\n").ok);
    EXPECT_FALSE(screen->popupMenu()->superview());
    EXPECT_EQ(screen->m_menuIndex(), 1);
    EXPECT_EQ(screen->m_da(), before);
}

TEST_F(CatalogueUpdateTest, TheBarFollowsTheCategoriesOfEachFetchedCatalogue) {
    openInWindow();
    screen->popupMenuViewDidSelectTitleAtIndex(*screen->popupMenu(), 1);
    ASSERT_EQ(screen->m_currentMenuTitle(), std::optional<std::string>("B"));
    struct Case {
        std::vector<mgrtest::Node> directories;
        std::vector<std::string> categories;
        bool dropDown;
        std::string current;  // the drop-down's text, or the bar's title without one
        std::vector<std::string> heads;
    };
    const std::vector<Case> cases = {
        // The current category gone: the first one is current.
        {{{"[C]Visits", "N1"}, {"[A]Orders", "N2"}}, {"C", "A"}, true, "C", {"Visits"}},
        // "无分类" first met is offered last.
        {{{"Visits", "N1"}, {"[A]Orders", "N2"}}, {"A", "无分类"}, true, "A", {"Orders"}},
        // Only directories without brackets: one category, no drop-down, the title "应用".
        {{{"Visits", "N1"}, {"Orders", "N2"}}, {"无分类"}, false, "应用", {"Visits", "Orders"}},
        // A single named category is the title; a hidden directory is never shown.
        {{{"[S]Visits", "N1"}, {"<Internal>", "N2"}}, {"S"}, false, "S", {"Visits"}},
        // A directory named only by its category, alone in it: its forms without a head.
        {{{"[A]", "N1"}, {"[B]Orders", "N2"}}, {"A", "B"}, true, "A", {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        serveDirectories(c.directories);
        screen->actionSheetDidDismissWithButtonIndex(1);
        settleWork();
        // A single section opens a moment after the list is filled.
        ASSERT_TRUE(play("wait 1\n").ok);
        EXPECT_EQ(screen->m_menuTitleArray(), c.categories);
        EXPECT_EQ(static_cast<bool>(screen->dropdownButton()), c.dropDown);
        EXPECT_EQ(static_cast<bool>(screen->popupMenu()), c.dropDown);
        if (c.dropDown) {
            ASSERT_TRUE(screen->dropdownButton());
            EXPECT_EQ(screen->dropdownButton()->textLabel()->text(), c.current);
            EXPECT_EQ(screen->popupMenu()->titles(), c.categories);
            EXPECT_EQ(title(), "");
        } else {
            EXPECT_EQ(title(), c.current);
        }
        EXPECT_EQ(heads(), c.heads);
    }
    EXPECT_TRUE(screen->foldList()->m_bShowheadsection() == false);
    EXPECT_EQ(screen->foldList()->numberOfRowsInSection(*screen->foldList(), 0), 2)
        << "the forms are listed";
    ASSERT_TRUE(play("snapshot \"catalogue_category_without_head.png\"\n").ok);
}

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

TEST_F(CatalogueUpdateTest, TheNetworkGoingDuringAnUpdateEndsItWithoutAHang) {
    screen = std::make_shared<CMobileOfficeController>(CGRectMake(0, 0, 320, 480), nullptr);
    screen->view();
    settleWork();
    ASSERT_TRUE(screen->m_allDA());
    // The first form arrives as the network goes: the client is offline for the other two.
    enterprise.script(CGetBusiness::kCommandID, [](const GatewayRequest&) {
        CContext::GetContext()->setM_bIsoffline(true);
        return GatewayReply::ok(catalogueForm(1, "N1"));
    });
    screen->actionSheetDidDismissWithButtonIndex(0);
    {
        ExternalWork serverAnswers;
        ASSERT_TRUE(RunLoop::main().runUntil(
            [] { return COperationQueueShell::operationQueue()->operationCount() == 0; }, 30))
            << "the update still waits for forms that cannot load";
    }
    RunLoop::main().runPending();
    EXPECT_EQ(enterprise.requestsFor(CGetBusiness::kCommandID).size(), 1u);
    // Not every form was loaded: no closing message, and the panel is gone.
    EXPECT_TRUE(messages().empty()) << testing::PrintToString(messages());
    Clock::advance(1);
    RunLoop::main().runPending();
    const auto& helper = screen->progressViewHelper();
    EXPECT_TRUE(!helper || !helper->pvpanel());
    CContext::GetContext()->setM_bIsoffline(false);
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
