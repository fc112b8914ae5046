#pragma once
// The version check and the certificate queries.
//
// The version check asks the gateway whether a newer client exists and answers 1 (up to
// date), 90001 (a newer version may be installed) or 90002 (it must be installed); 10001
// offline, 20001 when the server refuses (its message in the error), 30005 when the exchange
// did not complete, and 0 for every transport failure. Its parameter items always begin with
// "clienttype" (the context's client type number), "osversion" (the device's system version)
// and "versionname" (the context's version name); the caller's items follow.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "CCertificateObj.h"
#include "CDictionaryObj.h"
#include "CManagerService.h"
#include "CModelBaseObj.h"
#include "CUpdateSoftwareObj.h"
#include "NSError.h"

class CSystemMessageManager : public CManagerService {
public:
    using VersionComplete = std::function<void(
        int32_t code, std::shared_ptr<CUpdateSoftwareObj> reply, std::shared_ptr<NSError> error)>;
    using ErrorPtr = std::shared_ptr<NSError>;

    // The version check's answers beside the gateway's result codes.
    static constexpr int32_t kNewVersion = 90001;
    static constexpr int32_t kForcedNewVersion = 90002;

    CSystemMessageManager();
    explicit CSystemMessageManager(std::weak_ptr<CManagerServiceDelegate> delegate);

    // Off the main thread (inline when called off it), on the lasting service: the version
    // check with the caller's items after the three leading ones. The block runs on the
    // worker thread. Answers the request's acceptance (2; 9 when the manager is stopping or
    // terminated, and the block is not called).
    uint32_t CheckVersion(const std::optional<ObjectArray<CDictionaryObj>>& param,
                          VersionComplete complete);
    uint32_t CheckVersionAsyncComplete(VersionComplete complete);
    // With the items of the login's form: "devicetoken" (the empty text) and "imei" (no
    // name).
    uint32_t CheckVersionAndAuthenticationAsyncComplete(VersionComplete complete);
    // The same check on the calling thread, whatever thread that is, for a caller that waits
    // for the answer (the login): the block has run, once, when the call returns, unless the
    // manager is terminated.
    uint32_t CheckVersionAndAuthenticationSyncComplete(VersionComplete complete);

    // Synchronous, on the enterprise server; 10001 offline.
    int32_t GetCertificates(int32_t enterprisenumber,
                            std::optional<ObjectArray<CCertificateObj>>* output,
                            ErrorPtr* protocolerror);
    int32_t GetCertificateTime(int32_t enterprisenumber,
                               const std::optional<ObjectArray<CDictionaryObj>>& param,
                               std::optional<ObjectArray<CCertificateObj>>* output,
                               ErrorPtr* protocolerror);

private:
    // The check, off the main thread when `async`, else on the calling thread.
    uint32_t checkVersion(bool async, const std::optional<ObjectArray<CDictionaryObj>>& param,
                          VersionComplete complete);
    static ObjectArray<CDictionaryObj> authenticationItems();
};
