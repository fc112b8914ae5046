/*
 * Each shortcut wraps its one server call in a `run` closure and hands it to attachedRequest,
 * which queues the work through requestAsyncComplete. There the context is read once, an offline
 * context answers at once, and otherwise one manager of the requested type is created through
 * dataOperationManagerDelegate and the closure runs on it. A stop noticed after the exchange turns
 * the outcome into not-completed. AnswerOnce makes sure the caller's block hears exactly one
 * answer, even when the queued work is dropped without running.
 */
#include "CDataSourceMessageManager.h"

#include "CBusinessMessageManager.h"
#include "CGUID.h"
#include "CHTTPManagerService.h"

using GR = GatewayResultCode;

namespace {

// Calls the block exactly once: with the answer, or with 30005 when the request was refused
// or dropped unrun (a manager terminated between accepting the request and running it drops
// the request's block, and with it the last reference to this).
template <class Output>
class AnswerOnce {
public:
    using Complete = std::function<void(int32_t, const Output&, const CGWService::ErrorPtr&)>;
    explicit AnswerOnce(Complete complete) : m_complete(std::move(complete)) {}
    AnswerOnce(const AnswerOnce&) = delete;
    AnswerOnce& operator=(const AnswerOnce&) = delete;
    // Runs when the last shared reference goes, which for a dropped request is the discarded
    // queued block; an unanswered instance then reports not-completed with an empty output and no
    // error.
    ~AnswerOnce() {
        if (!m_answered && m_complete) m_complete(GR::kNotCompleted, Output{}, nullptr);
    }
    void answer(int32_t result, const Output& output, const CGWService::ErrorPtr& error) {
        // Set before the block is called, so the destructor that runs later does not answer a
        // second time.
        m_answered = true;
        if (m_complete) m_complete(result, output, error);
    }

private:
    Complete m_complete;
    bool m_answered = false;
};

}  // namespace

template <class Manager, class Output>
void CDataSourceMessageManager::attachedRequest(
    Run<Manager, Output> run,
    std::function<void(int32_t, const Output&, const CGWService::ErrorPtr&)> complete) {
    // The queued block holds this shared pointer, so the manager stays alive until the work has
    // run.
    auto self = std::static_pointer_cast<CDataSourceMessageManager>(shared_from_this());
    // Shared rather than owned by the closure, because the closure object may be copied; every
    // copy points at the same AnswerOnce.
    auto once = std::make_shared<AnswerOnce<Output>>(std::move(complete));
    requestAsyncComplete([self, run = std::move(run), once] {
        Output output{};
        CGWService::ErrorPtr error;
        int32_t result = GR::kNotCompleted;
        auto context = CContext::GetContext();
        // One snapshot gives the closure the session, enterprise and user number of a single
        // instant. With no context the result stays not-completed and nothing is sent.
        const CContextFields fields = context ? context->snapshot() : CContextFields{};
        if (context && fields.m_bIsoffline) {
            result = GR::kOffline;
        } else if (context) {
            // result, output and error are captured by reference and are read below once this call
            // has returned.
            self->dataOperationManagerDelegate(
                {}, {[] { return std::make_shared<Manager>(); }},
                [&](const std::vector<CDataOperationManager::Ptr>& managers) {
                    auto& manager = static_cast<Manager&>(*managers.front());
                    result = run(manager, fields, &output, &error);
                });
        }
        // A stop during the exchange throws its answer away: a manager stopped while GetDataSource
        // ran answers not-completed with a null output, even if the server replied. The offline
        // code is kept, since no exchange took place.
        if (result != GR::kOffline && !self->isCanRequest()) {
            result = GR::kNotCompleted;
            output = Output{};
            error.reset();
        }
        once->answer(result, output, error);
    });
}

void CDataSourceMessageManager::simpleGetDataSourceWithDSName(
    const std::string& name, const std::optional<ObjectArray<CDictionaryObj>>& input,
    Complete complete) {
    attachedRequest<CBusinessMessageManager, std::shared_ptr<CDataSourceMessageOutputObj>>(
        [name, list = input.value_or(ObjectArray<CDictionaryObj>{})](
            CBusinessMessageManager& manager, const CContextFields& context,
            std::shared_ptr<CDataSourceMessageOutputObj>* output,
            CGWService::ErrorPtr* error) mutable {
            auto request = std::make_shared<CDataSourceMessageInputObj>();
            // The closure owns its own copy of the caller's list, so the appended "usernumber"
            // item never reaches the caller.
            list.push_back(CDictionaryObj::InitWithItemcode("usernumber", context.m_szUsernumber));
            request->setArInput(std::move(list));
            request->setSzDatasurceid(name);
            return manager.GetDataSource(context.m_nEnterprisenumber, request, 0, output, error);
        },
        std::move(complete));
}

void CDataSourceMessageManager::simpleUploadDataSourceWithDSName(
    const std::string& name, const std::optional<ObjectArray<CDictionaryObj>>& input,
    Complete complete) {
    attachedRequest<CBusinessMessageManager, std::shared_ptr<CDataSourceMessageOutputObj>>(
        [name, input](CBusinessMessageManager& manager, const CContextFields& context,
                      std::shared_ptr<CDataSourceMessageOutputObj>* output,
                      CGWService::ErrorPtr* error) {
            auto request = std::make_shared<CDataSourceMessageInputObj>();
            // The rows travel in the backup field, and the input list is sent empty.
            request->setArInput(ObjectArray<CDictionaryObj>{});
            request->setArBackupfield(input);
            request->setSzDatasurceid(name);
            return manager.UploadSheetDataToDataSource(
                context.m_nEnterprisenumber, CGUID::emptyGUID(), request, 0, output, error);
        },
        std::move(complete));
}

void CDataSourceMessageManager::simpleGetDataSourceByREST(const std::string& URI,
                                                          RestComplete complete) {
    attachedRequest<CHTTPManagerService, Value>(
        [URI](CHTTPManagerService& manager, const CContextFields&, Value* reply,
              CGWService::ErrorPtr* error) {
            // Stays not-completed if the block has not been called by the time HTTPRESTRequestURI
            // returns.
            int32_t result = GR::kNotCompleted;
            manager.HTTPRESTRequestURI(
                URI, std::nullopt, 2,
                [&](int32_t code, const Value& value, CGWService::ErrorPtr err) {
                    result = code;
                    *reply = value;
                    *error = std::move(err);
                });
            return result;
        },
        std::move(complete));
}
