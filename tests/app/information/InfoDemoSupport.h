#pragma once
// What the information centre's scripts against the demo enterprise share: the salesperson's
// enterprise made current after the login, as the service start makes it.

#include <string>

#include "CBundleResource.h"
#include "CContext.h"
#include "CInfoLocalDataManager.h"
#include "DemoEnterpriseTestSupport.h"
#include "FileManager.h"

namespace infodemo {

// Makes the demo enterprise current with its lists over the multi-user gateway, creates the
// folders the centre writes into and places the information store when the login has not.
// Answers the enterprise's folder, or an empty string when the store could not be placed.
inline std::string enterDemoEnterprise() {
    CInfoLocalDataManager::releaseSqlHelper();
    const auto context = CContext::GetContext();
    const std::string ent =
        context->m_szUserpath() + "/ent/" + std::to_string(demotest::kDemoEnterprise);
    context->update([&](CContextFields& f) {
        f.m_nEnterprisenumber = demotest::kDemoEnterprise;
        f.m_szUserdefaulteppath = ent;
        f.m_bMultiUserGateway = true;
    });
    for (const char* folder : {"/infodir", "/download", "/historyaffair"})
        FileManager::createDirectory(ent + folder, true);
    if (!FileManager::fileExists(ent + "/information.db") &&
        !CBundleResource::copyToFolder("information", "db", ent))
        return {};
    return ent;
}

}  // namespace infodemo
