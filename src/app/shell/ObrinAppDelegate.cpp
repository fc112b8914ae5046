/*
 * Carries the application through launch, the later start-up step, and each trip to the background
 * and back. Launch builds the window, registers screen classes and skins, installs the data,
 * transfer, index and information services and the request pool, then sets the root screen;
 * InitView later restores the documents configuration before the context loads it. Going out
 * begins a background task, suspends the engines off the main thread and, for a logged-in session
 * with background location, installs the keep-alive handler. Each wake opens a timed window whose
 * closing undoes its starts, and awakeTimer_ is the state that the handler, the closer and the
 * return to the foreground share. Coming back cancels any open window and, for an online logged-in
 * session, shows an alert, asks the server and hands the answer to foregroundCheckComplete on the
 * main thread.
 */
#include "ObrinAppDelegate.h"

#include "Bundle.h"
#include "CAboutViewController.h"
#include "CAffairTopic.h"
#include "CAffairTopicIconServices.h"
#include "CAlertView.h"
#include "CBGLocation.h"
#include "CCommonIndex.h"
#include "CContext.h"
#include "CCustomNumberKeyBoard.h"
#include "CEntTopicDataExpand.h"
#include "CEnterpriseDataServices.h"
#include "CFileHelper.h"
#include "CHeartBeatEngine.h"
#include "CInfoMsgManager.h"
#include "COperationQueueShell.h"
#include "CRequestChannelPoolShell.h"
#include "CServiceTime.h"
#include "CSessionEngines.h"
#include "CTabViewController.h"
#include "CTransferQueueServices.h"
#include "CUIStyleSkinManager.h"
#include "CUpdateSession.h"
#include "CViewBaseViewController.h"
#include "ConsoleLog.h"
#include "Dispatch.h"
#include "FileManager.h"
#include "LoadBalance.h"
#include "ObrinViewController.h"
#include "PropertyList.h"
#include "RunLoop.h"
#include "UIColorExtend.h"
#include "UIScreen.h"

namespace {

// Every trace carries the "application: " prefix, so the delegate's steps can be picked out of the
// console log.
void appDelegateTrace(const std::string& step) {
    ConsoleLog::write("application: " + step);
}

// initPath runs only while the documents path is still empty, so a call made before launch has set
// the paths still gets a full path instead of one at the filesystem root.
std::string appDelegateDocumentsFile(const char* name) {
    if (CFileHelper::getDocumentPath().empty()) CFileHelper::initPath();
    return CFileHelper::getDocumentPath() + "/" + name;
}

// The notice that the client works offline, after the reason.
std::string offlineMessage(const char* reason) {
    // The reason comes first, then the product name: offlineMessage("登录超时，") gives
    // "登录超时，Obrin处于离线操作状态！".
    return std::string(reason) + CAboutViewController::kProductName + "处于离线操作状态！";
}

}  // namespace

ObrinAppDelegate::ObrinAppDelegate() {
    // Exactly the three operations overridden below are declared answered.
    setResponds({UIApplicationDelegateOp::DidFinishLaunching,
                 UIApplicationDelegateOp::DidEnterBackground,
                 UIApplicationDelegateOp::WillEnterForeground});
}

ObrinAppDelegate::~ObrinAppDelegate() {
    // The pending wake timer is invalidated, and the server clock is ended here directly instead
    // of through closeAwakeWindow.
    if (awakeTimer_) awakeTimer_->invalidate();
    CServiceTime::endService();
    CAffairTopic::releaseAffairTopic();
}

// Empty when there is no delegate or it is of another class, because dynamic_pointer_cast then
// yields null.
std::shared_ptr<ObrinAppDelegate> ObrinAppDelegate::App() {
    return std::dynamic_pointer_cast<ObrinAppDelegate>(
        UIApplication::sharedApplication()->delegate());
}

bool ObrinAppDelegate::didFinishLaunchingWithOptions(UIApplication& /*application*/,
                                                     const Dictionary& /*options*/) {
    CTabViewController::registerScreenClasses();
    m_window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    m_window->setBackgroundColor(UIColor::whiteColor());
    m_window->makeKeyAndVisible();

    registerLaunchStyleSkins();

    // initPath comes before everything that builds paths from getDocumentPath, including the log
    // directory created below.
    CFileHelper::initPath();
    CEnterpriseDataServices::install();
    CAffairTopicIconServices::install();
    CTransferQueueServices::installTransferServices(&CEntTopicDataExpand::packageExpanders);
    CCommonIndex::installCommonIndexTables();
    CInfoMsgManager::installInformationServices();
    COperationQueueShell::InitOperationQueue();
    CRequestChannelPoolShell::initRequestChannelPool();
    CViewBaseViewController::handlerMemoryWarning(true);
    CCustomNumberKeyBoard::initCustomNumberKeyBoard();
    CFileHelper::createDir(CFileHelper::getDocumentPath() + "/log");

    // The root screen is built only after every service above is installed; its viewDidLoad
    // creates the login screen.
    m_obrinViewController = std::make_shared<ObrinViewController>(m_window->bounds());
    m_window->setRootViewController(m_obrinViewController);
    return true;
}

void ObrinAppDelegate::InitView() {
    const std::string documentsCfg = appDelegateDocumentsFile(CContext::kSysCfgFileName);
    // A copy that an interrupted write left unreadable is replaced like a missing one: the
    // servers' addresses would otherwise be gone and no login could start.
    const bool readable = FileManager::fileExists(documentsCfg) &&
                          PropertyList::readDictionary(documentsCfg).has_value();
    // A missing file and an unreadable one take the same path; only the unreadable one must be
    // removed first so the copy can take its place.
    if (!readable) {
        if (FileManager::fileExists(documentsCfg)) {
            appDelegateTrace(std::string("an unreadable ") + CContext::kSysCfgFileName +
                             " is replaced by the bundle's");
            FileManager::removeItem(documentsCfg);
        }
        // When the bundle has no such resource, nothing is copied and the documents path stays
        // absent.
        if (auto bundleCfg = Bundle::main().pathForResource(CContext::kSysCfgFileName, ""))
            CFileHelper::copySource(*bundleCfg, documentsCfg);
    }
    CContext::initContext();
    // Both codes of the update are ignored.
    CContext::updateSyscfgplistComplete([](int32_t, int32_t) {});
    CRequestChannelPoolShell::startRequestRunLoop();
    // The context loads the documents copy, never the bundle's file directly.
    CContext::loadSyscfgplist(documentsCfg);
}

void ObrinAppDelegate::applicationDidEnterBackground(UIApplication& application) {
    // Each trip to the background has its own task, ended by its own suspension: a quick
    // return and a second trip must not end the new task with the old one's hold.
    auto task = std::make_shared<std::atomic<UIBackgroundTaskIdentifier>>(
        application.beginBackgroundTaskWithExpirationHandler([] {}));
    m_backgroundTask = task;
    appDelegateTrace("background task begun");
    // The suspension runs off the main thread, and the task stays open kBackgroundTaskHold after
    // it returns: a suspension that finishes at time t ends the task at t + 1 s.
    DispatchQueue::global()->async([task] {
        CSessionEngines::suspend(CSessionEngines::Reason::Background);
        DispatchQueue::global()->after(kBackgroundTaskHold, [task] {
            UIApplication::sharedApplication()->endBackgroundTask(task->load());
            // Marked invalid so backgroundTask() reads invalid once this trip's task ends; when a
            // newer trip has already replaced m_backgroundTask, this store reaches only the old
            // trip's atomic.
            task->store(UIBackgroundTaskInvalid);
            appDelegateTrace("background task ended");
        });
    });
    auto context = CContext::GetContext();
    // Without a context, a login or background location, no handler is installed and the
    // application is never woken.
    if (context && context->m_bLogined() && context->m_bBglocation()) {
        std::weak_ptr<ObrinAppDelegate> weak = weak_from_this();
        // The weak capture keeps the handler from holding the delegate alive; once it is gone, a
        // wake does nothing.
        application.setKeepAliveTimeout(kKeepAliveTimeout, [weak] {
            if (auto self = weak.lock()) self->keepAliveHandler();
        });
        appDelegateTrace("keep-alive handler installed");
    }
}

void ObrinAppDelegate::keepAliveHandler() {
    auto location = CBGLocation::GetBGLocation();
    // Returns with the handler still installed, so the next keep-alive period tries again.
    if (!location || !location->isNeedGetUserLocation()) {
        appDelegateTrace("wake: no position wanted");
        return;
    }
    // Without a context, further wakes are stopped by clearing the handler, and any open window is
    // dropped without closeAwakeWindow's steps.
    if (!CContext::GetContext()) {
        if (awakeTimer_) awakeTimer_->invalidate();
        awakeTimer_.reset();
        UIApplication::sharedApplication()->clearKeepAliveTimeout();
        appDelegateTrace("wake: no session, keep-alive handler cleared");
        return;
    }
    // A window still open is replaced, so it now lasts kAwakeWindow from this wake; a wake 3 s
    // into a window closes it 7 s later, not 4 s.
    if (awakeTimer_) awakeTimer_->invalidate();
    std::weak_ptr<ObrinAppDelegate> weak = weak_from_this();
    // Created with a zero interval and not repeating; the line below sets the real fire date, now
    // plus kAwakeWindow, on the main run loop.
    awakeTimer_ = CTimerBlock::initTimerWithTimeInterval(0, false, [weak](CTimerBlock&) {
        if (auto self = weak.lock()) self->closeAwakeWindow();
    });
    awakeTimer_->setFireDateFromNowToTimeInterval(kAwakeWindow, RunLoop::main());
    appDelegateTrace("wake: window opened");
    // These four starts are what closeAwakeWindow undoes; the offline-message fetch and the
    // location request have no counterpart there.
    CRequestChannelPoolShell::startRequestRunLoop();
    CUpdateSession::updateSessionNow();
    LoadBalance::resumeGetBestServer();
    CServiceTime::startService();
    if (auto engine = CHeartBeatEngine::GetHeartBeatEngine())
        engine->GetOffLineMessageListAsyncComplete([](int32_t) {});
    location->getUserLocation();
}

void ObrinAppDelegate::closeAwakeWindow() {
    // Only the timer's own firing calls this, so the timer is dropped rather than invalidated, and
    // awakeTimer() reads empty from here on.
    awakeTimer_.reset();
    CUpdateSession::suspendUpdateSessionTimer();
    LoadBalance::suspendGetBestServer();
    CServiceTime::endService();
    CRequestChannelPoolShell::stopRequestRunLoop();
    appDelegateTrace("wake: window closed");
}

void ObrinAppDelegate::applicationWillEnterForeground(UIApplication& application) {
    // A wake window still open ends here without its closing steps: they would stop the run
    // loop, the server clock and the probing under the application now in the foreground.
    if (awakeTimer_) {
        awakeTimer_->invalidate();
        awakeTimer_.reset();
        appDelegateTrace("wake: window given up to the foreground");
    }
    // The request run loop is started whether or not a session check follows.
    CRequestChannelPoolShell::startRequestRunLoop();
    // Clearing the handler means no wake can happen while in the foreground.
    application.clearKeepAliveTimeout();
    auto context = CContext::GetContext();
    // No check runs without a context, without a login, or after an offline login, and then no
    // alert is shown.
    if (!context || !context->m_bLogined() || context->m_bIsofflinelogin()) {
        appDelegateTrace("foreground: no session check");
        return;
    }
    std::weak_ptr<ObrinAppDelegate> weak = weak_from_this();
    // This block is queued before the check starts, and the main queue runs blocks in order, so
    // the alert exists before the answer's block below can run.
    DispatchQueue::main()->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        // The alert has no delegate and no buttons; only foregroundCheckComplete dismisses it.
        self->m_loginingtip = std::make_shared<UIAlertView>("提示", "\r\n连接中，请稍候！",
                                                            std::weak_ptr<UIAlertViewDelegate>(),
                                                            "", std::vector<std::string>{});
        self->m_loginingtip->show();
    });
    appDelegateTrace("foreground: session check");
    CUpdateSession::foregroundCheckSessionIsTimeoutAsyncComplete(
        [weak](int32_t result, bool timedOut) {
            // The answer arrives on the check's worker; the engines' notifier and the alerts
            // belong to the main thread.
            DispatchQueue::main()->async([weak, result, timedOut] {
                if (auto self = weak.lock()) self->foregroundCheckComplete(result, timedOut);
            });
        });
}

void ObrinAppDelegate::foregroundCheckComplete(int32_t result, bool timedOut) {
    appDelegateTrace("foreground: check answered " + std::to_string(result) +
                     (timedOut ? " (session ended)" : ""));
    // The server time is verified for every answer, whatever its code.
    CServiceTime::verifyTime(true);
    auto context = CContext::GetContext();
    // Offline is set first, and only the branch for 1 without timedOut clears it: 1 with timedOut
    // true falls to the timeout error and stays offline.
    if (context) context->setM_bIsoffline(true);
    if (result == 30005) {
        // Silently offline; the notifier runs again so the network's return is heard.
        CSessionEngines::startReachabilityNotifier();
    } else if (result == 10001) {
        UIAlertViewExtend::showInfoMsg(offlineMessage("当前网络不可用，"));
        CSessionEngines::startReachabilityNotifier();
    } else if (result == 1 && !timedOut) {
        if (context) context->setM_bIsoffline(false);
        CSessionEngines::resume(CSessionEngines::Resume::ForegroundCheck);
    } else {
        UIAlertViewExtend::showErrorMsg(offlineMessage("登录超时，"));
    }
    // Dismissed after every branch, so the alert never outlives the answer.
    if (m_loginingtip) {
        m_loginingtip->dismissWithClickedButtonIndex(0, true);
        m_loginingtip.reset();
    }
}
