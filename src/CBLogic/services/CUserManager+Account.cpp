// The account requests around the login: one gateway request each, off the main thread.

#include <utility>

#include "CUserManager.h"

namespace {

using GR = GatewayResultCode;

}  // namespace

// Shared body of the account requests. It runs send on a worker inside one gateway business
// exchange with the offline test off. The block then gets the exchange's result, the output that
// send filled and the error; Output must be the type of the block's second argument.
template <class Output, class Complete, class Send>
uint32_t CUserManager::accountRequest(Complete complete, Send send) {
    // Made from complete before complete is moved into the work below.
    auto stopped = answerStopped(complete);
    return requestAsyncComplete(
        [this, complete = std::move(complete), send = std::move(send)] {
            // Value-initialised, so if send never fills it the block gets false or a null object.
            Output output{};
            ErrorPtr error;
            const int32_t result =
                businessExchange({.endpoint = Endpoint::Gateway, .offlineTest = false},
                                 [&](CGWService& service, const CContextFields& fields) {
                                     return send(service, fields, &output, &error);
                                 });
            // Called on the worker, with the output whatever the result.
            if (complete) complete(result, output, error);
        },
        std::move(stopped));
}

// Written out instead of using accountRequest: it turns the offline test on and updates the local
// password after the exchange.
uint32_t CUserManager::ChangePasswordWithNewPassword(const std::string& newPassword,
                                                     const std::string& oldPassword,
                                                     FlagComplete complete) {
    auto stopped = answerStopped(complete);
    return requestAsyncComplete(
        [this, newPassword, oldPassword, complete = std::move(complete)] {
            // Any non-zero value from the server reaches the block as true.
            int32_t changed = 0;
            ErrorPtr error;
            const int32_t result =
                businessExchange({.endpoint = Endpoint::Gateway, .offlineTest = true},
                                 [&](CGWService& service, const CContextFields& f) {
                                     return service.ChangePassword(f.m_nUsernumber, newPassword,
                                                                   oldPassword, &changed, &error);
                                 });
            // The next offline login must take the new password.
            if (result == GR::kSuccess) {
                // Keyed on the result alone, not on the changed flag. On any other result the
                // context and the saved password keep their old value.
                if (auto context = CContext::GetContext()) context->setM_szPsw(newPassword);
                SavePsw(newPassword);
            }
            if (complete) complete(result, changed != 0, error);
        },
        std::move(stopped));
}

// The context fields are not used; the account is named by the user name and the mobile number.
uint32_t CUserManager::resetPasswordWithUserName(const std::string& userName,
                                                 const std::string& mobileNo,
                                                 const std::string& safeCode,
                                                 const std::string& newPassword,
                                                 FlagComplete complete) {
    return accountRequest<bool>(std::move(complete), [userName, mobileNo, safeCode, newPassword](
                                                         CGWService& service, const CContextFields&,
                                                         bool* reset, ErrorPtr* error) {
        // The server's flag arrives as an integer and is narrowed to the bool that accountRequest
        // carries; any non-zero value counts as reset.
        int32_t flag = 0;
        const int32_t result = service.resetPasswordWithUserName(userName, mobileNo, safeCode,
                                                                 newPassword, &flag, error);
        *reset = flag != 0;
        // The password remembered on this device is the old one, which the server no longer
        // takes: neither the login screen nor an offline login may offer it again.
        if (result == GR::kSuccess && *reset)
            for (const std::string& account : {userName, mobileNo})
                if (!account.empty()) ForgetPswOfAccount(account);
        // Returned unchanged whether or not anything was forgotten, so the block sees the server's
        // own result.
        return result;
    });
}

// Sends the mobile number and the caller's parameters. The block's bool is whatever the service
// writes into sent, and false when it writes nothing.
uint32_t CUserManager::getSafeCodeWithMobileNumber(const std::string& mobileNumber, Params param,
                                                   FlagComplete complete) {
    return accountRequest<bool>(std::move(complete), [mobileNumber, param = std::move(param)](
                                                         CGWService& service, const CContextFields&,
                                                         bool* sent, ErrorPtr* error) {
        return service.getSafeCodeWithMobileNumber(mobileNumber, param, sent, error);
    });
}

// Same shape as the safe-code request; only the service call differs.
uint32_t CUserManager::getQuickCodeWithMobileNumber(const std::string& mobileNumber, Params param,
                                                    FlagComplete complete) {
    return accountRequest<bool>(std::move(complete), [mobileNumber, param = std::move(param)](
                                                         CGWService& service, const CContextFields&,
                                                         bool* sent, ErrorPtr* error) {
        return service.getQuickCodeWithMobileNumber(mobileNumber, param, sent, error);
    });
}

// Written out because it goes through the lasting exchange with only the offline test set, rather
// than through the gateway business exchange that accountRequest uses.
uint32_t CUserManager::quickRegisterWithEnterpriseNumber(int32_t enterpriseNumber,
                                                         const std::string& roleCode,
                                                         const std::string& mobileNumber,
                                                         const std::string& quickCode, Params param,
                                                         RegisterComplete complete) {
    auto stopped = answerStopped(complete);
    return requestAsyncComplete(
        [this, enterpriseNumber, roleCode, mobileNumber, quickCode, param = std::move(param),
         complete = std::move(complete)] {
            std::shared_ptr<CRegisterObj> registered;
            ErrorPtr error;
            const int32_t result = lastingServiceExchange(
                {.offlineTest = false}, [&](CGWService& service, const CContextFields&) {
                    return service.quickRegisterWithEnterpriseNumber(enterpriseNumber, roleCode,
                                                                     mobileNumber, quickCode, param,
                                                                     &registered, &error);
                });
            // The registered object is null unless the service filled it.
            if (complete) complete(result, registered, error);
        },
        std::move(stopped));
}

// Unlike the quick register, the quick login uses accountRequest, so it runs on the gateway
// business exchange; registered starts out null.
uint32_t CUserManager::quickLoginWithQuickCode(const std::string& quickCode, Params param,
                                               RegisterComplete complete) {
    return accountRequest<std::shared_ptr<CRegisterObj>>(
        std::move(complete), [quickCode, param = std::move(param)](
                                 CGWService& service, const CContextFields&,
                                 std::shared_ptr<CRegisterObj>* registered, ErrorPtr* error) {
            return service.quickLoginWithQuickCode(quickCode, param, registered, error);
        });
}

// The enterprise object is moved into the send closure and passed to the service as it is, null
// included.
uint32_t CUserManager::applyEnterpriseAccountWithMobileNo(
    const std::string& mobileNo, const std::string& safeCode,
    std::shared_ptr<CEnterpriseObj> enterpriseObj, Params param, FlagComplete complete) {
    return accountRequest<bool>(
        std::move(complete),
        [mobileNo, safeCode, enterpriseObj = std::move(enterpriseObj), param = std::move(param)](
            CGWService& service, const CContextFields&, bool* applied, ErrorPtr* error) {
            return service.applyEnterpriseAccountWithMobileNo(mobileNo, safeCode, enterpriseObj,
                                                              param, applied, error);
        });
}

// The block's account is null whenever the service does not fill it.
uint32_t CUserManager::userRegisterWithObj(std::shared_ptr<CUserRegisterObj> obj,
                                           AccountComplete complete) {
    return accountRequest<std::shared_ptr<CAccountObj>>(
        std::move(complete),
        [obj = std::move(obj)](CGWService& service, const CContextFields&,
                               std::shared_ptr<CAccountObj>* account, ErrorPtr* error) {
            return service.userRegisterWithObj(obj, account, error);
        });
}

// Written out for the progress view, which brackets both the whole exchange and the block.
uint32_t CUserManager::setWebLoginKeyWithKeyTD(const std::string& keyTD, Params paras,
                                               FlagComplete complete) {
    auto stopped = answerStopped(complete);
    return requestAsyncComplete(
        [this, keyTD, paras = std::move(paras), complete = std::move(complete)] {
            // Both progress calls sit inside the work, so a request that the manager drops unrun
            // shows no progress at all.
            progressViewBegin("setWebLoginKeyWithKeyTD:paras:asyncComplete:");
            bool set = false;
            ErrorPtr error;
            const int32_t result =
                businessExchange({.endpoint = Endpoint::Gateway, .offlineTest = false},
                                 [&](CGWService& service, const CContextFields& f) {
                                     // Sends the context's user number together with the key and
                                     // the parameters.
                                     return service.setWebLoginKeyWithUserNumber(
                                         f.m_nUsernumber, keyTD, paras, &set, &error);
                                 });
            if (complete) complete(result, set, error);
            // Ended only after the block returns, so the progress stays up while the block runs on
            // the worker.
            progressViewEnd();
        },
        std::move(stopped));
}
