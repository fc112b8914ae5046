// The offline data-source screen against the loopback enterprise server and the real download
// manager: the check lists the server's new files, "更新" asks each chosen file's download
// address and queues one download per file that has one.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>

#include "CDataSourceHelper.h"
#include "CDownloadManager.h"
#include "CEntDSDataCell.h"
#include "CEnterpriseDataUpdate.h"
#include "CEnterpriseLocalDSUpdateViewController.h"
#include "CFileProtocols.h"
#include "CGUID.h"
#include "COperationQueueShell.h"
#include "HeadlessHost.h"
#include "HeadlessUiState.h"
#include "HostScript.h"
#include "HttpPeer.h"
#include "SendQueueTestSupport.h"
#include "Snapshot.h"
#include "TransferScreenTeardown.h"
#include "UIAlertView.h"
#include "UIWindow.h"

namespace {

using Screen = CEnterpriseLocalDSUpdateViewController;

const std::string kStoresDs = "0A0B0C0D-0000-0000-0000-00000000BE01";
const std::string kGoodsDs = "0A0B0C0D-0000-0000-0000-00000000BE02";

class OfflineDataScreenHolder : public CViewBaseViewController {
public:
    using CViewBaseViewController::CViewBaseViewController;
    std::string className() const override { return "OfflineDataScreenHolder"; }
};

// The server's list of data files: one per data source, dated 2000 s.
Data offlineDataFilesReply(const std::vector<std::pair<std::string, std::string>>& files) {
    FrameWriter out;
    out.i32(static_cast<int32_t>(files.size()));
    for (const auto& [dsid, name] : files) {
        const _GUID guid = CGUID::GUIDBytesWithGUIDString(dsid);
        PeerGuid bytes{};
        std::memcpy(bytes.data(), &guid, bytes.size());
        FrameWriter body;
        body.guid(PeerGuid{})
            .string(name)
            .i32(sqtest::kEnt)
            .guid(bytes)
            .i32(3)
            .i64(2000 * 1000)
            .i32(0)
            .string("");
        mgrtest::missingList(body);
        mgrtest::envelope(out, body.take());
    }
    return out.take();
}

bool requestNames(const GatewayRequest& request, const std::string& dsid) {
    std::string body(request.payload.begin(), request.payload.end());
    std::string lower = dsid;
    std::transform(body.begin(), body.end(), body.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return body.find(lower) != std::string::npos;
}

class OfflineDataScreenTest : public sqtest::SendQueueTest {
protected:
    OfflineDataScreenTest() {
        resetHeadlessUi();
        COperationQueueShell::InitOperationQueue();
        CDataSourceHelper::DestoryDataSource(sqtest::kEnt);
        CDataSourceHelper::InitDataSourceHelperDSHandler(sqtest::kEnt, 0);
        CDownloadManager::initDownloadManager();
        // Downloads stay queued: this test is about what is queued.
        CDownloadManager::getDownloadManager()->setMaxDownloadingIndex(0);
    }
    ~OfflineDataScreenTest() override {
        closeTransferScreen<OfflineDataScreenHolder, Screen>(
            window, holder, screen, [](Screen& shown) { shown.removeDownloadDelegate(); });
        CDataSourceHelper::CloseDataSourceHelperDSHandler(0);
        settleAndResetHeadlessUi();
    }
    void open() {
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        holder = std::make_shared<OfflineDataScreenHolder>(CGRectMake(0, 0, 320, 480));
        window->setRootViewController(holder);
        window->makeKeyAndVisible();
        auto param = std::make_shared<CSwitchViewParam>();
        param->setPrevVclID(40000);
        param->qdParam()->addKey(Value("1"), Value(int64_t(sqtest::kEnt)));
        screen = std::make_shared<Screen>(CGRectMake(0, 0, 320, 480), param);
        holder->addViewController(screen);
    }
    // Waits, the peers answering in real time, until the condition holds.
    static bool until(const std::function<bool()>& condition) {
        ExternalWork peersAnswer;
        return RunLoop::main().runUntil(condition, 30);
    }
    static std::vector<std::string> alertMessages() {
        std::vector<std::string> messages;
        for (const auto& alert : UIAlertView::visibleAlerts()) messages.push_back(alert->message());
        return messages;
    }
    // The titles of the queued offline data downloads.
    static std::vector<std::string> queuedTitles() {
        std::optional<ObjectArray<CMessageInstanceObj>> rows;
        CDownloadManager::getDownloadManager()->getDownloadIndexs(&rows, "where targettype=3");
        std::vector<std::string> titles;
        if (rows)
            for (const auto& row : *rows) titles.push_back(row->szTitle().value_or(""));
        return titles;
    }

    HttpPeer peer;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<OfflineDataScreenHolder> holder;
    std::shared_ptr<Screen> screen;
};

TEST_F(OfflineDataScreenTest, AFileWithoutAddressIsToldAndTheOthersStillDownload) {
    enterprise.script(
        CGetDataFiles::kCommandID,
        GatewayReply::ok(offlineDataFilesReply({{kStoresDs, "stores"}, {kGoodsDs, "goods"}})));
    // The server has no address for the stores' file, one for the goods' file.
    const std::string goodsAddress = peer.baseURL() + "/ds/goods.db";
    enterprise.script(
        CGetFilePathByType::kCommandID, [goodsAddress](const GatewayRequest& request) {
            FrameWriter out;
            if (requestNames(request, kStoresDs))
                return GatewayReply::ok(mgrtest::items(out, {{"filetime", "ft"}}).take());
            return GatewayReply::ok(
                mgrtest::items(out, {{"filepath", goodsAddress}, {"filetime", "ft"}}).take());
        });
    open();
    ASSERT_TRUE(until([&] {
        return screen->m_output() && screen->m_output()->arOutput() &&
               screen->m_output()->arOutput()->size() == 2;
    }));
    EXPECT_TRUE(alertMessages().empty());

    screen->barRightBtnClick(nullptr);
    ASSERT_TRUE(until([&] {
        return !UIAlertView::visibleAlerts().empty() && screen->m_nAlertviewdowhat() == 3;
    })) << testing::PrintToString(alertMessages());
    EXPECT_EQ(alertMessages(), std::vector<std::string>{Screen::kAddressFailed});
    const auto titles = queuedTitles();
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_NE(titles[0].find(kGoodsDs), std::string::npos) << titles[0];
    EXPECT_EQ(titles[0].find(kStoresDs), std::string::npos) << titles[0];
    auto result = HostScript::run("wait 1\nsnapshot \"offline_data_address_missing.png\"\n",
                                  window.get(), Snapshot::directory());
    ASSERT_TRUE(result.ok) << result.message;
}

// A source whose file held no rows says "空数据" beside its date; the others say nothing there.
TEST_F(OfflineDataScreenTest, AnEmptySourceSaysSoBesideItsDate) {
    // Both files were taken before; the stores' one was empty.
    ASSERT_EQ(CEnterpriseDataUpdate::InsertOfflineDSList(sqtest::kEnt, kStoresDs, "stores",
                                                         "2030-01-01 00:00:00", "", "", true),
              1);
    ASSERT_EQ(CEnterpriseDataUpdate::InsertOfflineDSList(sqtest::kEnt, kGoodsDs, "goods",
                                                         "2030-01-01 00:00:00", "", "", false),
              1);
    enterprise.script(
        CGetDataFiles::kCommandID,
        GatewayReply::ok(offlineDataFilesReply({{kStoresDs, "stores"}, {kGoodsDs, "goods"}})));
    open();
    ASSERT_TRUE(until([&] {
        return screen->m_output() && screen->m_output()->arOutput() &&
               screen->m_output()->arOutput()->size() == 2;
    }));
    EXPECT_TRUE(alertMessages().empty());
    window->layoutIfNeeded();
    std::map<std::string, std::string> besideDate;
    for (int row = 0; row < 2; ++row) {
        auto cell = std::dynamic_pointer_cast<CEntDSDataCell>(
            screen->customTable()->cellForRowAtIndexPath(NSIndexPath(0, row)));
        ASSERT_TRUE(cell);
        besideDate[cell->titleLable()->text()] = cell->abnormalInfoLable()->text();
    }
    EXPECT_EQ(besideDate,
              (std::map<std::string, std::string>{{"stores", Screen::kEmptyData}, {"goods", ""}}));
    auto result = HostScript::run("wait 1\nsnapshot \"offline_data_empty_source.png\"\n",
                                  window.get(), Snapshot::directory());
    ASSERT_TRUE(result.ok) << result.message;
}

// 更新 pressed two and three times, 0-120 ms apart, while the server holds the first address:
// each chosen file's address is asked for once and the files are queued once. The screen's
// cover comes only once the fetch runs on its queue, which a quick second tap does not wait for.
TEST_F(OfflineDataScreenTest, UpdatePressedAgainFetchesOnce) {
    enterprise.script(
        CGetDataFiles::kCommandID,
        GatewayReply::ok(offlineDataFilesReply({{kStoresDs, "stores"}, {kGoodsDs, "goods"}})));
    const std::string base = peer.baseURL();
    auto asked = std::make_shared<std::atomic<int>>(0);
    enterprise.script(CGetFilePathByType::kCommandID, [base, asked](const GatewayRequest& request) {
        const std::string address =
            base + (requestNames(request, kStoresDs) ? "/ds/stores.db" : "/ds/goods.db");
        FrameWriter out;
        auto reply = GatewayReply::ok(
            mgrtest::items(out, {{"filepath", address}, {"filetime", "ft"}}).take());
        // The first address of each round waits for the test.
        if (asked->fetch_add(1) % 2 == 0) reply.held();
        return reply;
    });
    open();
    ASSERT_TRUE(until([&] {
        return screen->m_output() && screen->m_output()->arOutput() &&
               screen->m_output()->arOutput()->size() == 2 && !screen->isFetching();
    }));
    RunLoop::main().runFor(1);
    UIView* button = HeadlessHost::findByText(*window, "更新");
    ASSERT_TRUE(button);
    const CGPoint point = HeadlessHost::centerInWindow(*button);
    struct Round {
        int presses;
        double gap;
    };
    for (const Round round : {Round{2, 0.0}, Round{3, 0.0}, Round{2, 0.080}, Round{3, 0.120}}) {
        SCOPED_TRACE(std::to_string(round.presses) + " presses " +
                     std::to_string(int(round.gap * 1000)) + " ms apart");
        asked->store(0);
        const size_t before = enterprise.requestsFor(CGetFilePathByType::kCommandID).size();
        for (int i = 0; i < round.presses; ++i) {
            // The gap passes with the first request in flight: the main loop runs meanwhile,
            // the clock standing still (the held answer would keep it from settling).
            if (i > 0 && round.gap > 0) RunLoop::main().runUntil([] { return false; }, round.gap);
            HeadlessHost::touchDown(point, 0, window.get());
            HeadlessHost::touchUp(0);
        }
        // The fetch reads the screen on the main thread before it asks: the loop runs.
        ASSERT_TRUE(until([&] { return enterprise.heldCount() == 1; }));
        enterprise.release();
        // Queued (the first round) or asked whether to download again (the later ones), with
        // every address that was asked for answered.
        ASSERT_TRUE(until([&] {
            return enterprise.heldCount() == 0 && !screen->isFetching() &&
                   (screen->m_nAlertviewdowhat() == 3 || !UIAlertView::visibleAlerts().empty());
        })) << testing::PrintToString(alertMessages());
        EXPECT_EQ(enterprise.requestsFor(CGetFilePathByType::kCommandID).size() - before, 2u);
        EXPECT_LE(alertMessages().size(), 1u) << testing::PrintToString(alertMessages());
        for (const auto& alert : UIAlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        RunLoop::main().runPending();
        EXPECT_EQ(queuedTitles().size(), 2u);
        // The cover fades and gives the button back.
        RunLoop::main().runFor(1);
    }
}

}  // namespace
