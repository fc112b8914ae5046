/*
 * Sends one best-server query to a given load balancer over a service bound only for this call,
 * and reports whether it went out separately from the gateway's result.
 */
#include "CGetBestEnterpriseServers.h"

int32_t CGetBestEnterpriseServers::getBestEnterpriseServers(
    int32_t usernumber, const std::string& host, int32_t port,
    const std::optional<ObjectArray<CDictionaryObj>>& param, ServerList* output,
    CGWService::ErrorPtr* protocolError, bool* sent) {
    // This code is kept when serviceWith does not run the block, so a caller needs `sent` to tell
    // a refused query from a real gateway answer.
    int32_t result = GatewayResultCode::kNotCompleted;
    const bool ran = serviceWith(host, port, [&](CGWService& service) {
        result = service.GetBestEnterpriseServers(usernumber, param, output, protocolError);
    });
    if (sent) *sent = ran;
    return result;
}
