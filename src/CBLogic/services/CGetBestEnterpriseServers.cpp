#include "CGetBestEnterpriseServers.h"

int32_t CGetBestEnterpriseServers::getBestEnterpriseServers(
    int32_t usernumber, const std::string& host, int32_t port,
    const std::optional<ObjectArray<CDictionaryObj>>& param, ServerList* output,
    CGWService::ErrorPtr* protocolError) {
    int32_t result = GatewayResultCode::kNotCompleted;
    serviceWith(host, port, [&](CGWService& service) {
        result = service.GetBestEnterpriseServers(usernumber, param, output, protocolError);
    });
    return result;
}
