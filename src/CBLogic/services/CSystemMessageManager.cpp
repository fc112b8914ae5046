/*
 * Implements the version check and the two certificate queries. Every version-check variant goes
 * through checkVersion, and the variants differ only in the items and the async flag they hand to
 * request. checkVersion builds one request whose work sends the three leading items and the
 * caller's items through the lasting exchange. versionResult then turns the sender's result and
 * reply into the answer code. The certificate queries are synchronous business exchanges on the
 * enterprise server.
 */
#include "CSystemMessageManager.h"

#include <string>
#include <utility>

#include "CContext.h"
#include "CFileHelper.h"
#include "CGWService.h"

namespace {

// The version check's answer to a sender's result.
int32_t versionResult(int32_t result, const std::shared_ptr<CUpdateSoftwareObj>& reply,
                      int32_t clientBuild) {
    switch (result) {
        case GatewayResultCode::kServerError:
        case GatewayResultCode::kNotCompleted:
            return result;
        case GatewayResultCode::kSuccess:
            // A success without a reply object stays kSuccess; neither the enforcement byte nor
            // the build is read.
            if (!reply) return result;
            // Only the byte 1 forces the update; any other value is taken as "not forced".
            if (reply->bEnforceupdate() == 1) return CSystemMessageManager::kForcedNewVersion;
            // With enforcement 0, a reply build of 120 and a client build of 118, the answer is
            // kNewVersion. With 118 against 118, or 117 against 118, it is kSuccess.
            return reply->nBuildno() > clientBuild ? CSystemMessageManager::kNewVersion
                                                   : GatewayResultCode::kSuccess;
        default:
            // A transport failure: the check could not be made.
            return GatewayResultCode::kNotSent;
    }
}

}  // namespace

CSystemMessageManager::CSystemMessageManager() = default;

CSystemMessageManager::CSystemMessageManager(std::weak_ptr<CManagerServiceDelegate> delegate)
    : CManagerService(std::move(delegate)) {}

uint32_t CSystemMessageManager::CheckVersion(
    const std::optional<ObjectArray<CDictionaryObj>>& param, VersionComplete complete) {
    return checkVersion(true, param, std::move(complete));
}

uint32_t CSystemMessageManager::checkVersion(
    bool async, const std::optional<ObjectArray<CDictionaryObj>>& param, VersionComplete complete) {
    // Made from complete before the capture below moves complete away.
    auto stopped = answerStopped(complete);
    return request(
        async, false,
        [this, param, complete = std::move(complete)] {
            std::shared_ptr<CUpdateSoftwareObj> reply;
            std::shared_ptr<NSError> error;
            auto context = CContext::GetContext();
            // This stays the answer when the context is offline. A missing context does not count
            // as offline, and the check is still sent.
            int32_t code = GatewayResultCode::kOffline;
            if (!context || !context->m_bIsoffline()) {
                // Taken from the same context fields that are sent, so versionResult compares the
                // reply's build with the build the server was told of. It stays 0 if the callback
                // never runs.
                int32_t clientBuild = 0;
                const int32_t result = lastingServiceExchange(
                    {.offlineTest = false}, [&](CGWService& service, const CContextFields& f) {
                        clientBuild = f.m_nBuildno;
                        ObjectArray<CDictionaryObj> items = {
                            CDictionaryObj::InitWithItemcode("clienttype",
                                                             std::to_string(f.m_nClienttypeno)),
                            CDictionaryObj::InitWithItemcode("osversion",
                                                             DeviceInfo::systemVersion()),
                            CDictionaryObj::InitWithItemcode("versionname", f.m_szVersionname),
                        };
                        // The caller's items are appended after the leading three, without any
                        // check for repeated item codes.
                        if (param) items.insert(items.end(), param->begin(), param->end());
                        return service.CheckVersion(f.m_nUsernumber, f.m_nBuildno, f.m_nVersionno,
                                                    f.m_nClienttypeno, items, &reply, &error);
                    });
                code = versionResult(result, reply, clientBuild);
            }
            // The reply and error reach the block with every code, so on an offline answer both
            // are null.
            if (complete) complete(code, std::move(reply), std::move(error));
        },
        std::move(stopped));
}

uint32_t CSystemMessageManager::CheckVersionAsyncComplete(VersionComplete complete) {
    return CheckVersion(std::nullopt, std::move(complete));
}

// The device token is an empty text, while the imei carries no value at all; these are two
// different item forms.
ObjectArray<CDictionaryObj> CSystemMessageManager::authenticationItems() {
    return {
        CDictionaryObj::InitWithItemcode("devicetoken", std::string()),
        CDictionaryObj::InitWithItemcode("imei", std::nullopt),
    };
}

uint32_t CSystemMessageManager::CheckVersionAndAuthenticationAsyncComplete(
    VersionComplete complete) {
    return checkVersion(true, authenticationItems(), std::move(complete));
}

uint32_t CSystemMessageManager::CheckVersionAndAuthenticationSyncComplete(
    VersionComplete complete) {
    // Same check as the async one, differing only in async being false.
    return checkVersion(false, authenticationItems(), std::move(complete));
}

int32_t CSystemMessageManager::GetCertificates(int32_t enterprisenumber,
                                               std::optional<ObjectArray<CCertificateObj>>* output,
                                               ErrorPtr* protocolerror) {
    // Unlike the version check, this uses the business exchange and sends the session id along
    // with the user number.
    return businessExchange({.endpoint = Endpoint::EnterpriseServer}, [&](CGWService& service,
                                                                          const CContextFields& f) {
        return service.GetCertificates(f.m_sessionid, f.m_nUsernumber, enterprisenumber, output,
                                       protocolerror);
    });
}

int32_t CSystemMessageManager::GetCertificateTime(
    int32_t enterprisenumber, const std::optional<ObjectArray<CDictionaryObj>>& param,
    std::optional<ObjectArray<CCertificateObj>>* output, ErrorPtr* protocolerror) {
    return businessExchange({.endpoint = Endpoint::EnterpriseServer}, [&](CGWService& service,
                                                                          const CContextFields& f) {
        return service.GetCertificateTime(f.m_sessionid, f.m_nUsernumber, enterprisenumber, param,
                                          output, protocolerror);
    });
}
