// A notice read, made a favourite and commented against the demo enterprise, driven by a host
// script as a person uses it: the centre opens, a notice shows as its rendered form with the
// comment count, becomes a favourite, a comment written offline shows at the top of its
// comments at once, and once the network is back the send queue delivers it and a reload
// lists it from the server.

#include <gtest/gtest.h>

#include "CBundleResource.h"
#include "CCommonIndex.h"
#include "CDownloadManager.h"
#include "CFileView.h"
#include "CInfoMsgManager.h"
#include "CInfoNotiCommentViewController.h"
#include "CInfoNotiListViewController.h"
#include "CInfoRichTextViewController.h"
#include "CInfoTabViewController.h"
#include "CNeighbourServices.h"
#include "CRichText.h"
#include "CSendQueueManager.h"
#include "CVclClass.h"
#include "DemoEnterpriseTestSupport.h"
#include "HeadlessHost.h"
#include "HeadlessUiState.h"
#include "HostScript.h"
#include "InfoDemoSupport.h"
#include "InformationScreens.h"
#include "UIAlertView.h"
#include "UIWindow.h"

namespace {

using namespace demotest;

constexpr const char* kReadNotice = "门店拜访规范更新";
constexpr const char* kOfflineComment = "货架照片已补拍，明天上传。";

// The main frame as far as the centre needs it: view 140000 is made by its class name and
// slides in over the centre, as the dispatcher does.
class InfoDetailDemoFrame : public CViewBaseViewController {
public:
    InfoDetailDemoFrame() : CViewBaseViewController(CGRectMake(0, 0, 320, 480)) {}
    std::string className() const override { return "InfoDetailDemoFrame"; }
    void switchViewNext(int32_t id, const ParamPtr& param) override {
        opened.push_back(id);
        if (id != CInfoRichTextViewController::kViewId) return;
        const CVclClass* cls = CVclClass::named("CInfoRichTextViewController");
        if (!cls) return;
        detail = std::dynamic_pointer_cast<CInfoRichTextViewController>(
            cls->make(view()->bounds(), param));
        if (detail) addViewController(detail);
    }
    std::vector<int32_t> opened;
    std::shared_ptr<CInfoRichTextViewController> detail;
};

class InfoDetailDemoScript : public DemoEnterpriseTest {
protected:
    InfoDetailDemoScript() {
        registerInformationScreens();
        resetHeadlessUi();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        root = std::make_shared<CViewBaseViewController>(CGRectMake(0, 0, 320, 480));
        frame = std::make_shared<InfoDetailDemoFrame>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        root->addViewController(frame);
    }
    ~InfoDetailDemoScript() override {
        for (const auto& alert : UIAlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        for (const char* name : {"awaitNotices", "awaitDetail", "awaitFavourite", "awaitComments",
                                 "goOffline", "focusComment", "sendComment", "awaitCommentFirst",
                                 "goOnline", "awaitDelivered", "awaitListed", "awaitCount"})
            HostScript::registerAction(name, nullptr);
        CViewBaseViewController::closeKeyBoard();
        frame->detail.reset();
        frame->deallocAllViewController();
        root->deallocAllViewController();
        window->setRootViewController(nullptr);
        tab.reset();
        frame.reset();
        root.reset();
        window.reset();
        CSendQueueManager::releaseSendQueueManager();
        CDownloadManager::releaseDownloadManager();
        CFileView::releaseFileView();
        CInformationServices::shared()->releaseInfoMsgManager();
        CInformationServices::setShared(nullptr);
        settleAndResetHeadlessUi();
        CInfoLocalDataManager::releaseSqlHelper();
    }

    // Outside work (the server, the store's thread) is waited for with the clock standing still.
    static bool waitFor(const std::function<bool()>& condition) {
        ExternalWork server;
        return RunLoop::main().runUntil(condition, 600);
    }
    std::shared_ptr<CInfoNotiCommentViewController> comments() const {
        for (const auto& screen : frame->arVclmaintain())
            if (auto found = std::dynamic_pointer_cast<CInfoNotiCommentViewController>(screen))
                return found;
        return nullptr;
    }
    bool commentsShown(size_t rows) const {
        auto screen = comments();
        return screen && !screen->m_dataManager()->isDOMAttachRequesting() &&
               screen->m_dataManager()->data().size() == rows &&
               screen->ctable()->numberOfRowsInSection(0) == static_cast<int>(rows);
    }
    size_t queued() const {
        size_t count = 0;
        CSendQueueManager::getSendQueueManager()->enumeSendItem(
            [&](int32_t, bool, const std::shared_ptr<CSendItem>&, bool*) { ++count; });
        return count;
    }
    bool sending() const {
        bool any = false;
        CSendQueueManager::getSendQueueManager()->enumeSendItem(
            [&](int32_t, bool, const std::shared_ptr<CSendItem>& item, bool*) {
                if (item->mi()->nReadstatus() == kSendItemSending) any = true;
            });
        return any;
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<CViewBaseViewController> root;
    std::shared_ptr<InfoDetailDemoFrame> frame;
    std::shared_ptr<CInfoTabViewController> tab;
};

TEST_F(InfoDetailDemoScript, APersonReadsANoticeFavouritesItAndCommentsOfflineThenOnline) {
    ASSERT_EQ(login(kSalesMobile, kSalesPassword), 1);
    const std::string ent = infodemo::enterDemoEnterprise();
    ASSERT_FALSE(ent.empty());
    CCommonIndex::CreateCommonIndexTable(kDemoEnterprise, CCommonIndex::kWaitingSend);
    CSendQueueManager::initSendQueueManager();
    CInfoMsgManager::installInformationServices();
    CInformationServices::shared()->initInfoMsgManager();
    CDownloadManager::initDownloadManager();

    tab = std::make_shared<CInfoTabViewController>(frame->view()->bounds(), nullptr);
    frame->addViewController(tab);

    HostScript::registerAction("awaitNotices", [this] {
        return waitFor([&] {
            auto it = tab->dicVcl().find(kInfoPageNotices);
            auto notices = it == tab->dicVcl().end()
                               ? nullptr
                               : std::dynamic_pointer_cast<CInfoNotiListViewController>(it->second);
            return notices && notices->ctable()->numberOfRowsInSection(0) > 2 &&
                   !notices->m_dataManager()->isDOMAttachRequesting();
        });
    });
    // The notice's form rendered and its two comments counted.
    HostScript::registerAction("awaitDetail", [this] {
        return waitFor([&] {
            auto detail = frame->detail;
            return detail && detail->m_rt() && detail->m_badge() &&
                   detail->m_badge()->text() == "2";
        });
    });
    HostScript::registerAction("awaitFavourite", [this] {
        return waitFor([&] { return frame->detail->m_notiData()->m_bCollected(); });
    });
    HostScript::registerAction("awaitComments",
                               [this] { return waitFor([&] { return commentsShown(2); }); });
    // The network goes: the engines suspend the send queue, as the main frame has them do.
    HostScript::registerAction("goOffline", [this] {
        context()->setM_bIsoffline(true);
        CSendQueueManager::getSendQueueManager()->suspendSendQueueManager();
        return true;
    });
    HostScript::registerAction("focusComment", [this] {
        auto screen = comments();
        return screen && HeadlessHost::tapView(*screen->m_msgpanel()->m_textView());
    });
    HostScript::registerAction("sendComment", [this] {
        auto screen = comments();
        return screen && HeadlessHost::tapView(*screen->m_msgpanel()->m_doneBtn());
    });
    // Shown first at once, and waiting in the send queue.
    HostScript::registerAction("awaitCommentFirst", [this] {
        return waitFor([&] {
            return commentsShown(3) &&
                   comments()->m_dataManager()->data().front()->szContent() == kOfflineComment &&
                   queued() == 1;
        });
    });
    // The network is back: the engines resume the send queue, as the main frame has them do.
    // The demo enterprise takes data-source rows only the way of its own gateway setting (it
    // serves no multi-user gateway's data-source command), so the queue delivers that way.
    HostScript::registerAction("goOnline", [this] {
        context()->update([](CContextFields& f) {
            f.m_bIsoffline = false;
            f.m_bMultiUserGateway = false;
        });
        return CSendQueueManager::getSendQueueManager()->resumeSendQueueManager() == 1;
    });
    // The queue runs on the clock: while an attempt is with the server the clock stands still,
    // between attempts it moves on to the queue's next try.
    HostScript::registerAction("awaitDelivered", [this] {
        const auto delivered = [&] {
            return queued() == 0 && serverLog->containsText("row added to 向评论表提交评论");
        };
        const double start = Clock::monotonic();
        while (!delivered()) {
            if (Clock::monotonic() - start > 120) return false;
            if (sending()) {
                ExternalWork server;
                RunLoop::main().runUntil([&] { return delivered() || !sending(); }, 600);
            } else {
                RunLoop::main().runUntil([&] { return delivered() || sending(); }, 1.0);
            }
        }
        return true;
    });
    HostScript::registerAction("awaitListed", [this] {
        return waitFor([&] {
            return commentsShown(3) &&
                   comments()->m_dataManager()->data().front()->szContent() == kOfflineComment;
        });
    });
    // Back on the notice, the count comes from the server: the comment is one of the notice's.
    HostScript::registerAction("awaitCount", [this] {
        return waitFor([&] { return frame->detail->m_badge()->text() == "3"; });
    });

    const std::string script = std::string(R"(# the centre opens on the notices
perform "awaitNotices"
wait 0.5
tap text ")") + kReadNotice + R"("
perform "awaitDetail"
wait 0.5
snapshot "info_demo_detail.png"
tap label "收藏"
perform "awaitFavourite"
wait 0.3
snapshot "info_demo_detail_favourite.png"
tap label "评论"
perform "awaitComments"
wait 0.5
# the network goes; the comment is written all the same
perform "goOffline"
perform "focusComment"
wait 0.5
type ")" + kOfflineComment + R"("
perform "sendComment"
perform "awaitCommentFirst"
wait 0.5
snapshot "info_demo_comment_offline.png"
# the network is back: the queue delivers it and a reload lists it from the server
perform "goOnline"
perform "awaitDelivered"
tap text "刷新"
perform "awaitListed"
wait 0.5
snapshot "info_demo_comment_listed.png"
tap text "返回"
wait 0.5
perform "awaitCount"
snapshot "info_demo_detail_counted.png"
)";
    const auto result = HostScript::run(script, window.get());
    ASSERT_TRUE(result.ok) << "line " << result.line << ": " << result.message << "\n"
                           << ::testing::PrintToString(serverLog->lines()) <<
        [&] {
            std::string out;
            for (const auto& served : server->served())
                out +=
                    std::to_string(served.commandId) + ":" + std::to_string(served.errorCode) + " ";
            CSendQueueManager::getSendQueueManager()->enumeSendItem(
                [&](int32_t, bool, const std::shared_ptr<CSendItem>& item, bool*) {
                    out += " item state " + std::to_string(item->mi()->nReadstatus());
                });
            return out;
        }();

    // What the person did stuck: the notice is a favourite in the store, the rendered form
    // carries its title row, and the comment left the queue for the server's table.
    EXPECT_EQ(frame->opened.front(), CInfoRichTextViewController::kViewId);
    EXPECT_TRUE(frame->detail->m_notiData()->m_bCollected());
    const auto page = frame->detail->m_rt()->m_attribute();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->GetValueFromKey("qzfttitle"), std::optional<std::string>(kReadNotice));
    EXPECT_TRUE(serverLog->containsText(kOfflineComment));
    EXPECT_EQ(queued(), 0u);
}

}  // namespace
