/*
 * Holds a parsed form page together with a raw pointer to that page's first list control, and
 * drives three steps on them. First the page is filled, either by the loader or by a page handed
 * to the constructor. Then the list query fills the list's groups, and a simulated tap follows the
 * list's link with the tapped row's values. Each SetDataSourceAttr call replaces the page and the
 * list pointer together. The running query is kept under a mutex, so that cancelRequest on another
 * thread can stop it and the query's own end can tell it was stopped.
 */
#include "CUserMapAffairDataSource.h"

#include "CBusinessMessageManager.h"
#include "CContext.h"
#include "CRichTextCtrlQuery.h"
#include "CRichTextCtrlTypes.h"
#include "CRichTextParse.h"
#include "ConsoleLog.h"

namespace {

// The current context's enterprise number, or 0 when there is no context. It is used for loading,
// for the multimedia folder path and for the query.
int32_t userMapAffairEnterprise() {
    auto context = CContext::GetContext();
    return context ? context->m_nEnterprisenumber() : 0;
}

}  // namespace

CUserMapAffairDataSource::CUserMapAffairDataSource(const _GUID& workflowid,
                                                   std::optional<Date> createDateTime)
    : _guid(workflowid), _createDateTime(createDateTime) {}

CUserMapAffairDataSource::CUserMapAffairDataSource(std::shared_ptr<CRichTextFrameAtt> page) {
    SetDataSourceAttr(std::move(page));
}

// The list pointer is cleared before the search, so a null page or a page without a list control
// keeps no pointer into the previous page. Only the first control that casts to CListRTAtt is
// taken, and the pointer borrows from the page held in _frameAtt.
void CUserMapAffairDataSource::SetDataSourceAttr(std::shared_ptr<CRichTextFrameAtt> page) {
    _frameAtt = std::move(page);
    _listRTAtt = nullptr;
    if (!_frameAtt) return;
    for (const auto& control : _frameAtt->m_arCtrlAtt()) {
        if (auto list = std::dynamic_pointer_cast<CListRTAtt>(control)) {
            _listRTAtt = list.get();
            break;
        }
    }
}

void CUserMapAffairDataSource::SetDataSourceAttr(const PageBlock& pageBlock,
                                                 const ResultBlock& resultBlock) {
    const int32_t enterprise = userMapAffairEnterprise();
    auto business = std::make_shared<CBusinessMessageManager>();
    // The result stays 0 if the callback never answers, and the result block then hears 0.
    int32_t result = 0;
    std::shared_ptr<CWorkflowObj> loaded;
    // The stored copy answers first; online a failure may be followed by the server's copy.
    business->GetBusiness(enterprise, _guid, _createDateTime.value_or(Date{}),
                          [&](int32_t answer, const std::shared_ptr<CWorkflowObj>& form,
                              const CBusinessMessageManager::ErrorPtr&) {
                              // Once a 1 has arrived, a later answer, such as a failure after the
                              // stored copy, cannot overwrite the loaded form or its result.
                              if (result == 1) return;
                              result = answer;
                              loaded = form;
                          });
    // Only a 1 that came with a form is parsed; any other answer leaves the current page and list
    // as they are.
    if (result == 1 && loaded) {
        CRichTextParse parser;
        std::shared_ptr<CRichTextFrameAtt> parsed = parser.Parse(
            loaded->szRtxt().value_or(""), [&](const std::shared_ptr<CRichTextFrameAtt>& page) {
                auto context = CContext::GetContext();
                if (context)
                    page->setM_szDsmultimediafolderpath(context->m_szUserpath() + "/ent/" +
                                                        std::to_string(enterprise) +
                                                        "/dsmultimedia/");
                if (pageBlock) pageBlock(page);
            });
        // A parse error drops the page and turns the result into 0, so the SetDataSourceAttr below
        // clears both page and list and the caller hears a failure.
        if (parser.parseError()) {
            ConsoleLog::write("map affair " + loaded->szWorkflowname().value_or("") +
                              ": the form does not parse");
            parsed.reset();
            result = 0;
        }
        SetDataSourceAttr(parsed);
    }
    if (resultBlock) resultBlock(result);
}

void CUserMapAffairDataSource::QueryUserMapAffairAnnotations(const GroupsBlock& groups,
                                                             const ResultBlock& resultBlock) {
    // Without a page, a list, or a data source on the list there is nothing to query, and the
    // result block hears 0.
    if (!_frameAtt || !_listRTAtt || !_listRTAtt->m_szDs()) {
        if (resultBlock) resultBlock(0);
        return;
    }
    auto query = std::make_shared<CRichTextCtrlQuery>();
    {
        // The query is registered before it runs so that cancelRequest can reach it; a later query
        // that replaces it also counts as stopped below.
        std::lock_guard lock(m_queryMutex);
        m_rtcQuery = query;
    }
    CRichTextCtrlQuery::Output output;
    const int result =
        query->CtrlQuery(userMapAffairEnterprise(), *_listRTAtt->m_szDs(), _frameAtt, output);
    bool stopped = false;
    {
        std::lock_guard lock(m_queryMutex);
        // If m_rtcQuery no longer points to this query, cancelRequest took it or another query
        // replaced it. The output is then discarded and 0 is reported, even when CtrlQuery
        // answered 1.
        stopped = m_rtcQuery != query;
        if (!stopped) m_rtcQuery.reset();
    }
    // Only an unstopped 1 writes the output into the list and hands the list's groups on.
    if (result == 1 && !stopped) {
        _listRTAtt->setM_datasource(output);
        if (groups) groups(_listRTAtt->m_arGroupds());
    }
    if (resultBlock) resultBlock(stopped ? 0 : result);
}

void CUserMapAffairDataSource::cancelRequest() {
    std::shared_ptr<CRichTextCtrlQuery> running;
    {
        std::lock_guard lock(m_queryMutex);
        // The query is taken out under the lock and terminated outside it, so terminateRequest
        // never runs while the mutex is held. The query's own end then finds null and reports 0.
        running = std::move(m_rtcQuery);
        m_rtcQuery.reset();
    }
    if (running) running->terminateRequest();
}

int CUserMapAffairDataSource::SimClickListAt(int section, int row, const ClickBlock& complete) {
    if (!_frameAtt || !_listRTAtt) return 0;
    auto groups = _listRTAtt->m_arGroupds();
    // Negative or out-of-range sections and rows, and empty row entries, answer 0 without touching
    // the selection.
    if (!groups || section < 0 || static_cast<size_t>(section) >= groups->size()) return 0;
    const auto& group = (*groups)[static_cast<size_t>(section)];
    if (row < 0 || static_cast<size_t>(row) >= group.size() || !group[static_cast<size_t>(row)])
        return 0;
    const auto& rowDictionary = group[static_cast<size_t>(row)];
    // A row without parameters leaves the list's previous selected item data in place.
    if (const Dictionary* values = rowDictionary->dictionary(listrowkey::kParameters))
        _listRTAtt->setM_dicSelecteditemdata(*values);
    auto link = _listRTAtt->m_linkatt();
    if (!link) return 0;
    const auto page = _frameAtt;
    const auto date = _createDateTime;
    return page->ParseLinkString(
        link->m_szLink(), [&](const std::string& formId, const Dictionary& parameters) {
            // An empty form id opens nothing. Otherwise the page's values, with the link's
            // parameters added to them, go to the block together with this form's create time.
            if (formId.empty()) return;
            auto values = page->GetAllKeyValueForSheet(false, true);
            if (!values) values = std::make_shared<CQueueDictionary>();
            values->addKvPairFromDictionary(parameters);
            if (complete) complete(CGUID::GUIDBytesWithGUIDString(formId), date, values);
        });
}
