#include "CAffairStatisticData.h"

#include "CBusinessMessageManager.h"
#include "CContext.h"
#include "CGUID.h"
#include "CRichTextCtrlQuery.h"
#include "CRichTextParse.h"
#include "ConsoleLog.h"
#include "Dispatch.h"
#include "FileManager.h"

std::shared_ptr<CWorkflowObj> CAffairStatisticData::workflowObj() const {
    std::lock_guard lock(m_mutex);
    return m_workflowObj;
}

void CAffairStatisticData::setWorkflowObj(std::shared_ptr<CWorkflowObj> workflow) {
    std::lock_guard lock(m_mutex);
    m_workflowObj = std::move(workflow);
}

std::shared_ptr<CRichTextFrameAtt> CAffairStatisticData::frameAtt() const {
    std::lock_guard lock(m_mutex);
    return m_frameAtt;
}

std::string CAffairStatisticData::localWorkflowPath(const std::string& userPath, int32_t enterprise,
                                                    const _GUID& workflowid) {
    const std::string id = CGUID::GUIDStringWithGUIDBytes(workflowid);
    return userPath + "/ent/" + std::to_string(enterprise) + "/affair/" + id + "/" + id;
}

void CAffairStatisticData::prepareStatisticComplete(const PrepareComplete& complete) {
    std::lock_guard prepare(m_prepareMutex);
    if (frameAtt()) {
        if (complete) complete(true);
        return;
    }
    const auto workflow = workflowObj();
    const auto context = CContext::GetContext();
    // Without a statistics directory there is nothing to ask the server for.
    if (!workflow || CGUID::isEmptyGUID(workflow->workflowid()) || !context) {
        if (complete) complete(false);
        return;
    }
    const int32_t enterprise = context->m_nEnterprisenumber();
    const bool local = FileManager::fileExists(
        localWorkflowPath(context->m_szUserpath(), enterprise, workflow->workflowid()));

    // From a worker thread the business manager answers before it returns, or not at all
    // (offline without a local copy). Called on the main thread it answers later, on a worker,
    // after this call has answered NO: the block then holds the answer's place itself and
    // touches nothing of this call.
    struct Answer {
        std::mutex mutex;
        int32_t result = 0;
        std::shared_ptr<CWorkflowObj> loaded;
        bool answered = false;
    };
    auto answer = std::make_shared<Answer>();
    auto business = std::make_shared<CBusinessMessageManager>();
    business->GetBusiness(enterprise, workflow->workflowid(), local, true,
                          [answer](int32_t result, const std::shared_ptr<CWorkflowObj>& form,
                                   const CBusinessMessageManager::ErrorPtr&) {
                              std::lock_guard lock(answer->mutex);
                              if (answer->answered && answer->result == 1) return;
                              answer->answered = true;
                              answer->result = result;
                              answer->loaded = form;
                          });
    // On the main thread the request runs on a worker, which may already have answered by
    // now: the answer is left to that worker whatever its timing, so this call's NO never
    // depends on which thread came first.
    std::shared_ptr<CWorkflowObj> loaded;
    if (!isMainThread()) {
        std::lock_guard lock(answer->mutex);
        if (answer->answered && answer->result == 1) loaded = answer->loaded;
    }
    if (!loaded) {
        if (complete) complete(false);
        return;
    }

    CRichTextParse parser;
    auto page = parser.Parse(loaded->szRtxt().value_or(""), [](const auto&) {});
    if (parser.parseError()) {
        ConsoleLog::format(
            "statistics form %s: line %d: %s", loaded->szWorkflowname().value_or("").c_str(),
            static_cast<int>(parser.parseError()->line), parser.parseError()->message.c_str());
        page.reset();
    }
    {
        std::lock_guard lock(m_mutex);
        m_workflowObj = loaded;
        if (page) m_frameAtt = page;
    }
    if (complete) complete(page != nullptr);
}

void CAffairStatisticData::statisticForAffairWithKey(const std::string& key,
                                                     const StatisticComplete& complete) {
    const auto page = frameAtt();
    std::shared_ptr<CDataSource> source;
    if (page) {
        for (const auto& candidate : page->m_arDs()) {
            if (candidate && candidate->m_szDsname() == key) {
                source = candidate;
                break;
            }
        }
    }
    const auto context = CContext::GetContext();
    if (!source || !context) {
        if (complete) complete(false, std::nullopt);
        return;
    }
    auto query = std::make_shared<CRichTextCtrlQuery>();
    CRichTextCtrlQuery::Output output;
    const int result =
        query->CtrlQuery(context->m_nEnterprisenumber(), source->m_szDsid(), page, output);
    if (result != 1) {
        if (complete) complete(false, std::nullopt);
        return;
    }
    if (!CRichTextCtrlQuery::hasRows(output)) {
        if (complete) complete(true, std::nullopt);
        return;
    }
    Dictionary subItems;
    const auto& row = output->arOutput()->front();
    if (row && row->arRow()) {
        for (const auto& cell : *row->arRow()) {
            if (!cell || !cell->szItemcode()) continue;
            subItems.set(*cell->szItemcode(), Value(cell->szItemname().value_or("")));
        }
    }
    if (complete) complete(true, subItems);
}
