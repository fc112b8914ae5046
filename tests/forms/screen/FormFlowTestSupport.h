#pragma once
// What the form screen flow tests share: the form screens in their affair browser over the
// main frame stand-in and a catalogue, the workflows and data-source rows served by the
// loopback enterprise, and waits that let the clock move while nothing else can happen.

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "CBusinessProtocols.h"
#include "CCommonIndex.h"
#include "COperationQueueShell.h"
#include "CProgressViewPanelHelper.h"
#include "CSendQueueManager.h"
#include "CStaticTextLabel.h"
#include "FormScreenTestSupport.h"
#include "HangGuard.h"
#include "UIActionSheet.h"
#include "UIApplication.h"

namespace formflow {

using namespace formscreen;

using NavRows = std::vector<std::vector<std::pair<std::string, std::string>>>;

// A data-source reply holding these rows.
inline Data navQueryReply(const NavRows& rows) {
    return mgrtest::rowsReplyOf(rows);
}

// The form screens in their browser over a main frame stand-in and a catalogue, the loopback
// enterprise serving the fixture's forms and the data-source rows the test gives.
class FormFlowTest : public mgrtest::ManagerTest {
public:
    // Time enough for a tapped link to play its press (three steps) and follow.
    static constexpr double kLinkPress = 3 * CStaticTextLabel::kPressStepDuration + 0.1;

    // The forms served, by the last byte of their id.
    virtual const std::map<uint8_t, std::string>& servedForms() const = 0;

    void SetUp() override {
        UIAlertView::resetRecord();
        resetHeadlessUi();
        CUIStyleSkinManager::resetForTesting();
        COperationQueueShell::InitOperationQueue();
        log->realScreen = true;
        context()->setM_nEnterprisenumber(kEnt);
        FileManager::createDirectory(mgrtest::entFolder(kEnt) + "/affair", true);
        // The forms are copied into the handler: the peer may still answer while the fixture,
        // whose servedForms() answers them, is being taken apart.
        enterprise.script(CGetBusiness::kCommandID, [forms = servedForms()](
                                                        const GatewayRequest& request) {
            for (const auto& [n, definition] : forms) {
                const Data bytes = guidBytes(formGuid(n));
                if (std::search(request.body.begin(), request.body.end(), bytes.begin(),
                                bytes.end()) != request.body.end())
                    return GatewayReply::ok(workflowBody(formGuid(n), definition));
            }
            CProtocolStream missing;
            missing.writeChar(0);
            missing.writeInt(0);
            return GatewayReply::ok(missing.data());
        });
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        window->makeKeyAndVisible();
        mainFrame = std::make_shared<TestMainFrame>(CGRectMake(0, 0, 320, 480), log);
        window->setRootViewController(mainFrame);
        mainFrame->view();
    }
    void TearDown() override {
        endWhatTheTestLeftGoing();
        HeadlessHost::cancelAllTouches();
        RunLoop::main().runPending();
        if (mainFrame) mainFrame->deallocAllViewController();
        window->setRootViewController(nullptr);
        mainFrame.reset();
        catalogue.reset();
        window->setHidden(true);
        window.reset();
        COperationQueueShell::ReleaseOperationQueue();
        settleAndResetHeadlessUi();
        UIAlertView::resetRecord();
        CUIStyleSkinManager::resetForTesting();
    }

    // A test ends only when what it started has ended: a menu item still running when it ends
    // would run on (and fail, as the fixture is taken apart) in the next test, and an alert left
    // up would show there. Either fails the test that left it, named; the runs are then let
    // end (the hang guard at most) and the alerts answered, so that the next test starts from
    // rest.
    void endWhatTheTestLeftGoing() {
        // What the test's last wait let go of settles first, the clock standing still: a step
        // that has told its end returns from its thread.
        Clock::advance(0);
        RunLoop::main().runPending();
        const auto runs = menuRunsGoing();
        if (!runs.empty())
            ADD_FAILURE() << testName()
                          << " ended while a menu item it started still ran: " << quoted(runs)
                          << "; a test waits for the end of the items it starts";
        std::vector<std::string> left;
        for (int round = 0; round < 20; ++round) {
            // A run that asks a question waits for its answer: the runs end, or an alert is up.
            waitFor([&] {
                return menuRunsGoing().empty() || !UIAlertView::visibleAlerts().empty();
            });
            RunLoop::main().runPending();
            const auto alerts = UIAlertView::visibleAlerts();
            if (alerts.empty()) break;
            // The front one first: an item waiting for its answer goes on.
            const auto& front = alerts.front();
            left.push_back(front->title().empty() ? front->message()
                                                  : front->title() + ": " + front->message());
            if (!UIAlertView::answerVisibleAlert(0, 0))
                front->dismissWithClickedButtonIndex(0, false);
        }
        if (!left.empty())
            ADD_FAILURE() << testName() << " ended with an alert up: " << quoted(left)
                          << "; a test answers the alerts it brings up";
    }
    // The menu items still running on the form screens: those whose steps run, and those
    // chosen whose run has not yet been told ended on the main thread.
    std::vector<std::string> menuRunsGoing() const {
        std::vector<std::string> runs = log->menuRuns();
        for (const auto& weak : log->screens) {
            const auto screen = weak.lock();
            if (screen && screen->isRunningMenuItem() && runs.empty())
                runs.push_back("an item chosen from the menu of a form screen");
        }
        return runs;
    }
    // Waits until every menu item started has ended, what its end queued on the main thread
    // included; false at the hang guard.
    bool waitMenuRunsEnded() const {
        const bool ended = waitFor([&] { return menuRunsGoing().empty(); });
        RunLoop::main().runPending();
        return ended;
    }
    static std::string quoted(const std::vector<std::string>& texts) {
        std::string out;
        for (const auto& text : texts) out += (out.empty() ? "\"" : ", \"") + text + "\"";
        return out;
    }
    static std::string testName() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return info ? std::string(info->test_suite_name()) + "." + info->name() : "the test";
    }

    void serveRows(NavRows rows) {
        serveReply([rows](const GatewayRequest&) { return GatewayReply::ok(navQueryReply(rows)); });
    }
    // The data-source command answers with the block given last. The peer's handler shares
    // the block with the fixture rather than reaching it through the fixture: the peer (of the
    // base fixture) outlives this part of it, and a query that a screen's loader sent before
    // the test ended may still arrive while the fixture is taken apart.
    void serveReply(std::function<GatewayReply(const GatewayRequest&)> reply) {
        {
            std::lock_guard lock(replies->mutex);
            replies->reply = std::move(reply);
        }
        if (scripted) return;
        scripted = true;
        enterprise.script(CGetDataSource::kCommandID,
                          [shared = replies](const GatewayRequest& request) {
                              std::function<GatewayReply(const GatewayRequest&)> reply;
                              {
                                  std::lock_guard lock(shared->mutex);
                                  reply = shared->reply;
                              }
                              return reply(request);
                          });
    }
    // Each data source answers its own rows (a source not named: no rows).
    void serveBySource(std::map<std::string, NavRows> rows) {
        serveReply([rows](const GatewayRequest& request) {
            for (const auto& [dsid, answer] : rows) {
                const std::string needle = dsid;
                if (std::search(request.body.begin(), request.body.end(), needle.begin(),
                                needle.end()) != request.body.end())
                    return GatewayReply::ok(navQueryReply(answer));
            }
            return GatewayReply::ok(navQueryReply({}));
        });
    }
    void showCatalogue(std::vector<CatalogueScreen::Entry> entries) {
        catalogue =
            std::make_shared<CatalogueScreen>(CGRectMake(0, 0, 320, 480), std::move(entries));
        catalogue->view()->setTag(CatalogueScreen::kTag);
        mainFrame->addViewController(catalogue);
    }
    std::shared_ptr<RecordingFormScreen> open(uint8_t n) {
        if (!catalogue) showCatalogue({});
        catalogue->open({"", formGuid(n), std::nullopt, kFormScreenOrdinary});
        slide();
        auto screen = top();
        // A screen whose page did not come is no screen to go on with.
        if (!waitBuilt(screen)) {
            ADD_FAILURE() << "no page: " << ::testing::PrintToString(log->whats());
            return nullptr;
        }
        // The definition's fetch showed the screen's progress panel, which holds the right
        // button until it has gone: a person waits for it, and so does the test. The load
        // lets go of it as it ends, in real time after the page is built (the clock stands
        // still meanwhile); the release then waits its delay and the panel fades out, both
        // on the clock.
        waitFor([&] { return screen->loadEnded.load(); });
        RunLoop::main().runPending();
        for (int i = 0; i < 20 && progressPanelUp(*screen); ++i) slide();
        return screen;
    }
    // A progress panel over the screen, shown or fading out.
    static bool progressPanelUp(RecordingFormScreen& screen) {
        return !HeadlessHost::findByClass<CProgressViewPanel>(*screen.view()).empty();
    }
    static void slide() {
        Clock::advance(0.5);
        RunLoop::main().runPending();
    }
    std::shared_ptr<RecordingBrowser> browser() const { return mainFrame->browser.lock(); }
    std::shared_ptr<RecordingFormScreen> top() const {
        const auto b = browser();
        return b ? std::dynamic_pointer_cast<RecordingFormScreen>(b->getTopViewController())
                 : nullptr;
    }
    static void settleLoads() {
        CSingleQueue::runSyncComplete([] {});
        RunLoop::main().runPending();
    }
    // Runs the main loop until the condition holds. The loopback peers answer in real time,
    // so the clock stands still meanwhile. The condition is an event (the reply asked for, the
    // rows handed over, an item's end); the wait gives up only at the hang guard.
    static bool waitFor(const std::function<bool()>& done) {
        const auto deadline = hangguard::deadline();
        ExternalWork peer;
        RunLoop::main().runUntil(
            [&] { return done() || std::chrono::steady_clock::now() > deadline; }, 3600);
        return done();
    }
    static bool waitBuilt(const std::shared_ptr<RecordingFormScreen>& screen) {
        return screen &&
               waitFor([&] { return screen->m_rt() && screen->log->count("built") >= 1; });
    }
    // A new screen on top whose page (or result list) is up, its slide done; none when it
    // did not come. The step that led here may be a tap on a link, which plays its press
    // before it follows: that much time passes first. A pushed screen is on top as its slide
    // starts, and its page comes from the enterprise in real time: the clock then stands
    // still until the page is up (moving it meanwhile would run the client's time-outs out
    // while the peer is still answering).
    std::shared_ptr<RecordingFormScreen> waitTopOther(
        const std::shared_ptr<RecordingFormScreen>& was) {
        Clock::advance(kLinkPress);
        RunLoop::main().runPending();
        std::shared_ptr<RecordingFormScreen> now;
        const bool came = waitFor([&] {
            now = top();
            return now && now != was && (now->m_rt() || now->m_list());
        });
        slide();
        if (!came) ADD_FAILURE() << "no new screen: " << ::testing::PrintToString(log->whats());
        return came ? now : nullptr;
    }
    static std::string value(const std::shared_ptr<RecordingFormScreen>& screen,
                             const std::string& key) {
        const auto model = screen && screen->m_rt() ? screen->m_rt()->m_attribute() : nullptr;
        return model ? model->GetValueFromKey(key).value_or("") : std::string();
    }
    static bool waitValue(const std::shared_ptr<RecordingFormScreen>& screen,
                          const std::string& key, const std::string& expected) {
        return waitFor([&] { return value(screen, key) == expected; });
    }
    static std::shared_ptr<CRichTextCtrlAtt> att(const std::shared_ptr<RecordingFormScreen>& screen,
                                                 const std::string& id) {
        const auto ctrl = screen->m_rt()->RichTextCtrlOfID(id);
        if (ctrl) return ctrl->m_att();
        std::shared_ptr<CRichTextCtrlAtt> found;
        screen->m_rt()->m_attribute()->EnumRichTextCtrlAtt(
            [&](const std::shared_ptr<CRichTextCtrlAtt>& a, bool& goOn) {
                if (a->m_szID() == id) {
                    found = a;
                    goOn = false;
                }
            });
        return found;
    }
    static std::shared_ptr<CRichTextEventTarget> target(int kind, const std::string& id) {
        auto t = std::make_shared<CRichTextEventTarget>();
        t->setM_targettype(kind);
        t->setM_szTargettypeid(id);
        return t;
    }
    static bool waitAlert(const std::string& text) {
        return waitFor([&] {
            const auto alerts = UIAlertView::visibleAlerts();
            return !alerts.empty() && alerts.back()->message() == text;
        });
    }
    static void run(const std::string& script) {
        const HostScriptResult result = HostScript::run(script);
        ASSERT_TRUE(result.ok) << "line " << result.line << ": " << result.message;
    }
    static std::shared_ptr<UIActionSheet> visibleSheet() {
        const auto key = UIApplication::sharedApplication()->keyWindow();
        if (!key) return nullptr;
        for (const auto& sub : key->subviews())
            if (auto sheet = std::dynamic_pointer_cast<UIActionSheet>(sub)) return sheet;
        return nullptr;
    }
    static size_t covers(const std::shared_ptr<CViewBaseViewController>& screen) {
        size_t n = 0;
        for (const auto& sub : screen->view()->subviews())
            if (sub->tag() == CRichTextViewController::kTouchCoverTag) ++n;
        return n;
    }

    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<TestMainFrame> mainFrame;
    std::shared_ptr<CatalogueScreen> catalogue;
    // The data-source command's answer.
    struct Replies {
        std::mutex mutex;
        std::function<GatewayReply(const GatewayRequest&)> reply;
    };
    std::shared_ptr<Replies> replies = std::make_shared<Replies>();
    bool scripted = false;
};

// The flow with a send queue: what the forms submit is archived under the enterprise's
// "historyaffair" folder, one folder a submission, and queued.
class QueuedFormFlowTest : public FormFlowTest {
protected:
    void SetUp() override {
        FormFlowTest::SetUp();
        FileManager::createDirectory(history(), true);
        CCommonIndex::CreateCommonIndexTable(kEnt, CCommonIndex::kWaitingSend);
        CSendQueueManager::initSendQueueManager();
    }
    void TearDown() override {
        FormFlowTest::TearDown();
        CSendQueueManager::releaseSendQueueManager();
        RunLoop::main().runPending();
    }
    static std::string history() { return mgrtest::entFolder(kEnt) + "/historyaffair"; }
    // The submissions built so far: one folder each.
    static size_t submissions() {
        size_t n = 0;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(history(), error))
            if (entry.is_directory()) ++n;
        return n;
    }
};

}  // namespace formflow
