#pragma once
// What the information centre's screen tests share: a window of 320 × 480 with a root screen
// and a plain host screen that shows a page, an enterprise with the bundle's "information.db",
// the loopback enterprise server serving notices and files in the demo layouts, the HTTP
// peer for downloads, and helpers that drive the pages as a person does.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "CAlertView.h"
#include "CBundleResource.h"
#include "CDownloadManager.h"
#include "CFileView.h"
#include "CInfoBaseViewController.h"
#include "CInfoFileListCell.h"
#include "CInfoLocalDataManager.h"
#include "CInfoNotiListCell.h"
#include "CQueueDictionary.h"
#include "CViewBaseViewController.h"
#include "DemoWire.h"
#include "HeadlessHost.h"
#include "HeadlessUiState.h"
#include "HttpPeer.h"
#include "InfoTestSupport.h"
#include "Keyboard.h"
#include "ManagerTestSupport.h"
#include "Snapshot.h"
#include "UIAlertView.h"
#include "UIWindow.h"

namespace infoscreens {

using namespace mgrtest;

inline constexpr int32_t kScreensEnterprise = 81;
inline constexpr int16_t kNoticeListCommand = 14084;
inline constexpr int16_t kFileListCommand = 14083;
inline constexpr int16_t kReadReplyCommand = 13943;

// A notice row as the server keeps it; `minute` orders them (larger is newer).
inline std::map<std::string, std::string> noticeRow(int n, int minute, std::string summary = "") {
    char when[32];
    std::snprintf(when, sizeof when, "2026-03-01 %02d:%02d:00", minute / 60, minute % 60);
    return {{"id", infotest::rowId(n)},
            {"nodecode", "n"},
            {"title", "通知 " + std::to_string(n)},
            {"contents", summary.empty() ? "摘要 " + std::to_string(n) : summary},
            {"usernumber", "1001"},
            {"createtime", when}};
}

// The opened rows a page asked its delegate to show.
class OpenedRecorder : public CInfoBaseViewControllerDelegate {
public:
    void infoBaseVclShowContentWithData(CInfoBaseViewController&,
                                        const std::shared_ptr<Object>& data) override {
        opened.push_back(data);
    }
    std::vector<std::shared_ptr<Object>> opened;
};

class InfoScreenTest : public ManagerTest {
protected:
    InfoScreenTest() {
        resetHeadlessUi();
        CInfoLocalDataManager::releaseSqlHelper();
        const std::string ent = entFolder(kScreensEnterprise);
        context()->update([&](CContextFields& f) {
            f.m_nEnterprisenumber = kScreensEnterprise;
            f.m_szUserdefaulteppath = ent;
            f.m_bMultiUserGateway = true;
        });
        FileManager::createDirectory(ent + "/infodir", true);
        FileManager::createDirectory(ent + "/download", true);
        EXPECT_TRUE(CBundleResource::copyToFolder("information", "db", ent));
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        root = std::make_shared<CViewBaseViewController>(CGRectMake(0, 0, 320, 480));
        host = std::make_shared<CViewBaseViewController>(CGRectMake(0, 0, 320, 480));
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        root->addViewController(host);
    }
    ~InfoScreenTest() override {
        dismissAlerts();
        CViewBaseViewController::closeKeyBoard();
        if (auto downloads = CDownloadManager::getDownloadManager()) downloads->releaseDownloads();
        // The screens die here, after the containers have let them go.
        auto hosted = host->arVclmaintain();
        host->deallocAllViewController();
        hosted.clear();
        root->deallocAllViewController();
        window->setRootViewController(nullptr);
        window.reset();
        host.reset();
        root.reset();
        CDownloadManager::releaseDownloadManager();
        CFileView::releaseFileView();
        http.releaseStalls();
        settleAndResetHeadlessUi();
        RunLoop::main().runPending();
        CInfoLocalDataManager::releaseSqlHelper();
    }

    std::string ent() const { return entFolder(kScreensEnterprise); }
    std::string url(const std::string& name) const { return http.baseURL() + "/files/" + name; }
    std::string copyOf(const std::string& name) const { return ent() + "/download/" + name; }
    std::map<std::string, std::string> fileRow(int n, const std::string& name) const {
        return {{"id", infotest::rowId(100 + n)},
                {"title", "文件 " + std::to_string(n)},
                {"netpath", url(name)},
                {"usernumber", "1001"},
                {"createtime", "2026-03-01 10:0" + std::to_string(n) + ":00"}};
    }
    void serveNotices(const demo::wire::Rows& rows) {
        enterprise.script(kNoticeListCommand, GatewayReply::ok(demo::wire::noticeListReply(rows)));
    }
    void serveFiles(const demo::wire::Rows& rows) {
        enterprise.script(kFileListCommand, GatewayReply::ok(demo::wire::fileListReply(rows)));
    }

    // A page of the class made as the information centre makes it, shown in the host.
    template <class Page>
    std::shared_ptr<Page> show(bool needUpdate) {
        auto param = std::make_shared<CSwitchViewParam>();
        param->qdParam()->addKey(Value("kInfoNeedUpdate"), Value(needUpdate));
        auto page = std::make_shared<Page>(CGRectMake(0, 64, 320, 416), param);
        page->setDelegate(opened);
        host->addViewController(page);
        return page;
    }
    // Runs the main loop (the peers answer in real time) until the condition holds.
    static bool until(const std::function<bool()>& condition) {
        ExternalWork peers;
        return RunLoop::main().runUntil(condition, 600);
    }
    // Moves the manual clock on in small steps, letting what falls due run.
    static void pump(double seconds) {
        for (double t = 0; t < seconds; t += 0.05) {
            Clock::advance(0.05);
            RunLoop::main().runPending();
        }
    }
    static std::vector<std::string> alertMessages() {
        std::vector<std::string> out;
        for (const auto& alert : UIAlertView::visibleAlerts()) out.push_back(alert->message());
        return out;
    }
    static void dismissAlerts() {
        for (const auto& alert : UIAlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        RunLoop::main().runPending();
    }
    // Types into the search field of the page's bar, as a person does.
    static void typeSearch(CInfoBaseViewController& page, const std::string& text) {
        auto field = page.m_searchBar()->searchfield();
        if (!field->isFirstResponder()) HeadlessHost::tapView(*field);
        ASSERT_TRUE(field->isFirstResponder());
        ASSERT_TRUE(Keyboard::type(text));
        RunLoop::main().runPending();
    }
    // Picks a filter item through the drop-down's picker.
    static void pickFilter(CInfoBaseViewController& page, int row) {
        ASSERT_TRUE(HeadlessHost::tapView(*page.m_searchBar()->ddbtn()));
        pump(0.5);
        auto picker = page.filterPicker();
        ASSERT_TRUE(picker);
        picker->pickerView()->selectRow(row, 0, false);
        picker->done();
        pump(0.5);
    }
    void snapshot(const std::string& name) {
        window->layoutIfNeeded();
        EXPECT_FALSE(Snapshot::save(*window, name, 2).empty());
    }
    static std::vector<std::string> rowTitles(UITableView& table, int section = 0) {
        std::vector<std::string> out;
        for (int row = 0; row < table.numberOfRowsInSection(section); ++row) {
            table.scrollToRowAtIndexPath(NSIndexPath(section, row), UITableViewScrollPosition::None,
                                         false);
            auto cell = table.cellForRowAtIndexPath(NSIndexPath(section, row));
            if (auto noti = std::dynamic_pointer_cast<CInfoNotiListCell>(cell))
                out.push_back(noti->m_titleLabel()->text());
            else if (auto file = std::dynamic_pointer_cast<CInfoFileListCell>(cell))
                out.push_back(file->m_titleLabel()->text());
            else
                out.emplace_back();
        }
        return out;
    }

    HttpPeer http;
    std::shared_ptr<OpenedRecorder> opened = std::make_shared<OpenedRecorder>();
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<CViewBaseViewController> root;
    std::shared_ptr<CViewBaseViewController> host;
};

}  // namespace infoscreens
