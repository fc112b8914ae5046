#include "CDataSourceMessageManager.h"

#include "CBusinessMessageManager.h"
#include "CGUID.h"

using GR = GatewayResultCode;

void CDataSourceMessageManager::dataSourceRequest(Run run, Complete complete) {
    auto self = std::static_pointer_cast<CDataSourceMessageManager>(shared_from_this());
    const uint32_t accepted = requestAsyncComplete([self, run = std::move(run), complete] {
        std::shared_ptr<CDataSourceMessageOutputObj> output;
        CGWService::ErrorPtr error;
        int32_t result = GR::kNotCompleted;
        auto context = CContext::GetContext();
        const CContextFields fields = context ? context->snapshot() : CContextFields{};
        if (context && fields.m_bIsoffline) {
            result = GR::kOffline;
        } else if (context) {
            self->dataOperationManagerDelegate(
                {}, {[] { return std::make_shared<CBusinessMessageManager>(); }},
                [&](const std::vector<CDataOperationManager::Ptr>& managers) {
                    auto& manager = static_cast<CBusinessMessageManager&>(*managers.front());
                    result = run(manager, fields, &output, &error);
                });
        }
        if (result != GR::kOffline && !self->isCanRequest()) {
            result = GR::kNotCompleted;
            output.reset();
            error.reset();
        }
        if (complete) complete(result, output, error);
    });
    if (accepted == kRequestRefused && complete) complete(GR::kNotCompleted, nullptr, nullptr);
}

void CDataSourceMessageManager::simpleGetDataSourceWithDSName(
    const std::string& name, const std::optional<ObjectArray<CDictionaryObj>>& input,
    Complete complete) {
    dataSourceRequest(
        [name, list = input.value_or(ObjectArray<CDictionaryObj>{})](
            CBusinessMessageManager& manager, const CContextFields& context,
            std::shared_ptr<CDataSourceMessageOutputObj>* output,
            CGWService::ErrorPtr* error) mutable {
            auto request = std::make_shared<CDataSourceMessageInputObj>();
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
    dataSourceRequest(
        [name, input](CBusinessMessageManager& manager, const CContextFields& context,
                      std::shared_ptr<CDataSourceMessageOutputObj>* output,
                      CGWService::ErrorPtr* error) {
            auto request = std::make_shared<CDataSourceMessageInputObj>();
            request->setArInput(ObjectArray<CDictionaryObj>{});
            request->setArBackupfield(input);
            request->setSzDatasurceid(name);
            return manager.UploadSheetDataToDataSource(
                context.m_nEnterprisenumber, CGUID::emptyGUID(), request, 0, output, error);
        },
        std::move(complete));
}
