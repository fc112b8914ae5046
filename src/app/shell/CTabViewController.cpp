/*
 * Hosts the main tab bar and the screen of the chosen tab. viewDidLoad reads the tabs from a
 * property list, builds the bar at the bottom and switches to the first tab; tab ids map to
 * registered screen class names that the switch factory instantiates. The live instance is
 * published through a mutex-guarded weak pointer for callers elsewhere, and badges on the
 * information and more tabs follow notifications and the network exception listener. Slide
 * transitions are passed on to the top screen, and viewControllerWillDestoryAppear drops the
 * listener and observers before teardown.
 */
#include "CTabViewController.h"

#include <mutex>

#include "Bundle.h"
#include "CAboutViewController.h"
#include "CAffairBrowserViewController.h"
#include "CAffairListViewController.h"
#include "CAffairNewMessageManager.h"
#include "CInfoMsgManager.h"
#include "CMoreViewController.h"
#include "CMyAccountViewController.h"
#include "CSessionEngines.h"
#include "CSystemBrowserViewController.h"
#include "CVclClass.h"
#include "ConsoleLog.h"
#include "Dispatch.h"
#include "HotlineViewController.h"
#include "InformationScreens.h"
#include "KMoraUIConfig.h"
#include "MapScreens.h"
#include "NotificationCenter.h"
#include "PropertyList.h"
#include "ShellAccountScreens.h"
#include "WorkspaceContactScreens.h"
#include "WorkspaceTransferScreens.h"

namespace {

// Guards tabViewLive; the pointer is weak, so publishing the tab view never keeps it alive.
std::mutex tabViewMutex;
std::weak_ptr<CTabViewController> tabViewLive;

void tabViewTrace(const std::string& line) {
    ConsoleLog::write("tab view: " + line);
}

}  // namespace

// Returns an empty list when the file can't be read or has no "tabbar" array. Each element must be
// a dictionary with a "viewID"; others are skipped with a trace, so three entries with one lacking
// "viewID" give two tabs, in file order.
std::vector<CTabViewController::TabEntry> CTabViewController::readTabEntries(
    const std::string& path) {
    std::vector<TabEntry> entries;
    auto config = PropertyList::readDictionary(path);
    const Array* tabs = config ? config->get("tabbar").array() : nullptr;
    if (!tabs) {
        tabViewTrace("no \"tabbar\" in " + path);
        return entries;
    }
    for (const Value& value : *tabs) {
        const Dictionary* entry = value.dictionary();
        if (!entry || entry->get("viewID").isNil()) {
            tabViewTrace("a tab without a view id is skipped");
            continue;
        }
        entries.push_back({entry->get("picture").stringValue(), entry->get("viewID").intValue(),
                           entry->get("buttonTitle").stringValue()});
    }
    return entries;
}

// An id with no screen gives an empty name, and the switch factory then traces it and makes
// nothing.
std::string CTabViewController::screenClassForTabId(int32_t vclId) {
    switch (vclId) {
        case 50000:
            return "CAffairListViewController";
        case kMoreTabId:
            return "CMoreViewController";
        case kInformationTabId:
            return "CInfoTabViewController";
        case 370000:
            return "CAddressBookController";
        case 460000:
            return "CMapViewController";
        default:
            return {};
    }
}

void CTabViewController::registerScreenClasses() {
    static std::once_flag once;
    // call_once makes repeated or concurrent calls register everything only once.
    std::call_once(once, [] {
        CVclClass::registerClass<CTabViewController>("CTabViewController");
        CVclClass::registerClass<CMoreViewController>("CMoreViewController");
        CVclClass::registerClass<CMyAccountViewController>("CMyAccountViewController");
        CVclClass::registerClass<CAboutViewController>("CAboutViewController");
        CVclClass::registerClass<HotlineViewController>("HotlineViewController");
        CVclClass::registerClass<CSystemBrowserViewController>("CSystemBrowserViewController");
        registerContactScreens();
        registerMapScreens();
        registerAccountScreens();
        registerTransferScreens();
        registerInformationScreens();
        CVclClass::registerClass<CAffairBrowserViewController>("CAffairBrowserViewController");
        // The callback looks the tab view up each time it runs, so the affair list holds no
        // reference to it and does nothing when none is live.
        CAffairListViewController::registerScreenClass([](size_t index) {
            if (auto tabView = CTabViewController::GetTabViewController())
                tabView->switchToTabIndex(index);
        });
        CAffairNewMessageManager::installAffairServices();
        // Both hooks read the configuration when called, not now; the second is the clearing hook
        // that releases the session engines.
        CMoreViewController::setHooks({[] { return KMoraUIConfig::config()->hotlineNumber(); },
                                       [] { CSessionEngines::releaseForClearing(); }});
        CAboutViewController::setColors(
            {[] { return KMoraUIConfig::config()->aboutUsVersionColor(); },
             [] { return KMoraUIConfig::config()->aboutUsCompanyColor(); }});
    });
}

std::shared_ptr<CTabViewController> CTabViewController::GetTabViewController() {
    std::lock_guard lock(tabViewMutex);
    return tabViewLive.lock();
}

void CTabViewController::SetTabViewController(const std::shared_ptr<CTabViewController>& tabView) {
    std::lock_guard lock(tabViewMutex);
    tabViewLive = tabView;
}

CTabViewController::CTabViewController(CGRect frame, ParamPtr param)
    : CViewBaseViewController(frame, std::move(param)) {}

// While the destructor runs this object's own weak pointer has already expired, so only that
// pointer is cleared; a newer tab view registered since stays published.
CTabViewController::~CTabViewController() {
    NotificationCenter::defaultCenter().removeObserver(this);
    std::lock_guard lock(tabViewMutex);
    if (tabViewLive.expired()) tabViewLive.reset();
}

void CTabViewController::viewDidLoad() {
    CViewBaseViewController::viewDidLoad();
    auto me = std::static_pointer_cast<CTabViewController>(self());
    std::vector<TabEntry> entries;
    // A path set before loading is kept; otherwise the bundle's kConfigFile is looked up, and with
    // neither there are no tabs.
    if (m_configPath.empty())
        if (auto path = Bundle::main().pathForResource(kConfigFile, "")) m_configPath = *path;
    if (!m_configPath.empty())
        entries = readTabEntries(m_configPath);
    else
        tabViewTrace(std::string("no ") + kConfigFile + " in the bundle");

    const CGRect bounds = view()->bounds();
    m_bar = std::make_shared<RWTabBar>(
        CGRectMake(0, bounds.size.height - kBarHeight, bounds.size.width, kBarHeight));
    m_bar->setShowMoveImage(false);
    m_bar->setDelegate(std::weak_ptr<RWTabBarDelegate>(me));
    std::vector<std::shared_ptr<RWTab>> tabs;
    for (const auto& entry : entries) {
        auto tab = RWTab::tabWithIconImageName(entry.picture);
        // Each tab's tag is its view id, which tapSwitchView and tabWithTag go by.
        tab->setTag(entry.viewID);
        tab->setTitle(entry.buttonTitle, UIControlStateNormal);
        tab->setAccessibilityLabel(entry.buttonTitle);
        tabs.push_back(std::move(tab));
    }
    m_bar->setTabs(tabs);
    if (!tabs.empty()) m_bar->setSelectedTab(tabs.front().get(), false);
    view()->addSubview(m_bar);
    // The first tab is marked selected and its screen switched to directly; with no tabs the
    // content stays empty.
    if (!tabs.empty()) tapSwitchView(static_cast<int32_t>(tabs.front()->tag()), nullptr);

    // Published only after the bar exists, so switchToTabIndex reached through the published
    // pointer finds tabs.
    SetTabViewController(me);
    addMemoryWarningObserver();
    std::weak_ptr<CTabViewController> weak = me;
    auto& center = NotificationCenter::defaultCenter();
    // Observers hold only a weak pointer and do nothing once the tab view is gone.
    center.addObserver(
        this,
        [weak](const Notification&) {
            if (auto self = weak.lock()) self->AddNewTag();
        },
        kAddNewTagNotification);
    center.addObserver(
        this,
        [weak](const Notification&) {
            if (auto self = weak.lock()) self->RemoveNewTag();
        },
        kDelNewTagNotification);
    // The manager announces its tags when it starts, which may be before this screen exists:
    // items left unseen by an earlier session are asked for here.
    if (auto manager = CInfoMsgManager::infoMsgManager())
        if (manager->isHasNewTag()) AddNewTag();
    auto listener = CNetworkExceptionListener::defaultListener();
    // Set before registering so stopListening knows there is something to remove.
    m_listening = true;
    listener->addDelegate(me, CNetworkExceptionListener::kTypeUpload);
    listener->addDelegate(me, CNetworkExceptionListener::kTypeDownload);
}

void CTabViewController::stopListening() {
    // A second call finds the flag cleared and does nothing.
    if (!m_listening) return;
    m_listening = false;
    auto me = std::static_pointer_cast<CTabViewController>(self());
    auto listener = CNetworkExceptionListener::defaultListener();
    listener->removeDelegate(me, CNetworkExceptionListener::kTypeUpload);
    listener->removeDelegate(me, CNetworkExceptionListener::kTypeDownload);
}

void CTabViewController::viewControllerWillDestoryAppear() {
    stopListening();
    NotificationCenter::defaultCenter().removeObserver(this);
}

void CTabViewController::tapSwitchView(int32_t vclId, const ParamPtr& param) {
    const CGRect bounds = view()->bounds();
    // The content area is the whole view less the bar's height at the bottom.
    const CGRect content = CGRectMake(0, 0, bounds.size.width, bounds.size.height - kBarHeight);
    std::weak_ptr<CTabViewController> weak = std::static_pointer_cast<CTabViewController>(self());
    tapSwitchViewWithFactory(
        vclId, param,
        [content](int32_t id, const ParamPtr& given) -> Ptr {
            const std::string name = screenClassForTabId(id);
            const CVclClass* cls = name.empty() ? nullptr : CVclClass::named(name);
            if (!cls) {
                tabViewTrace("no screen for tab " + std::to_string(id));
                return nullptr;
            }
            // The more menu and the information centre take no parameter; the other tab
            // screens get the switch's.
            const bool bare = id == kMoreTabId || id == kInformationTabId;
            auto made = cls->make(content, bare ? nullptr : given);
            return std::dynamic_pointer_cast<CViewBaseViewController>(made);
        },
        [weak](const Ptr&, const Ptr&) {
            // After each switch the bar is raised again, so the new screen's view never covers it.
            if (auto self = weak.lock())
                if (self->m_bar) self->view()->bringSubviewToFront(self->m_bar.get());
        });
}

// Choosing the more tab clears its badge, the one set by a network failure.
void CTabViewController::tabBarDidSelectTab(RWTabBar& tabBar, RWTab& tab) {
    const auto tag = static_cast<int32_t>(tab.tag());
    tapSwitchView(tag, nullptr);
    tabBar.setSelectedTab(&tab, false);
    if (tag == kMoreTabId) tab.setBadgeValue(std::nullopt);
}

// Switches the screen only; the bar's selection is not changed here.
void CTabViewController::tabBarDidSelectItem(int32_t tag) {
    tapSwitchView(tag, nullptr);
}

// An index outside the bar's tabs, or a missing bar, is ignored.
void CTabViewController::switchToTabIndex(size_t index) {
    if (!m_bar || index >= m_bar->tabs().size()) return;
    m_bar->tabSelected(*m_bar->tabs()[index]);
}

// Forwarded to the controller that owns this view's superview; with none the request is dropped.
void CTabViewController::switchViewNext(int32_t vclId, const ParamPtr& param) {
    auto parent = std::dynamic_pointer_cast<CViewBaseViewController>(
        findViewControllerWithView(view()->superview()));
    if (parent) parent->switchViewNext(vclId, param);
}

void CTabViewController::switchViewPrev(int32_t vclId, const ParamPtr&) {
    auto parent = std::dynamic_pointer_cast<CViewBaseViewController>(
        findViewControllerWithView(view()->superview()));
    // The parameter is not passed upward.
    if (parent) parent->switchViewPrev(vclId, nullptr);
}

// Each slide notification runs the base handling first, then reaches the top screen inside this
// tab view, if any.
void CTabViewController::viewControllerWillMoveLeftToCenter() {
    CViewBaseViewController::viewControllerWillMoveLeftToCenter();
    if (auto top = getTopViewController()) top->viewControllerWillMoveLeftToCenter();
}

void CTabViewController::viewControllerDidMoveCenterToLeft() {
    CViewBaseViewController::viewControllerDidMoveCenterToLeft();
    if (auto top = getTopViewController()) top->viewControllerDidMoveCenterToLeft();
}

void CTabViewController::viewControllerWillMoveCenterToLeft() {
    CViewBaseViewController::viewControllerWillMoveCenterToLeft();
    if (auto top = getTopViewController()) top->viewControllerWillMoveCenterToLeft();
}

void CTabViewController::viewControllerDidMoveLeftToCenter() {
    CViewBaseViewController::viewControllerDidMoveLeftToCenter();
    if (auto top = getTopViewController()) top->viewControllerDidMoveLeftToCenter();
}

void CTabViewController::setNavigationBarItemsAlpha(double alpha) {
    if (auto top = getTopViewController()) top->setNavigationBarItemsAlpha(alpha);
}

// Memory warnings are handled by the tab-switching base's own operation.
void CTabViewController::receiveMemoryWarning() {
    tapVclMemoryWarningOperation();
}

// Returns the first tab carrying the tag, or null without a bar or such a tab; badge setters then
// do nothing.
RWTab* CTabViewController::tabWithTag(int32_t tag) const {
    if (!m_bar) return nullptr;
    for (const auto& tab : m_bar->tabs())
        if (tab->tag() == tag) return tab.get();
    return nullptr;
}

void CTabViewController::AddNewTag() {
    if (auto* tab = tabWithTag(kInformationTabId)) tab->setBadgeValue(std::string("new"));
}

void CTabViewController::RemoveNewTag() {
    if (auto* tab = tabWithTag(kInformationTabId)) tab->setBadgeValue(std::nullopt);
}

// An empty optional removes the badge.
void CTabViewController::setMoreTabTagValue(std::optional<std::string> value) {
    if (auto* tab = tabWithTag(kMoreTabId)) tab->setBadgeValue(std::move(value));
}

void CTabViewController::networkExceptionListenerReceiveStatusChange(
    CNetworkExceptionListener& listener, int type) {
    // The count is asked for only when the listener reports a new failed item of this type.
    if (!listener.hasNewFailItemForType(type)) return;
    std::weak_ptr<CTabViewController> weak = std::static_pointer_cast<CTabViewController>(self());
    // The selected tab is read on the main thread, where the bar lives.
    listener.numberOfExceptionItemForType(type, [weak](int, int fail) {
        // Only a positive failure count leads to a badge.
        if (fail <= 0) return;
        DispatchQueue::main()->async([weak] {
            auto self = weak.lock();
            if (!self || !self->m_bar) return;
            auto* selected = self->m_bar->selectedTab();
            // No badge is set while the more tab is selected, since selecting it is what clears
            // the badge.
            if (selected && selected->tag() == kMoreTabId) return;
            self->setMoreTabTagValue(std::string("point"));
        });
    });
}
