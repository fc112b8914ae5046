/*
 * Collects the map affairs shown on the map screen. updateDataWith runs load on a global queue and
 * then calls its block on the main queue. load takes either the single affair handed over under
 * the map key, or the enterprise's affair list from the business manager. addAffairWithParam
 * builds each affair and skips those with no usable list. The affair array is guarded by m_mutex,
 * and readers get copies.
 */
#include "CMapAffairManager.h"

#include "CBusinessMessageManager.h"
#include "CContext.h"
#include "CWorkflowObj.h"
#include "ConsoleLog.h"
#include "Dispatch.h"

CMapAffairManager::~CMapAffairManager() {
    cancelRequest();
}

void CMapAffairManager::updateDataWith(const std::shared_ptr<CQueueDictionary>& param,
                                       std::function<void()> asyncComplete) {
    std::weak_ptr<CMapAffairManager> weak = weak_from_this();
    // Holds the manager weakly, so a released manager skips the loading but the completion block
    // still runs.
    auto work = [weak, param, asyncComplete = std::move(asyncComplete)] {
        if (auto self = weak.lock()) self->load(param);
        DispatchQueue::main()->async([asyncComplete] {
            if (asyncComplete) asyncComplete();
        });
    };
    DispatchQueue::global()->async(std::move(work));
}

void CMapAffairManager::load(const std::shared_ptr<CQueueDictionary>& param) {
    // A dictionary marked with kMapKey under its own key carries its one affair under "1".
    if (param && param->getValueForKey(Value(kMapKey)).stringValue() == kMapKey) {
        addAffairWithParam(param->getValueForKey(Value("1")));
        return;
    }
    auto context = CContext::GetContext();
    // With no context the enterprise number is 0.
    const int32_t enterprise = context ? context->m_nEnterprisenumber() : 0;
    auto business = std::make_shared<CBusinessMessageManager>();
    std::optional<ObjectArray<CWorkflowObj>> forms;
    // forms is read right after this call, so this relies on the callback running before
    // GetAffairList returns.
    business->GetAffairList(enterprise, kMapAffairDirectory, true, false,
                            [&](int32_t, const std::optional<ObjectArray<CWorkflowObj>>& list,
                                const CBusinessMessageManager::ErrorPtr&) { forms = list; });
    if (!forms) return;
    for (const auto& form : *forms)
        if (form) addAffairWithParam(Value(form));
}

void CMapAffairManager::addAffairWithParam(const Value& param) {
    const bool handedOverPage = static_cast<bool>(param.objectAs<CRichTextFrameAtt>());
    auto data = CMapAffairData::initWithParam(param);
    const auto& source = data->affairDataSource();
    // A page without a list has no pins to give, nor has a form whose list queries nothing. A
    // page handed over by a form shows the rows its list already holds, data source or not.
    const CListRTAtt* list = source ? source->m_listRTAtt() : nullptr;
    // Example: a form whose list names no data source is skipped, while a handed-over page with
    // the same list is kept. A source without a page is always kept.
    if (source && source->m_frameAtt() && (!list || (!handedOverPage && !list->m_szDs()))) {
        ConsoleLog::write("map affair " + data->name().value_or(kUntitled) +
                          ": no list with a data source, skipped");
        return;
    }
    std::lock_guard lock(m_mutex);
    m_arMapAffairDatas.push_back(std::move(data));
}

std::vector<std::string> CMapAffairManager::affairTitles() const {
    std::vector<std::string> titles;
    for (const auto& data : arMapAffairDatas()) titles.push_back(data->name().value_or(kUntitled));
    return titles;
}

void CMapAffairManager::cancelRequest() {
    // Works on a copy, so the lock is not held while each affair cancels.
    for (const auto& data : arMapAffairDatas()) data->cancelSearchAnnotations();
}

std::vector<std::shared_ptr<CMapAffairData>> CMapAffairManager::arMapAffairDatas() const {
    std::lock_guard lock(m_mutex);
    return m_arMapAffairDatas;
}
