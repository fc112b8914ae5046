/*
 * Drives the affair screen. It asks the data manager for the group catalogue, then shows the
 * selected group either as a wall of tiles or as a fold list, and the navigation-bar drop-down and
 * popup menu switch between groups. Each load, download and statistics request answers through a
 * callback that holds only a weak pointer, so the callback does nothing once the screen is gone. A
 * generation counter goes up on every rebuild, so statistics that arrive late are dropped.
 * New-affair notifications are moved to the main thread and set the badge of the matching tile,
 * and a tap clears that affair's count before it switches tab, opens the map or opens the affair
 * browser.
 */
#include "CAffairListViewController.h"

#include <cstdio>
#include <mutex>

#include "CAffairNewMessageManager.h"
#include "CAffairTopic.h"
#include "CAlertView.h"
#include "CContext.h"
#include "CCustomNavigationBar.h"
#include "CQueueDictionary.h"
#include "CSwitchViewParamForRT.h"
#include "CUIStyleSkinManager.h"
#include "CVclClass.h"
#include "ConsoleLog.h"
#include "Dispatch.h"
#include "Text.h"
#include "UIColorExtend.h"
#include "UIImage.h"

namespace {

// Guards affairListTabSwitch, which registerScreenClass writes and tile selection reads, possibly
// on different threads.
std::mutex affairListTabSwitchMutex;
// Stays empty until a non-null callback is registered.
CAffairListViewController::TabSwitch affairListTabSwitch;

}  // namespace

// A null tabSwitch keeps the callback registered before, so a later call without an argument never
// clears it. The callback can be replaced on every call, but the class registration runs only once
// per process.
void CAffairListViewController::registerScreenClass(TabSwitch tabSwitch) {
    {
        std::lock_guard lock(affairListTabSwitchMutex);
        if (tabSwitch) affairListTabSwitch = std::move(tabSwitch);
    }
    static std::once_flag once;
    std::call_once(once, [] {
        CVclClass::registerClass<CAffairListViewController>("CAffairListViewController");
    });
}

// The data manager is made with the controller and lives exactly as long as it does.
CAffairListViewController::CAffairListViewController(CGRect frame, ParamPtr param)
    : CTileWallViewController(frame, std::move(param)),
      m_dataManager(std::make_shared<CAffairDataManager>()) {
    // Lists the optional delegate methods this controller answers, so the tile wall, popup,
    // drop-down and fold list call only these: tile selection, the tile pull, the menu choice, the
    // drop-down click, the fold-list pull and the row selection.
    OptionalMethods<CTileWallViewDelegateOp>::setResponds(
        {CTileWallViewDelegateOp::DidSelectTile, CTileWallViewDelegateOp::StartRefreshing});
    OptionalMethods<CPopupViewDelegateOp>::setResponds({CPopupViewDelegateOp::DidSelectTitle});
    OptionalMethods<CDropdownTipButtonDelegateOp>::setResponds(
        {CDropdownTipButtonDelegateOp::Click});
    OptionalMethods<CFoldListDelegateOp>::setResponds(
        {CFoldListDelegateOp::PullRefreshFoldList, CFoldListDelegateOp::DidSelectRow});
}

// Undoes only what was set up: the observer only if viewDidLoad added it, and the delegates only
// of the lazily made views that exist.
CAffairListViewController::~CAffairListViewController() {
    if (m_observing) NotificationCenter::defaultCenter().removeObserver(this);
    if (m_foldList) m_foldList->setM_foldlistdelegate({});
    if (m_affairGroupMenu) m_affairGroupMenu->setDelegate({});
    if (m_affairGroupTipBtn) m_affairGroupTipBtn->setDelegate({});
}

// All weak pointers handed to callbacks and delegates are made from this cast of self().
std::shared_ptr<CAffairListViewController> CAffairListViewController::me() {
    return std::static_pointer_cast<CAffairListViewController>(self());
}

// Returns the area below the content start and the navigation bar. The height is clamped at zero,
// so a short view gives an empty frame rather than a negative one. With bounds 320×480 and a top
// of 64, the result is (0, 64, 320, 416).
CGRect CAffairListViewController::contentFrame() {
    const CGRect bounds = view()->bounds();
    const CGFloat top = VclContentStartY() + kNavigationBarHeight;
    return CGRectMake(0, top, bounds.size.width, std::max<CGFloat>(0, bounds.size.height - top));
}

void CAffairListViewController::viewDidLoad() {
    CTileWallViewController::viewDidLoad();
    createNavigationBar(Value(kTitle), "", kUpdateButton);

    // The wall starts hidden, and updateViewToGroup later unhides whichever of the wall or the
    // list the group needs.
    const auto& wall = tileWallView();
    wall->setFrame(contentFrame());
    wall->setHidden(true);
    wall->setShowRefreshHeader(true);

    // Calling foldList() makes the list now, with the same frame as the wall. It is inserted below
    // the navigation bar so the bar and its drop-down stay on top.
    const auto& list = foldList();
    list->setHidden(true);
    if (navBar()) {
        view()->insertSubviewBelow(list, navBar().get());
    } else {
        view()->addSubview(list);
    }

    // The catalogue loads asynchronously, and the view fills in from updateView when the load
    // answers.
    loadData();

    // The observer holds only a weak pointer, so a notification after the controller is destroyed
    // reaches nothing.
    std::weak_ptr<CAffairListViewController> weak = me();
    NotificationCenter::defaultCenter().addObserver(
        this,
        [weak](const Notification& notification) {
            // Pushes may arrive on a worker thread: the tiles change on the main thread.
            if (isMainThread()) {
                if (auto screen = weak.lock()) screen->reciveNewAffairTag(notification);
                return;
            }
            DispatchQueue::main()->async([weak, notification] {
                if (auto screen = weak.lock()) screen->reciveNewAffairTag(notification);
            });
        },
        CAffairNewMessageManager::kNotification);
    // The destructor checks this flag, so it removes the observer only if it was added.
    m_observing = true;
}

// --- Lazily made parts ---------------------------------------------------------------------

const std::shared_ptr<CDropdownTipButton>& CAffairListViewController::affairGroupTipBtn() {
    // The button is made on the first call, and every later call returns the same one.
    if (m_affairGroupTipBtn) return m_affairGroupTipBtn;
    m_affairGroupTipBtn =
        std::make_shared<CDropdownTipButton>(CGRectMake(0, 0, kDropdownWidth, kDropdownHeight), 0);
    // The delegate is weak, so the button does not keep the controller alive.
    m_affairGroupTipBtn->setDelegate(std::weak_ptr<CDropdownTipButtonDelegate>(
        std::static_pointer_cast<CDropdownTipButtonDelegate>(me())));
    // The text takes the navigation-bar skin's title colour, or white when there is no skin or the
    // skin has no colour.
    std::shared_ptr<UIColor> color;
    if (auto skin = CUIStyleSkinManager::getNavigationBarStyleSkin()) color = skin->titleColor();
    m_affairGroupTipBtn->textLabel()->setTextColor(color ? color : UIColor::whiteColor());
    // The button is centred in the bar's bounds. Without a navigation bar it is made but not added
    // to any view.
    if (const auto& bar = navBar()) {
        const CGRect barBounds = bar->bounds();
        m_affairGroupTipBtn->setCenter(
            CGPointMake(barBounds.size.width / 2, barBounds.size.height / 2));
        bar->addSubview(m_affairGroupTipBtn);
        // The drop-down takes the title's place.
        if (const auto& centre = centerItem())
            if (const auto& title = centre->customview()) title->setHidden(true);
    }
    return m_affairGroupTipBtn;
}

const std::shared_ptr<CPopupMenuView>& CAffairListViewController::affairGroupMenu() {
    if (!m_affairGroupMenu) {
        // The menu is made on first use, with the controller as its weak delegate and null as the
        // second argument.
        m_affairGroupMenu = std::make_shared<CPopupMenuView>(
            std::weak_ptr<CPopupMenuViewDelegate>(
                std::static_pointer_cast<CPopupMenuViewDelegate>(me())),
            nullptr);
    }
    return m_affairGroupMenu;
}

const std::shared_ptr<CFoldList>& CAffairListViewController::foldList() {
    if (m_foldList) return m_foldList;
    // The disclosure accessory set here is what FoldListAttrsDidSelectRowAtIndexPath checks before
    // it opens an affair. Editing is off, and the refresh head is created so the list can be
    // pulled.
    m_foldList = std::make_shared<CFoldList>(contentFrame());
    m_foldList->attachSelf();
    m_foldList->setM_foldlistdelegate(
        std::weak_ptr<CFoldListDelegate>(std::static_pointer_cast<CFoldListDelegate>(me())));
    m_foldList->setTableViewCellaccessoryType(CFoldList::kAccessoryDisclosure);
    m_foldList->setM_bCanEdit(false);
    m_foldList->setBackgroundColor(UIColor::whiteColor());
    m_foldList->setM_cellselectedimage(UIImage::imageNamed(kSelectedCellImage));
    m_foldList->createRefreshHead();
    return m_foldList;
}

// --- Loads ---------------------------------------------------------------------------------

void CAffairListViewController::loadData() {
    std::weak_ptr<CAffairListViewController> weak = me();
    // The progress panel ends in the callback whether or not the load fails. An error shows its
    // domain and leaves the view unchanged.
    beginProgressViewPanel(kLoadingText);
    m_dataManager->loadAffairMenuComplete([weak](const CAffairDataManager::ErrorPtr& error) {
        auto screen = weak.lock();
        if (!screen) return;
        screen->endProgressViewPanel();
        if (error) {
            UIAlertViewExtend::showErrorMsg(error->domain());
            return;
        }
        screen->updateView();
    });
}

void CAffairListViewController::downloadAffairList() {
    std::weak_ptr<CAffairListViewController> weak = me();
    // Both the tile-wall pull and the fold-list pull come here, so both refresh indicators are
    // stopped in the callback.
    beginProgressViewPanel(kListDownloadText);
    m_dataManager->downloadAffairListComplete([weak](const CAffairDataManager::ErrorPtr& error) {
        auto screen = weak.lock();
        if (!screen) return;
        screen->endProgressViewPanel();
        // Whatever the answer, the pull ends.
        screen->tileWallView()->endRefreshing();
        // The fold list may not exist yet. Reading m_foldList directly avoids creating it through
        // foldList().
        if (screen->m_foldList && screen->m_foldList->refreshHeaderView())
            screen->m_foldList->refreshHeaderView()->endRefreshing();
        if (error) {
            UIAlertViewExtend::showErrorMsg(error->domain());
            return;
        }
        screen->updateView();
    });
}

void CAffairListViewController::downloadAffairs() {
    std::weak_ptr<CAffairListViewController> weak = me();
    beginProgressViewPanel(kFormDownloadText);
    // The first callback reports each form and rewrites the panel text, while its error and flag
    // arguments are ignored. The second callback ends the panel and shows either the error or the
    // updated view.
    m_dataManager->downloadAllAffairProcess(
        [weak](int32_t total, int32_t index, const CAffairDataManager::ErrorPtr&,
               std::atomic<bool>*) {
            auto screen = weak.lock();
            if (!screen) return;
            char text[96];
            // The index is zero-based, so index 2 of total 7 fills the format with 3 and 7. A
            // longer text is cut to the 96-byte buffer.
            std::snprintf(text, sizeof text, kFormProgressFormat, index + 1, total);
            screen->setProgressViewPanelText(text);
        },
        [weak](const CAffairDataManager::ErrorPtr& error) {
            auto screen = weak.lock();
            if (!screen) return;
            screen->endProgressViewPanel();
            if (error) {
                UIAlertViewExtend::showErrorMsg(error->domain());
                return;
            }
            screen->updateView();
        });
}

void CAffairListViewController::barRightBtnClick(Object* /*sender*/) {
    // The right button, created with kUpdateButton in viewDidLoad, downloads every form that needs
    // it.
    downloadAffairs();
}

// --- What is shown -------------------------------------------------------------------------

void CAffairListViewController::updateView() {
    const auto names = m_dataManager->data()->affairGroupNames();
    // An empty catalogue changes nothing. A stored index past the end, such as 3 when two groups
    // remain, falls back to group 0.
    if (names.empty()) return;
    if (m_curMenuIndex >= names.size()) m_curMenuIndex = 0;
    affairGroupTipBtn()->setText(names[m_curMenuIndex], true);
    updateViewToGroup(m_curMenuIndex);
    // The menu gets the new titles, with the drop-down button as its anchor.
    affairGroupMenu()->setTitles(names, affairGroupTipBtn());
}

void CAffairListViewController::updateViewToGroup(unsigned group) {
    const auto entries = m_dataManager->data()->affairsAtGroup(static_cast<int32_t>(group));
    // A group without entries (all its forms hidden) shows as an empty wall of tiles.
    const bool tiles = entries.empty() || entries.front()->type() == 1;
    // The type of the first entry decides the view: type 1 gives tiles, and any other type gives
    // the fold list.
    if (tiles) {
        // The views are swapped only when the wall is hidden, so a group that already shows tiles
        // is not toggled again.
        if (tileWallView()->isHidden()) {
            tileWallView()->setHidden(false);
            foldList()->setHidden(true);
        }
        m_showingTiles = true;
        updateViewToTitleViewAtGroup(group);
        std::weak_ptr<CAffairListViewController> weak = me();
        // Statistics are asked for kStatisticDelay seconds later on the main queue.
        // refreshStatistics drops the request if another group or the list shows by then.
        DispatchQueue::main()->after(kStatisticDelay, [weak, group] {
            if (auto screen = weak.lock()) screen->refreshStatistics(group);
        });
        return;
    }
    const auto& list = foldList();
    if (list->isHidden()) {
        list->setHidden(false);
        tileWallView()->setHidden(true);
    }
    m_showingTiles = false;
    // The generation is raised for the list too, so statistics still pending for the old tiles are
    // dropped.
    ++m_tileGeneration;
    // The list is rebuilt from scratch: each child entry becomes a head, and its cells become the
    // rows under that head. A missing title becomes an empty string.
    list->ResetHead();
    for (const auto& child : entries) {
        list->AddHead(child->title().value_or(""));
        for (const auto& entry : child->cells()) list->AddLastHeadSub(entry->title().value_or(""));
    }
    list->reloadData();
    // A list with a single section opens that section at once.
    if (list->m_arHead().size() == 1) list->ExpandFoldItem(0);
}

std::string CAffairListViewController::tileTitle(const std::string& title) {
    // Keeps the text before the first double space. "Leave  request" becomes "Leave", and a title
    // without a double space is returned unchanged.
    const size_t cut = title.find("  ");
    return cut == std::string::npos ? title : title.substr(0, cut);
}

std::string CAffairListViewController::badgeText(int64_t count) {
    // Only zero gives the empty text. Any other count is written in decimal, so 3 gives "3".
    return count == 0 ? std::string() : std::to_string(count);
}

void CAffairListViewController::updateViewToTitleViewAtGroup(unsigned group) {
    // The generation is raised and the tiles cleared before the rebuild, so statistics callbacks
    // captured earlier fail their generation check.
    ++m_tileGeneration;
    m_allTileView.clear();
    const auto entries = m_dataManager->data()->affairsAtGroup(static_cast<int32_t>(group));
    const CGSize size = tileWallView()->tileSize();
    auto counts = CAffairNewMessageManager::defMagager();
    // The login makes the topic; a screen shown without one makes it here.
    if (!CAffairTopic::affairTopic()) CAffairTopic::initAffairTopic();
    const auto topic = CAffairTopic::affairTopic();
    // With an enterprise topic, icons are looked up by affair id; otherwise they are looked up by
    // the full, untrimmed title.
    const bool mapped = topic && topic->hasEnterpriseTopic();
    const auto& icons = tilesThemeIconName();
    for (size_t index = 0; index < entries.size(); ++index) {
        const auto& entry = entries[index];
        auto tile = std::make_shared<CTileView>(CGRectMake(0, 0, size.width, size.height));
        const std::string title = tileTitle(entry->title().value_or(""));
        std::shared_ptr<UIImage> icon;
        if (topic) {
            icon = mapped ? topic->topiceIconForAffair(entry->szAffairId().value_or(""))
                          : topic->topiceIconForAffairName(entry->title().value_or(""));
        }
        // Without a drawable topic icon the tile keeps the wall's own theme icon.
        if ((!icon || icon->size().width <= 0) && !icons.empty())
            icon = UIImage::imageNamed(icons[index % icons.size()]);
        // The background colour depends only on the tile's position in the group.
        auto color =
            CAffairTopic::topiceIconBackgroundColorForAffairIndex(static_cast<unsigned>(index));
        const auto& subItems = entry->dicSubItems();
        tile->setTitle(title, icon, color, subItems ? &*subItems : nullptr);
        // The badge comes from the stored count for the affair id. An entry without an id gets
        // empty badge text.
        tile->setBadgeText(entry->szAffairId()
                               ? badgeText(counts->newMessageNumForAffairId(*entry->szAffairId()))
                               : std::string());
        tile->setAccessibilityLabel(title);
        // Each tile's index equals its entry's index in the group, and showBadge and
        // refreshStatistics depend on that.
        m_allTileView.push_back(std::move(tile));
    }
    tileWallView()->reloadData();
}

void CAffairListViewController::refreshStatistics(unsigned group) {
    // Works only while tiles show the group that is still selected, so a delayed or reappearing
    // request for another group is ignored.
    if (!m_showingTiles || group != m_curMenuIndex) return;
    const uint64_t generation = m_tileGeneration;
    std::weak_ptr<CAffairListViewController> weak = me();
    m_dataManager->updateStatisticDataForGroup(
        static_cast<int32_t>(group),
        [weak, generation](int32_t index, const Dictionary& subItems) {
            auto screen = weak.lock();
            // A report from before the latest rebuild fails the generation check. A report whose
            // index lies outside the tiles is also dropped, and any other report replaces the
            // sub-items of one tile.
            if (!screen || screen->m_tileGeneration != generation) return;
            if (index < 0 || static_cast<size_t>(index) >= screen->m_allTileView.size()) return;
            screen->m_allTileView[static_cast<size_t>(index)]->updateSubItems(subItems);
        },
        nullptr);
}

// --- Tile wall -----------------------------------------------------------------------------

unsigned CAffairListViewController::numberOfTilesInTileWallView(CTileWallView& /*wall*/) {
    return static_cast<unsigned>(m_allTileView.size());
}

std::shared_ptr<CTileView> CAffairListViewController::tileWallViewTileAtIndex(
    CTileWallView& /*wall*/, unsigned index) {
    // An index past the tiles gives null.
    return index < m_allTileView.size() ? m_allTileView[index] : nullptr;
}

void CAffairListViewController::tileWallViewDidSelectedTileAtIndex(CTileWallView& /*wall*/,
                                                                   unsigned index) {
    auto entry = m_dataManager->data()->affairAtGroup(static_cast<int32_t>(m_curMenuIndex),
                                                      static_cast<int32_t>(index));
    // A child-group entry among affairs has no action.
    if (!entry || !entry->workflow()) return;
    const auto workflow = entry->workflow();
    // The stored count and the tile's badge are cleared before any action, even when the tap then
    // switches to another tab.
    if (entry->szAffairId())
        CAffairNewMessageManager::defMagager()->clearNewTagForAffairId(*entry->szAffairId());
    if (index < m_allTileView.size()) m_allTileView[index]->setBadgeText("");

    const std::string key = workflow->szKey().value_or("");
    if (key == kInfoKey) {
        TabSwitch tabSwitch;
        {
            std::lock_guard lock(affairListTabSwitchMutex);
            tabSwitch = affairListTabSwitch;
        }
        if (tabSwitch) {
            tabSwitch(1);
        } else {
            ConsoleLog::write("affair list: no tab view to show the information tab");
        }
        return;
    }
    if (key == kMapKey) {
        // The map gets a dictionary with a fixed first key and an empty value, then "affairName"
        // set to the workflow name before its first space. "Roads north" gives "Roads". Without a
        // parent controller nothing happens.
        auto param = std::make_shared<CSwitchViewParam>();
        auto list = std::make_shared<CQueueDictionary>();
        list->addKey(Value("地图"), Value(""));
        const auto parts =
            text::componentsSeparatedByString(workflow->szWorkflowname().value_or(""), " ");
        if (!parts.empty()) list->addKey(Value("affairName"), Value(parts.front()));
        param->setQdParam(list);
        if (auto parent = superViewController()) parent->switchViewNext(kMapViewId, param);
        return;
    }
    openAffair(*workflow);
}

void CAffairListViewController::openAffair(const CWorkflowObj& workflow) {
    auto param = std::make_shared<CSwitchViewParamForRT>();
    // The previous screen id is this view's tag when the controller has a non-zero previous id,
    // and kTabViewId otherwise. Without a context the enterprise number is 0.
    param->setPrevVclID(prevVclID() != 0 ? static_cast<int32_t>(view()->tag()) : kTabViewId);
    param->setGuid(workflow.workflowid());
    param->setM_workflowcreatedate(workflow.dtCreatetime());
    const auto context = CContext::GetContext();
    param->setM_nEnterprisenumber(context ? context->m_nEnterprisenumber() : 0);
    if (auto parent = superViewController()) parent->switchViewNext(kAffairBrowserId, param);
}

void CAffairListViewController::tileWallViewStartRefreshing(CTileWallView& /*wall*/) {
    downloadAffairList();
}

// --- Fold list, drop-down, menu ------------------------------------------------------------

void CAffairListViewController::PullRefreshFoldList() {
    downloadAffairList();
}

void CAffairListViewController::FoldListAttrsDidSelectRowAtIndexPath(CFoldList& list,
                                                                     const Dictionary& /*attrs*/,
                                                                     const NSIndexPath& indexPath) {
    // The row is deselected first. Only lists with the disclosure accessory set in foldList() open
    // an affair, with the section naming the child group and the row its cell.
    list.deselectRowAtIndexPath(indexPath);
    if (list.tableViewCellaccessoryType() != CFoldList::kAccessoryDisclosure) return;
    auto entry = m_dataManager->data()->affairAtGroup(static_cast<int32_t>(m_curMenuIndex),
                                                      static_cast<int32_t>(indexPath.section()),
                                                      static_cast<int32_t>(indexPath.row()));
    if (entry && entry->workflow()) openAffair(*entry->workflow());
}

void CAffairListViewController::dropdownTipButtonClick(CDropdownTipButton& /*button*/) {
    affairGroupMenu()->show();
}

void CAffairListViewController::popupMenuViewDidSelectTitleAtIndex(CPopupMenuView& menu,
                                                                   unsigned row) {
    // The menu closes even when the same row is chosen. Choosing the same row, or a row past the
    // names, changes nothing.
    menu.dismiss();
    if (row == m_curMenuIndex) return;
    const auto names = m_dataManager->data()->affairGroupNames();
    if (row >= names.size()) return;
    // The index is stored before the view is rebuilt, so the statistics scheduled by
    // updateViewToGroup pass the selected-group check.
    m_curMenuIndex = row;
    updateViewToGroup(row);
    affairGroupTipBtn()->setText(names[row], true);
}

// --- New-affair badges -----------------------------------------------------------------------

void CAffairListViewController::reciveNewAffairTag(const Notification& notification) {
    // Reads the id and the count under the keys that CAffairNewMessageManager posts them with.
    const std::string affairId =
        notification.userInfo[CAffairNewMessageManager::kAffairIdKey].stringValue();
    const int64_t count = notification.userInfo[CAffairNewMessageManager::kValueKey].integerValue();
    showBadge(affairId, count);
}

void CAffairListViewController::showBadge(const std::string& affairId, int64_t count) {
    // Badges are set only while tiles show. The first entry with a matching id gets the badge, and
    // an id not in the group does nothing.
    if (!m_showingTiles) return;
    const auto entries =
        m_dataManager->data()->affairsAtGroup(static_cast<int32_t>(m_curMenuIndex));
    for (size_t index = 0; index < entries.size(); ++index) {
        if (entries[index]->szAffairId() != affairId) continue;
        if (index < m_allTileView.size()) m_allTileView[index]->setBadgeText(badgeText(count));
        return;
    }
}

// --- Appearing -----------------------------------------------------------------------------

void CAffairListViewController::viewControllerDidMoveLeftToCenter() {
    CTileWallViewController::viewControllerDidMoveLeftToCenter();
    // Statistics are asked for again whenever the screen comes back to the centre.
    refreshStatistics(m_curMenuIndex);
}

void CAffairListViewController::viewControllerDidTapReAppear() {
    CTileWallViewController::viewControllerDidTapReAppear();
    // The same happens on a repeated tap of the tab, and refreshStatistics ignores both while the
    // fold list shows.
    refreshStatistics(m_curMenuIndex);
}
