// A salesperson's day with the whole application against the demo enterprise on 127.0.0.1 (and
// its prosody, where one can start), in a fresh temporary home: log in; the affair tiles with
// their figures; the store-visit form opened from its tile, filled (a store from its list, the
// scripted camera, the located position, a note), submitted and closed with the queued
// message; the send queue delivering it to the server once; the visit count grown after a pull
// on the tiles; a notice, a file and a new-affair mark pushed while on the tiles, the new
// markers, the pushed notice read (answered read once), made a favourite and found among the
// favourites, a file downloaded and opened; the address book with a search by pinyin initials,
// a call and the card; the store map with a store's address, a walking route to it and its
// plan; the switch to the second enterprise and back; logging out with the more menu's row; and
// a second login in the same home that sends nothing twice. Between steps the application goes
// to the background and back. A second test loses the network while a visit is filled. Every
// step is a host script as a person plays it and writes a snapshot; the checks read what the
// screens show and what the server recorded. Every wait is bounded; the clock stands still while
// the server answers.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>

#include "CAnnotationDetailView.h"
#include "CEnterpriseController.h"
#include "CFileView.h"
#include "CHeartBeatEngine.h"
#include "CInfoCollectListViewController.h"
#include "CInfoFileListViewController.h"
#include "CInfoTabViewController.h"
#include "CLLocationManager.h"
#include "CLoginViewController.h"
#include "CMainFrameController.h"
#include "CMapViewController.h"
#include "CRouteResultCellView.h"
#include "CRouteResultView.h"
#include "CTabViewController.h"
#include "CTileDownView.h"
#include "CTileView.h"
#include "CVclClass.h"
#include "DeliveredPhoto.h"
#include "DemoDayFixture.h"
#include "DemoEnterprise.h"
#include "DevicePictures.h"
#include "FileManager.h"
#include "HeadlessHost.h"
#include "HostScript.h"
#include "NetworkReachability.h"
#include "NotificationCenter.h"
#include "ObrinAppDelegate.h"
#include "ObrinViewController.h"
#include "PropertyList.h"
#include "ProsodyServer.h"
#include "ScrollRest.h"
#include "DemoAppTestSupport.h"
#include "ShellTestSupport.h"
#include "Snapshot.h"
#include "UIColorExtend.h"
#include "UIGraphics.h"
#include "UIImage.h"
#include "UIImagePickerController.h"
#include "UIWebView.h"
#include "XMPPStream.h"

using namespace shelltest;

namespace {

constexpr int32_t kDayEnterprise = 1007607;
// The command that answers a pushed message read, and the notice's detail screen.
constexpr int16_t kDayReplyMessage = 13943;
constexpr int32_t kDayNoticeDetail = 140000;
// The session check of a return to the foreground.
constexpr int16_t kDayUpdateSession = 13940;
constexpr int32_t kDaySecondEnterprise = 1007608;

class SalespersonDayTest : public DemoDayTest {
protected:
    void SetUp() override {
        // The camera's next picture is an orange shop front; the salesperson stands at the
        // first store of the demo city.
        startDemo({true, 0xE67E22, "door.png", {kFirstStoreLatitude, kFirstStoreLongitude}});
        UIWebView::clearLoadedURLs();
    }
    // Logs in, the login screen snapshot on the way, and finds the client logged in.
    void logInAsSalesperson() {
        logIn("day_01_login.png");
        if (HasFatalFailure()) return;
        ASSERT_TRUE(CContext::GetContext());
        ASSERT_TRUE(CContext::GetContext()->m_bLogined());
    }
    // On the open visit form: picks the second store of the list (two turns down from its
    // "--请选择--", each a row's height under half the flick speed) and takes the door photo
    // with the scripted camera.
    void pickStoreAndTakePhoto() {
        auto result = play(
            "tap 200 93\nwait 1\n"
            "drag 160 372 to 160 340 steps 8 seconds 0.6\nwait 1\n"
            "drag 160 372 to 160 340 steps 8 seconds 0.6\nwait 1\n"
            "snapshot \"day_02_store_list.png\"\n"
            "tap text \"完成\"\nwait 1\n"
            "tap text \"点击拍照\"\nwait 1\n");
        ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
        auto* camera = presentedPicker();
        ASSERT_TRUE(camera);
        ASSERT_TRUE(DevicePictures::takePicture(*camera));
        result = play("wait 2\n");
        ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
        EXPECT_FALSE(presentedPicker());
    }
    // The person leaves the application for a while and comes back: the engines are suspended
    // in the background and resumed after the session check of the foreground, which is asked
    // once.
    void backgroundAndForeground() {
        auto app = UIApplication::sharedApplication();
        console.clear();
        const size_t servedBefore = server->served().size();
        app->enterBackground();
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] { return !linesStarting(console, "engines: stop request run loop").empty(); }, 5));
        Clock::advance(ObrinAppDelegate::kBackgroundTaskHold);
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] { return !linesStarting(console, "application: background task ended").empty(); },
            5));
        const auto suspended = linesStarting(console, "engines: suspend");
        for (const char* engine : {"engines: suspend push engine", "engines: suspend send queue",
                                   "engines: suspend downloads"})
            EXPECT_NE(std::find(suspended.begin(), suspended.end(), engine), suspended.end())
                << engine;
        app->enterForeground();
        ASSERT_TRUE(untilServerAnswers(
            [&] { return !linesStarting(console, "engines: start reachability notifier").empty(); },
            30))
            << testing::PrintToString(console.lines());
        EXPECT_EQ(linesStarting(console, "application: foreground: check answered").size(), 1u);
        EXPECT_FALSE(CContext::GetContext()->m_bIsoffline());
        EXPECT_TRUE(alertMessages().empty()) << testing::PrintToString(alertMessages());
        auto result = play("wait 1\n");
        ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
        const auto served = server->served();
        size_t checks = 0;
        for (size_t i = servedBefore; i < served.size(); ++i)
            if (served[i].commandId == kDayUpdateSession) ++checks;
        EXPECT_EQ(checks, 1u);
    }
    // The first figure of the tile with the title, empty before the figures arrive.
    static std::string tileValue(const std::string& title) {
        auto* window = HeadlessHost::mainWindow();
        auto* tile =
            window
                ? dynamic_cast<CTileView*>(HeadlessHost::findByAccessibilityLabel(*window, title))
                : nullptr;
        if (!tile || !tile->downView()) return {};
        return tile->downView()->valueLabel1()->text();
    }
    // Switches to the enterprise of the number from the more menu's list, as a person does,
    // and waits for the automatic login there.
    void switchEnterprise(int32_t number) {
        demoapptest::switchEnterpriseAsAPerson(
            number, [&](const std::string& script) { return play(script); });
    }
    // The badge of the tile with the title.
    static std::string tileBadge(const std::string& title) {
        auto* window = HeadlessHost::mainWindow();
        auto* tile =
            window
                ? dynamic_cast<CTileView*>(HeadlessHost::findByAccessibilityLabel(*window, title))
                : nullptr;
        return tile ? tile->badgeText() : std::string();
    }
    // How many requests of the command the server answered.
    size_t servedCount(int16_t command) const {
        size_t n = 0;
        for (const auto& request : server->served())
            if (request.commandId == command) ++n;
        return n;
    }
};

TEST_F(SalespersonDayTest, TheDay) {
    const size_t visitsBefore = server->rows("visits").size();
    // 1. Start: the login screen; log in with the salesperson's account.
    logInAsSalesperson();
    if (HasFatalFailure()) return;
    HostScriptResult result;

    // 2. The affair tiles with the figures of the statistics form; the store-visit form opens
    //    from its tile.
    ASSERT_TRUE(untilServerAnswers([] { return showing("拜访管理"); }, 60));
    result = play(
        "wait 1\nsnapshot \"day_02_visits.png\"\n"
        "tap text \"拜访管理\"\nwait 0.5\n"
        "tap text \"订单管理\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    // The figures arrive from the statistics form after the tiles.
    ASSERT_TRUE(untilServerAnswers([] { return showing("今日订单"); }, 30));
    result = play(
        "wait 1\nsnapshot \"day_02_tiles.png\"\n"
        "tap text \"订单管理\"\nwait 0.5\n"
        "tap text \"拜访管理\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    ASSERT_TRUE(untilServerAnswers([] { return showing("门店拜访"); }, 30));
    // The visit tile shows the day's visits; the form opens from the tile.
    ASSERT_TRUE(untilServerAnswers([&] { return !tileValue("门店拜访").empty(); }, 30));
    const std::string visitsShownBefore = tileValue("门店拜访");
    result = play("wait 1\ntap label \"门店拜访\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    auto frame = CMainFrameController::GetMainFrameController();
    ASSERT_TRUE(frame);
    ASSERT_TRUE(untilServerAnswers(
        [&] {
            return frame->findViewControllerWithViewTag(CMainFrameController::kAffairBrowserId) !=
                   nullptr;
        },
        30));
    ASSERT_TRUE(untilServerAnswers([] { return showing("门头照片"); }, 30));
    // The form's one menu item is the right button; a form left empty is refused with the
    // first required field left empty named: the store list starts at "--请选择--".
    result = play(
        "wait 1\nsnapshot \"day_02_store_visit_form.png\"\n"
        "tap text \"提交\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"请填写“门店”！"});
    dismissAlerts();
    // Pick the second store of the list, take the door photo with the scripted camera, see the
    // position located, write a note and submit: the visit goes to the send queue.
    pickStoreAndTakePhoto();
    if (HasFatalFailure()) return;
    result = play(
        "tap text \"请输入\"\ntype \"门头已换新招牌\"\nwait 0.5\n"
        "snapshot \"day_02_visit_filled.png\"\n"
        "tap text \"提交\"\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    // The form closes with the queued message as its tip: the tiles show again.
    ASSERT_TRUE(untilServerAnswers([] { return showing("数据已成功保存到队列！"); }, 20));
    ASSERT_TRUE(alternately([&] { return topViewTag() == kTilesViewId; }, 10)) << topViewTag();
    EXPECT_TRUE(alertMessages().empty()) << testing::PrintToString(alertMessages());
    result = play("snapshot \"day_02_queued.png\"\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    // 3. The send queue delivers the visit: the server has the record once, with the store,
    //    the photo and the note.
    const bool delivered =
        alternately([&] { return server->rows("visits").size() > visitsBefore; }, 30);
    if (!delivered)
        for (const auto& line : console.lines()) ADD_FAILURE() << line;
    ASSERT_TRUE(delivered);
    result = play("wait 2\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    const auto visits = server->rows("visits");
    ASSERT_EQ(visits.size(), visitsBefore + 1);
    const auto& visit = visits.back();
    EXPECT_EQ(visit.at("storeid"), "S002");
    EXPECT_EQ(visit.at("notes"), "门头已换新招牌");
    // The photo went up first: the record names the picture the enterprise holds.
    expectPhotoDelivered(*server, visit.at("photo"));
    EXPECT_NE(visit.at("position").find("望江路"), std::string::npos) << visit.at("position");

    // The send queue from the more menu: the visit shows as "门店拜访-提交".
    result = play(
        "tap label \"更多\"\nwait 0.5\n"
        "tap text \"发送队列\"\nwait 1\n"
        "wait for text \"发送列表\" timeout 5\n"
        "snapshot \"day_03_send_queue.png\"\n"
        "tap text \"完成列表\"\nwait 1\n"
        "wait for text \"门店拜访-提交\" timeout 5\n"
        "snapshot \"day_03_send_queue_finished.png\"\n"
        "tap text \"返回\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    EXPECT_EQ(topViewTag(), kTilesViewId);
    backgroundAndForeground();
    if (HasFatalFailure()) return;

    // 4. Back on the tiles, a pull on the wall refreshes the figures: one visit more today.
    result = play(
        "tap label \"工作\"\nwait 1\nwait for label \"门店拜访\" timeout 5\n"
        "drag 160 200 to 160 420 steps 8\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    const std::string visitsShownAfter = std::to_string(std::stoi(visitsShownBefore) + 1);
    ASSERT_TRUE(alternately([&] { return tileValue("门店拜访") == visitsShownAfter; }, 10))
        << tileValue("门店拜访");
    result = play("wait 1\nsnapshot \"day_04_tiles_refreshed.png\"\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;

    // 5. The information centre's tab.
    result = play("tap label \"资讯\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    const bool notices = alternately([] { return showing("十二月销售目标说明"); }, 3);
    result = play("wait 1\nsnapshot \"day_05_information.png\"\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    // The notices page asks the server for its list the first time it shows on a day.
    EXPECT_TRUE(notices) << "the information centre's notices page shows no notice";
    auto* infoView =
        HeadlessHost::findByTag(*HeadlessHost::mainWindow(), CInfoTabViewController::kViewId);
    auto* info =
        infoView ? dynamic_cast<CInfoTabViewController*>(infoView->viewController()) : nullptr;
    ASSERT_TRUE(info);

    // The person leaves the centre on its favourites and goes back to the tiles; a notice, a
    // file and a new-affair mark are pushed meanwhile: the notices and files tabs carry the
    // "new" marker, the visit tile its count.
    std::string readNotice = "十二月销售目标说明";
    result = play("tap text \"收藏夹\"\nwait 1\ntap label \"工作\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    if (server->push()) {
        ASSERT_TRUE(untilServerAnswers(
            [] {
                auto engine = CHeartBeatEngine::GetHeartBeatEngine();
                auto stream = engine ? engine->xmppStream() : nullptr;
                return stream && stream->isAuthenticated();
            },
            60))
            << server->push()->logTail(30);
        const size_t repliesAtPush = servedCount(kDayReplyMessage);
        const size_t pushedBefore = server->pushesSent();
        ASSERT_GE(server->pushNow(), 1u);
        ASSERT_TRUE(alternately(
            [&] {
                return info->hasNewTagAtIndex(kInfoPageNotices) && tileBadge("门店拜访") == "1";
            },
            30))
            << server->push()->logTail(30);
        // Every pushed message is answered received.
        ASSERT_TRUE(alternately(
            [&] {
                return servedCount(kDayReplyMessage) >=
                       repliesAtPush + (server->pushesSent() - pushedBefore);
            },
            10));
        result = play(
            "wait 1\nsnapshot \"day_05_pushed_on_the_tiles.png\"\n"
            "tap label \"资讯\"\nwait 1\nsnapshot \"day_05_new_marker.png\"\n");
        ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
        EXPECT_TRUE(info->hasNewTagAtIndex(kInfoPageNotices));
        EXPECT_TRUE(info->hasNewTagAtIndex(kInfoPageFiles));
        readNotice = "今日拜访提醒";
    } else {
        std::cout << "[ SKIPPED  ] the pushes: prosody cannot start on this machine\n";
        result = play("tap label \"资讯\"\nwait 1\n");
        ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    }
    // The notices page takes its marker away; the person opens the notice: a pushed one is
    // answered read to the server once.
    result = play("tap text \"通知\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    EXPECT_FALSE(info->hasNewTagAtIndex(kInfoPageNotices));
    ASSERT_TRUE(alternately([&] { return showing(readNotice); }, 10));
    const size_t repliesBefore = servedCount(kDayReplyMessage);
    result = play("tap text \"" + readNotice + "\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    ASSERT_TRUE(alternately([&] { return topViewTag() == kDayNoticeDetail; }, 10)) << topViewTag();
    result = play("wait 1\nsnapshot \"day_05_notice.png\"\ntap text \"返回\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    if (server->push()) {
        ASSERT_TRUE(alternately([&] { return servedCount(kDayReplyMessage) > repliesBefore; }, 10));
        alternately([] { return false; }, 2);
        EXPECT_EQ(servedCount(kDayReplyMessage), repliesBefore + 1);
    }
    // The notice becomes a favourite with the list's batch mode and shows in the favourites.
    result = play(
        "tap text \"菜单\"\nwait 0.5\ntap text \"批量收藏\"\nwait 0.5\n"
        "tap text \"" +
        readNotice +
        "\"\nwait 0.5\n"
        "snapshot \"day_05_batch_favourite.png\"\n"
        "tap text \"确定\"\nwait 1\ntap text \"收藏夹\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    auto favourites = std::dynamic_pointer_cast<CInfoCollectListViewController>(
        info->dicVcl().count(kInfoPageFavourites) ? info->dicVcl().at(kInfoPageFavourites)
                                                  : nullptr);
    ASSERT_TRUE(favourites);
    ASSERT_TRUE(alternately(
        [&] {
            for (const auto& item : favourites->m_dataManager()->m_arNotiData())
                if (item->m_notiObj()->szTitle() == readNotice) return true;
            return false;
        },
        10));
    result = play("wait 1\nsnapshot \"day_05_favourites.png\"\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;

    // A file: the first tap downloads it over HTTP, the next opens it.
    result = play("tap text \"文件\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    auto files = std::dynamic_pointer_cast<CInfoFileListViewController>(
        info->dicVcl().count(kInfoPageFiles) ? info->dicVcl().at(kInfoPageFiles) : nullptr);
    ASSERT_TRUE(files);
    auto guide = [&]() -> std::shared_ptr<CInfoFileSummaryData> {
        for (const auto& item : files->m_dataManager()->allData())
            if (item->m_fileObj()->szTitle() == "拜访话术要点") return item;
        return nullptr;
    };
    ASSERT_TRUE(alternately([&] { return guide() && showing("拜访话术要点"); }, 10));
    result = play("tap text \"拜访话术要点\"\nwait 0.5\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    ASSERT_TRUE(alternately(
        [&] { return guide()->m_downloadState() == CInfoFileSummaryData::kStateFinished; }, 20));
    result = play(
        "wait 0.5\ntap text \"拜访话术要点\"\nwait 1\n"
        "snapshot \"day_05_file_open.png\"\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    ASSERT_TRUE(CFileView::getFileView());
    EXPECT_NE(CFileView::getFileView()->filePath().find("/download/visit-guide.txt"),
              std::string::npos)
        << CFileView::getFileView()->filePath();
    result = play("tap text \"返回\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;

    // 6. The address book: the colleagues come from the server; a search by pinyin initials
    //    finds one; a call is a "tel://" request.
    result = play("tap label \"通讯录\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    ASSERT_TRUE(untilServerAnswers([] { return showing("安志强"); }, 30));
    result = play(
        "wait 1\nsnapshot \"day_06_address_book.png\"\n"
        "tap 150 86\ntype \"lyl\"\nwait 1\n"
        "wait for text \"李玉兰\" timeout 5\n"
        "snapshot \"day_06_search.png\"\n"
        "tap text \"李玉兰\"\nwait for text \"打电话\" timeout 5\n"
        "tap text \"打电话\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    // Both numbers are known: the person picks the mobile in the alert's own window.
    EXPECT_TRUE(UIAlertView::answerVisibleAlert(0, 1));
    result = play(
        "wait 1\n"
        "tap text \"详细信息\"\nwait for text \"联系人详情\" timeout 5\nwait 1\n"
        "snapshot \"day_06_card.png\"\n"
        "tap text \"返回\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    std::vector<std::string> calls;
    for (const auto& url : UIWebView::allLoadedURLs())
        if (url.rfind("tel:", 0) == 0) calls.push_back(url);
    EXPECT_EQ(calls, std::vector<std::string>{"tel://13800138165"});
    backgroundAndForeground();
    if (HasFatalFailure()) return;

    // 7. The map tab: the stores of the demo city as pins; the person locates, selects a store
    //    (its address is looked up), searches a walking route there, picks the plan and ends
    //    the search.
    result = play("tap label \"地图\"\nwait 2\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    auto* mapView =
        HeadlessHost::findByTag(*HeadlessHost::mainWindow(), CMapViewController::kViewId);
    auto* map = mapView ? dynamic_cast<CMapViewController*>(mapView->viewController()) : nullptr;
    ASSERT_TRUE(map);
    ASSERT_TRUE(alternately(
        [&] {
            auto stores = map->curAffairData();
            return stores && !stores->arAffairAnnotations().empty();
        },
        30));
    result = play("tap label \"定位\"\nwait 2\nsnapshot \"day_07_map.png\"\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    bool tapped = false;
    for (const auto& pin : map->curAffairData()->arAffairAnnotations())
        if (auto view = map->mapView()->viewForAnnotation(pin)) {
            // Not the store the salesperson stands at: its pin is under the position's mark.
            const auto at = pin->coordinate();
            if (std::abs(at.latitude - kFirstStoreLatitude) < 1e-4 &&
                std::abs(at.longitude - kFirstStoreLongitude) < 1e-4)
                continue;
            const CGPoint p = HeadlessHost::centerInWindow(*view);
            if (p.y < 80 || p.y > 330 || p.x < 20 || p.x > 300) continue;
            tapped = HeadlessHost::tapView(*view);
            break;
        }
    ASSERT_TRUE(tapped);
    ASSERT_TRUE(alternately(
        [&] {
            auto panel = map->curCallOutView();
            return panel && panel->subTitleLabel() && !panel->subTitleLabel()->text().empty() &&
                   panel->subTitleLabel()->text() != CAnnotationDetailView::kSearchingText;
        },
        30));
    EXPECT_NE(map->curCallOutView()->subTitleLabel()->text().find("青禾市"), std::string::npos)
        << map->curCallOutView()->subTitleLabel()->text();
    result = play(
        "wait 1\nsnapshot \"day_07_store.png\"\n"
        "tap text \"到这里去\"\nwait 0.5\ntap label \"步行\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    ASSERT_TRUE(alternately(
        [&] {
            auto search = map->routeSearchView();
            auto list = search ? search->resultView() : nullptr;
            return map->defSearchType() == RouteSearchTypeWalking && list && !list->searching() &&
                   list->resultPlan() && !list->resultPlan()->plans().empty();
        },
        30));
    result = play("wait 1\nsnapshot \"day_07_walking_plans.png\"\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    auto rows = HeadlessHost::findByClass<CRouteResultCellView>(*HeadlessHost::mainWindow());
    ASSERT_FALSE(rows.empty());
    ASSERT_TRUE(HeadlessHost::tapView(*rows.front()));
    result = play("wait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    ASSERT_TRUE(alternately([&] { return map->routeResultHeadView() != nullptr; }, 10));
    EXPECT_FALSE(map->mapView()->overlays().empty());
    result = play(
        "wait 1\nsnapshot \"day_07_route.png\"\n"
        "tap label \"关闭路线\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    EXPECT_EQ(map->operationType(), MapOperationTypeBrowse);
    EXPECT_FALSE(map->routeSearchView());

    // 8. The more menu's enterprises: a long press on the other one, "确定" twice, and the
    //    client logs in again there by itself; the same way back.
    switchEnterprise(kDaySecondEnterprise);
    result = play("wait 1\nsnapshot \"day_08_second_enterprise.png\"\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    switchEnterprise(kDayEnterprise);
    ASSERT_TRUE(untilServerAnswers([] { return showing("拜访管理"); }, 30));
    result = play("wait 1\nsnapshot \"day_08_back.png\"\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;

    // Log out with the more menu's row: the login screen shows again.
    result = play(
        "tap label \"更多\"\nwait 0.5\n"
        "drag 160 400 to 160 100 steps 10\nwait 3\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    ASSERT_TRUE(waitForScrollRest());
    result = play("tap text \"退出帐号\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    // Logging out asks nothing.
    EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
    result = play("wait for tag 20000 timeout 10\nwait 1\nsnapshot \"day_08_logged_out.png\"\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    EXPECT_TRUE(delegate->obrinViewController()->findViewControllerWithViewTag(
        CLoginViewController::kViewId));

    // The next round of the day in the same home: the saved account and password are filled
    // in, the login goes through, and the queue sends nothing twice.
    auto firstFrame = CMainFrameController::GetMainFrameController();
    result = play("snapshot \"day_09_second_login.png\"\ntap text \"登录\"\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    ASSERT_TRUE(untilServerAnswers(
        [&] {
            auto again = CMainFrameController::GetMainFrameController();
            return again && again != firstFrame && CContext::GetContext() &&
                   CContext::GetContext()->m_bLogined();
        },
        60))
        << testing::PrintToString(alertMessages());
    firstFrame.reset();
    ASSERT_TRUE(untilServerAnswers([] { return showing("拜访管理"); }, 30));
    alternately([] { return false; }, 3);
    result = play("snapshot \"day_09_second_round.png\"\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    EXPECT_EQ(server->rows("visits").size(), visitsBefore + 1);
}

// The network goes while a visit is being filled: the tip tells it, the visit waits in the
// queue, and once the network is back the queue delivers it once.
TEST_F(SalespersonDayTest, TheNetworkLostWhileAVisitIsFilled) {
    const size_t visitsBefore = server->rows("visits").size();
    logInAsSalesperson();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(untilServerAnswers([] { return showing("门店拜访"); }, 60));
    auto result = play("wait 1\ntap label \"门店拜访\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    ASSERT_TRUE(untilServerAnswers([] { return showing("门头照片"); }, 30));
    pickStoreAndTakePhoto();
    if (HasFatalFailure()) return;

    // The network goes: the device says so and the enterprise's servers answer nothing.
    server->setUnreachable(true);
    NetworkReachability::overrideAllFlags(0);
    NotificationCenter::defaultCenter().postNotificationName(
        kNetworkReachabilityChangedNotification);
    result = play("wait 0.5\nsnapshot \"day_edge_network_lost.png\"\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    EXPECT_TRUE(showing("网络连接断开"));
    EXPECT_TRUE(CContext::GetContext()->m_bIsoffline());
    result = play(
        "tap text \"请输入\"\ntype \"网络断开时拜访\"\nwait 0.5\n"
        "tap text \"提交\"\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    ASSERT_TRUE(untilServerAnswers([] { return showing("数据已成功保存到队列！"); }, 20));
    ASSERT_TRUE(alternately([&] { return topViewTag() == kTilesViewId; }, 10)) << topViewTag();
    // The queue keeps it while the network is away.
    alternately([] { return false; }, 5);
    EXPECT_EQ(server->rows("visits").size(), visitsBefore);
    result = play(
        "tap label \"更多\"\nwait 0.5\n"
        "tap text \"发送队列\"\nwait 1\n"
        "wait for text \"门店拜访-提交\" timeout 5\n"
        "snapshot \"day_edge_waiting_in_the_queue.png\"\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    EXPECT_TRUE(showing("等待发送"));

    // The network is back: the tip says so and the queue delivers the visit once.
    server->setUnreachable(false);
    NetworkReachability::overrideAllFlags(kNetworkReachabilityFlagsReachable);
    NotificationCenter::defaultCenter().postNotificationName(
        kNetworkReachabilityChangedNotification);
    result = play("wait 0.5\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    EXPECT_TRUE(showing("网络连接成功"));
    EXPECT_FALSE(CContext::GetContext()->m_bIsoffline());
    const bool delivered =
        alternately([&] { return server->rows("visits").size() > visitsBefore; }, 60);
    if (!delivered)
        for (const auto& line : console.lines()) ADD_FAILURE() << line;
    ASSERT_TRUE(delivered);
    result = play(
        "tap text \"完成列表\"\nwait 1\n"
        "wait for text \"门店拜访-提交\" timeout 5\n"
        "snapshot \"day_edge_delivered.png\"\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    alternately([] { return false; }, 3);
    const auto visits = server->rows("visits");
    ASSERT_EQ(visits.size(), visitsBefore + 1);
    EXPECT_EQ(visits.back().at("notes"), "网络断开时拜访");
    expectPhotoDelivered(*server, visits.back().at("photo"));
}

}  // namespace
