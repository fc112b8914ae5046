// The senders of the session, account, version and server-choice commands.
//
// Each builds the command's request object, runs one exchange and hands what the reply
// held to its out argument. Commands the endpoint table routes (login, logout, keep-alive,
// SMS and quick codes, quick registration and login, version check, server time) go
// through sendProtocol on a service made with init(); the others through Query2 on a
// service bound to the gateway.

#include "CGWService.h"
#include "CSessionProtocols.h"
#include "ProtocolReply.h"

using namespace protocolreply;

int32_t CGWService::loginByMobile(const std::optional<std::string>& mobile,
                                  const std::optional<std::string>& password,
                                  std::shared_ptr<CRegisterObj>* output, ErrorPtr* protocolError) {
    // Login goes through sendProtocol, so it needs only an endpoint provider, not a bound channel.
    // A socket-stream request gets a fresh channel to the provider's address for this one
    // exchange.
    CLoginByMobileProtocol request(mobile, password);
    return query(request, output, protocolError, &CGWService::sendProtocol);
}

int32_t CGWService::loginSSO(const std::optional<std::string>& usernumber,
                             const std::optional<std::string>& password,
                             std::shared_ptr<CRegisterObj>* output, ErrorPtr* protocolError) {
    // Same route as loginByMobile; here the user number travels as an optional string, not as an
    // int32_t.
    CLoginSSOProtocol request(usernumber, password);
    return query(request, output, protocolError, &CGWService::sendProtocol);
}

// The reply body is read into a local value and dropped. Output is true only for kSuccess, so a
// session-out accepted by the handler (kNotCompleted) or a server error code reports false, and
// the return value tells which.
int32_t CGWService::logout(bool* output, ErrorPtr* protocolError) {
    CLogoutProtocol request;
    Value reply;
    int32_t result = sendProtocol(request, &reply, protocolError);
    if (output) *output = result == GatewayResultCode::kSuccess;
    return result;
}

int32_t CGWService::GetUserInfo(const _GUID& session, int32_t usernumber,
                                std::shared_ptr<CUserinfoObj>* output, ErrorPtr* protocolerror) {
    CGetUserInfoProtocol request(session, usernumber);
    return query(request, output, protocolerror);
}

int32_t CGWService::UpdateSessionWithUsernumber(int32_t usernumber, bool* output,
                                                ErrorPtr* protocolerror) {
    CUpdateSessionProtocol request(usernumber);
    // takeTruth goes to query for the bool output. Because this is sent by sendProtocol, the
    // command needs an address from the endpoint provider.
    return query(request, output, protocolerror, &CGWService::sendProtocol, takeTruth);
}

int32_t CGWService::HeartBeatSend(const _GUID& /*session*/, int32_t /*usernumber*/) {
    return GatewayResultCode::kNotSent;
}

int32_t CGWService::HeartBeatRecv(std::shared_ptr<CMessageInstanceObj>* /*output*/,
                                  ErrorPtr* /*protocolerror*/) {
    return GatewayResultCode::kNotSent;
}

int32_t CGWService::ChangePassword(int32_t usernumber,
                                   const std::optional<std::string>& newPassword,
                                   const std::optional<std::string>& oldPassword, int32_t* output,
                                   ErrorPtr* protocolerror) {
    CChangePasswordProtocol request(usernumber, newPassword, oldPassword);
    // Query2 uses the channel bound to this service and drops it after one exchange. A second
    // Query2-based call on the same service therefore returns kNotCompleted without sending.
    return query(request, output, protocolerror, &CGWService::Query2, byteOrZero);
}

int32_t CGWService::resetPasswordWithUserName(const std::optional<std::string>& userName,
                                              const std::optional<std::string>& mobileNo,
                                              const std::optional<std::string>& safeCode,
                                              const std::optional<std::string>& newPassword,
                                              int32_t* output, ErrorPtr* protocolerror) {
    CResetPasswordProtocol request(userName, mobileNo, safeCode, newPassword);
    // Same Query2 route and byteOrZero handling as ChangePassword; all four strings are optional
    // and passed unchanged.
    return query(request, output, protocolerror, &CGWService::Query2, byteOrZero);
}

int32_t CGWService::setWebLoginKeyWithUserNumber(
    int32_t userNumber, const std::optional<std::string>& keyTD,
    const std::optional<std::vector<std::shared_ptr<CDataObj>>>& paras, bool* output,
    ErrorPtr* protocolError) {
    CSetWebLoginKeyProtocol request(userNumber, keyTD, paras);
    // Query2 again, so the one-exchange rule of the bound channel holds; truthOrNo goes to query
    // for the bool output.
    return query(request, output, protocolError, &CGWService::Query2, truthOrNo);
}

int32_t CGWService::getSafeCodeWithMobileNumber(
    const std::optional<std::string>& mobileNumber,
    const std::optional<std::vector<std::shared_ptr<CDataObj>>>& param, bool* output,
    ErrorPtr* protocolError) {
    CGetSafeCodeProtocol request(mobileNumber, param);
    // Safe and quick codes go through sendProtocol, so they work on a service made with init(), as
    // long as the provider has an address for the command.
    return query(request, output, protocolError, &CGWService::sendProtocol, truthOrNo);
}

int32_t CGWService::getQuickCodeWithMobileNumber(
    const std::optional<std::string>& mobileNumber,
    const std::optional<std::vector<std::shared_ptr<CDataObj>>>& param, bool* output,
    ErrorPtr* protocolError) {
    CGetQuickCodeProtocol request(mobileNumber, param);
    return query(request, output, protocolError, &CGWService::sendProtocol, truthOrNo);
}

int32_t CGWService::quickRegisterWithEnterpriseNumber(
    int32_t enterpriseNumber, const std::optional<std::string>& roleCode,
    const std::optional<std::string>& mobileNumber, const std::optional<std::string>& quickCode,
    const std::optional<std::vector<std::shared_ptr<CDataObj>>>& param,
    std::shared_ptr<CRegisterObj>* output, ErrorPtr* protocolError) {
    // Registration returns a register object, the same type as the logins, and takes the same
    // endpoint-table route.
    CQuickRegisterByMobileProtocol request(enterpriseNumber, roleCode, mobileNumber, quickCode,
                                           param);
    return query(request, output, protocolError, &CGWService::sendProtocol);
}

int32_t CGWService::quickLoginWithQuickCode(
    const std::optional<std::string>& quickCode,
    const std::optional<std::vector<std::shared_ptr<CDataObj>>>& param,
    std::shared_ptr<CRegisterObj>* output, ErrorPtr* protocolError) {
    CQuickLoginByMobileProtocol request(quickCode, param);
    return query(request, output, protocolError, &CGWService::sendProtocol);
}

int32_t CGWService::applyEnterpriseAccountWithMobileNo(
    const std::optional<std::string>& mobileNo, const std::optional<std::string>& safeCode,
    const std::shared_ptr<CEnterpriseObj>& enterpriseObj,
    const std::optional<std::vector<std::shared_ptr<CDataObj>>>& param, bool* output,
    ErrorPtr* protocolError) {
    CApplyEnterpriseAccountProtocol request(mobileNo, safeCode, enterpriseObj, param);
    // Goes through Query2 even though it takes a safe code as getSafeCodeWithMobileNumber does, so
    // it needs a bound channel rather than the endpoint table.
    return query(request, output, protocolError, &CGWService::Query2, truthOrNo);
}

int32_t CGWService::userRegisterWithObj(const std::shared_ptr<CUserRegisterObj>& obj,
                                        std::shared_ptr<CAccountObj>* output,
                                        ErrorPtr* protocolError) {
    CUserRegisterProtocol request(obj);
    // No sender is named, so query's default sender carries it; the account object arrives in
    // output.
    return query(request, output, protocolError);
}

int32_t CGWService::CheckVersion(
    int32_t usernumber, int32_t buildno, int32_t versionno, int32_t clienttypeno,
    const std::optional<std::vector<std::shared_ptr<CDictionaryObj>>>& param,
    std::shared_ptr<CUpdateSoftwareObj>* output, ErrorPtr* protocolerror) {
    CCheckVersionProtocol request(usernumber, buildno, versionno, clienttypeno, param);
    // Routed by sendProtocol; the build, version and client-type numbers go into the request as
    // given.
    return query(request, output, protocolerror, &CGWService::sendProtocol);
}

int32_t CGWService::GetBestEnterpriseServers(
    int32_t usernumber, const std::optional<std::vector<std::shared_ptr<CDictionaryObj>>>& param,
    std::optional<std::vector<std::shared_ptr<CEnterpriseServerObj>>>* output,
    ErrorPtr* protocolerror) {
    CGetBestEnterpriseServersProtocol request(usernumber, param);
    // The default sender carries this query; output is an optional list and keeps its old value
    // when the exchange fails.
    return query(request, output, protocolerror);
}

int32_t CGWService::GetServerTime(
    int32_t usernumber, const std::optional<std::vector<std::shared_ptr<CDictionaryObj>>>& param,
    int64_t* output, ErrorPtr* protocolerror) {
    CGetServerTime request(usernumber, param);
    // Zeroed first, so a failed exchange, or a reply without a time, yields 0 rather than an old
    // value; the route is sendProtocol.
    if (output) *output = 0;
    return query(request, output, protocolerror, &CGWService::sendProtocol);
}
