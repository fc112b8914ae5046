#pragma once
// Sends the best-server query to one load balancer: which servers an enterprise should use.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CDictionaryObj.h"
#include "CEnterpriseServerObj.h"
#include "CManagerService.h"

class CGetBestEnterpriseServers : public CManagerService {
public:
    using ServerList = std::optional<ObjectArray<CEnterpriseServerObj>>;

    // Binds a gateway service to host:port for this one query and sends it with the user
    // number and the parameter list. Answers the sender's result, or 30005 when the query
    // could not be sent because another exchange of this manager runs; `sent`, when given,
    // tells which.
    int32_t getBestEnterpriseServers(int32_t usernumber, const std::string& host, int32_t port,
                                     const std::optional<ObjectArray<CDictionaryObj>>& param,
                                     ServerList* output, CGWService::ErrorPtr* protocolError,
                                     bool* sent = nullptr);
};
