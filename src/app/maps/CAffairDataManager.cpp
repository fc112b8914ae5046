/*
 * Drives catalogue loading for the affair list through a CBusinessMessageManager. Each public
 * operation hands requestAsyncComplete a closure that holds the manager through shared_from_this,
 * and most of them end in finish, which routes the result through requestComplete into the
 * caller's block. The loads share downLoadAffaitListLocal, which serializes on m_catalogueMutex,
 * stores the raw catalogue under m_mutex and rebuilds the CAffairData tree. The statistics pass
 * reads that tree and its shared statistics object.
 */
#include "CAffairDataManager.h"

#include "CContext.h"
#include "Dispatch.h"
#include "FileManager.h"

namespace {

// With no context the enterprise number is 0.
int32_t CAffairDataManagerEnterprise() {
    const auto context = CContext::GetContext();
    return context ? context->m_nEnterprisenumber() : 0;
}

}  // namespace

CAffairDataManager::CAffairDataManager()
    : CAffairDataManager(std::weak_ptr<CBusinessDataRequestManagerDelegate>()) {}

CAffairDataManager::CAffairDataManager(std::weak_ptr<CBusinessDataRequestManagerDelegate> delegate)
    : CBusinessDataRequestManager(std::move(delegate)),
      m_businessMessageManager(std::make_shared<CBusinessMessageManager>()),
      m_enterpriseNumber(CAffairDataManagerEnterprise()) {
    m_businessMessageManager->setProgressViewReleaseDelayTime(0.15);
}

std::shared_ptr<CDoubleArray> CAffairDataManager::daAllData() const {
    std::lock_guard lock(m_mutex);
    return m_daAllData;
}

// The manager's error is discarded, and nil is always returned.
CAffairDataManager::ErrorPtr CAffairDataManager::modifyDataSourceDefine() {
    CBusinessMessageManager::ErrorPtr ignored;
    m_businessMessageManager->ModifyDataSourceDefine(m_enterpriseNumber, std::nullopt, &ignored);
    return nullptr;
}

CAffairDataManager::ErrorPtr CAffairDataManager::downLoadAffaitListLocal(
    bool local, bool isswitch, bool update, ObjectArray<CGUID>* allGuid) {
    // The lock is held for the whole exchange, so two loads started together run one after the
    // other.
    std::lock_guard serial(m_catalogueMutex);
    // Only a server load refreshes the data-source definitions first.
    if (!local) modifyDataSourceDefine();
    std::shared_ptr<CDoubleArray> catalogue;
    CBusinessMessageManager::ErrorPtr error;
    const int32_t result = m_businessMessageManager->DownLoadAffaitList(
        m_enterpriseNumber, local, isswitch, update, &catalogue, allGuid, &error);
    // Result 1 stores and applies the catalogue. 20001 shows the business manager's error domain
    // when it gave one. 30005 changes nothing and reports success. Any other code is reported as
    // the list failure with code 20001.
    switch (result) {
        // The inner braces release m_mutex before the rebuild, which takes CAffairData's own lock.
        case 1: {
            std::lock_guard lock(m_mutex);
            m_daAllData = catalogue;
        }
            m_data->updateDataWithDoubleArray(catalogue);
            return nullptr;
        case 20001:
            return NSError::errorWithDomain(error ? error->domain() : kListFailedText, 20001);
        case 30005:
            return nullptr;
        default:
            return NSError::errorWithDomain(kListFailedText, 20001);
    }
}

// A nil error gives status 1, otherwise status 0 with the error as the failure value, which the
// wrapper turns back into an NSError for the caller.
void CAffairDataManager::finish(const ErrorPtr& error, const Complete& complete) {
    requestComplete(error ? 0 : 1, Value(), Value(error),
                    [complete](int32_t, const Value&, const Value& failure) {
                        if (complete) complete(failure.objectAs<NSError>());
                    });
}

void CAffairDataManager::loadAffairMenuComplete(Complete complete) {
    requestAsyncComplete([this, self = shared_from_this(), complete] {
        bool local = false;
        bool isswitch = true;
        // The defaults ask for a server load in case the daily check sets nothing.
        m_businessMessageManager->IsUpdateAffair(m_enterpriseNumber, &local, &isswitch);
        if (local && !isswitch) {
            const auto context = CContext::GetContext();
            const std::string folder = (context ? context->m_szUserpath() : std::string()) +
                                       "/ent/" + std::to_string(m_enterpriseNumber) + "/affairlist";
            // Example: for enterprise 12 the folder is the user path plus "/ent/12/affairlist"; if
            // it is missing, the local load switches anyway.
            if (!FileManager::fileExists(folder)) isswitch = true;
        }
        finish(downLoadAffaitListLocal(local, isswitch, false, nullptr), complete);
    });
}

void CAffairDataManager::downloadAffairListComplete(Complete complete) {
    requestAsyncComplete([this, self = shared_from_this(), complete] {
        finish(downLoadAffaitListLocal(false, true, true, nullptr), complete);
    });
}

void CAffairDataManager::downloadAllAffairProcess(Process process, Complete complete) {
    requestAsyncComplete([this, self = shared_from_this(), process, complete] {
        ObjectArray<CGUID> ids;
        ErrorPtr error = downLoadAffaitListLocal(false, true, true, &ids);
        if (error) {
            finish(error, complete);
            return;
        }
        std::atomic<bool> goOn{true};
        const auto total = static_cast<int32_t>(ids.size());
        // The loop stops as soon as isCanRequest turns false, and null ids are skipped without a
        // report.
        for (int32_t index = 0; index < total && isCanRequest(); ++index) {
            const auto& id = ids[static_cast<size_t>(index)];
            if (!id) continue;
            // From this worker thread the load answers before it returns, or never (offline).
            bool answered = false;
            m_businessMessageManager->GetBusiness(
                m_enterpriseNumber, id->guid(), false, false,
                [&answered](int32_t, const std::shared_ptr<CWorkflowObj>&,
                            const CBusinessMessageManager::ErrorPtr&) { answered = true; });
            // The report runs before the next form so that a stop takes effect at once.
            if (answered && process) {
                // The report runs synchronously, so a cleared goOn is seen by the check below.
                // index is the position in ids, so skipped or unanswered forms leave gaps.
                DispatchQueue::main()->sync([&] { process(total, index, nullptr, &goOn); });
            }
            // When the loop stops here, error is nil, and it is replaced by the stop text with
            // code 0.
            if (!goOn.load()) {
                error = NSError::errorWithDomain(kDownloadStoppedText, 0);
                break;
            }
        }
        finish(error, complete);
    });
}

void CAffairDataManager::updateStatisticDataForGroup(int32_t group, StatisticProcess process,
                                                     StatisticComplete complete) {
    const auto accepted =
        requestAsyncComplete([this, self = shared_from_this(), group, process, complete] {
            // ready is read right after the call, so only an answer given before it returns
            // counts. Otherwise no figures are fetched, but the final block still runs.
            const auto statistics = m_data->statisticData();
            bool ready = false;
            statistics->prepareStatisticComplete([&ready](bool answer) { ready = answer; });
            if (ready) {
                // An out-of-range group gives an empty list and no figures.
                const auto entries = m_data->affairsAtGroup(group);
                for (size_t index = 0; index < entries.size() && isCanRequest(); ++index) {
                    const auto cell = entries[index];
                    // Child groups have no form and are skipped.
                    if (!cell->workflow()) continue;
                    statistics->statisticForAffairWithKey(
                        cell->workflow()->szKey().value_or(""),
                        [&](bool success, const std::optional<Dictionary>& subItems) {
                            if (!success || !subItems) return;
                            // items and position are copied into the posted block, so it does not
                            // depend on this loop's variables.
                            const Dictionary items = *subItems;
                            const auto position = static_cast<int32_t>(index);
                            // The cells are read by the screen on the main thread: they change
                            // only there.
                            DispatchQueue::main()->async([cell, items, position, process] {
                                cell->setDicSubItems(items);
                                if (process) process(position, items);
                            });
                        });
                }
            }
            // This is queued after every figure block posted above.
            DispatchQueue::main()->async([complete] {
                if (complete) complete();
            });
        });
    // Any answer other than kRequestAccepted still calls complete, from here.
    if (accepted != kRequestAccepted) {
        DispatchQueue::main()->async([complete] {
            if (complete) complete();
        });
    }
}
