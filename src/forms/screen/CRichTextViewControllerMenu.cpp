// The form screen's right button and the services it gives the menu steps it runs: progress,
// touches, links and returns, refreshes, queries, values and the tab control.

#include "CAffairBrowserViewController.h"
#include "CContext.h"
#include "CCustomNavigationBar.h"
#include "CDispatchHelpers.h"
#include "CFoldListRT.h"
#include "CMenuRTAtt.h"
#include "COperationQueueShell.h"
#include "CRichTextControlAtts.h"
#include "CRichTextCtrlQuery.h"
#include "CRichTextCtrlTypes.h"
#include "CRichTextMenu.h"
#include "CRichTextParse.h"
#include "CRichTextViewController.h"
#include "CRowObj.h"
#include "CSMSRTAtt.h"
#include "CStaticTextRTAtt.h"
#include "CStatisticsRT.h"
#include "CTabRT.h"
#include "UIColor.h"

namespace {

// The same main-thread release as the loaders use: an empty block that owns the given references,
// so objects whose last reference it holds are freed on the main thread.
template <class... T>
void richTextMenuReleaseOnMain(std::shared_ptr<T>... objects) {
    dispatchMainThread(false, [held = std::make_tuple(std::move(objects)...)] {});
}

std::shared_ptr<CMenuItem> richTextMenuItemAt(const std::shared_ptr<CRichTextFrameAtt>& model,
                                              int index) {
    const auto menu = model ? model->m_menu() : nullptr;
    // A negative or out-of-range index gives null rather than an error.
    if (!menu || index < 0 || static_cast<size_t>(index) >= menu->m_arMenuitem().size())
        return nullptr;
    return menu->m_arMenuitem()[static_cast<size_t>(index)];
}

std::shared_ptr<CMenuItem> richTextMenuItemTitled(const std::shared_ptr<CRichTextFrameAtt>& model,
                                                  const std::optional<std::string>& title) {
    const auto menu = model ? model->m_menu() : nullptr;
    if (!menu) return nullptr;
    // The first item with an equal title wins; an absent title matches an item whose title is also
    // absent.
    for (const auto& item : menu->m_arMenuitem())
        if (item && item->m_szTitle() == title) return item;
    return nullptr;
}

// Runs a query attached to the manager, so that leaving the screen stops it; a manager that
// no longer takes requests answers as a cancelled query.
template <class Query, class Run>
int richTextMenuAttachedQuery(const std::shared_ptr<CBusinessMessageManager>& manager, Run&& run) {
    auto query = CDataOperationManager::initWithDataOperationManagerDelegate<Query>({}, manager);
    // run is not called when the query cannot be created, and the query is detached after run
    // whatever it returns.
    if (!query) return CRichTextViewController::kResultCancelled;
    const int result = run(*query);
    manager->detachDataOperationManager({query});
    return result;
}

// The sheet value of the key, "" when the sheet has none.
std::string richTextMenuSheetValue(const std::shared_ptr<CQueueDictionary>& sheet,
                                   const std::string& key) {
    const auto pair = sheet ? sheet->kvPairAtKey(Value(key)) : nullptr;
    // A missing sheet or key gives "", so a key the reload did not take compares as "".
    return pair ? pair->idValue().stringValue() : std::string();
}

// What the person entered on the shown page while its reload was being prepared: each control
// of the new page whose key has another value now than when the reload took the values gets
// the value of now. A control nobody touched meanwhile keeps what the reload set for it.
void richTextMenuKeepLaterEntries(const CRichTextFrameAtt& model,
                                  const std::shared_ptr<CQueueDictionary>& taken,
                                  const std::shared_ptr<CQueueDictionary>& now) {
    // For example, if the reload took "3" for a key and the shown page now holds "5", the new page
    // gets "5". If it still holds "3", the reload's own value stays.
    if (!now) return;
    model.EnumRichTextCtrlAtt([&](const std::shared_ptr<CRichTextCtrlAtt>& att, bool&) {
        const std::string key = att->m_szKey().value_or("");
        if (key.empty() || !now->kvPairAtKey(Value(key))) return;
        const std::string value = richTextMenuSheetValue(now, key);
        if (value == richTextMenuSheetValue(taken, key)) return;
        att->SetText(value, kRTValueSheet);
    });
}

}  // namespace

// ---- The right button -------------------------------------------------------------------------

void CRichTextViewController::richTextView(
    CRichText& /*richtext*/, const std::vector<std::shared_ptr<CVisibleMenuMap>>& items) {
    updateMenuItems(items);
}

void CRichTextViewController::updateMenuItems(
    const std::vector<std::shared_ptr<CVisibleMenuMap>>& items) {
    // Hiding leaves the previously stored entries in m_menuItems; only a shown button takes the
    // new list.
    const bool show = !items.empty() && !isPreview();
    if (rbtnItem() && rbtnItem()->customview()) rbtnItem()->customview()->setHidden(!show);
    if (!show) return;
    m_menuItems = items;
    showMenuTitles();
}

void CRichTextViewController::showMenuTitles() {
    if (!rbtnItem()) return;
    // A single entry gives its own title; an empty list or several entries show kMenuText.
    if (m_menuItems.size() == 1)
        rbtnItem()->setM_szTitle(m_menuItems.front()->m_szTitle().value_or(""));
    else
        rbtnItem()->setM_szTitle(std::string(kMenuText));
}

bool CRichTextViewController::isShowRightMenu() {
    const auto model = m_page ? m_page->m_attribute() : nullptr;
    // The screen's own page decides first; only a page without visible menu entries falls back to
    // the top child screen's page. Preview hides the button in both cases.
    bool show = model && !model->m_arVisiblemenumap().empty();
    if (!show) {
        const auto child = topChildFormScreen();
        const auto childModel = child && child->m_page ? child->m_page->m_attribute() : nullptr;
        show = childModel && !childModel->m_arVisiblemenumap().empty();
    }
    show = show && !isPreview();
    // Besides answering, this shows or hides the button as a side effect.
    if (rbtnItem() && rbtnItem()->customview()) rbtnItem()->customview()->setHidden(!show);
    return show;
}

void CRichTextViewController::ResetMenuItem() {
    m_menuItems.clear();
    const auto child = topChildFormScreen();
    // The top child screen's page, when there is one, supplies the entries instead of this
    // screen's page.
    const auto page = child ? child->m_page : m_page;
    if (page) {
        page->ResignFirstResponder();
        if (const auto model = page->m_attribute()) m_menuItems = model->m_arVisiblemenumap();
    }
    showMenuTitles();
}

void CRichTextViewController::barRightBtnClick(Object* /*sender*/) {
    // A tap while the chosen item still runs, or while the screen leaves, would start the
    // same steps (a second submission) on a screen that is already going.
    if (m_menuItems.empty() || m_runningMenuItem || m_movingOut) return;
    // Editing ends on both pages before any step runs.
    if (m_page) m_page->ResignFirstResponder();
    if (const auto child = topChildFormScreen(); child && child->m_page)
        child->m_page->ResignFirstResponder();
    // A single entry runs at once without a sheet.
    if (m_menuItems.size() == 1) {
        chooseMenuEntry(0);
        return;
    }
    std::vector<std::string> titles;
    for (const auto& entry : m_menuItems) titles.push_back(entry->m_szTitle().value_or(""));
    auto sheet = std::make_shared<UIActionSheet>(
        std::string(), std::weak_ptr<UIActionSheetDelegate>(sharedScreen()),
        std::string(kCancelText), std::string(), std::move(titles));
    // The sheet is kept in m_sheet, and it reports back through a weak delegate reference.
    m_sheet = sheet;
    sheet->showInView(view().get());
}

void CRichTextViewController::actionSheetDidDismiss(UIActionSheet& /*sheet*/, long buttonIndex) {
    chooseMenuEntry(buttonIndex);
}

void CRichTextViewController::chooseMenuEntry(long index) {
    // Checked again because the sheet answers some time after the tap.
    if (m_runningMenuItem || m_movingOut) return;
    // An index outside the stored entries starts nothing.
    if (m_menuItems.empty() || index < 0 || static_cast<size_t>(index) >= m_menuItems.size())
        return;
    const auto entry = m_menuItems[static_cast<size_t>(index)];
    const auto child = topChildFormScreen();
    if (!child) {
        // Without child screens, the entry's m_nMenuindex names the item in the page's current
        // frame attribute.
        const auto item = richTextMenuItemAt(m_page ? m_page->currentRTFrameAtt() : nullptr,
                                             entry->m_nMenuindex());
        if (!item) return;
        const std::weak_ptr<CRichTextViewController> weak = sharedScreen();
        // The item runs from this tap on: the touch cover of its steps comes only when the
        // run has started on its thread, and taps that the window delivers before that
        // must not start it again.
        m_runningMenuItem = true;
        dispatchOffMainThread([weak, item] {
            auto screen = weak.lock();
            if (!screen) return;
            // The steps run on this loading thread; the flag is cleared afterwards through the
            // main queue.
            screen->MenuResponse(item);
            endMenuItemRunOnMain(std::move(screen));
        });
        return;
    }
    // Embedded page screens: an entry this page offers too runs on every page screen.
    using Run = std::pair<std::weak_ptr<CRichTextViewController>, std::shared_ptr<CMenuItem>>;
    std::vector<Run> runs;
    const auto model = m_page ? m_page->m_attribute() : nullptr;
    bool shared = false;
    if (model) {
        // The entry counts as shared when this screen's page offers a visible entry with the same
        // title.
        for (const auto& own : model->m_arVisiblemenumap())
            if (own && own->m_szTitle() == entry->m_szTitle()) shared = true;
    }
    if (shared) {
        // Each tab screen whose page has an item with that title runs it, in m_tabScreens order.
        // An entry that is not shared runs only on the top child, by index.
        for (const auto& screen : m_tabScreens) {
            const auto page = std::dynamic_pointer_cast<CRichTextViewController>(screen);
            if (!page || !page->m_page) continue;
            if (auto item = richTextMenuItemTitled(page->m_page->m_attribute(), entry->m_szTitle()))
                runs.emplace_back(page, std::move(item));
        }
    } else if (child->m_page) {
        if (auto item = richTextMenuItemAt(child->m_page->m_attribute(), entry->m_nMenuindex()))
            runs.emplace_back(child, std::move(item));
    }
    if (runs.empty()) return;
    m_runningMenuItem = true;
    const std::weak_ptr<CRichTextViewController> weakSelf = sharedScreen();
    // All runs go one after another in a single queued operation, so one screen's steps end before
    // the next screen's begin.
    COperationQueueShell::AddOperationWithBlock([runs, weakSelf] {
        for (const auto& [weak, item] : runs) {
            auto screen = weak.lock();
            if (!screen) continue;
            screen->MenuResponse(item);
            richTextMenuReleaseOnMain(std::move(screen));
        }
        // The flag belongs to this screen, so it is cleared once, after every run has ended.
        if (auto self = weakSelf.lock()) endMenuItemRunOnMain(std::move(self));
    });
}

void CRichTextViewController::endMenuItemRunOnMain(
    std::shared_ptr<CRichTextViewController> screen) {
    // On the main queue, after the blocks the steps posted there (a return among them): a
    // screen that leaves is marked leaving before its button takes taps again. The screen
    // is let go there too.
    dispatchMainQueueAsync([screen = std::move(screen)] { screen->m_runningMenuItem = false; });
}

// The model is read on the main thread. A new CRichTextMenu is made for each run, holds this
// screen only weakly, and runs on the caller's thread.
void CRichTextViewController::MenuResponse(const std::shared_ptr<CMenuItem>& item) {
    if (!item) return;
    std::shared_ptr<CRichTextFrameAtt> model;
    dispatchMainThread(true, [&] { model = m_page ? m_page->currentRTFrameAtt() : nullptr; });
    auto menu = std::make_shared<CRichTextMenu>();
    menu->setM_delegate(std::weak_ptr<CRichTextMenuDelegate>(sharedScreen()));
    menu->MenuResponse(model, item);
}

void CRichTextViewController::EventMenuResponse(const std::shared_ptr<CMenuItem>& item) {
    // Runs started through this path are serialized on m_menulock; the right-button path does not
    // take this lock.
    std::lock_guard lock(m_menulock);
    MenuResponse(item);
}

// ---- Menu-step services -----------------------------------------------------------------------

void CRichTextViewController::setTouchesEnabled(bool enable) {
    auto target = parentFormScreen();
    // An embedded screen covers its parent screen's view, so the whole form stops taking touches.
    const auto view = target ? target->view() : this->view();
    if (!enable) {
        // Each disable adds one more clear cover over the view's bounds, and one enable removes
        // every tagged cover. Two disables therefore need only one enable.
        auto cover = std::make_shared<UIView>(view->bounds());
        cover->setBackgroundColor(UIColor::clearColor());
        cover->setTag(kTouchCoverTag);
        view->addSubview(cover);
        return;
    }
    // The subviews are copied before the loop, so removing covers does not change the list being
    // walked.
    const auto subviews = view->subviews();
    for (const auto& sub : subviews)
        if (sub->tag() == kTouchCoverTag) sub->removeFromSuperview();
}

void CRichTextViewController::RichTextMenuUserInteractionEnabled(CRichTextMenu& /*menu*/,
                                                                 bool enable) {
    // The step waits until the cover is added or removed on the main thread.
    dispatchMainThread(true, [&] { setTouchesEnabled(enable); });
}

bool CRichTextViewController::RichTextMenuIsTopViewController(CRichTextMenu& /*menu*/) {
    bool top = false;
    // The answer is taken on the main thread and the step waits for it.
    dispatchMainThread(true, [&] { top = CViewBaseViewController::isTopViewController(self()); });
    return top;
}

void CRichTextViewController::RichTextMenuCreateShowProgressViewPanel(CRichTextMenu& /*menu*/,
                                                                      const std::string& title) {
    beginProgressViewPanel(title);
}

void CRichTextViewController::RichTextMenuEndProgressViewPanel(CRichTextMenu& /*menu*/) {
    endProgressViewPanel();
}

void CRichTextViewController::RichTextMenuResponseLinkClick(
    CRichTextMenu& /*menu*/, const std::shared_ptr<CStaticTextRTAtt>& link) {
    const std::weak_ptr<CRichTextViewController> weak = sharedScreen();
    // The link opens later on the main thread; a screen closed meanwhile ignores it.
    dispatchMainThread(false, [weak, link] {
        if (const auto screen = weak.lock()) screen->ResponseLinkClick(link, false);
    });
}

void CRichTextViewController::RichTextMenuReturnPrevView(CRichTextMenu& /*menu*/) {
    const std::weak_ptr<CRichTextViewController> weak = sharedScreen();
    // Posted to the main queue, so the return runs after the blocks the step posted before it. An
    // embedded screen returns through its parent.
    dispatchMainQueueAsync([weak] {
        const auto screen = weak.lock();
        if (!screen) return;
        if (const auto parent = screen->parentFormScreen())
            parent->ReturnPrevView();
        else
            screen->ReturnPrevView();
    });
}

void CRichTextViewController::RichTextMenuReturnPrevViewFinish(CRichTextMenu& /*menu*/) {
    const std::weak_ptr<CRichTextViewController> weak = sharedScreen();
    dispatchMainQueueAsync([weak] {
        const auto screen = weak.lock();
        // A screen already moving out switches nothing.
        if (!screen || screen->isMovingOut()) return;
        const auto parent = screen->parentFormScreen();
        // The browser is the parent screen's container for an embedded screen, otherwise this
        // screen's own.
        const auto browser = parent ? parent->superViewController() : screen->superViewController();
        if (browser) browser->switchViewPrev(kAffairBrowserViewID, nullptr);
    });
}

void CRichTextViewController::RichTextMenuRefresh(CRichTextMenu& /*menu*/) {
    const std::weak_ptr<CRichTextViewController> weak = sharedScreen();
    // The refresh starts later on the main queue; a screen already released is skipped.
    dispatchMainQueueAsync([weak] {
        if (const auto screen = weak.lock()) screen->RefreshPage();
    });
}

void CRichTextViewController::RichTextMenuRefreshPartial(CRichTextMenu& /*menu*/) {
    const std::weak_ptr<CRichTextViewController> weak = sharedScreen();
    dispatchMainQueueAsync([weak] {
        if (const auto screen = weak.lock()) screen->RefreshPagePartial();
    });
}

int CRichTextViewController::RichTextMenuLoadQueryDSByControl(
    CRichTextMenu& /*menu*/, int enterprisenumber, const std::shared_ptr<CDataSource>& ds,
    ObjectArray<CDictionaryObj>& ikv, Output& output, ErrorPtr* error) {
    // Attached to the screen's manager, so leaving the screen stops this query.
    return richTextMenuAttachedQuery<CRichTextCtrlQuery>(m_bm(), [&](CRichTextCtrlQuery& q) {
        return q.LoadQueryDSByControl(ds, enterprisenumber, ikv, output, error);
    });
}

int CRichTextViewController::RichTextMenuCtrlQueryIkv(int enterprisenumber,
                                                      const std::shared_ptr<CQueueDictionary>& ikv,
                                                      const std::shared_ptr<CDataSource>& ds,
                                                      Output& output, ErrorPtr* error) {
    return richTextMenuAttachedQuery<CRichTextCtrlQuery>(m_bm(), [&](CRichTextCtrlQuery& q) {
        // The same attached query, with ready conditions and a data source.
        return q.CtrlQuery(enterprisenumber, ikv, ds, output, error);
    });
}

int CRichTextViewController::RichTextMenuCtrlQueryEnterprisenumber(
    CRichTextMenu& /*menu*/, int enterprisenumber, const std::shared_ptr<CRichTextFrameAtt>& page,
    const std::string& dsid, Output& output, ErrorPtr* /*error*/) {
    // The error pointer is not passed to the query, so this path reports no error object.
    return richTextMenuAttachedQuery<CRichTextCtrlQuery>(m_bm(), [&](CRichTextCtrlQuery& q) {
        return q.CtrlQuery(enterprisenumber, dsid, page, output);
    });
}

void CRichTextViewController::RichTextMenuManualQuery(
    CRichTextMenu& /*menu*/, const std::shared_ptr<CRichTextFrameAtt>& page) {
    Query(page);
}

void CRichTextViewController::RichTextMenuMapKeyValue(CRichTextMenu& /*menu*/,
                                                      const Dictionary& keyValue) {
    // Values are merged under m_stateMutex; a key already present takes the new value.
    std::lock_guard lock(m_stateMutex);
    for (const auto& [key, value] : keyValue.entries()) m_mapDic.set(key, value);
}

std::shared_ptr<CWorkflowObj> CRichTextViewController::RichTextMenuGetWorkflowObj(
    CRichTextMenu& /*menu*/) {
    return m_wfobj();
}

void CRichTextViewController::RichTextMenuSetLogicExpressCaleValue(
    CRichTextMenu& /*menu*/, const std::string& key, const std::optional<std::string>& value) {
    // The value is set on the main thread, and the step waits for it.
    dispatchMainThread(true, [&] {
        const auto model = m_page ? m_page->currentRTFrameAtt() : nullptr;
        if (model) model->setValueFromKey(key, value, kRTValueLookup);
    });
}

void CRichTextViewController::RichTextMenuSetStatisticsCaleValue(CRichTextMenu& /*menu*/,
                                                                 const std::string& key,
                                                                 const std::string& value) {
    dispatchMainThread(true, [&] {
        const auto model = m_page ? m_page->currentRTFrameAtt() : nullptr;
        if (!model) return;
        std::shared_ptr<CStatisticsRTAtt> found;
        // The first statistics control with the key is used. Its view shows the value when it has
        // one; otherwise the value goes to the attribute.
        model->EnumRichTextCtrlAtt([&](const std::shared_ptr<CRichTextCtrlAtt>& att, bool& goOn) {
            if (att->m_nCtrltype() != kRTCtrlStatistics || att->m_szKey() != key) return;
            found = std::dynamic_pointer_cast<CStatisticsRTAtt>(att);
            goOn = false;
        });
        if (!found) return;
        if (const auto ctrl = std::dynamic_pointer_cast<CStatisticsRT>(found->m_rtctrl()))
            ctrl->SetStatisticsRTText(found, value);
        else
            found->SetText(value, kRTValueLookup);
    });
}

void CRichTextViewController::RichTextMenuEvaluate(CRichTextMenu& /*menu*/, const Output& output) {
    // Without rows nothing is set and no message is filled.
    if (!output || !output->arOutput()) return;
    std::shared_ptr<CRichTextFrameAtt> model;
    std::vector<std::shared_ptr<CRichTextCtrlAtt>> messages;
    dispatchMainThread(true, [&] {
        model = m_page ? m_page->currentRTFrameAtt() : nullptr;
        if (!model) return;
        // Each cell's code is matched against control keys and its name becomes that control's
        // text. A code without a control is skipped, and the first control with the key wins.
        for (const auto& row : *output->arOutput()) {
            if (!row) continue;
            row->FindColValue([&](const std::optional<std::string>& code,
                                  const std::optional<std::string>& name, bool&) {
                if (!code) return;
                std::shared_ptr<CRichTextCtrlAtt> found;
                model->EnumRichTextCtrlAtt(
                    [&](const std::shared_ptr<CRichTextCtrlAtt>& att, bool& goOn) {
                        if (att->m_szKey() != code) return;
                        found = att;
                        goOn = false;
                    });
                if (!found) return;
                if (const auto ctrl = found->m_rtctrl())
                    ctrl->SetText(name, kRTValueLookup);
                else
                    found->SetText(name, kRTValueLookup);
                const auto ds = found->m_szDs();
                // Message controls with a data source are collected once each, however many cells
                // named them.
                if (found->m_nCtrltype() == kRTCtrlSMS && ds && !ds->empty() &&
                    std::find(messages.begin(), messages.end(), found) == messages.end())
                    messages.push_back(found);
            });
        }
    });
    // The recipients of a text message follow the values just set; the query runs here, on
    // the step's thread, not on the main thread.
    for (const auto& att : messages) {
        // The callback holds the message only weakly, so a page replaced meanwhile is not kept
        // alive or written to.
        const std::weak_ptr<CSMSRTAtt> sms = std::dynamic_pointer_cast<CSMSRTAtt>(att);
        FillSMSRTByDataSource(model, att, [sms](const Output& rows) {
            dispatchMainThread(true, [&] {
                if (const auto message = sms.lock()) message->setMessageWithDataSource(rows);
            });
        });
    }
}

void CRichTextViewController::RichtextMenuModiftyTabItemState(CRichTextMenu& /*menu*/, int state) {
    const std::weak_ptr<CRichTextViewController> weak = sharedScreen();
    // The change waits for the main queue and is skipped when the page has no tab control.
    dispatchMainQueueAsync([weak, state] {
        const auto screen = weak.lock();
        const auto tab = screen && screen->m_page ? screen->m_page->getTabRT() : nullptr;
        if (tab) tab->ModifyTabItemState(state);
    });
}

void CRichTextViewController::RichtextMenuTabNextItem(CRichTextMenu& /*menu*/) {
    const std::weak_ptr<CRichTextViewController> weak = sharedScreen();
    dispatchMainQueueAsync([weak] {
        const auto screen = weak.lock();
        const auto tab = screen && screen->m_page ? screen->m_page->getTabRT() : nullptr;
        // The same deferred path as the state change, moving on to the next tab item.
        if (tab) tab->SwitchNextItem();
    });
}

void CRichTextViewController::richTextMenu(CRichTextMenu& /*menu*/,
                                           const std::shared_ptr<CDataSourceMessageInputObj>& input,
                                           const std::shared_ptr<CMessageInstanceObj>& message,
                                           const Value& result) {
    const auto browser = m_browser();
    const auto listener = browser ? browser->delegate().lock() : nullptr;
    // The upload result goes on only to a browser delegate that answers UploadData; otherwise it
    // is dropped.
    if (!listener || !listener->responds(CAffairBrowserViewControllerDelegateOp::UploadData))
        return;
    listener->affairBrowserViewController(*browser, *this, input, message, result);
}

// ---- Refreshes --------------------------------------------------------------------------------

void CRichTextViewController::RefreshPage() {
    const auto page = m_page;
    if (!page) return;
    page->ResignFirstResponder();
    // Pending requests of the shown page are cancelled before it is rebuilt.
    page->CancelRequest();
    // A tabbed page recreates only its current tab view and does not parse again.
    if (const auto tab = page->getTabRT()) {
        tab->recreatedRichTextViewIndex(tab->currentRichTextViewIndex());
        return;
    }
    const auto oldModel = page->m_attribute();
    if (!oldModel) return;
    // The values are taken now, on the main thread, before the shown page can change.
    const auto values = oldModel->GetAllKeyValueForSheet(true, false);
    const auto workflow = m_wfobj();
    const auto context = CContext::GetContext();
    // Built as user path + "/ent/" + enterprise number + "/dsmultimedia/"; without a context this
    // becomes "/ent/0/dsmultimedia/".
    const std::string mediaFolder = (context ? context->m_szUserpath() : std::string()) + "/ent/" +
                                    std::to_string(context ? context->m_nEnterprisenumber() : 0) +
                                    "/dsmultimedia/";
    const std::weak_ptr<CRichTextViewController> weak = sharedScreen();
    // Reading the definition and the fills query the tables: off the main thread.
    dispatchOffMainThread([weak, oldModel, values, workflow, mediaFolder] {
        auto screen = weak.lock();
        if (!screen) return;
        CRichTextParse parser;
        auto model = parser.Parse(workflow ? workflow->szRtxt().value_or("") : std::string(),
                                  [&](const std::shared_ptr<CRichTextFrameAtt>& made) {
                                      made->setM_szDsmultimediafolderpath(mediaFolder);
                                      if (values && values->count() > 0)
                                          made->SetKeyValueFromLastSheet(*values);
                                  });
        // On a parse error the screen is let go on the main thread and the shown page stays as it
        // is.
        if (parser.parseError() || !model) {
            richTextMenuReleaseOnMain(std::move(screen));
            return;
        }
        model->setM_workFlowObj(workflow);
        // The data sources are queried on this loading thread, before the page reaches the main
        // thread.
        screen->fillAttributesFromDataSources(model);
        dispatchMainThread(false, [screen = std::move(screen), model, oldModel, values] {
            // The shown page took touches and typing while the new one was prepared: what
            // was entered meanwhile is not dropped with it. The page shown now is read, not
            // the one the values were taken from: another reload that ended meanwhile has
            // replaced that one, and the person went on on its page.
            const auto shown = screen->m_page ? screen->m_page->m_attribute() : nullptr;
            richTextMenuKeepLaterEntries(
                *model, values, (shown ? shown : oldModel)->GetAllKeyValueForSheet(true, false));
            // Only a full-screen page carries over the old page's marks.
            if (model->m_nQ() & kFormPageFullScreen) {
                // The visibility and query marks that steps gave the old page stay.
                model->setM_nQ(oldModel->m_nQ());
                // Each keyed control takes the visibility and query marks of the first old control
                // with the same key; controls without a key or without an old match keep their new
                // marks.
                model->EnumRichTextCtrlAtt(
                    [&](const std::shared_ptr<CRichTextCtrlAtt>& att, bool&) {
                        if (!att->m_szKey()) return;
                        std::shared_ptr<CRichTextCtrlAtt> old;
                        oldModel->EnumRichTextCtrlAtt(
                            [&](const std::shared_ptr<CRichTextCtrlAtt>& candidate, bool& goOn) {
                                if (candidate->m_szKey() != att->m_szKey()) return;
                                old = candidate;
                                goOn = false;
                            });
                        if (!old) return;
                        att->setM_szVisible(old->m_szVisible());
                        att->setM_nQ(old->m_nQ());
                    });
            }
            // The structure is rebuilt after the carried-over marks, and before the page is
            // created from it.
            CRichTextParse::rebuildStructureForFrameAtt(model);
            screen->CreateRichText(model);
        });
    });
}

void CRichTextViewController::RefreshPagePartial() {
    if (!m_page) return;
    const auto tab = m_page->getTabRT();
    // In a tabbed page only the current tab view is searched.
    const auto page = tab ? tab->currentTextView() : m_page;
    std::vector<std::shared_ptr<CFoldListRT>> foldLists;
    if (page) {
        page->EnumRichTextCtrl([&](const std::shared_ptr<CRichTextCtrl>& ctrl, bool&) {
            if (auto fold = std::dynamic_pointer_cast<CFoldListRT>(ctrl))
                foldLists.push_back(std::move(fold));
        });
    }
    // A page without fold lists is refreshed as a whole instead.
    if (foldLists.empty()) {
        RefreshPage();
        return;
    }
    for (const auto& fold : foldLists) {
        // Each fold list cancels its requests before its open content loads again.
        fold->CancelRequest();
        reloadFoldListContent(*fold);
    }
}

void CRichTextViewController::reloadFoldListContent(CFoldListRT& foldList) {
    foldList.reloadCurrectUnfoldContent();
}

// ---- Busy states ------------------------------------------------------------------------------

void CRichTextViewController::setBusyTouches(bool enable) {
    const auto weak = std::weak_ptr<CRichTextViewController>(sharedScreen());
    // The change is posted to the main thread and skipped when the screen has gone.
    dispatchMainThread(false, [weak, enable] {
        const auto screen = weak.lock();
        if (!screen) return;
        const auto container = screen->superViewController();
        const bool inBrowser =
            std::dynamic_pointer_cast<CAffairBrowserViewController>(container) || !container;
        const auto view = inBrowser ? screen->view() : container->view();
        view->setUserInteractionEnabled(enable);
    });
}

void CRichTextViewController::BeginProcessingImage() {
    const std::weak_ptr<CRichTextViewController> weak = sharedScreen();
    // The touches go off through the block handed to the panel, behind a weak reference.
    beginProgressViewPanel(kProcessingImage, [weak] {
        if (const auto screen = weak.lock()) screen->setBusyTouches(false);
    });
}

void CRichTextViewController::EndProcessingImage() {
    const std::weak_ptr<CRichTextViewController> weak = sharedScreen();
    endProgressViewPanel([weak] {
        if (const auto screen = weak.lock()) screen->setBusyTouches(true);
    });
}

// The record control sends these from its conversion queue: the whole answer moves to the
// main thread behind a weak reference, so the worker neither touches views nor keeps (and
// last lets go of) a screen that was closed meanwhile.
void CRichTextViewController::BeginProcessingRecording() {
    const std::weak_ptr<CRichTextViewController> weak = sharedScreen();
    dispatchMainThread(false, [weak] {
        const auto screen = weak.lock();
        if (!screen) return;
        screen->beginProgressViewPanel(kProcessingRecording, [weak] {
            if (const auto busy = weak.lock()) busy->setBusyTouches(false);
        });
    });
}

void CRichTextViewController::EndProcessingRecording() {
    const std::weak_ptr<CRichTextViewController> weak = sharedScreen();
    dispatchMainThread(false, [weak] {
        const auto screen = weak.lock();
        if (!screen) return;
        screen->endProgressViewPanel([weak] {
            if (const auto idle = weak.lock()) idle->setBusyTouches(true);
        });
    });
}

void CRichTextViewController::TouchProgressView() {
    // Asks the manager to stop its requests; the completion result is ignored.
    if (const auto manager = m_bm()) manager->stopRequestAsyncComplete([](bool) {});
}
