/*
 * Hosts the signed-in application's screens as one stack: view ids map through a fixed table to
 * class names, which the class registry turns into screens tagged with their id and pushed with a
 * forward animation. Going back is chosen per id by backKindForViewId: tearing the session down to
 * a new login screen, sliding back between the top screens, returning to a tagged screen further
 * down, or passing the step to the affair browser. A weak process-wide pointer guarded by a mutex
 * lets GetMainFrameController find the live frame; viewDidLoad registers it, and the destructor
 * and the move off-centre clear it only while it still points at this frame. Reachability
 * notifications flip the context's offline flag, suspend or resume the session engines and show a
 * short tip panel near the bottom, coordinated through m_offlinetip and m_makingTip.
 */
#include "CMainFrameController.h"

#include <map>
#include <mutex>

#include "CAffairBrowserViewController.h"
#include "CBGLocation.h"
#include "CContext.h"
#include "CDataSourceHelper.h"
#include "CDownloadManager.h"
#include "CDownloadManagerExpandDataPackage.h"
#include "CEntTopicDataExpand.h"
#include "CHeartBeatEngine.h"
#include "CInfoLocalDataManager.h"
#include "CInfoMsgManager.h"
#include "CLoginViewController.h"
#include "CNeighbourServices.h"
#include "CNetworkExceptionListener.h"
#include "CNetworkStatusBar.h"
#include "CRequestChannelPoolShell.h"
#include "CSendQueueManager.h"
#include "CServiceTime.h"
#include "CSessionEngines.h"
#include "CTVKMapManagerHelper.h"
#include "CUpdateSession.h"
#include "CVclClass.h"
#include "ConsoleLog.h"
#include "LoadBalance.h"
#include "NotificationCenter.h"
#include "Reachability.h"

namespace {

std::mutex mainFrameMutex;
// Weak, so the registry never keeps a frame alive; a destroyed frame reads back as null.
std::weak_ptr<CMainFrameController> mainFrameLive;

void mainFrameSetLive(const std::shared_ptr<CMainFrameController>& frame) {
    std::lock_guard lock(mainFrameMutex);
    mainFrameLive = frame;
}

void mainFrameClearLive(const CMainFrameController* frame) {
    std::lock_guard lock(mainFrameMutex);
    auto live = mainFrameLive.lock();
    // Cleared only when empty or still pointing at the frame asking, so a frame leaving late
    // cannot unregister a newer one registered meanwhile.
    if (!live || live.get() == frame) mainFrameLive.reset();
}

void mainFrameTrace(const std::string& step) {
    ConsoleLog::write("main frame: " + step);
}

// View id to class name for the screens tapSwitchView can make; two ids name CMapViewController,
// and an id not listed makes no screen.
const std::map<int32_t, const char*>& mainFrameScreens() {
    static const std::map<int32_t, const char*> screens = {
        {40000, "CTabViewController"},
        {50000, "CMobileOfficeController"},
        {120000, "CEnterpriseController"},
        {121000, "CEnterpriseInfoController"},
        {130000, "CDownloadManagerController"},
        {140000, "CInfoRichTextViewController"},
        {160000, "CMyAccountViewController"},
        {170000, "CAboutViewController"},
        {180000, "CSendQueueManagerController"},
        {190000, "CEnterpriseLocalDSUpdateViewController"},
        {200000, "CSystemBrowserViewController"},
        {220000, "CEnterpriseTopicUpdateViewController"},
        {370000, "CAddressBookController"},
        {420000, "CContactInfoController"},
        {430000, "COrganizationBrowserController"},
        {460000, "CMapViewController"},
        {510000, "CMapCollectionListViewController"},
        {530000, "HotlineViewController"},
        {540000, "CMapCollectionEditViewController"},
        {570000, "MapSettingViewController"},
        {580000, "ImportOfflineMapViewController"},
        {600000, "CMapAffairMenuViewController"},
        {620000, "ChangePSWViewController"},
        {630000, "CFeedbackViewController"},
        {20364654, "CMapViewController"},
        {103439421, "CAffairBrowserViewController"},
    };
    return screens;
}

// The base ids of the groups whose back goes between the two topmost screens.
bool mainFrameTopTwoBase(int32_t id) {
    // Searched linearly; some ids here have no entry in the screen table, since this list only
    // classes back requests.
    static const int32_t bases[] = {40000,  50000,  120000, 140000, 160000, 180000,
                                    200000, 230000, 240000, 270000, 290000, 300000,
                                    320000, 330000, 340000, 360000, 370000, 420000,
                                    470000, 490000, 530000, 570000, 600000, 20364654};
    for (int32_t base : bases)
        if (base == id) return true;
    return false;
}

}  // namespace

std::shared_ptr<CMainFrameController> CMainFrameController::GetMainFrameController() {
    std::lock_guard lock(mainFrameMutex);
    return mainFrameLive.lock();
}

std::optional<std::string> CMainFrameController::screenClassForViewId(int32_t vclId) {
    const auto& screens = mainFrameScreens();
    auto it = screens.find(vclId);
    if (it == screens.end()) return std::nullopt;
    return std::string(it->second);
}

std::vector<int32_t> CMainFrameController::screenViewIds() {
    std::vector<int32_t> ids;
    for (const auto& [id, name] : mainFrameScreens()) ids.push_back(id);
    return ids;
}

// The checks run in order: the login id wins over everything, and an id in the top-two list goes
// TopTwo even if its bits also pass the affair browser test, which accepts any id containing all
// of kAffairBrowserId's bits.
CMainFrameController::BackKind CMainFrameController::backKindForViewId(int32_t vclId) {
    if (vclId == kLoginViewId) return BackKind::Teardown;
    if (vclId == 280000 || vclId == 430000) return BackKind::ToTagged;
    if (mainFrameTopTwoBase(vclId)) return BackKind::TopTwo;
    if ((vclId & kAffairBrowserId) == kAffairBrowserId) return BackKind::AffairBrowser;
    return BackKind::Ignored;
}

CMainFrameController::CMainFrameController(CGRect frame, ParamPtr param)
    : CViewBaseViewController(frame, std::move(param)) {}

// Undoes what viewDidLoad started; stopObserving and mainFrameClearLive do nothing more if
// viewControllerWillMoveCenterToLeft already ran.
CMainFrameController::~CMainFrameController() {
    CNetworkStatusBar::remove();
    CNetworkExceptionListener::defaultListener()->endListen();
    mainFrameClearLive(this);
    stopObserving();
    CTVKMapManagerHelper::stop();
    if (m_offlinetip) m_offlinetip->forceReleaseProgressViewPanel();
}

void CMainFrameController::viewDidLoad() {
    CViewBaseViewController::viewDidLoad();
    auto me = std::static_pointer_cast<CMainFrameController>(self());
    // Registered before the first screen is made, so GetMainFrameController already returns this
    // frame while that screen is built.
    mainFrameSetLive(me);
    view()->setAccessibilityLabel(kAccessibilityLabel);
    // The tab screen is the first screen pushed.
    tapSwitchView(kTabViewId, nullptr);
    auto context = CContext::GetContext();
    const bool offlineLogin = context && context->m_bIsofflinelogin();
    // Observers hold only a weak pointer: a notification arriving after the frame is gone is
    // dropped instead of reaching a destroyed object.
    std::weak_ptr<CMainFrameController> weak = me;
    auto& center = NotificationCenter::defaultCenter();
    // After an offline login ReachabilityChanged is not wired up and the notifier is not started;
    // the status bar and exception listener below are skipped too.
    if (!offlineLogin) {
        center.addObserver(
            this,
            [weak](const Notification& n) {
                if (auto self = weak.lock()) self->ReachabilityChanged(n);
            },
            kNetworkReachabilityChangedNotification);
        CSessionEngines::startReachabilityNotifier();
    }
    center.addObserver(
        this,
        [weak](const Notification& n) {
            if (auto self = weak.lock()) self->TVKMapManagerStartObserver(n);
        },
        kMapManagerStartNotification);
    // Tells stopObserving there is something to remove; it covers the map observer, which is
    // registered in both modes.
    m_observing = true;
    CTVKMapManagerHelper::start("");
    // A running time service is verified (argument false); otherwise it is started.
    if (CServiceTime::isServiceStart())
        CServiceTime::verifyTime(false);
    else
        CServiceTime::startService();
    if (context && context->m_bBglocation()) {
        CBGLocation::InitGBLocation();
        CBGLocation::StartSharedBGLocation();
    }
    if (!offlineLogin) {
        CNetworkStatusBar::add();
        CNetworkExceptionListener::defaultListener()->startListen();
    }
    mainFrameTrace(offlineLogin ? "started after an offline login" : "started");
}

void CMainFrameController::stopObserving() {
    if (!m_observing) return;
    NotificationCenter::defaultCenter().removeObserver(this);
    m_observing = false;
}

void CMainFrameController::tapSwitchView(int32_t vclId, const ParamPtr& param) {
    auto name = screenClassForViewId(vclId);
    // An id outside the table, or a class not registered, makes no screen and moves nothing.
    const CVclClass* cls = name ? CVclClass::named(*name) : nullptr;
    auto made = cls ? cls->make(view()->frame(), param) : nullptr;
    auto screen = std::dynamic_pointer_cast<CViewBaseViewController>(made);
    if (!screen) {
        mainFrameTrace("no screen for " + std::to_string(vclId));
        return;
    }
    // The tag is the id itself; switchViewPrev and findViewControllerWithViewTag locate screens by
    // it.
    screen->view()->setTag(vclId);
    // The affair browser's form screens reach the screens of this frame (a form's map link,
    // say) through it.
    if (auto browser = std::dynamic_pointer_cast<CAffairBrowserViewController>(screen))
        browser->setM_abvclparent(self());
    addViewController(screen);
    // Keeps a network tip that is showing above the screen just added.
    if (m_offlinetip)
        if (auto panel = m_offlinetip->pvpanel()) view()->bringSubviewToFront(panel.get());
    animationShowViewController(VclSwitchAnimationNext, {}, {});
}

void CMainFrameController::switchViewNext(int32_t vclId, const ParamPtr& param) {
    tapSwitchView(vclId, param);
}

void CMainFrameController::switchViewPrev(int32_t vclId, const ParamPtr& param) {
    std::weak_ptr<CMainFrameController> weak =
        std::static_pointer_cast<CMainFrameController>(self());
    switch (backKindForViewId(vclId)) {
        case BackKind::Teardown:
            teardown(param);
            return;
        case BackKind::TopTwo:
            // Nothing to go back to when no screen carries the id.
            if (findViewIndexWithTag(vclId) == kNotFound) return;
            // The completion reaches the frame through the weak pointer, so a frame destroyed
            // during the animation removes nothing.
            animationShowViewController(VclSwitchAnimationPrev, {}, [weak, vclId](const auto&) {
                if (auto self = weak.lock()) self->removeViewControllerToEndFromViewTag(vclId);
            });
            return;
        case BackKind::ToTagged: {
            // Indexes among the screens only: the network tip's panel lies above them while it
            // shows, and it is neither what slides away nor what is shifted.
            const auto screens = screenViews();
            // The lowest screen carrying the id is taken.
            int index = kNotFound;
            for (size_t i = 0; i < screens.size() && index == kNotFound; ++i)
                if (screens[i]->tag() == vclId) index = static_cast<int>(i);
            const int current = static_cast<int>(screens.size()) - 1;
            // Already the topmost screen: nothing lies above it to go back from, and the shift
            // below would only push it out of sight.
            if (index == kNotFound || index == current) return;
            // With three or more screens the top one is first moved one width to the left, e.g. a
            // 320-wide screen at x 0 goes to x -320, before the animation runs from the current
            // index to the tagged one.
            if (screens.size() >= 3) {
                const auto& top = screens.back();
                CGRect f = top->frame();
                f.origin.x -= f.size.width;
                top->setFrame(f);
            }
            animationShowViewController(VclSwitchAnimationPrev, screens, current, index, {},
                                        [weak, vclId](const auto&) {
                                            if (auto self = weak.lock())
                                                self->removeViewControllerToEndFromViewTag(vclId);
                                        });
            return;
        }
        case BackKind::AffairBrowser:
            // Forwarded with the original id to the screen tagged kAffairBrowserId; with no such
            // screen on the stack the request is dropped.
            if (auto browser = findViewControllerWithViewTag(kAffairBrowserId))
                browser->switchViewPrev(vclId, param);
            return;
        case BackKind::Ignored:
            return;
    }
}

void CMainFrameController::teardown(const ParamPtr& param) {
    // Each step is traced before it runs, so the console shows the last step reached.
    mainFrameTrace("teardown: status bar and exception listener");
    CNetworkStatusBar::remove();
    CNetworkExceptionListener::defaultListener()->endListen();
    mainFrameTrace("teardown: package expanders");
    if (auto forms = CFormDataServices::shared()) forms->releaseEntDataExpand();
    CEntTopicDataExpand::ReleaseEntTopicDataExpand();
    CDownloadManagerExpandDataPackage::ClearAll();
    mainFrameTrace("teardown: background location");
    CBGLocation::ReleaseBGLoction();
    mainFrameTrace("teardown: reachability notifier");
    CSessionEngines::stopReachabilityNotifier();
    mainFrameTrace("teardown: session keep-alive");
    CUpdateSession::releaseUpdateSessionTimer();
    mainFrameTrace("teardown: information centre");
    CInfoMsgManager::releaseInfoMsgManager();
    CInfoLocalDataManager::releaseSqlHelper();
    mainFrameTrace("teardown: push engine, downloads, send queue, load balancing");
    CHeartBeatEngine::CloseHeartBeat();
    // Downloads and the send queue are released through the transfer services when they exist,
    // otherwise through the managers' own static release.
    if (auto transfer = CTransferServices::shared()) {
        transfer->releaseDownloadManager();
        transfer->releaseSendQueueManager();
    } else {
        CDownloadManager::releaseDownloadManager();
        CSendQueueManager::releaseSendQueueManager();
    }
    LoadBalance::releaseLoadBalance();
    mainFrameTrace("teardown: data-source database");
    if (auto forms = CFormDataServices::shared()) forms->releaseDataSourceHandler();
    mainFrameTrace("teardown: request run loop");
    CRequestChannelPoolShell::stopRequestRunLoop();
    mainFrameTrace("teardown: context");
    // The logged-in flag is cleared on the context before the context itself is released.
    if (auto context = CContext::GetContext()) context->setM_bLogined(false);
    CContext::releaseContext();
    if (m_offlinetip) m_offlinetip->forceReleaseProgressViewPanel();
    m_offlinetip.reset();
    mainFrameTrace("teardown: new login screen");
    // The new login screen gets this frame's bounds and the same param, is tagged with the login
    // id and is handed to moveSwitchViewNextAndDeallocSelf.
    auto login = std::make_shared<CLoginViewController>(view()->bounds(), param);
    login->view()->setTag(kLoginViewId);
    moveSwitchViewNextAndDeallocSelf(login);
}

void CMainFrameController::ReachabilityChanged(const Notification&) {
    auto context = CContext::GetContext();
    auto reachability = Reachability::getReachability();
    // Without a context or a reachability object the change is ignored.
    if (!context || !reachability) return;
    const bool reachable = reachability->currentReachabilityStatus() != NotReachable;
    const bool offline = context->m_bIsoffline();
    // Only a change of state acts: reachable while flagged offline goes online, unreachable while
    // online goes offline; a repeated notification in the same state shows no second tip.
    if (reachable && offline) {
        context->setM_bIsoffline(false);
        CSessionEngines::resume(CSessionEngines::Resume::NetworkBack);
        showNetworkTip("网络连接成功");
    } else if (!reachable && !offline) {
        context->setM_bIsoffline(true);
        CSessionEngines::suspend(CSessionEngines::Reason::NetworkLost);
        showNetworkTip("网络连接断开");
    }
}

void CMainFrameController::showNetworkTip(const std::string& text) {
    mainFrameTrace("network tip: " + text);
    // An existing helper is reused rather than a second one made.
    if (!m_offlinetip) m_offlinetip = std::make_shared<CProgressViewPanelHelper>();
    m_offlinetip->setDelayReleaseTime(kTipReleaseDelay);
    // The panel asks for its rectangle while it is being made, before the helper holds it.
    m_makingTip = true;
    m_offlinetip->progressViewPanelHelperWithActivity(
        false, "", text, std::static_pointer_cast<CMainFrameController>(self()));
    m_makingTip = false;
    // The release is requested right after the panel is made; the helper was given
    // kTipReleaseDelay beforehand.
    m_offlinetip->releaseProgressViewPanel();
}

bool CMainFrameController::isTipPanel(const CProgressViewPanel& panel) const {
    // Matched by identity, so only the panel this frame's helper currently holds counts as the
    // tip.
    return m_offlinetip && m_offlinetip->pvpanel().get() == &panel;
}

void CMainFrameController::touchProgressViewPanel(CProgressViewPanel& panel) {
    if (!isTipPanel(panel)) return;
    // Moved out first: if the release calls progressViewPanelDidRemove, m_offlinetip is already
    // empty, and the local keeps the helper alive until its call returns.
    auto tip = std::move(m_offlinetip);
    tip->forceReleaseProgressViewPanel();
}

std::shared_ptr<UIView> CMainFrameController::getProgressViewPanelParent(CProgressViewPanel&) {
    return view();
}

CGRect CMainFrameController::getProgressViewPanelCoverRect(CProgressViewPanel& panel) {
    const CGRect bounds = view()->bounds();
    // Any other panel covers the whole view; during creation m_makingTip stands in for isTipPanel,
    // which cannot match yet.
    if (!m_makingTip && !isTipPanel(panel)) return bounds;
    auto top = getTopViewController();
    const bool tabOnTop = top && top->view()->tag() == kTabViewId;
    // A strip kTipHeight tall whose top sits 100 above the bottom with the tab screen on top, 51
    // otherwise; e.g. bounds height 480 with the tab on top gives y 380.
    const CGFloat above = tabOnTop ? 100 : 51;
    return CGRectMake(0, bounds.size.height - above, bounds.size.width, kTipHeight);
}

void CMainFrameController::progressViewPanelDidRemove(CProgressViewPanel& panel) {
    // A tip that faded out has left its helper already; any tip panel gone drops the helper
    // unless a newer tip shows meanwhile.
    if (m_offlinetip && (isTipPanel(panel) || !m_offlinetip->pvpanel())) m_offlinetip.reset();
}

void CMainFrameController::viewControllerWillMoveCenterToLeft() {
    // Leaving the centre does the same cleanup as the destructor and also drops the tip helper, so
    // the frame stops reacting before it is gone.
    mainFrameClearLive(this);
    stopObserving();
    CTVKMapManagerHelper::stop();
    if (m_offlinetip) m_offlinetip->forceReleaseProgressViewPanel();
    m_offlinetip.reset();
}
