// The form screen's loaders: each data-bound control is filled from its data source on a
// loading thread, its attribute takes the rows and the control reloads on the main thread.
// Every query is attached to the screen's manager, so a screen that has gone (its manager no
// longer taking requests) hands nothing to its controls.

#include <algorithm>
#include <cctype>

#include "CCascadeSelectorRT.h"
#include "CDataSourceView.h"
#include "CDispatchHelpers.h"
#include "CFoldListRT.h"
#include "CRichTextContainerAtts.h"
#include "CRichTextControlAtts.h"
#include "CRichTextCtrlQuery.h"
#include "CRichTextCtrlTypes.h"
#include "CRichTextViewController.h"
#include "CRowObj.h"
#include "CSMSRTAtt.h"
#include "CSelectGroupRTAtt.h"
#include "Dispatch.h"
#include "UIScrollView.h"

namespace {

using LoaderOutput = std::shared_ptr<CDataSourceMessageOutputObj>;

// Moves the given shared pointers into a tuple owned by an empty block posted to the main thread.
// If the caller held the last references, those objects are destroyed when that block is, so on
// the main thread and not on the loading thread that called this.
template <class... T>
void richTextLoadersReleaseOnMain(std::shared_ptr<T>... objects) {
    dispatchMainThread(false, [held = std::make_tuple(std::move(objects)...)] {});
}

// Both an absent value and an empty string count as no text.
bool richTextLoadersHasText(const std::optional<std::string>& text) {
    return text && !text->empty();
}

// Lengths are checked first, so strings of different length are unequal without any character
// being compared. Each byte goes through tolower as unsigned char, so "QZCtrlKey" equals
// "qzctrlkey".
bool richTextLoadersSameKey(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// The value of the row's cell in the column, "" without one.
std::string richTextLoadersCell(const std::shared_ptr<CRowObj>& row,
                                const std::optional<std::string>& column) {
    std::string value;
    if (!row || !column) return value;
    // The callback stops at the first cell whose code equals the column, so with duplicate codes
    // the first one wins. A matching cell without a name gives "".
    row->FindColValue([&](const std::optional<std::string>& code,
                          const std::optional<std::string>& name, bool& goOn) {
        if (code != column) return;
        value = name.value_or("");
        goOn = false;
    });
    return value;
}

// One drop-down item per row: key from the key column, text from the text column.
CDropDownList richTextLoadersItems(const LoaderOutput& output, const CComboBoxRTAtt& combo) {
    CDropDownList items;
    // A missing output or a missing row array gives an empty list, which callers treat as "no
    // rows".
    if (!output || !output->arOutput()) return items;
    // Every row, including a null one, yields an item; a row without the key or text column gets
    // "" for that part.
    for (const auto& row : *output->arOutput())
        items.push_back(CDropDownListKv::initWithKey(richTextLoadersCell(row, combo.m_bk()),
                                                     richTextLoadersCell(row, combo.m_kn())));
    return items;
}

// Each item is copied, so the new list does not share items with the list it came from. Null
// entries are dropped, so the copy can be shorter than the source.
CDropDownList richTextLoadersCopies(const CDropDownList& list) {
    CDropDownList copies;
    for (const auto& item : list)
        if (item) copies.push_back(item->copyWithZone());
    return copies;
}

// A "QZCtrlKey" condition (the page leaves it empty) asks for the control's own key.
void richTextLoadersReplaceCtrlKey(const std::shared_ptr<CQueueDictionary>& ikv,
                                   const std::optional<std::string>& key) {
    if (!ikv) return;
    // Every entry whose name matches is replaced, not just the first; entries with a nil name are
    // skipped, and a control without a key puts "".
    for (size_t i = 0; i < ikv->count(); ++i) {
        const Value name = ikv->getKeyForIndex(i);
        if (name.isNil() ||
            !richTextLoadersSameKey(name.stringValue(), CRichTextFrameAtt::kCtrlKeyKey))
            continue;
        ikv->setValueAtIndex(Value(key.value_or("")), i);
    }
}

// Whether the view or a scroll view inside it is being moved by a finger or by momentum.
bool richTextLoadersIsMoving(UIView& view) {
    // Depth-first over the whole subview tree; the first scroll view found tracking, dragging or
    // decelerating ends the search with true.
    if (auto* scroll = dynamic_cast<UIScrollView*>(&view)) {
        if (scroll->isTracking() || scroll->isDragging() || scroll->isDecelerating()) return true;
    }
    for (const auto& sub : view.subviews())
        if (sub && richTextLoadersIsMoving(*sub)) return true;
    return false;
}

// Shows again the text of the cascade selectors inside the view that stand for the attribute.
void richTextLoadersReloadSelectorsOf(UIView& view, const std::shared_ptr<CRichTextCtrlAtt>& att) {
    // A matching selector is reloaded and its own subviews are not searched; the other branches of
    // the tree are still walked.
    if (auto* selector = dynamic_cast<CCascadeSelectorRT*>(&view);
        selector && selector->m_att() == att) {
        selector->reloadData();
        return;
    }
    for (const auto& sub : view.subviews())
        if (sub) richTextLoadersReloadSelectorsOf(*sub, att);
}

}  // namespace

// ---- Queries ----------------------------------------------------------------------------------

int CRichTextViewController::loaderQuery(const std::shared_ptr<CRichTextFrameAtt>& model,
                                         const std::optional<std::string>& dsid,
                                         LoaderOutput& output,
                                         const CRichTextCtrlQuery::ModifyInputParam& modify,
                                         bool* found) {
    // The output and the found flag are reset first, so every early return leaves them in a known
    // state.
    output.reset();
    if (found) *found = false;
    const auto datasource = model && dsid ? model->FindDS(*dsid) : nullptr;
    // No model, no dsid or no such source: 0 is returned with found false, so a caller can tell
    // "no source" from a query that ran.
    if (!datasource) return 0;
    if (found) *found = true;
    const auto manager = m_bm();
    auto query = CDataOperationManager::initWithDataOperationManagerDelegate<CRichTextCtrlQuery>(
        {}, manager);
    // A query that the manager refuses to create is reported as cancelled, and callers treat that
    // as the end of the load.
    if (!query) return kResultCancelled;
    int result = 0;
    const auto view = std::dynamic_pointer_cast<CDataSourceView>(datasource);
    // A source of type 1 that is a view is queried as a view; any other source is queried by its
    // dsid, with the modify callback when one is given.
    if (datasource->m_type() == 1 && view)
        result = query->CtrlQueryView(m_enterprise, view, model, output);
    else if (modify)
        result = query->CtrlQuery(m_enterprise, datasource->m_szDsid(), model, output, modify);
    else
        result = query->CtrlQuery(m_enterprise, datasource->m_szDsid(), model, output);
    // The query is detached again whatever its result.
    manager->detachDataOperationManager({query});
    return result;
}

bool CRichTextViewController::isLeaving() {
    const auto manager = m_bm();
    // A missing manager counts as leaving too.
    return !manager || manager->isRejectRequest() || manager->isStopRequest();
}

void CRichTextViewController::waitWhileMoving(const std::weak_ptr<CRichTextCtrl>& ctrl) {
    // At most kScrollPollLimit checks. The wait ends early when the control is still, has gone, or
    // the screen is leaving. After the limit it returns even if the control still moves, so the
    // longest wait is about kScrollPollLimit times kScrollPollInterval.
    for (int poll = 0; poll < kScrollPollLimit; ++poll) {
        bool moving = false;
        // The check runs on the main thread and waits there, because the block writes the local
        // moving flag through a reference.
        dispatchMainThread(true, [&] {
            const auto control = ctrl.lock();
            moving = control && richTextLoadersIsMoving(*control);
        });
        if (!moving || isLeaving()) return;
        // Nothing signals this semaphore, so the wait serves only as a timed pause.
        DispatchSemaphore pause;
        pause.wait(kScrollPollInterval);
    }
}

void CRichTextViewController::setCtrlTouches(const std::shared_ptr<CRichTextCtrl>& ctrl,
                                             bool enable) {
    // This waits for the main thread, which keeps the by-reference capture of ctrl valid.
    dispatchMainThread(true, [&] {
        if (ctrl) ctrl->setUserInteractionEnabled(enable);
    });
}

void CRichTextViewController::takeWhenStill(const Ctrl& ctrl, const std::function<void()>& hand) {
    // Touches go off before the wait, so the person cannot start a new scroll while the rows are
    // about to change. They come back whether or not hand ran.
    setCtrlTouches(ctrl, false);
    waitWhileMoving(ctrl);
    if (!isLeaving()) hand();
    setCtrlTouches(ctrl, true);
}

// take gets the rows and start runs the query. On the main thread the call hops to a loading
// thread and calls itself again there through a weak screen reference. If the screen is gone by
// then, only the release is done.
void CRichTextViewController::loadAndReload(const Ctrl& ctrl,
                                            const std::function<void(const LoaderOutput&)>& take,
                                            const std::function<int(LoaderOutput&)>& start) {
    if (!ctrl) return;
    if (isMainThread()) {
        // Queries block: a load asked on the main thread runs on a loading thread.
        const std::weak_ptr<CRichTextViewController> weak = sharedScreen();
        dispatchOffMainThread([weak, ctrl, take, start] {
            auto screen = weak.lock();
            if (screen) screen->loadAndReload(ctrl, take, start);
            richTextLoadersReleaseOnMain(std::move(screen), ctrl);
        });
        return;
    }
    beginProgressViewPanel();
    LoaderOutput output;
    const int result = start(output);
    // Rows are handed over only for a found result; a failed or cancelled query still reloads the
    // control.
    if (result == kResultFound && !isLeaving()) take(output);
    // The control reloads whatever the answer, unless its screen has gone.
    if (!isLeaving()) dispatchMainThread(true, [&] { reloadLoadedCtrl(ctrl, false); });
    endProgressViewPanel();
}

void CRichTextViewController::reloadLoadedCtrl(const Ctrl& ctrl, bool dynamicData) {
    if (!ctrl) return;
    // The list loader asks for ReloadDynamicData; the other loaders use a full Reload.
    if (dynamicData)
        ctrl->ReloadDynamicData();
    else
        ctrl->Reload();
}

// ---- Full-screen controls ---------------------------------------------------------------------

void CRichTextViewController::ListCtrlQueryDataSource(const Page& page, const Ctrl& ctrl) {
    const auto att = ctrl ? std::dynamic_pointer_cast<CListRTAtt>(ctrl->m_att()) : nullptr;
    // A control whose attribute is not a list attribute, or a missing page, loads nothing.
    if (!page || !att) return;
    if (isMainThread()) {
        const std::weak_ptr<CRichTextViewController> weak = sharedScreen();
        dispatchOffMainThread([weak, page, ctrl] {
            auto screen = weak.lock();
            if (screen) screen->ListCtrlQueryDataSource(page, ctrl);
            richTextLoadersReleaseOnMain(std::move(screen), page, ctrl);
        });
        return;
    }
    beginProgressViewPanel();
    LoaderOutput output;
    const int result = loaderQuery(page->m_attribute(), att->m_szDs(), output, nullptr, nullptr);
    if (result == kResultFound && !isLeaving()) {
        // The rows change only while the list stands still; a screen left meanwhile takes
        // nothing.
        takeWhenStill(ctrl, [&] { att->setM_datasource(output); });
    }
    // The list reloads with the dynamic-data variant after its rows were set.
    if (!isLeaving()) dispatchMainThread(true, [&] { reloadLoadedCtrl(ctrl, true); });
    endProgressViewPanel();
}

// Shared by controls whose data source replaces their rows as a whole; the model is read here,
// before loadAndReload may move the work to a loading thread.
template <class Att>
void CRichTextViewController::loadWholeSource(const Page& page, const Ctrl& ctrl) {
    const auto att = ctrl ? std::dynamic_pointer_cast<Att>(ctrl->m_att()) : nullptr;
    if (!page || !att) return;
    const auto model = page->m_attribute();
    loadAndReload(
        ctrl,
        [this, att](const LoaderOutput& output) {
            // The control reads its rows on the main thread (layout, taps): they are set
            // there.
            dispatchMainThread(true, [&] {
                if (!isLeaving()) att->setM_datasource(output);
            });
        },
        [this, model, att](LoaderOutput& output) {
            return loaderQuery(model, att->m_szDs(), output, nullptr, nullptr);
        });
}

void CRichTextViewController::MulFilterQueryDataSource(const Page& page, const Ctrl& ctrl) {
    loadWholeSource<CMultipleFilterRTAtt>(page, ctrl);
}

void CRichTextViewController::TableGridQueryDataSource(const Page& page, const Ctrl& ctrl) {
    const auto att = ctrl ? std::dynamic_pointer_cast<CTableGridRTAtt>(ctrl->m_att()) : nullptr;
    if (!page || !att) return;
    const auto model = page->m_attribute();
    // The weak copy may lock to null by the time rows arrive. takeWhenStill then skips the touches
    // and sees no movement, so the rows are still set.
    const std::weak_ptr<CRichTextCtrl> weakCtrl = ctrl;
    loadAndReload(
        ctrl,
        [this, att, weakCtrl](const LoaderOutput& output) {
            // The grid reads its data at every scroll step on the main thread: the new result
            // is built and set there, once the grid stands still.
            takeWhenStill(weakCtrl.lock(), [&] {
                dispatchMainThread(true, [&] {
                    if (!isLeaving()) att->setM_datasource(output);
                });
            });
        },
        [this, model, att](LoaderOutput& output) {
            return loaderQuery(model, att->m_szDs(), output, nullptr, nullptr);
        });
}

void CRichTextViewController::TabRTCtrlQueryDataSource(const Page& page, const Ctrl& ctrl) {
    loadWholeSource<CTabRTAtt>(page, ctrl);
}

void CRichTextViewController::FoldListRTCtrlQueryDataSource(const Page& page, const Ctrl& ctrl) {
    const auto att = ctrl ? std::dynamic_pointer_cast<CFoldListRTAtt>(ctrl->m_att()) : nullptr;
    if (!page || !att) return;
    const auto model = page->m_attribute();
    const std::weak_ptr<CRichTextCtrl> weakCtrl = ctrl;
    loadAndReload(
        ctrl,
        [this, att, weakCtrl](const LoaderOutput& output) {
            // The fold list reads its sections on the main thread (layout, taps, search): the
            // new sections are built and set there, once the list stands still.
            takeWhenStill(weakCtrl.lock(), [&] {
                dispatchMainThread(true, [&] {
                    if (!isLeaving()) att->setM_datasource(output);
                });
            });
        },
        [this, model, att](LoaderOutput& output) {
            // The fold list's own rows come first; if that query does not find them, its section
            // controls are not filled.
            const int result = loaderQuery(model, att->m_szDs(), output, nullptr, nullptr);
            if (result != kResultFound) return result;
            // The section controls that follow data sources of their own, in order; a
            // cancelled fill ends the load.
            for (const auto& child : att->m_arCtrlatt()) {
                // Children without a data source of their own are skipped.
                if (!child || !richTextLoadersHasText(child->m_szDs())) continue;
                if (child->m_nCtrltype() == kRTCtrlComboBox) {
                    if (fillComboBox(model, child, nullptr) == kResultCancelled)
                        return kResultCancelled;
                } else if (child->m_nCtrltype() == kRTCtrlCascadeSelector) {
                    const auto cascade = std::dynamic_pointer_cast<CCascadeSelectorRTAtt>(child);
                    // Cascade selectors whose data can change are skipped here. The others are
                    // queried at once on this loading thread with no container, so their own
                    // main-thread hop is not taken and their result is not checked.
                    if (cascade && !cascade->dataChangeable())
                        CascadeSelectorQueryDataSource(model, child);
                }
            }
            return result;
        });
}

// The page argument is not read; the model comes from m_page, read on the main thread.
int CRichTextViewController::TableChartQueryDataSourceByStatisticsSort(
    const Page& /*page*/, const std::shared_ptr<CRichTextCtrlAtt>& att, LoaderOutput& output) {
    output.reset();
    const auto chart = std::dynamic_pointer_cast<CTableChartRTAtt>(att);
    if (!chart || !chart->m_szDs()) return 0;
    std::shared_ptr<CRichTextFrameAtt> model;
    dispatchMainThread(true, [&] { model = m_page ? m_page->m_attribute() : nullptr; });
    // No page model, no data source for the chart's dsid: 0 with an empty output.
    if (!model) return 0;
    std::shared_ptr<CQueueDictionary> ikv;
    const auto datasource = model->GetKeyValueFromDSID(*chart->m_szDs(), &ikv, nullptr);
    if (!datasource) return 0;
    const int choice = chart->m_nDefaultstatistics();
    // The default statistics index picks one sort whose parameters join the conditions. For
    // example, index 1 with three sorts takes the second; -1 or 3 adds nothing. A source without
    // conditions gets a new dictionary for them.
    if (choice >= 0 && static_cast<size_t>(choice) < chart->m_arStatisticssort().size()) {
        const auto& sort = chart->m_arStatisticssort()[static_cast<size_t>(choice)];
        if (sort) {
            if (!ikv) ikv = std::make_shared<CQueueDictionary>(kvPairClass<CDataSourceIOParam>());
            ikv->addKvPairFromDictionary(sort->m_dicParam());
        }
    }
    const auto manager = m_bm();
    auto query = CDataOperationManager::initWithDataOperationManagerDelegate<CRichTextCtrlQuery>(
        {}, manager);
    if (!query) return kResultCancelled;
    ErrorPtr error;
    // The error object is filled but not read.
    const int result = query->CtrlQuery(m_enterprise, ikv, datasource, output, &error);
    manager->detachDataOperationManager({query});
    return result;
}

void CRichTextViewController::TableChartQueryDataSource(const Page& page, const Ctrl& ctrl) {
    const auto att = ctrl ? std::dynamic_pointer_cast<CTableChartRTAtt>(ctrl->m_att()) : nullptr;
    // The page is not checked here, since the chart query reads m_page itself.
    if (!att) return;
    if (isMainThread()) {
        const std::weak_ptr<CRichTextViewController> weak = sharedScreen();
        dispatchOffMainThread([weak, page, ctrl] {
            auto screen = weak.lock();
            if (screen) screen->TableChartQueryDataSource(page, ctrl);
            richTextLoadersReleaseOnMain(std::move(screen), page, ctrl);
        });
        return;
    }
    beginProgressViewPanel();
    LoaderOutput output;
    const int result = TableChartQueryDataSourceByStatisticsSort(page, att, output);
    if (!isLeaving()) {
        // The chart's rows are handed over with its reload, on the main thread.
        const bool found = result == kResultFound;
        const std::weak_ptr<CRichTextViewController> weak = sharedScreen();
        // Rows and reload go in one block that does not wait, so everything it needs is captured
        // by value. A result other than found reloads the chart without new rows.
        dispatchMainThread(false, [weak, ctrl, att, output, found] {
            if (found) att->setM_datasource(output);
            if (const auto screen = weak.lock()) screen->reloadLoadedCtrl(ctrl, false);
        });
    }
    endProgressViewPanel();
}

void CRichTextViewController::TabRTCtrlBgStateQueryDataSource(const Page& page, const Ctrl& ctrl) {
    const auto att = ctrl ? std::dynamic_pointer_cast<CTabRTAtt>(ctrl->m_att()) : nullptr;
    if (!page || !att) return;
    if (isMainThread()) {
        const std::weak_ptr<CRichTextViewController> weak = sharedScreen();
        dispatchOffMainThread([weak, page, ctrl] {
            auto screen = weak.lock();
            if (screen) screen->TabRTCtrlBgStateQueryDataSource(page, ctrl);
            richTextLoadersReleaseOnMain(std::move(screen), page, ctrl);
        });
        return;
    }
    // Unlike the other loaders, no progress panel is shown for the badge states.
    LoaderOutput output;
    const int result = loaderQuery(page->m_attribute(), att->m_szBgsds(), output, nullptr, nullptr);
    if (result != kResultFound || isLeaving() || !output || !output->arOutput() ||
        output->arOutput()->empty())
        return;
    const auto& rows = *output->arOutput();
    const auto& first = rows.front();
    // Column positions come from the first row only and are used for every row.
    const size_t linkAt =
        first ? first->IndexOfColName(att->m_szBgsl().value_or("")) : CRowObj::kNotFound;
    const size_t stateAt =
        first ? first->IndexOfColName(att->m_szBgsk().value_or("")) : CRowObj::kNotFound;
    // Without both columns the badges stay as they are.
    if (linkAt == CRowObj::kNotFound || stateAt == CRowObj::kNotFound) return;
    // A missing row, missing cells, an index past the end or a null cell give "".
    const auto cellAt = [](const std::shared_ptr<CRowObj>& row, size_t index) {
        if (!row || !row->arRow() || index >= row->arRow()->size()) return std::string();
        const auto& cell = (*row->arRow())[index];
        return cell ? cell->szItemname().value_or("") : std::string();
    };
    dispatchMainThread(true, [&] {
        // Each row updates at most one tab item: the first one whose URL contains the row's link
        // text, or the first one with no URL at all. For example, a row with link "a.htm" and
        // state "2" marks the first item whose URL holds "a.htm". An empty link matches the first
        // non-null item.
        for (const auto& row : rows) {
            const std::string link = cellAt(row, linkAt);
            for (const auto& item : att->m_arTabitem()) {
                if (!item) continue;
                const auto url = item->m_szUrl();
                if (url && !url->empty() && url->find(link) == std::string::npos) continue;
                item->setM_nBgs(Value(cellAt(row, stateAt)).intValue());
                break;
            }
        }
        // The tab control reloads in the same main-thread block, after all the states were set.
        reloadLoadedCtrl(ctrl, false);
    });
}

// ---- Drop-downs, cascades, messages and select groups -------------------------------------------

void CRichTextViewController::GetTableGridColDropDataSource(
    const Page& page, const std::shared_ptr<CComboBoxRTAtt>& att) {
    if (!page || !att) return;
    LoaderOutput output;
    // When nothing is found, the column's list stays as it was.
    if (loaderQuery(page->m_attribute(), att->m_szDs(), output, nullptr, nullptr) != kResultFound)
        return;
    auto items = richTextLoadersItems(output, *att);
    if (items.empty()) return;
    // A column that already has a list gets copies of its original entries first, then the new
    // rows; an empty one gets the rows alone.
    if (!att->m_arDropdownlist().empty()) {
        auto list = richTextLoadersCopies(att->m_arOrigdropdownlist());
        list.insert(list.end(), items.begin(), items.end());
        items = std::move(list);
    }
    att->setM_arDropdownlist(std::move(items));
}

void CRichTextViewController::GetTableGridColDropData(const std::shared_ptr<CComboBoxRTAtt>& att) {
    std::shared_ptr<CRichText> page;
    // m_page belongs to the main thread, so it is read there before the query runs on this thread.
    dispatchMainThread(true, [&] { page = m_page; });
    GetTableGridColDropDataSource(page, att);
}

void CRichTextViewController::CascadeSelectorQueryDataSource(
    const std::shared_ptr<CRichTextFrameAtt>& model, const std::shared_ptr<CRichTextCtrlAtt>& att) {
    CascadeSelectorQueryDataSourceWithContainer(nullptr, model, att);
}

// container is the fold list that holds the selector, or null for a selector outside any fold
// list.
void CRichTextViewController::CascadeSelectorQueryDataSourceWithContainer(
    const std::shared_ptr<CRichTextCtrl>& container,
    const std::shared_ptr<CRichTextFrameAtt>& model, const std::shared_ptr<CRichTextCtrlAtt>& att) {
    const auto cascade = std::dynamic_pointer_cast<CCascadeSelectorRTAtt>(att);
    if (!cascade) return;
    if (isMainThread()) {
        // A fold-list row being built asks on the main thread: the query runs elsewhere.
        const std::weak_ptr<CRichTextViewController> weak = sharedScreen();
        dispatchOffMainThread([weak, container, model, att] {
            auto screen = weak.lock();
            if (screen) screen->CascadeSelectorQueryDataSourceWithContainer(container, model, att);
            // Only the container is passed for release on the main thread; model and att stay with
            // the block.
            richTextLoadersReleaseOnMain(std::move(screen), container);
        });
        return;
    }
    // The open section's values of a fold list take part in the conditions.
    Dictionary sectionValues;
    if (const auto fold = std::dynamic_pointer_cast<CFoldListRT>(container)) {
        const auto foldAtt = std::dynamic_pointer_cast<CFoldListRTAtt>(fold->m_att());
        if (foldAtt) sectionValues = foldListSectionValues(*fold, *foldAtt);
    }
    LoaderOutput output;
    const auto key = cascade->m_szKey();
    const int result = loaderQuery(
        model, cascade->m_szDs(), output,
        [key, sectionValues](const std::shared_ptr<CQueueDictionary>& ikv) {
            richTextLoadersReplaceCtrlKey(ikv, key);
            for (const auto& [name, value] : sectionValues.entries())
                ikv->setValue(value, Value(name));
        },
        nullptr);
    if (result != kResultFound || isLeaving()) return;
    // The selector's attribute takes the rows on this loading thread.
    cascade->setDataWith(output);
    // A fold-list section built before its areas came shows them now: its selector is asked
    // to show its text again, or it would go on saying it has no data.
    if (!container) return;
    const std::weak_ptr<CRichTextCtrl> weakContainer = container;
    // The block does not wait, so it holds the container only weakly; a fold list closed meanwhile
    // is skipped.
    dispatchMainThread(false, [weakContainer, cascade] {
        const auto owner = weakContainer.lock();
        if (!owner) return;
        richTextLoadersReloadSelectorsOf(*owner, cascade);
    });
}

Dictionary CRichTextViewController::foldListSectionValues(CFoldListRT& foldList,
                                                          const CFoldListRTAtt& foldAtt) {
    Dictionary values;
    const auto section = foldListCurrentSection(foldList);
    if (!section) return values;
    // Each changeable key takes the open section's text, "" when the section has none. Without an
    // open section the dictionary stays empty.
    for (const auto& key : foldAtt.arChangeableKey())
        values.set(key, Value(foldAtt.GetText(*section, key).value_or("")));
    return values;
}

std::optional<size_t> CRichTextViewController::foldListCurrentSection(CFoldListRT& foldList) {
    // The fold list belongs to the main thread; a loading thread asks it there.
    int section = -1;
    dispatchMainThread(true, [&] { section = foldList.m_curSection(); });
    // A negative section index means no section is open.
    if (section < 0) return std::nullopt;
    return static_cast<size_t>(section);
}

// Returns the query's result, or 0 when the attribute is not a combo box. On success the attribute
// gets its new list and text, and chosen gets the same value.
int CRichTextViewController::fillComboBox(const std::shared_ptr<CRichTextFrameAtt>& model,
                                          const std::shared_ptr<CRichTextCtrlAtt>& att,
                                          const std::function<void(const std::string&)>& chosen) {
    const auto combo = std::dynamic_pointer_cast<CComboBoxRTAtt>(att);
    if (!combo) return 0;
    LoaderOutput output;
    const auto key = combo->m_szKey();
    const int result = loaderQuery(
        model, combo->m_szDs(), output,
        [key](const std::shared_ptr<CQueueDictionary>& ikv) {
            richTextLoadersReplaceCtrlKey(ikv, key);
        },
        nullptr);
    if (result != kResultFound) return result;
    const auto items = richTextLoadersItems(output, *combo);
    const auto current = combo->m_arDropdownlist();
    const std::string pending = combo->m_szTmptext().value_or("");
    CDropDownList list;
    std::string value;
    // No rows: the original entries alone. The text is the pending text, else the first original
    // entry's value, else "".
    if (items.empty()) {
        list = richTextLoadersCopies(combo->m_arOrigdropdownlist());
        value = pending;
        if (pending.empty() && !list.empty()) value = list.front()->m_szValue().value_or("");
    } else if (!current.empty()) {
        // The check marks change under the attribute's lock when the person picks.
        const auto chosenItem = combo->selectedItem();
        const std::string remembered = chosenItem ? chosenItem->m_szValue().value_or("") : "";
        list = richTextLoadersCopies(combo->m_arOrigdropdownlist());
        list.insert(list.end(), items.begin(), items.end());
        if (!pending.empty()) {
            value = pending;
        } else {
            const bool present = std::any_of(list.begin(), list.end(), [&](const auto& item) {
                return item && item->m_szValue().value_or("") == remembered;
            });
            value = present ? remembered : list.front()->m_szValue().value_or("");
        }
    } else {
        // First fill: the rows alone, with the pending text or else the first row's value.
        list = items;
        value = !pending.empty() ? pending : list.front()->m_szValue().value_or("");
    }
    combo->setM_arDropdownlist(std::move(list));
    combo->SetText(value, kRTValueLookup);
    if (chosen) chosen(value);
    return kResultFound;
}

void CRichTextViewController::FillComboBoxByDataSource(
    const std::shared_ptr<CRichTextFrameAtt>& model, const std::shared_ptr<CRichTextCtrlAtt>& att,
    const OutputComplete& /*complete*/) {
    // complete is not called; only the attribute is filled.
    fillComboBox(model, att, nullptr);
}

// Runs on the calling thread with no hop, so the caller's thread does every query.
void CRichTextViewController::ComboBoxQueryDataSource(const Page& page,
                                                      const std::vector<Ctrl>& ctrls) {
    if (!page) return;
    beginProgressViewPanel();
    const auto model = page->m_attribute();
    for (const auto& ctrl : ctrls) {
        if (!ctrl) continue;
        const int result = fillComboBox(model, ctrl->m_att(), [&ctrl](const std::string& value) {
            // The text is set on the control itself on the main thread, and the call waits for it
            // there.
            dispatchMainThread(true, [&] { ctrl->SetText(value, kRTValueLookup); });
        });
        // A cancelled fill means the screen no longer takes requests, so the remaining combo boxes
        // are not queried.
        if (result == kResultCancelled) break;
    }
    endProgressViewPanel();
}

void CRichTextViewController::FillSMSRTByDataSource(const std::shared_ptr<CRichTextFrameAtt>& model,
                                                    const std::shared_ptr<CRichTextCtrlAtt>& att,
                                                    const OutputComplete& complete) {
    if (!att) return;
    LoaderOutput output;
    // complete runs on the thread that ran the query, only for a found result on a screen that is
    // not leaving.
    if (loaderQuery(model, att->m_szDs(), output, nullptr, nullptr) == kResultFound && complete &&
        !isLeaving())
        complete(output);
}

void CRichTextViewController::FillSelectGroupByDataSource(
    const std::shared_ptr<CRichTextFrameAtt>& model, const std::shared_ptr<CRichTextCtrlAtt>& att,
    const OutputComplete& complete) {
    if (!att) return;
    LoaderOutput output;
    // The same rule as the message loader: complete gets the rows on this thread, and only when
    // they were found.
    if (loaderQuery(model, att->m_szDs(), output, nullptr, nullptr) == kResultFound && complete &&
        !isLeaving())
        complete(output);
}
