/*
 * Runs the information centre's tab screen: a tab browser under the navigation bar, whose pages
 * are built on first request and cached by index in m_dicVcl until the screen is destroyed. Menu
 * taps, page opening and tab moves are all forwarded to or taken from the page at the browser's
 * current index. A notification observer set up in viewDidLoad puts "new" markers on the tab
 * items, and these markers are cleared whenever the page is shown while the screen is visible
 * (m_bViewAppear). viewControllerWillDestoryAppear or the destructor must release the pages and
 * the observer so nothing calls back into the closed screen.
 */
#include "CInfoTabViewController.h"

#include "CContext.h"
#include "CCustomNavigationBar.h"
#include "CInfoCollectListViewController.h"
#include "CInfoFileListViewController.h"
#include "CInfoMsgManager.h"
#include "CInfoNotiListViewController.h"
#include "CQueueDictionary.h"
#include "CSwitchViewParamForRT.h"
#include "Calendar.h"
#include "Dispatch.h"
#include "UIImage.h"
#include "UIImageView.h"

CInfoTabViewController::CInfoTabViewController(CGRect frame, ParamPtr param)
    : CViewBaseViewController(frame, std::move(param)) {
    // Declares the one popup callback and the three browser move callbacks this screen answers, so
    // its delegates know to call them.
    OptionalMethods<CPopupViewDelegateOp>::setResponds({CPopupViewDelegateOp::DidSelectTitle});
    OptionalMethods<CTabViewBrowserDelegateOp>::setResponds(
        {CTabViewBrowserDelegateOp::ContentWillMove, CTabViewBrowserDelegateOp::WillMoveToIndex,
         CTabViewBrowserDelegateOp::DidMoveToIndex});
}

CInfoTabViewController::~CInfoTabViewController() {
    // The observer is removed only if viewDidLoad added it and viewControllerWillDestoryAppear has
    // not removed it already.
    if (m_observing) NotificationCenter::defaultCenter().removeObserver(this);
    // Clearing the delegates keeps the menu and the browser from calling back into a controller
    // that is being destroyed.
    if (m_rightPopupMenu) m_rightPopupMenu->setDelegate({});
    if (m_tabViewBrowser) m_tabViewBrowser->setDelegate({});
    releasePages();
}

std::shared_ptr<CInfoTabViewController> CInfoTabViewController::me() {
    // Gives the shared pointer of this screen, from which the weak delegate and observer
    // references are made.
    return std::static_pointer_cast<CInfoTabViewController>(self());
}

void CInfoTabViewController::viewDidLoad() {
    CViewBaseViewController::viewDidLoad();
    createNavigationBar(Value(kTitle), "", kMenuButton);
    const CGRect bounds = view()->bounds();
    // The browser fills the view below the navigation bar; for example, a bounds height of 480
    // with the bar ending at 64 gives a frame starting at y 64 with a height of 416.
    const CGFloat top = navBar() ? CGRectGetMaxY(navBar()->frame()) : 0;
    m_tabViewBrowser = CTabViewBrowser::initWithFrame(
        CGRectMake(0, top, bounds.size.width, bounds.size.height - top), arTabItems());
    m_tabViewBrowser->setDelegate(std::weak_ptr<CTabViewBrowserDelegate>(
        std::static_pointer_cast<CTabViewBrowserDelegate>(me())));
    view()->addSubview(m_tabViewBrowser);
    m_tabViewBrowser->reloadViewAtIndex(kInfoPageNotices);
    m_bViewAppear = true;
    std::weak_ptr<CInfoTabViewController> weak = me();
    // The block holds only a weak reference, so a posted notification neither keeps the screen
    // alive nor reaches it once it is gone.
    NotificationCenter::defaultCenter().addObserver(
        this,
        [weak](const Notification& notification) {
            if (isMainThread()) {
                if (auto screen = weak.lock()) screen->AddNewTag(notification);
                return;
            }
            // Notifications posted off the main thread are copied into a main-queue block, because
            // marking tabs touches views.
            DispatchQueue::main()->async([weak, notification] {
                if (auto screen = weak.lock()) screen->AddNewTag(notification);
            });
        },
        infonotice::kNewSubTabTag);
    // Records that the observer exists, so the teardown paths remove it only once.
    m_observing = true;
    // A marker left on the first shown page is cleared as soon as the page is on screen.
    clearCurrentNewTag();
}

void CInfoTabViewController::viewControllerDidTapReAppear() {
    CViewBaseViewController::viewControllerDidTapReAppear();
    // While visible, a new item for the shown page clears its flag instead of showing a marker
    // (see AddNewTagForType).
    m_bViewAppear = true;
    clearCurrentNewTag();
}

void CInfoTabViewController::viewControllerDidTapDisappear() {
    CViewBaseViewController::viewControllerDidTapDisappear();
    m_bViewAppear = false;
}

void CInfoTabViewController::viewControllerWillDestoryAppear() {
    CViewBaseViewController::viewControllerWillDestoryAppear();
    // Removes the observer and drops the pages; with m_observing false, the destructor skips
    // removing the observer again.
    if (m_observing) NotificationCenter::defaultCenter().removeObserver(this);
    m_observing = false;
    releasePages();
}

void CInfoTabViewController::releasePages() {
    for (auto& [index, page] : m_dicVcl) {
        // Each page loses its delegate before its own teardown, so it cannot open a notice through
        // this screen. The cleared map lets pages be rebuilt if they are asked for again.
        page->setDelegate({});
        page->viewControllerWillDestoryAppear();
    }
    m_dicVcl.clear();
}

// --- Parts made on first use ------------------------------------------------------------------

const std::vector<std::shared_ptr<CTabItem>>& CInfoTabViewController::arTabItems() {
    if (m_arTabItems.empty()) {
        // The title order must match InfoPageIndex: 0 notices, 1 files, 2 favourites.
        for (const char* title : {"通知", "文件", "收藏夹"})
            m_arTabItems.push_back(CTabItem::tabItemWithTitle(title));
    }
    return m_arTabItems;
}

const std::shared_ptr<CPopupMenuView>& CInfoTabViewController::rightPopupMenu() {
    if (!m_rightPopupMenu) {
        // The menu is anchored to the right bar button's view as it exists on first use, or to no
        // view when there is no right item.
        std::shared_ptr<UIView> anchor = rbtnItem() ? rbtnItem()->customview() : nullptr;
        m_rightPopupMenu = std::make_shared<CPopupMenuView>(
            std::weak_ptr<CPopupMenuViewDelegate>(
                std::static_pointer_cast<CPopupMenuViewDelegate>(me())),
            anchor);
    }
    return m_rightPopupMenu;
}

std::shared_ptr<CInfoBaseViewController> CInfoTabViewController::currentPage() const {
    if (!m_tabViewBrowser) return nullptr;
    // Gives null before viewDidLoad and for an index whose page has not been built.
    auto it = m_dicVcl.find(m_tabViewBrowser->currentViewIndex());
    return it == m_dicVcl.end() ? nullptr : it->second;
}

// --- Menu ---------------------------------------------------------------------------------------

void CInfoTabViewController::barRightBtnClick(Object*) {
    auto page = currentPage();
    if (!page) return;
    // A page whose data is being requested offers no menu.
    auto titles = page->rightMenuTitles();
    if (!titles) return;
    // The titles are reset on each tap, because the menu is shared by pages that offer different
    // items.
    rightPopupMenu()->setTitles(*titles);
    rightPopupMenu()->show();
}

void CInfoTabViewController::popupMenuViewDidSelectTitleAtIndex(CPopupMenuView& menu,
                                                                unsigned row) {
    menu.dismiss();
    // The row goes to the page that is current when the row is chosen.
    if (auto page = currentPage()) page->selectRightMenuItemAtIndex(row);
}

// --- Tab strip ----------------------------------------------------------------------------------

std::shared_ptr<UIView> CInfoTabViewController::tabViewBorwserContentViewAtIndex(
    CTabViewBrowser& browser, unsigned index) {
    if (index > kInfoPageFavourites) return nullptr;
    // A cached page is reused, so each index builds at most one page until releasePages.
    if (auto it = m_dicVcl.find(index); it != m_dicVcl.end()) return it->second->view();
    const CGRect frame = browser.contentViewBounds();
    std::shared_ptr<CInfoBaseViewController> page;
    if (index == kInfoPageFavourites) {
        // The favourites page is built with no parameters.
        page = std::make_shared<CInfoCollectListViewController>(frame, nullptr);
    } else {
        auto param = std::make_shared<CSwitchViewParam>();
        bool needUpdate = false;
        if (auto manager = CInfoMsgManager::infoMsgManager()) {
            // Without a message manager, the page is told it needs no update.
            needUpdate = manager->isNeedUpdateFor(static_cast<int32_t>(index));
            // The flag is taken by this page: later pages of this centre are kept anyway.
            if (needUpdate) manager->setUpdate(false, static_cast<int32_t>(index));
        }
        param->qdParam()->addKey(Value(kNeedUpdateKey), Value(needUpdate));
        // Only index 1 reaches the else branch, because 2 is handled above and larger indexes
        // return early.
        if (index == kInfoPageNotices)
            page = std::make_shared<CInfoNotiListViewController>(frame, param);
        else
            page = std::make_shared<CInfoFileListViewController>(frame, param);
    }
    page->setDelegate(std::weak_ptr<CInfoBaseViewControllerDelegate>(
        std::static_pointer_cast<CInfoBaseViewControllerDelegate>(me())));
    m_dicVcl[index] = page;
    return page->view();
}

void CInfoTabViewController::tabViewBorwserContentWillMove(CTabViewBrowser&) {
    // The current page is told it is leaving view before the browser moves.
    if (auto page = currentPage()) page->willHide();
}

void CInfoTabViewController::tabViewBorwserWillMoveToIndex(CTabViewBrowser&, unsigned) {
    if (auto page = currentPage()) page->willHide();
}

void CInfoTabViewController::tabViewBorwserDidMoveToIndex(CTabViewBrowser&, unsigned index) {
    // Arriving on notices or files clears their marker; favourites never has one.
    if (index == kInfoPageNotices || index == kInfoPageFiles) clearCurrentNewTag();
}

// --- Opening a notice ---------------------------------------------------------------------------

void CInfoTabViewController::infoBaseVclShowContentWithData(CInfoBaseViewController&,
                                                            const std::shared_ptr<Object>& data) {
    auto notice = std::dynamic_pointer_cast<CInfoNotiSummaryData>(data);
    // Data that is not a notice summary opens nothing.
    if (!notice) return;
    auto param = std::make_shared<CSwitchViewParamForRT>();
    param->setPrevVclID(kDetailPrevViewId);
    // Each opening gets a fresh GUID and the current time as its creation date. With no context,
    // the enterprise number is 0.
    param->setGuid(CGUID::GUIDBytes());
    param->setM_workflowcreatedate(Calendar::now());
    auto context = CContext::GetContext();
    param->setM_nEnterprisenumber(context ? context->m_nEnterprisenumber() : 0);
    // The detail screen reads the notice back under the same "kInfoNotiData" key.
    param->qdParam()->addKey(Value(kNotiDataKey), Value(notice));
    // Without a container screen the tap does nothing.
    if (auto container = superViewController()) container->switchViewNext(kDetailViewId, param);
}

// --- New markers --------------------------------------------------------------------------------

void CInfoTabViewController::AddNewTag(const Notification& notification) {
    AddNewTagForType(
        static_cast<int32_t>(notification.userInfo[infonotice::kNewSubTabTag].integerValue()));
}

void CInfoTabViewController::AddNewTagForType(int32_t type) {
    if (type != kInfoPageNotices && type != kInfoPageFiles) return;
    auto manager = CInfoMsgManager::infoMsgManager();
    // A marker is shown only while the manager still flags new items for that type.
    if (!manager || !manager->isHasNewTagFor(type)) return;
    const auto index = static_cast<unsigned>(type);
    if (m_tabViewBrowser && m_tabViewBrowser->currentViewIndex() == index && m_bViewAppear) {
        // The user is looking at that page already.
        manager->setNewTag(false, type);
        return;
    }
    // The marker is an image set as the tab item's head view, and setTabItem redraws that tab.
    auto& item = arTabItems()[index];
    item->setHeadView(std::make_shared<UIImageView>(UIImage::imageNamed(kNewTagImage)));
    if (m_tabViewBrowser) m_tabViewBrowser->tabView()->setTabItem(item, index, true);
}

void CInfoTabViewController::RemoveNewTagForIndex(unsigned index) {
    // Indexes outside the three tabs are ignored.
    if (index >= arTabItems().size()) return;
    auto& item = arTabItems()[index];
    item->setHeadView(nullptr);
    if (m_tabViewBrowser) m_tabViewBrowser->tabView()->setTabItem(item, index, true);
}

bool CInfoTabViewController::hasNewTagAtIndex(unsigned index) {
    // The head view is the marker, so a tab has one exactly when its head view is set.
    return index < arTabItems().size() && arTabItems()[index]->headView() != nullptr;
}

void CInfoTabViewController::clearCurrentNewTag() {
    if (!m_tabViewBrowser) return;
    const unsigned index = m_tabViewBrowser->currentViewIndex();
    if (index != kInfoPageNotices && index != kInfoPageFiles) return;
    auto manager = CInfoMsgManager::infoMsgManager();
    const bool shown = hasNewTagAtIndex(index);
    // For example, on the files tab with its flag on, the marker is removed and the flag is turned
    // off.
    if (manager && manager->isHasNewTagFor(static_cast<int32_t>(index))) {
        RemoveNewTagForIndex(index);
        manager->setNewTag(false, static_cast<int32_t>(index));
    } else if (shown) {
        // A marker whose flag is already off is stale: it goes too, once its page is seen.
        RemoveNewTagForIndex(index);
    }
}
