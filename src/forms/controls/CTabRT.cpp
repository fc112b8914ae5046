/*
 * Hosts a tab strip whose pages are forms loaded on demand. Each tab item's link names a workflow,
 * which is fetched off the main thread, parsed into a page model, filled from the sheet query when
 * the page's flags ask for it, and then built into a CRichText on the main thread. Pages are
 * cached by index in m_dicRichTextView. A placeholder is handed out at once and swapped for the
 * real page when loading succeeds. Under process control, m_lastFinishIndex follows the finished
 * tabs and disables those past the next one. The owner runs the data-source queries and hears when
 * pages load or are shown.
 */
#include "CTabRT.h"

#include "CAlertView.h"
#include "CContext.h"
#include "CDispatchHelpers.h"
#include "CFoldListRT.h"
#include "CGUID.h"
#include "CRichTextParse.h"
#include "CSMSRTAtt.h"
#include "Dispatch.h"
#include "UIImageView.h"

namespace {

// Guards the one sheet query shared by every tab control; the background loading task reads it.
std::mutex& tabRTSheetQueryMutex() {
    static std::mutex mutex;
    return mutex;
}

// A function-local static, so setSheetQuery replaces the query for all CTabRT instances at once.
CTabRT::SheetQuery& tabRTSheetQuerySlot() {
    static CTabRT::SheetQuery query;
    return query;
}

// These control types are filled by an owner query after a page is built, and each one delays the
// page's load event.
bool tabRTIsDataDriven(int type) {
    return type == kRTCtrlTableChart || type == kRTCtrlMultipleFilter || type == kRTCtrlList ||
           type == kRTCtrlTableGrid || type == kRTCtrlFoldList;
}

}  // namespace

CTabRT::CTabRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
               std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate)
    : CRichTextFullScreenCtrl(frame, std::move(attribute), std::move(ctrldelegate)) {
    setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
    // Only these three browser callbacks are advertised.
    CTabViewBrowserDelegate::setResponds({CTabViewBrowserDelegateOp::ContentWillMove,
                                          CTabViewBrowserDelegateOp::WillMoveToIndex,
                                          CTabViewBrowserDelegateOp::DidMoveToIndex});
}

void CTabRT::didCreate() {
    CRichTextFullScreenCtrl::didCreate();
    // The strip is built here, not in the constructor, because the browser's delegate is a weak
    // pointer taken from sharedCtrl.
    refreshTabItems();
}

void CTabRT::setSheetQuery(SheetQuery query) {
    std::lock_guard lock(tabRTSheetQueryMutex());
    tabRTSheetQuerySlot() = std::move(query);
}

std::shared_ptr<CTabRTAtt> CTabRT::tabAtt() const {
    return std::dynamic_pointer_cast<CTabRTAtt>(m_att());
}

std::shared_ptr<CTabRTDelegate> CTabRT::owner() const {
    return std::dynamic_pointer_cast<CTabRTDelegate>(m_delegate().lock());
}

std::shared_ptr<CTabItem> CTabRT::tabItemFor(const CTabItemAtt& item) const {
    const std::string title = item.m_szTitle().value_or("");
    if (item.m_nBgs() == 1) {
        auto mark = std::make_shared<UIImageView>(UIImage::imageNamed("rttab_bgstate1"));
        return CTabItem::tabItemWithTitle(title, mark);
    }
    return CTabItem::tabItemWithTitle(title);
}

// ---- The strip
// -----------------------------------------------------------------------------------

void CTabRT::refreshTabItems() {
    // Reset so that the finished mark is counted again from the attribute.
    m_lastFinishIndex = 0;
    if (!m_browser) {
        // The browser is made once; later refreshes only replace its items.
        m_browser = CTabViewBrowser::initWithFrame(bounds());
        m_browser->setDelegate(
            std::weak_ptr<CTabViewBrowserDelegate>(std::static_pointer_cast<CTabRT>(sharedCtrl())));
        m_browser->setBackgroundColor(UIColor::clearColor());
        m_browser->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
        // The pages follow the control's height (the page lays the control out after making
        // it), so that they never spill over the controls below it.
        m_browser->scrollView()->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
        addSubview(m_browser);
    }
    const auto att = tabAtt();
    if (!att) return;
    std::vector<std::shared_ptr<CTabItem>> items;
    const auto& itemAtts = att->m_arTabitem();
    for (size_t i = 0; i < itemAtts.size(); ++i) {
        if (!itemAtts[i]) continue;
        items.push_back(tabItemFor(*itemAtts[i]));
        // Ends one past the last finished item, whatever lies before it: items 0 and 2 finished
        // give 3.
        if (itemAtts[i]->m_nBgs() == 1) m_lastFinishIndex = static_cast<unsigned>(i) + 1;
    }
    m_browser->setTabItems(items);
    if (items.empty()) return;
    if (att->enableProcessControl()) {
        // Tabs up to the first unfinished one stay enabled. With m_lastFinishIndex 3, every item
        // from index 4 on is disabled.
        m_browser->disableItemFromIndex(m_lastFinishIndex + 1);
        // Opens the tab right after the last finished one, or the first tab when every tab is
        // finished.
        const unsigned start = m_lastFinishIndex < items.size() ? m_lastFinishIndex : 0;
        m_browser->reloadViewAtIndex(start);
        m_browser->moveToViewIndex(start);
    } else {
        // Without process control the first page is loaded, and no tab is disabled or moved to.
        m_browser->reloadViewAtIndex(0);
    }
}

bool CTabRT::SwitchNextItem() {
    const auto att = tabAtt();
    const unsigned current = currentRichTextViewIndex();
    if (att && att->enableProcessControl()) {
        // Leaving a tab counts it as finished. At tab 2 with m_lastFinishIndex 1 the value becomes
        // 3, and items from 4 on are disabled.
        if (m_lastFinishIndex < current + 1) m_lastFinishIndex = current + 1;
        m_browser->disableItemFromIndex(m_lastFinishIndex + 1);
    }
    const size_t count = att ? att->m_arTabitem().size() : 0;
    // At the last tab nothing moves and false is returned, though the finished index has already
    // been advanced.
    if (current + 1 >= count) return false;
    m_browser->moveToViewIndex(current + 1);
    return true;
}

void CTabRT::ModifyTabItemState(int state) {
    const auto att = tabAtt();
    const unsigned current = currentRichTextViewIndex();
    if (!att || current >= att->m_arTabitem().size()) return;
    const auto& item = att->m_arTabitem()[current];
    if (!item) return;
    // The state is written into the attribute, and the tab's look is rebuilt from it; state 1 adds
    // the finished mark image.
    item->setM_nBgs(state);
    m_browser->tabView()->setTabItem(tabItemFor(*item), current, true);
}

unsigned CTabRT::currentRichTextViewIndex() const {
    return m_browser ? m_browser->currentViewIndex() : 0;
}

std::shared_ptr<CRichText> CTabRT::richTextViewAtIndex(unsigned index) const {
    const auto found = m_dicRichTextView.find(index);
    // A lookup with find inserts nothing; an index never asked for yields null.
    return found == m_dicRichTextView.end() ? nullptr : found->second;
}

std::shared_ptr<CRichText> CTabRT::currentTextView() const {
    return richTextViewAtIndex(currentRichTextViewIndex());
}

// ---- Pages
// -------------------------------------------------------------------------------------------

std::shared_ptr<UIView> CTabRT::tabViewBorwserContentViewAtIndex(CTabViewBrowser& /*browser*/,
                                                                 unsigned index) {
    // A cached page or placeholder is returned as it is, so each index starts loading at most
    // once.
    if (auto page = richTextViewAtIndex(index)) return page;
    auto placeholder = std::make_shared<CRichText>(CGRectZero);
    placeholder->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
    // The placeholder is stored before loading starts, so a second request during loading returns
    // it instead of starting another load.
    m_dicRichTextView[index] = placeholder;
    // The completion holds the control weakly; if the control is gone by then, the result is
    // ignored.
    const std::weak_ptr<CTabRT> weakSelf = std::static_pointer_cast<CTabRT>(sharedCtrl());
    createRichTextViewAtIndex(index, [weakSelf, index](const std::shared_ptr<CRichText>& page,
                                                       const std::shared_ptr<NSError>& error) {
        const auto self = weakSelf.lock();
        if (!self) return;
        if (error || !page) {
            // The placeholder stays; it is not asked for again.
            UIAlertViewExtend::showErrorMsg(error ? error->domain() : kMissingForm);
            return;
        }
        // The loaded page replaces the placeholder, and the browser is asked to show it.
        self->m_dicRichTextView[index] = page;
        self->m_browser->reloadViewAtIndex(index);
        if (auto owner = self->owner();
            owner && owner->responds(CTabRTDelegateOp::DidLoadRichTextView))
            owner->tabRT(*self, page, index);
    });
    return placeholder;
}

void CTabRT::createRichTextViewAtIndex(unsigned index, PageComplete complete) {
    const auto att = tabAtt();
    // An index past the items, or a null item, starts nothing and never calls complete, so the
    // placeholder stays.
    if (!att || index >= att->m_arTabitem().size() || !att->m_arTabitem()[index]) return;
    const std::string link = att->m_arTabitem()[index]->m_szUrl().value_or("");
    // An empty link, or one that names no form, leaves the tab empty.
    const std::string scheme = kAffairScheme;
    // The link must be the scheme followed by at least one more character, and that remainder is
    // read as a GUID string.
    if (link.size() <= scheme.size() || link.compare(0, scheme.size(), scheme) != 0) return;
    const _GUID workflowId = CGUID::GUIDBytesWithGUIDString(link.substr(scheme.size()));
    const std::weak_ptr<CTabRT> weakSelf = std::static_pointer_cast<CTabRT>(sharedCtrl());
    dispatchOffMainThread([weakSelf, workflowId, complete = std::move(complete)] {
        const auto context = CContext::GetContext();
        // Without a context, the enterprise number is 0.
        const int32_t enterprise = context ? context->m_nEnterprisenumber() : 0;
        auto manager = std::make_shared<CBusinessMessageManager>();
        int32_t result = 0;
        std::shared_ptr<CWorkflowObj> workflow;
        std::shared_ptr<NSError> error;
        // Off the main thread the manager has answered when the call returns; a form that is
        // not stored yet is answered first from the store (nothing), then by the server.
        manager->GetBusiness(enterprise, workflowId, true, true,
                             [&](int32_t code, const std::shared_ptr<CWorkflowObj>& found,
                                 const std::shared_ptr<NSError>& failure) {
                                 result = code;
                                 workflow = found;
                                 error = failure;
                             });
        // A reply that says found but brings no form is a form that cannot be shown: the
        // person is told so, as for a form that is missing, and the tab stays as it was
        // rather than turning into an empty page that looks like a form without fields.
        if (result != kFound || !workflow) {
            const std::string message =
                result == kServerMessageCode && error ? error->domain() : std::string(kMissingForm);
            auto failure = NSError::errorWithDomain(message, result);
            dispatchMainThread(false, [complete, failure] { complete(nullptr, failure); });
            return;
        }
        // The owner and the hosting page's values are read where they live.
        std::shared_ptr<CTabRTDelegate> host;
        std::shared_ptr<CQueueDictionary> values;
        std::shared_ptr<CBusinessMessageManager> hostManager;
        // The host, its manager and the hosting page's sheet values are collected here; with no
        // owner all three stay null.
        dispatchMainThread(true, [&] {
            const auto tab = weakSelf.lock();
            host = tab ? tab->owner() : nullptr;
            if (!host) return;
            hostManager = host->m_bm();
            if (const auto hostPage = host->m_rt(); hostPage && hostPage->m_attribute())
                values = hostPage->m_attribute()->GetAllKeyValueForSheet(true, false);
        });
        // If the tab control is gone, the task ends without calling complete.
        if (!weakSelf.lock()) return;
        // With no host, parseTabPage skips the data-source filling, and null values leave the page
        // without carried-over values.
        auto page = parseTabPage(workflow->szRtxt().value_or(""), values, host);
        page->setM_workFlowObj(workflow);
        const int flags = page->m_nQ();
        const auto datasource = page->m_szDS() ? page->FindDS(*page->m_szDS()) : nullptr;
        // The sheet query runs only when the page's flags have both bit 1 and bit 4 set and its
        // named data source exists: m_nQ 5 qualifies, 4 does not.
        if ((flags & 1) && (flags & 4) && datasource) {
            SheetQuery query;
            {
                std::lock_guard lock(tabRTSheetQueryMutex());
                // The query is copied under the lock and called outside it, so a slow query never
                // holds up setSheetQuery.
                query = tabRTSheetQuerySlot();
            }
            std::shared_ptr<CDataSourceMessageOutputObj> output;
            // Only a result of 1 that comes with an output fills the page; anything else leaves
            // the page as parsed.
            if (query && query(enterprise, datasource, page, hostManager, output) == 1 && output)
                page->SetKeyValueFromDataSource(output);
        }
        dispatchMainThread(false, [weakSelf, page, complete, host = std::move(host)] {
            const auto tab = weakSelf.lock();
            if (!tab) return;
            // The view is built on the main thread, and complete gets it with no error.
            tab->createRichTextViewWithFrameAtt(
                page,
                [complete](const std::shared_ptr<CRichText>& view) { complete(view, nullptr); });
        });
    });
}

std::shared_ptr<CRichTextFrameAtt> CTabRT::createFrameAttWithXMLText(
    const std::string& xml, const std::shared_ptr<CQueueDictionary>& param) {
    // Parses on the calling thread, with the current owner as host.
    return parseTabPage(xml, param, owner());
}

std::shared_ptr<CRichTextFrameAtt> CTabRT::parseTabPage(
    const std::string& xml, const std::shared_ptr<CQueueDictionary>& param,
    const std::shared_ptr<CTabRTDelegate>& host) {
    const auto context = CContext::GetContext();
    const int32_t enterprise = context ? context->m_nEnterprisenumber() : 0;
    const std::string userPath = context ? context->m_szUserpath() : std::string();
    CRichTextParse parser;
    // Runs on the parsed model to set the per-enterprise multimedia folder and the values carried
    // from the last sheet. User path "/u" and enterprise 12 give "/u/ent/12/dsmultimedia/".
    auto page = parser.Parse(xml, [&](const std::shared_ptr<CRichTextFrameAtt>& model) {
        model->setM_szDsmultimediafolderpath(userPath + "/ent/" + std::to_string(enterprise) +
                                             "/dsmultimedia/");
        if (param) model->SetKeyValueFromLastSheet(*param);
    });
    if (!host) return page;
    // Only controls naming a non-empty data source are filled, and only cascade selectors, SMS
    // controls and combo boxes.
    page->EnumRichTextCtrlAtt([&](const std::shared_ptr<CRichTextCtrlAtt>& att, bool&) {
        if (!att->m_szDs() || att->m_szDs()->empty()) return;
        switch (att->m_nCtrltype()) {
            case kRTCtrlCascadeSelector:
                host->CascadeSelectorQueryDataSource(page, att);
                break;
            case kRTCtrlSMS: {
                // The message's recipients and text follow the rows.
                const std::weak_ptr<CSMSRTAtt> sms = std::dynamic_pointer_cast<CSMSRTAtt>(att);
                host->FillSMSRTByDataSource(page, att, [sms](const auto& rows) {
                    if (const auto message = sms.lock()) message->setMessageWithDataSource(rows);
                });
                break;
            }
            case kRTCtrlComboBox:
                // Combo box rows need no follow-up here, so the callback ignores them.
                host->FillComboBoxByDataSource(page, att, [](const auto&) {});
                break;
            default:
                break;
        }
    });
    return page;
}

void CTabRT::createRichTextViewWithFrameAtt(
    const std::shared_ptr<CRichTextFrameAtt>& model,
    const std::function<void(const std::shared_ptr<CRichText>&)>& complete) {
    // The page fills the browser's content area, and the owner becomes its rich-text delegate if
    // it implements CRichTextDelegate.
    auto page = std::make_shared<CRichText>(m_browser->contentViewBounds());
    const auto host = owner();
    page->setM_rtdeleagete(std::dynamic_pointer_cast<CRichTextDelegate>(host));
    page->setM_attribute(model);
    // Controls are created before the walk below, so the data-driven ones exist to be queried.
    page->CreateRTCtrls();
    bool hasRequest = false;
    const std::weak_ptr<CRichText> weakPage = page;
    const std::weak_ptr<CTabRTDelegate> weakHost = host;
    page->EnumRichTextCtrl([&](const std::shared_ptr<CRichTextCtrl>& ctrl, bool&) {
        const int type = ctrl->m_att()->m_nCtrltype();
        if (!tabRTIsDataDriven(type)) return;
        hasRequest = true;
        const std::weak_ptr<CRichTextCtrl> weakCtrl = ctrl;
        // Each data-driven control gets its own background query. Page, control and owner are held
        // weakly, and a query whose objects are gone is skipped.
        dispatchOffMainThread([weakPage, weakHost, weakCtrl, type] {
            auto view = weakPage.lock();
            auto control = weakCtrl.lock();
            auto owner = weakHost.lock();
            if (view && control && owner) {
                switch (type) {
                    case kRTCtrlTableChart:
                        owner->TableChartQueryDataSource(view, control);
                        break;
                    case kRTCtrlMultipleFilter:
                        owner->MulFilterQueryDataSource(view, control);
                        break;
                    case kRTCtrlList:
                        owner->ListCtrlQueryDataSource(view, control);
                        break;
                    case kRTCtrlTableGrid:
                        // A grid's combo-box columns that name a data source are queried for their
                        // dropdown rows before the grid's own rows.
                        if (auto grid =
                                std::dynamic_pointer_cast<CTableGridRTAtt>(control->m_att())) {
                            for (const auto& column : grid->m_arColumn()) {
                                const auto combo = column ? column->m_comboboxatt() : nullptr;
                                if (combo && combo->m_szDs() && !combo->m_szDs()->empty())
                                    owner->GetTableGridColDropDataSource(view, combo);
                            }
                        }
                        owner->TableGridQueryDataSource(view, control);
                        break;
                    case kRTCtrlFoldList:
                        owner->FoldListRTCtrlQueryDataSource(view, control);
                        break;
                    default:
                        break;
                }
            }
            // The page lives on the main thread: its load event is raised there, once for
            // each request, and the views held here are let go there too.
            dispatchMainThread(false, [weakPage, view = std::move(view),
                                       control = std::move(control), owner = std::move(owner)] {
                if (const auto loaded = weakPage.lock()) loaded->TriggerLoadEvent();
            });
        });
    });
    // A page with no data-driven controls raises its load event once, straight away.
    if (!hasRequest) page->TriggerLoadEvent();
    page->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
    // complete runs before any background query has finished.
    complete(page);
}

// Rebuilds a page from the workflow it was loaded from, carrying over its current sheet values. A
// page without a workflow, such as a placeholder, is left as it is.
void CTabRT::recreatedRichTextViewIndex(unsigned index) {
    const auto old = richTextViewAtIndex(index);
    const auto oldModel = old ? old->m_attribute() : nullptr;
    const auto workflow = oldModel ? oldModel->m_workFlowObj() : nullptr;
    if (!workflow) return;
    const auto values = oldModel->GetAllKeyValueForSheet(true, false);
    // Parsing happens on the calling thread; only building the view is queued on the main queue.
    auto model = createFrameAttWithXMLText(workflow->szRtxt().value_or(""), values);
    model->setM_workFlowObj(workflow);
    const std::weak_ptr<CTabRT> weakSelf = std::static_pointer_cast<CTabRT>(sharedCtrl());
    dispatchMainQueueAsync([weakSelf, model, index] {
        const auto self = weakSelf.lock();
        if (!self) return;
        // createRichTextViewWithFrameAtt calls back before it returns, so capturing self by
        // reference stays valid.
        self->createRichTextViewWithFrameAtt(model, [&](const std::shared_ptr<CRichText>& page) {
            self->m_dicRichTextView[index] = page;
            self->m_browser->reloadViewAtIndex(index);
        });
    });
}

// ---- Keyboard, requests, delegates
// --------------------------------------------------------------------

void CTabRT::KeyBoardWillShow(CGFloat height, const Notification& noti) {
    // Keyboard notices go only to the page now shown; an index with no page gets nothing.
    if (const auto page = currentTextView()) page->keyboardWillShow(height, noti);
}

void CTabRT::KeyBoardWillHide(CGFloat height, const Notification& noti) {
    if (const auto page = currentTextView()) page->keyboardWillHide(height, noti);
}

void CTabRT::CancelRequest() {
    // Every cached page gets the cancel, placeholders included.
    for (const auto& [index, page] : m_dicRichTextView) page->CancelRequest();
}

void CTabRT::invalidAllDelegate() {
    // Clears all three delegate references the control holds.
    setM_delegate({});
    setM_ctrldelegate({});
    setM_ctrlinnerdelegate({});
}

// Needs m_browser, which refreshTabItems creates in didCreate.
void CTabRT::disableScroll() {
    m_browser->disableScroll();
}

void CTabRT::enableScroll() {
    m_browser->enableScroll();
}

void CTabRT::resignCurrentPage() {
    // If the page has a focused control, only that control resigns. Otherwise the first fold list
    // among the root's direct children does.
    const auto page = currentTextView();
    if (!page) return;
    if (const auto current = page->m_currentctrl()) {
        current->ResignFirstResponder();
        return;
    }
    const auto root = page->rootViewCtrl();
    if (!root) return;
    for (const auto& child : root->arChildRTCtrls()) {
        if (const auto fold = std::dynamic_pointer_cast<CFoldListRT>(child)) {
            fold->ResignFirstResponder();
            return;
        }
    }
}

void CTabRT::tabViewBorwserContentWillMove(CTabViewBrowser& /*browser*/) {
    // Focus is dropped before the page content starts to move.
    resignCurrentPage();
}

void CTabRT::tabViewBorwserWillMoveToIndex(CTabViewBrowser& /*browser*/, unsigned /*index*/) {
    resignCurrentPage();
}

void CTabRT::tabViewBorwserDidMoveToIndex(CTabViewBrowser& /*browser*/, unsigned index) {
    const auto host = owner();
    // After each move the owner gets the page now at that index, which may be null or a
    // placeholder still loading.
    if (host && host->responds(CTabRTDelegateOp::DidLoadRichTextView))
        host->tabRT(*this, richTextViewAtIndex(index), index);
}
