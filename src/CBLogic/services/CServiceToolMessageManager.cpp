/*
 * Asks the enterprise server for its time in one blocking lasting exchange with the offline test
 * on, then hands the block the result, the time and the error.
 */
#include "CServiceToolMessageManager.h"

void CServiceToolMessageManager::getServerTime(
    const std::optional<ObjectArray<CDictionaryObj>>& param, const TimeBlock& complete) {
    int64_t milliseconds = 0;
    CGWService::ErrorPtr error;
    const int32_t result = lastingServiceExchange(
        {.endpoint = Endpoint::EnterpriseServer, .offlineTest = true, .lateTest = false},
        [&](CGWService& service, const CContextFields& context) {
            return service.GetServerTime(context.m_nUsernumber, param, &milliseconds, &error);
        });
    if (complete) complete(result, milliseconds, error);
}
