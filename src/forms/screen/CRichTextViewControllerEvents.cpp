// The form screen's answers to what the user does in a page: control and page events, links,
// going back, tab pages, grid and chart hooks, the keyboard and the movement hooks.

#include <cctype>

#include "CAffairBrowserViewController.h"
#include "CAlertView.h"
#include "CCustomNavigationBar.h"
#include "CDispatchHelpers.h"
#include "CGUID.h"
#include "CKvPair.h"
#include "CMenuRTAtt.h"
#include "CMultipleLayerRT.h"
#include "COperationQueueShell.h"
#include "CRichTextControlAtts.h"
#include "CRichTextCtrlTypes.h"
#include "CRichTextViewController.h"

#include "CPositionRT.h"
#include "CStaticTextRTAtt.h"
#include "CTabRT.h"

namespace {

// Objects that live on the main thread are let go there.
template <class... T>
void richTextEventsReleaseOnMain(std::shared_ptr<T>... objects) {
    // The pointers are moved into the closure, so the caller's copies end up empty and these
    // references now end with the dispatched closure rather than in the calling scope. The empty
    // body only serves to carry them there.
    dispatchMainThread(false, [held = std::make_tuple(std::move(objects)...)] {});
}

// A GUID written as 8-4-4-4-12 hexadecimal digits, optionally in braces.
bool richTextEventsIsGuidText(std::string_view text) {
    // The braced form is 38 characters: the 36-character 8-4-4-4-12 text (32 digits and 4 dashes)
    // plus two braces, which are stripped here. A text with only one brace, or with braces at
    // another length, is passed unchanged and judged by isGUIDString.
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
    return CGUID::isGUIDString(text);
}

// Returns the first attribute whose id matches. Null entries are skipped, a null model gives
// nullptr, and when ids repeat the earliest entry wins.
std::shared_ptr<CRichTextCtrlAtt> richTextEventsFindAtt(
    const std::shared_ptr<CRichTextFrameAtt>& model, const std::string& id, int type) {
    // Event targets name controls of the page's own top-level list, not of nested pages.
    if (!model) return nullptr;
    for (const auto& att : model->m_arCtrlAtt()) {
        if (!att || att->m_szID() != id) continue;
        // A type of 0 accepts a control of any type. Any other value must equal the control's own
        // type.
        if (type != 0 && att->m_nCtrltype() != type) continue;
        return att;
    }
    return nullptr;
}

}  // namespace

// ---- Events -----------------------------------------------------------------------------------

void CRichTextViewController::OnClick(const Target& target, CRichTextCtrl& /*ctrl*/) {
    // Every control and page event funnels into OnCtrlEvent. The control or page argument is
    // ignored, so the target alone decides what runs.
    OnCtrlEvent(target);
}

void CRichTextViewController::OnChange(const Target& target, CRichTextCtrl& /*ctrl*/) {
    OnCtrlEvent(target);
}

void CRichTextViewController::OnSpecial1(const Target& target, CRichTextCtrl& /*ctrl*/) {
    OnCtrlEvent(target);
}

void CRichTextViewController::OnF(const Target& target, CRichTextCtrl& /*ctrl*/) {
    OnCtrlEvent(target);
}

void CRichTextViewController::OnValueChange(const Target& target, CRichTextCtrl& /*ctrl*/) {
    OnCtrlEvent(target);
}

// ExecuteSwitchMenuOp also raises this with a built menu-item target, to run a menu item handed in
// with the screen's parameters.
void CRichTextViewController::OnLoad(const Target& target, CRichText& /*richtext*/) {
    OnCtrlEvent(target);
}

void CRichTextViewController::OnBack(const Target& target, CRichText& /*richtext*/) {
    OnCtrlEvent(target);
}

void CRichTextViewController::OnCtrlEvent(const Target& target) {
    // A target without a type id names nothing, so it is ignored.
    if (!target || !target->m_szTargettypeid()) return;
    const std::string id = *target->m_szTargettypeid();
    const int kind = target->m_targettype();
    // Only menu items, link controls and position controls answer. Any other target kind returns
    // without effect.
    if (kind != kRTTargetMenuItem && kind != kRTTargetLinkCtrl && kind != kRTTargetPositionCtrl)
        return;
    // The page belongs to the main thread; an event from a loading thread looks it up there.
    std::shared_ptr<CRichTextFrameAtt> model;
    // The lambda captures model by reference, and model is read on the next line. This call is
    // therefore relied on to have run the block before it returns.
    dispatchMainThread(true, [&] { model = m_page ? m_page->currentRTFrameAtt() : nullptr; });
    if (!model) return;
    // Queued work holds only a weak reference. Each block locks it and does nothing once the
    // screen is gone.
    const std::weak_ptr<CRichTextViewController> weak = sharedScreen();
    if (kind == kRTTargetMenuItem) {
        std::shared_ptr<CMenuItem> item;
        if (const auto menu = model->m_menu()) {
            // The first menu item with the event's id is used. A page without a menu, or with no
            // such item, ends the event.
            for (const auto& candidate : menu->m_arMenuitem()) {
                if (candidate && candidate->m_szID() == id) {
                    item = candidate;
                    break;
                }
            }
        }
        if (!item) return;
        // An event raised by a finished load is already off the main thread: its item runs
        // there at once, after the load.
        if (!isMainThread()) {
            // Here the menu response runs at once, on the current thread.
            EventMenuResponse(item);
            return;
        }
        // On the main thread, the menu response is moved off it.
        dispatchOffMainThread([weak, item] {
            auto screen = weak.lock();
            if (!screen) return;
            screen->EventMenuResponse(item);
            // The locked screen is handed to the release helper. If this is the last reference,
            // the screen is then not destroyed on the background thread.
            richTextEventsReleaseOnMain(std::move(screen));
        });
        return;
    }
    if (kind == kRTTargetLinkCtrl) {
        // A link event accepts a control of any type with that id.
        const auto att = richTextEventsFindAtt(model, id, 0);
        if (!att) return;
        // An event-driven link passes false as the second argument, where direct taps pass true.
        // That flag reaches GetAllKeyValueForSheet as its second argument.
        dispatchMainQueueAsync([weak, att] {
            if (const auto screen = weak.lock()) screen->ResponseLinkClick(att, false);
        });
        return;
    }
    const auto position = std::dynamic_pointer_cast<CPositionRTAtt>(
        richTextEventsFindAtt(model, id, kRTCtrlPosition));
    if (!position) return;
    // A shown position control locates through itself so that its state line follows the
    // fix; a hidden one has only its attribute to locate with.
    dispatchMainQueueAsync([weak, position] {
        // The lock only checks that the screen still exists; the result is not kept.
        if (!weak.lock()) return;
        // A position attribute whose control exists as a CPositionRT is treated as shown.
        if (const auto control = std::dynamic_pointer_cast<CPositionRT>(position->m_rtctrl()))
            control->getPosition();
        else
            position->BeginLocation();
    });
}

// ---- Links ------------------------------------------------------------------------------------

void CRichTextViewController::LinkRTClick(CRichTextCtrl& ctrl) {
    // A direct tap passes the tapped control's own attribute with full set to true.
    ResponseLinkClick(ctrl.m_att(), true);
}

void CRichTextViewController::MultipleGroupRTItemClick(CRichTextCtrl& /*ctrl*/,
                                                       const Value& linkAtt) {
    // When the value does not hold a CRichTextCtrlAtt, objectAs gives null and the tap is dropped.
    if (const auto link = linkAtt.objectAs<CRichTextCtrlAtt>()) ResponseLinkClick(link, true);
}

void CRichTextViewController::MultipleFilterRTItemClick(
    CRichTextCtrl& /*ctrl*/, const std::shared_ptr<CStaticTextRTAtt>& linkAtt) {
    // The static-text attribute converts to its base pointer. A null one is dropped inside
    // ResponseLinkClick.
    ResponseLinkClick(linkAtt, true);
}

void CRichTextViewController::ListRTItemClick(CRichTextCtrl& /*ctrl*/,
                                              const std::shared_ptr<CStaticTextRTAtt>& linkAtt) {
    ResponseLinkClick(linkAtt, true);
}

void CRichTextViewController::TableChartRTPlotClick(
    CTableChartRT& /*chart*/, const std::shared_ptr<CStaticTextRTAtt>& linkAtt) {
    ResponseLinkClick(linkAtt, true);
}

void CRichTextViewController::TableGridRTClick(CTableGridRT& /*grid*/,
                                               const std::shared_ptr<CStaticTextRTAtt>& linkAtt) {
    ResponseLinkClick(linkAtt, true);
}

void CRichTextViewController::ResponseLinkClick(const std::shared_ptr<CRichTextCtrlAtt>& link,
                                                bool full) {
    // The local copy keeps the page alive through the parse callback, even if m_page is reset
    // meanwhile.
    const auto page = m_page;
    if (!page || !link) return;
    const auto self = sharedScreen();
    // ParseLinkString hands the callback a form id and the link's parameters. A zero return brings
    // up the missing-form alert below.
    const int parsed = page->ParseLinkString(link->m_szLink(), [&](const std::string& formId,
                                                                   const Dictionary& parameters) {
        const auto model = page->currentRTFrameAtt();
        // With no current model, the dictionary starts empty. Link parameters are added on top of
        // the sheet's values.
        auto values = model ? model->GetAllKeyValueForSheet(false, full)
                            : std::make_shared<CQueueDictionary>();
        values->addKvPairFromDictionary(parameters);
        // An embedded page's links are followed by the screen that holds it.
        auto receiver = parentFormScreen();
        if (!receiver) receiver = self;
        // Dynamic data loading on this page is cancelled before the link is followed.
        page->CancelLoadDynamicData();
        // The two flags become 1 or 0. Link tests cp against 1 and ts against 0.
        receiver->Link(formId, values, link->m_bCP() ? 1 : 0, link->m_bTS() ? 1 : 0, link->m_op());
    });
    if (parsed == 0) UIAlertViewExtend::showErrorMsg(kMissingForm);
}

void CRichTextViewController::Link(const std::string& target,
                                   const std::shared_ptr<CQueueDictionary>& keyvalue, int cp,
                                   int ts, int /*op*/) {
    const std::weak_ptr<CRichTextViewController> weak = sharedScreen();
    // The map target does not go through form lookup. It switches the browser's parent frame to
    // the map screen, recording the affair browser as the previous view.
    if (target == kMapTarget) {
        auto param = std::make_shared<CSwitchViewParam>();
        param->setPrevVclID(kAffairBrowserViewID);
        auto values = std::make_shared<CQueueDictionary>(kvPairClass<CKvPair>());
        values->setValue(Value(std::string(kMapTarget)), Value(std::string(kMapTarget)));
        dispatchMainThread(false, [weak, param, values] {
            const auto screen = weak.lock();
            if (!screen) return;
            const auto model = screen->m_page ? screen->m_page->m_attribute() : nullptr;
            // The page model is read on the main thread. With no page, a null model is stored as
            // the key.
            values->setValue(Value(model), Value("1"));
            param->setQdParam(values);
            const auto browser = screen->m_browser();
            const auto frame = browser ? browser->m_abvclparent() : nullptr;
            // With no browser or no parent frame, the map request is dropped silently.
            if (frame) frame->switchViewNext(kFormMapScreenViewID, param);
        });
        return;
    }
    // Only a well-formed form id is a target: anything else would read as the zero id and
    // return to an unrelated screen.
    if (!richTextEventsIsGuidText(target)) {
        dispatchMainThread(false, [] { UIAlertViewExtend::showErrorMsg(kMissingForm); });
        return;
    }
    // Converted only after the text passed the format check.
    const _GUID guid = CGUID::GUIDBytesWithGUIDString(target);
    auto param = std::make_shared<CSwitchViewParamForRT>();
    param->setM_nEnterprisenumber(m_enterprise);
    // With cp equal to 1, the link carries values forward. These are the given dictionary, or an
    // empty one, plus the pending entries of m_mapDic.
    if (cp == 1) {
        auto values = keyvalue ? keyvalue : std::make_shared<CQueueDictionary>();
        Dictionary handed;
        {
            // The pending map entries are taken under m_stateMutex and emptied. Each entry
            // therefore goes to one link only, and a later link gets none unless they are
            // refilled.
            std::lock_guard lock(m_stateMutex);
            handed = std::move(m_mapDic);
            // Reassigned after the move so that m_mapDic holds a known empty state, not a
            // moved-from one.
            m_mapDic = Dictionary();
        }
        // When keyvalue is not null, it is the caller's own dictionary, and these entries are
        // added to it in place.
        for (const auto& [key, value] : handed.entries()) values->setValue(value, Value(key));
        param->setQdParam(values);
    }
    dispatchMainThread(false, [weak, param, guid, ts] {
        const auto screen = weak.lock();
        if (!screen) return;
        const auto browser = screen->m_browser();
        // The value is -1 when there is no browser or no open dialog with this guid.
        const int32_t found = browser ? browser->FindAffairDlg(guid) : -1;
        // With ts set, the browser's bottom screen is reused instead of pushing a new one. If the
        // form is already open, its view and the bottom view swap places and tags, so the open
        // form becomes the bottom.
        if (ts != 0) {
            if (!browser) return;
            auto bottom = browser->getBottomViewController();
            if (found != -1) {
                const auto moved = browser->findViewControllerWithViewTag(found);
                const int from = browser->findViewIndexWithTag(found);
                const int to = bottom ? browser->findViewIndexWithTag(bottom->view()->tag()) : -1;
                // Example: found tag 7 at index 2, bottom tag 3 at index 0. Subviews 2 and 0 swap,
                // the old bottom takes tag 7, and the moved screen takes tag 3, so the switch
                // targets tag 3.
                if (moved && bottom && moved != bottom && from >= 0 && to >= 0) {
                    const long bottomTag = bottom->view()->tag();
                    browser->view()->exchangeSubviews(static_cast<size_t>(from),
                                                      static_cast<size_t>(to));
                    bottom->view()->setTag(found);
                    moved->view()->setTag(bottomTag);
                    bottom = moved;
                }
            } else {
                // The form is not open, so its guid goes with the switch. The bottom screen's
                // switchViewPrev then sees a guid with m_bNew false and restarts with that
                // workflow.
                param->setGuid(guid);
            }
            if (!bottom) return;
            bottom->setPrevVclID(kAffairBrowserViewID);
            param->setM_bNew(false);
            param->setPrevVclID(static_cast<int32_t>(bottom->view()->tag()));
        } else if (found == -1) {
            param->setGuid(guid);
            param->setM_bNew(true);
            param->setPrevVclID(static_cast<int32_t>(screen->view()->tag()));
        } else {
            param->setPrevVclID(found);
            param->setM_bNew(false);
        }
        screen->LinkRTClickSwitchView(param);
    });
}

void CRichTextViewController::LinkRTClickSwitchView(
    const std::shared_ptr<CSwitchViewParamForRT>& param) {
    // A new screen takes the id one above this view's tag; for example, tag 4 gives 5. Otherwise
    // the switch goes back to prevVclID with the parameters.
    if (!param) return;
    const auto container = superViewController();
    if (!container) return;
    if (param->m_bNew())
        container->switchViewNext(static_cast<int32_t>(view()->tag() + 1), param);
    else
        container->switchViewPrev(param->prevVclID(), param);
}

void CRichTextViewController::LinkRTClickSwitchPrevView(
    const std::shared_ptr<CSwitchViewParamForRT>& param) {
    const auto container = superViewController();
    if (container && param) container->switchViewPrev(param->prevVclID(), param);
}

void CRichTextViewController::SwitchViewNextByOnMainThread(
    const std::shared_ptr<CSwitchViewParamForRT>& param) {
    const auto container = superViewController();
    if (container && param)
        container->switchViewNext(static_cast<int32_t>(view()->tag() + 1), param);
}

// ---- Navigation -------------------------------------------------------------------------------

void CRichTextViewController::switchViewPrev(int32_t /*vclId*/, const ParamPtr& param) {
    // Parameters that are not form parameters skip straight to the list refresh below.
    const auto form = std::dynamic_pointer_cast<CSwitchViewParamForRT>(param);
    if (form) {
        // A guid other than the empty one means the switch names a workflow.
        const bool hasGuid = CGUID::compareGUID(form->guid(), CGUID::emptyGUID()) != 0;
        if (hasGuid && !form->m_bNew()) {
            // Another workflow in this place: the screen starts again with it.
            if (const auto manager = m_bm()) manager->terminateRequestAsyncComplete();
            RemoveDSDownloadProgressView();
            const auto subviews = view()->subviews();
            for (const auto& sub : subviews) sub->removeFromSuperview();
            for (const auto& child : m_tabScreens) deallocViewController(child);
            {
                std::lock_guard lock(m_stateMutex);
                // m_manager is reset under the same mutex that guards m_mapDic.
                m_manager.reset();
            }
            m_menuItems.clear();
            m_page.reset();
            m_resultList.reset();
            m_tabScreens.clear();
            setM_output(nullptr);
            setM_wfobj(nullptr);
            m_createDate = form->m_workflowcreatedate();
            setVclID(form->guid());
            setQdParam(form->qdParam());
            // Only the row-filled and query-result bits are cleared; all other type bits stay. For
            // example, a type with both bits and an embedded bit keeps only the embedded bit.
            setVclType(vclType() & ~(kFormScreenRowFilled | kFormScreenQueryResult));
            // The alpha of the centre item's custom view is read before viewDidLoad and applied to
            // the bar items afterwards. With no centre item or custom view, 1.0 is used.
            const double alpha = centerItem() && centerItem()->customview()
                                     ? centerItem()->customview()->alpha()
                                     : 1.0;
            viewDidLoad();
            setNavigationBarItemsAlpha(alpha);
        } else if (!hasGuid && !form->m_bNew() && form->qdParam() && form->qdParam()->count() > 0) {
            setQdParam(form->qdParam());
            if (m_page && m_page->m_attribute())
                m_page->m_attribute()->SetKeyValueFromLastSheet(*form->qdParam());
        }
        // Runs after either branch, and also when neither applied, for any form parameter.
        ExecuteSwitchMenuOp();
    }
    const auto page = m_page;
    const auto model = page ? page->m_attribute() : nullptr;
    // Only a page whose m_nQ equals the full-screen value reloads its lists on return.
    if (!model || model->m_nQ() != kFormPageFullScreen) return;
    const std::weak_ptr<CRichTextViewController> weak = sharedScreen();
    // Each list control with an id gets its own queued query. Weak references let a query skip a
    // screen, page or control that has gone.
    for (const auto& att : model->m_arCtrlAtt()) {
        if (!att || att->m_nCtrltype() != kRTCtrlList || !att->m_szID()) continue;
        const std::weak_ptr<CRichTextCtrl> ctrl = page->RichTextCtrlOfID(*att->m_szID());
        const std::weak_ptr<CRichText> weakPage = page;
        COperationQueueShell::AddOperationWithBlock([weak, weakPage, ctrl] {
            auto screen = weak.lock();
            auto view = weakPage.lock();
            auto control = ctrl.lock();
            if (screen && view && control) screen->ListCtrlQueryDataSource(view, control);
            // All three references are released on the main thread, whether or not the query ran.
            richTextEventsReleaseOnMain(std::move(screen), std::move(view), std::move(control));
        });
    }
}

void CRichTextViewController::ExecuteSwitchMenuOp() {
    // A menu id stored under the switch-menu key is taken out of the parameters and run as a
    // menu-item load event. Removing it keeps a later switch from running it again.
    const auto params = qdParam();
    if (!params) return;
    const Value op = params->getValueForKey(Value(kSwitchMenuOpKey));
    const std::string id = op.isNil() ? std::string() : op.stringValue();
    if (id.empty()) return;
    // Example: parameters [a, op, b] give index 1, and the rebuilt dictionary is [a, b]. An index
    // at or beyond count leaves the parameters as they were.
    const size_t index = params->indexOfKey(Value(kSwitchMenuOpKey));
    if (index < params->count()) {
        auto rest = std::make_shared<CQueueDictionary>(params->storeCls());
        for (size_t i = 0; i < params->count(); ++i)
            if (i != index) rest->addKvPairDirect(params->kvPairAtIndex(i));
        setQdParam(rest);
    }
    auto target = std::make_shared<CRichTextEventTarget>();
    target->setM_targettype(kRTTargetMenuItem);
    target->setM_szTargettypeid(id);
    // On the main thread, OnCtrlEvent dispatches the menu response off it.
    if (m_page) OnLoad(target, *m_page);
}

std::shared_ptr<CRichText> CRichTextViewController::currentRichTextView() {
    if (!m_page) return nullptr;
    // When the page holds a tab control, the tab's current page answers instead of the outer page.
    if (const auto tab = m_page->getTabRT()) return tab->currentTextView();
    return m_page;
}

void CRichTextViewController::barLeftBtnClick(Object* /*sender*/) {
    const auto page = currentRichTextView();
    // A page that consumes its back event keeps the screen where it is.
    if (page && page->TriggerBackEvent()) return;
    ReturnPrevView();
}

void CRichTextViewController::ReturnPrevView() {
    // A screen that is already leaving (a second return, from a second run of a menu item or
    // a second tap on 返回) is not taken out a second time.
    if (m_movingOut) return;
    const auto page = m_page;
    const auto model = page ? page->m_attribute() : nullptr;
    // Multi-layer group and filter controls get the first chance to go back. The first one that
    // steps back a layer keeps the screen.
    if (model && (model->m_nQ() & kFormPageFullScreen)) {
        for (const auto& att : model->m_arCtrlAtt()) {
            if (!att || !att->m_szID()) continue;
            const int type = att->m_nCtrltype();
            if (type != kRTCtrlMultipleGroup && type != kRTCtrlMultipleFilter) continue;
            const auto layers =
                std::dynamic_pointer_cast<CMultipleLayerRT>(page->RichTextCtrlOfID(*att->m_szID()));
            if (layers && layers->GoBack()) return;
        }
    }
    // A screen that is on no stack any more (its browser closed meanwhile) has nowhere to
    // go back to; asking the main container instead would take out whatever screen is on
    // top there.
    const auto container = superViewController();
    if (!container) return;
    // Rows left waiting must not reach a screen that is going.
    RemoveDSDownloadProgressView();
    // A screen opened in a browser goes back through that browser, to prevVclID.
    if (const auto browser = m_browser()) {
        browser->switchViewPrev(prevVclID(), nullptr);
        return;
    }
    container->switchViewPrev(prevVclID(), nullptr);
}

// ---- Tab, grid and chart services -------------------------------------------------------------

void CRichTextViewController::tabRT(CTabRT& tab, const Page& page, unsigned index) {
    // Only the tab page currently shown updates the menu. With no page or model, the menu is
    // emptied.
    if (index != tab.currentRichTextViewIndex()) return;
    const auto model = page ? page->m_attribute() : nullptr;
    updateMenuItems(model ? model->m_arVisiblemenumap()
                          : std::vector<std::shared_ptr<CVisibleMenuMap>>{});
}

void CRichTextViewController::CreateEmbeddedRichTextViewController(CTabRT& tab, int viewId,
                                                                   const std::string& affairId) {
    // Creating an embedded screen reuses the segmented-click path with index 0.
    TabRTSegmentedClick(tab, viewId, 0, affairId);
}

void CRichTextViewController::TabRTSegmentedClick(CTabRT& tab, int viewId, int /*index*/,
                                                  const std::string& affairId) {
    // The top child's keyboard is closed before the switch.
    if (const auto child = topChildFormScreen(); child && child->m_page)
        child->m_page->ResignFirstResponder();
    const std::weak_ptr<CRichTextViewController> weak = sharedScreen();
    // The tab height is captured by value, so the factory does not hold the tab itself.
    const CGFloat tabHeight = tab.frame().size.height;
    tapSwitchViewWithFactory(
        viewId, nullptr,
        [weak, tabHeight, affairId](int32_t, const ParamPtr&) -> Ptr {
            const auto screen = weak.lock();
            if (!screen) return nullptr;
            auto param = std::make_shared<CSwitchViewParamForRT>();
            param->setM_nEnterprisenumber(screen->m_enterprise);
            // An affair id that is not well-formed gives the empty guid.
            param->setGuid(richTextEventsIsGuidText(affairId)
                               ? CGUID::GUIDBytesWithGUIDString(affairId)
                               : CGUID::emptyGUID());
            param->setVclType(kFormScreenEmbedded);
            if (screen->m_page && screen->m_page->m_attribute())
                param->setQdParam(
                    screen->m_page->m_attribute()->GetAllKeyValueForSheet(true, false));
            const CGRect bounds = screen->view()->bounds();
            const CGFloat barHeight = screen->navBar() ? screen->navBar()->frame().size.height : 0;
            // The child sits below the bar and the tab. Example: bounds 320x568 at y 0, bar bottom
            // 64, bar height 44, tab 40 give y 104 and height 484.
            const CGRect frame =
                CGRectMake(0, bounds.origin.y + screen->navigationBarBottom() + tabHeight,
                           bounds.size.width, bounds.size.height - barHeight - tabHeight);
            auto child = std::make_shared<CRichTextViewController>(frame, param);
            child->setM_browser(screen->m_browser());
            // Kept in m_tabScreens so that moving out and restarting reach the child too.
            screen->m_tabScreens.push_back(child);
            return child;
        },
        [weak](const Ptr&, const Ptr&) {
            const auto screen = weak.lock();
            if (!screen) return;
            // The navigation bar stays above the newly added child view.
            if (screen->navBar()) screen->view()->bringSubviewToFront(screen->navBar().get());
            if (!screen->isShowRightMenu()) return;
            // An embedded screen leaves the menu to its parent form screen.
            if (const auto parent = screen->parentFormScreen())
                parent->ResetMenuItem();
            else
                screen->ResetMenuItem();
        });
}

void CRichTextViewController::TableGridRTStartResize(CTableGridRT& /*grid*/) {
    // Tab scrolling stays off while a grid resizes. TableGridRTEndResize turns it back on, so the
    // two calls must pair.
    if (!m_page) return;
    for (const auto& ctrl : m_page->arVisibleCtrl())
        if (const auto tab = std::dynamic_pointer_cast<CTabRT>(ctrl)) tab->disableScroll();
}

void CRichTextViewController::TableGridRTEndResize(CTableGridRT& /*grid*/) {
    if (!m_page) return;
    for (const auto& ctrl : m_page->arVisibleCtrl())
        if (const auto tab = std::dynamic_pointer_cast<CTabRT>(ctrl)) tab->enableScroll();
}

void CRichTextViewController::TableChartRTStatisticsDidChange(CTableChartRT& ctrl) {
    const std::weak_ptr<CRichTextViewController> weak = sharedScreen();
    const std::weak_ptr<CRichText> weakPage = m_page;
    const std::weak_ptr<CRichTextCtrl> weakCtrl = ctrl.sharedCtrl();
    // The chart query runs off the main thread on weak references. All three are released on the
    // main thread afterwards.
    dispatchOffMainThread([weak, weakPage, weakCtrl] {
        auto screen = weak.lock();
        auto page = weakPage.lock();
        auto chart = weakCtrl.lock();
        if (screen && page && chart) screen->TableChartQueryDataSource(page, chart);
        richTextEventsReleaseOnMain(std::move(screen), std::move(page), std::move(chart));
    });
}

// ---- Keyboard and movement --------------------------------------------------------------------

bool CRichTextViewController::keyboardWillShow(const Notification& notification) {
    // The base class decides whether the view moves. The page shifts its content only when it
    // does.
    const bool move = CViewBaseViewController::keyboardWillShow(notification);
    if (move && m_page) m_page->keyboardWillShow(nKboffSet(), notification);
    return move;
}

bool CRichTextViewController::keyboardWillHide(const Notification& notification) {
    const bool move = CViewBaseViewController::keyboardWillHide(notification);
    if (move && m_page) m_page->keyboardWillHide(nKboffSet(), notification);
    return move;
}

bool CRichTextViewController::keyboardFrameWillChange(const Notification& notification) {
    // The offset before the change is kept, so the page moves only by the difference. For example,
    // 200 before and 250 after gives 50.
    m_keyboardOffset = nKboffSet();
    const bool move = CViewBaseViewController::keyboardFrameWillChange(notification);
    if (move && m_page) m_page->keyboardWillShow(nKboffSet() - m_keyboardOffset, notification);
    return move;
}

void CRichTextViewController::viewControllerDidTapReAppear() {
    CViewBaseViewController::viewControllerDidTapReAppear();
    // Keyboard observers are added whenever the screen comes back, and removed when it leaves or
    // moves aside.
    addKeyboardObserver();
}

void CRichTextViewController::viewControllerDidMoveLeftToCenter() {
    CViewBaseViewController::viewControllerDidMoveLeftToCenter();
    // A screen brought back to the centre can return again, because ReturnPrevView checks this
    // flag.
    m_movingOut = false;
    addKeyboardObserver();
}

void CRichTextViewController::viewControllerDidTapDisappear() {
    CViewBaseViewController::viewControllerDidTapDisappear();
    if (m_page) m_page->ResignFirstResponder();
    removeKeyboardObserver();
}

void CRichTextViewController::viewControllerWillMoveCenterToLeft() {
    CViewBaseViewController::viewControllerWillMoveCenterToLeft();
    if (m_page) m_page->ResignFirstResponder();
    removeKeyboardObserver();
}

void CRichTextViewController::viewControllerWillMoveCenterToRight() {
    CViewBaseViewController::viewControllerWillMoveCenterToRight();
    // Set first, so a return raised during teardown is ignored.
    m_movingOut = true;
    RemoveDSDownloadProgressView();
    if (m_page) {
        m_page->ResignFirstResponder();
        m_page->CancelRequest();
    }
    // Embedded tab screens go through the same teardown.
    for (const auto& child : m_tabScreens) child->viewControllerWillMoveCenterToRight();
    if (const auto manager = m_bm()) manager->terminateRequestAsyncComplete();
    removeKeyboardObserver();
    if (m_page) {
        // The tab's delegates are invalidated last, after the page's requests are cancelled.
        if (const auto tab = m_page->getTabRT()) tab->invalidAllDelegate();
    }
}

void CRichTextViewController::viewControllerDidMoveRightToCenter() {
    CViewBaseViewController::viewControllerDidMoveRightToCenter();
}

std::shared_ptr<CRichTextViewController> CRichTextViewController::parentFormScreen() {
    // The result is null when the container is not a form screen.
    return std::dynamic_pointer_cast<CRichTextViewController>(superViewController());
}

std::shared_ptr<CRichTextViewController> CRichTextViewController::topChildFormScreen() {
    const auto top = getTopViewController();
    // The result is null when this screen is itself on top or the top is not a form screen.
    if (!top || top.get() == this) return nullptr;
    return std::dynamic_pointer_cast<CRichTextViewController>(top);
}
