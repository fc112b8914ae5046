/*
 * Implements the stream forms of the session and account commands on top of CProtocolBase. Each
 * write() emits the base header first and then its own fields in a fixed positional order, so
 * reordering or dropping a field shifts every later one. Each readOutput() lets
 * CProtocolBase::read consume the reply header and reads a body only when read answers true;
 * otherwise output keeps whatever the caller passed. Three local helpers share the common steps:
 * the CRegisterObj login reply that may replace the global header session, the one-byte flag
 * reply, and the session emptying done ahead of a mobile login. The shared state these classes
 * touch is that global header session.
 */
#include "CSessionProtocols.h"

#include <utility>

#include "ModelFields.h"

namespace {

// The reply of the login commands. The header session changes only for a login the
// server accepted, and only to the session of the object read from this very reply:
// neither an object the caller left in the out slot nor an error reply's body may
// replace the session every later request carries.
void readRegisterReply(CProtocolBase& request, CProtocolStream& stream, Value& output,
                       bool setsSession) {
    // The header read here supplies the error code tested below; with no body after it, nothing
    // else is read and neither output nor the session changes.
    if (!request.read(stream)) return;
    std::shared_ptr<CRegisterObj> reply;
    CRegisterObj::readObj(stream, reply);
    // An envelope holding no object leaves both output and the session untouched.
    if (!reply) return;
    output = Value(reply);
    // Example: an accepted mobile login whose reply carries session S puts the reply in output and
    // makes S the header session; a reply with a nonzero error code still fills output but keeps
    // the old session.
    if (setsSession && request.nErrorcode() == 0)
        CProtocolBase::setProtocolSessionID(reply->session());
}

// A mobile login must not carry the session of an earlier login: the header session is
// emptied before the request is built.
int16_t emptySessionFor(int16_t commandId) {
    // Called while evaluating the base-class constructor argument, so the emptying happens before
    // CProtocolBase's constructor runs; handing the id back unchanged lets it stand in that
    // argument slot.
    CProtocolBase::setProtocolSessionID(CGUID::emptyGUID());
    return commandId;
}

void readFlagReply(CProtocolBase& request, CProtocolStream& stream, Value& output) {
    // The flag is read only after read reports a body; an error reply without one leaves output as
    // passed.
    if (request.read(stream)) protocolreply::readFlag(stream, output);
}

}  // namespace

// --- Login by mobile number.

CLoginByMobileProtocol::CLoginByMobileProtocol(std::optional<std::string> mobile,
                                               std::optional<std::string> password)
    : CProtocolBase(emptySessionFor(kCommandID)),
      m_szMobile(std::move(mobile)),
      m_szPassword(std::move(password)) {}

void CLoginByMobileProtocol::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    // Mobile then password; the SSO login uses the same two-string layout with a user number in
    // the first slot.
    stream.writeString(m_szMobile);
    stream.writeString(m_szPassword);
}

void CLoginByMobileProtocol::readOutput(CProtocolStream& stream, Value& output) {
    // true: an accepted mobile login replaces the header session.
    readRegisterReply(*this, stream, output, true);
}

// --- Login with the user number (single sign-on).

CLoginSSOProtocol::CLoginSSOProtocol(std::optional<std::string> usernumber,
                                     std::optional<std::string> password)
    : CProtocolBase(kCommandID),
      m_szUsernumber(std::move(usernumber)),
      m_szPassword(std::move(password)) {}

void CLoginSSOProtocol::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    stream.writeString(m_szUsernumber);
    stream.writeString(m_szPassword);
    // The extra item the request has room for is never filled.
    CModelBaseObj::writeMissingEnvelope(stream);
}

void CLoginSSOProtocol::readOutput(CProtocolStream& stream, Value& output) {
    // true, as for the mobile login, so an accepted SSO login also replaces the header session.
    readRegisterReply(*this, stream, output, true);
}

// --- Logout.

CLogoutProtocol::CLogoutProtocol() : CProtocolBase(kCommandID) {}

void CLogoutProtocol::readOutput(CProtocolStream& stream, Value& /*output*/) {
    // read's answer is not used, since no body is wanted; the session is emptied on error code 0
    // whether or not bytes follow the header, and output is never written.
    read(stream);
    if (nErrorcode() == 0) setProtocolSessionID(CGUID::emptyGUID());
}

// --- User information.

CGetUserInfoProtocol::CGetUserInfoProtocol(const _GUID& sessionid, int32_t usernumber)
    : CProtocolBase(kCommandID), m_sessionid(sessionid), m_nUsernumber(usernumber) {}

void CGetUserInfoProtocol::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    // Writes the session given to the constructor, not the global header session that
    // CUpdateSessionProtocol sends.
    stream.writeGUID(m_sessionid);
    stream.writeInt(m_nUsernumber);
}

void CGetUserInfoProtocol::readOutput(CProtocolStream& stream, Value& output) {
    if (read(stream)) protocolreply::readObject<CUserinfoObj>(stream, output);
}

// --- Session keep-alive.

CUpdateSessionProtocol::CUpdateSessionProtocol(int32_t usernumber)
    : CProtocolBase(kCommandID), m_nUsernumber(usernumber) {}

void CUpdateSessionProtocol::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    // The global header session is taken at write time, so a login or logout finished after this
    // object was built still changes what is sent.
    stream.writeGUID(getProtocolSessionID());
    stream.writeInt(m_nUsernumber);
}

void CUpdateSessionProtocol::readOutput(CProtocolStream& stream, Value& output) {
    readFlagReply(*this, stream, output);
}

// --- Heartbeat.

CHeartBeatProtocol::CHeartBeatProtocol(const _GUID& sessionid, int32_t usernumber)
    : CProtocolBase(kCommandID), m_sessionid(sessionid), m_nUsernumber(usernumber) {}

void CHeartBeatProtocol::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    // User number before session here, the reverse of the CGetUserInfoProtocol body.
    stream.writeInt(m_nUsernumber);
    stream.writeGUID(m_sessionid);
}

void CHeartBeatProtocol::readOutput(CProtocolStream& stream, Value& output) {
    // encoding, version, command id and session: 2 + 1 + 2 + 16 bytes.
    modelfields::skipBytes(stream, 21);
    // No read() call precedes this, so the envelope is read whether or not anything follows the
    // skipped bytes, and nErrorcode is never set from this reply.
    protocolreply::readObject<CMessageInstanceObj>(stream, output);
}

// --- Password change and reset.

CChangePasswordProtocol::CChangePasswordProtocol(int32_t usernumber,
                                                 std::optional<std::string> newPassword,
                                                 std::optional<std::string> oldPassword)
    : CProtocolBase(kCommandID),
      m_nUsernumber(usernumber),
      m_szNewPassword(std::move(newPassword)),
      m_szOldPassword(std::move(oldPassword)) {}

void CChangePasswordProtocol::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    stream.writeInt(m_nUsernumber);
    // New password before old, the same order as the constructor's arguments; swapping the two
    // writes would send the old password in the new one's slot.
    stream.writeString(m_szNewPassword);
    stream.writeString(m_szOldPassword);
}

void CChangePasswordProtocol::readOutput(CProtocolStream& stream, Value& output) {
    readFlagReply(*this, stream, output);
}

CResetPasswordProtocol::CResetPasswordProtocol(std::optional<std::string> userName,
                                               std::optional<std::string> mobileNo,
                                               std::optional<std::string> safeCode,
                                               std::optional<std::string> newPassword)
    : CProtocolBase(kCommandID),
      _userName(std::move(userName)),
      _mobileNo(std::move(mobileNo)),
      _safeCode(std::move(safeCode)),
      _newPassword(std::move(newPassword)) {}

void CResetPasswordProtocol::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    // User name, mobile, safe code, new password: the constructor's argument order is the wire
    // order.
    stream.writeString(_userName);
    stream.writeString(_mobileNo);
    stream.writeString(_safeCode);
    stream.writeString(_newPassword);
}

void CResetPasswordProtocol::readOutput(CProtocolStream& stream, Value& output) {
    readFlagReply(*this, stream, output);
}

// --- Web login key.

CSetWebLoginKeyProtocol::CSetWebLoginKeyProtocol(int32_t userNumber,
                                                 std::optional<std::string> keyTD,
                                                 std::optional<ObjectArray<CDataObj>> paras)
    : CProtocolBase(kCommandID),
      _nUserNumber(userNumber),
      _szKeyTD(std::move(keyTD)),
      _arParas(std::move(paras)) {}

void CSetWebLoginKeyProtocol::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    // Like CUpdateSessionProtocol, the global header session is sent as it stands at write time.
    stream.writeGUID(getProtocolSessionID());
    stream.writeInt(_nUserNumber);
    stream.writeString(_szKeyTD);
    // The parameter list goes last, after the key text.
    CDataObj::writeObjs(stream, _arParas);
}

void CSetWebLoginKeyProtocol::readOutput(CProtocolStream& stream, Value& output) {
    readFlagReply(*this, stream, output);
}

// --- SMS codes.

CGetSafeCodeProtocol::CGetSafeCodeProtocol(std::optional<std::string> mobileNo,
                                           std::optional<ObjectArray<CDataObj>> param)
    : CProtocolBase(kCommandID), _mobileNo(std::move(mobileNo)), _arParam(std::move(param)) {}

void CGetSafeCodeProtocol::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    stream.writeString(_mobileNo);
    // Same two-field body as CGetQuickCodeProtocol; only the command id tells the two requests
    // apart.
    CDataObj::writeObjs(stream, _arParam);
}

void CGetSafeCodeProtocol::readOutput(CProtocolStream& stream, Value& output) {
    readFlagReply(*this, stream, output);
}

CGetQuickCodeProtocol::CGetQuickCodeProtocol(std::optional<std::string> mobileNo,
                                             std::optional<ObjectArray<CDataObj>> param)
    : CProtocolBase(kCommandID), _mobileNo(std::move(mobileNo)), _arParam(std::move(param)) {}

void CGetQuickCodeProtocol::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    stream.writeString(_mobileNo);
    // Same body as CGetSafeCodeProtocol, sent under a different command id.
    CDataObj::writeObjs(stream, _arParam);
}

void CGetQuickCodeProtocol::readOutput(CProtocolStream& stream, Value& output) {
    readFlagReply(*this, stream, output);
}

// --- Demo registration and quick login.

CQuickRegisterByMobileProtocol::CQuickRegisterByMobileProtocol(
    int32_t enterpriseNumber, std::optional<std::string> roleCode,
    std::optional<std::string> mobileNo, std::optional<std::string> quickCode,
    std::optional<ObjectArray<CDataObj>> param)
    : CProtocolBase(kCommandID),
      _enterpriseNumber(enterpriseNumber),
      _roleCode(std::move(roleCode)),
      _mobileNo(std::move(mobileNo)),
      _quickCode(std::move(quickCode)),
      _arParam(std::move(param)) {}

void CQuickRegisterByMobileProtocol::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    // The enterprise number is the one integer here and leads the body, ahead of the four text and
    // list fields.
    stream.writeInt(_enterpriseNumber);
    stream.writeString(_roleCode);
    stream.writeString(_mobileNo);
    stream.writeString(_quickCode);
    CDataObj::writeObjs(stream, _arParam);
}

void CQuickRegisterByMobileProtocol::readOutput(CProtocolStream& stream, Value& output) {
    // false: a quick registration fills output with the CRegisterObj but never changes the header
    // session, even with error code 0.
    readRegisterReply(*this, stream, output, false);
}

CQuickLoginByMobileProtocol::CQuickLoginByMobileProtocol(std::optional<std::string> quickCode,
                                                         std::optional<ObjectArray<CDataObj>> param)
    : CProtocolBase(kCommandID), _quickCode(std::move(quickCode)), _arParam(std::move(param)) {}

void CQuickLoginByMobileProtocol::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    stream.writeString(_quickCode);
    CDataObj::writeObjs(stream, _arParam);
}

void CQuickLoginByMobileProtocol::readOutput(CProtocolStream& stream, Value& output) {
    // false, as for quick registration: the header session stays as it was.
    readRegisterReply(*this, stream, output, false);
}

// --- Trial enterprise account and user registration.

CApplyEnterpriseAccountProtocol::CApplyEnterpriseAccountProtocol(
    std::optional<std::string> mobileNo, std::optional<std::string> safeCode,
    std::shared_ptr<CEnterpriseObj> enterpriseObj, std::optional<ObjectArray<CDataObj>> param)
    : CProtocolBase(kCommandID),
      _mobileNo(std::move(mobileNo)),
      _safeCode(std::move(safeCode)),
      _enterpriseObj(std::move(enterpriseObj)),
      _arParam(std::move(param)) {}

void CApplyEnterpriseAccountProtocol::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    stream.writeString(_mobileNo);
    stream.writeString(_safeCode);
    // Mobile and safe code precede the enterprise envelope, and the parameter list comes last.
    CEnterpriseObj::writeObj(stream, _enterpriseObj);
    CDataObj::writeObjs(stream, _arParam);
}

void CApplyEnterpriseAccountProtocol::readOutput(CProtocolStream& stream, Value& output) {
    readFlagReply(*this, stream, output);
}

CUserRegisterProtocol::CUserRegisterProtocol(std::shared_ptr<CUserRegisterObj> userRegisterObj)
    : CProtocolBase(kCommandID), _userRegisterObj(std::move(userRegisterObj)) {}

void CUserRegisterProtocol::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    // The whole body is the one envelope, with no session or user number beside it.
    CUserRegisterObj::writeObj(stream, _userRegisterObj);
}

void CUserRegisterProtocol::readOutput(CProtocolStream& stream, Value& output) {
    // The reply is a CAccountObj rather than a CRegisterObj, and the header session is not touched
    // here.
    if (read(stream)) protocolreply::readObject<CAccountObj>(stream, output);
}

// --- Version check, best servers and server time.

CCheckVersionProtocol::CCheckVersionProtocol(int32_t usernumber, int32_t buildno, int32_t versionno,
                                             int32_t clienttypeno,
                                             std::optional<ObjectArray<CDictionaryObj>> param)
    : CProtocolBase(kCommandID),
      m_nUsernumber(usernumber),
      m_nBuildno(buildno),
      m_nClienttypeno(clienttypeno),
      m_nVersionno(versionno),
      m_arParam(std::move(param)) {}

void CCheckVersionProtocol::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    stream.writeInt(m_nUsernumber);
    stream.writeInt(m_nBuildno);
    // Version before client type, as in the constructor's arguments, although the members are
    // declared the other way round; the wire order is set here, not by the declarations.
    stream.writeInt(m_nVersionno);
    stream.writeInt(m_nClienttypeno);
    CDictionaryObj::writeObjs(stream, m_arParam);
}

void CCheckVersionProtocol::readOutput(CProtocolStream& stream, Value& output) {
    if (read(stream)) protocolreply::readObject<CUpdateSoftwareObj>(stream, output);
}

CGetBestEnterpriseServersProtocol::CGetBestEnterpriseServersProtocol(
    int32_t usernumber, std::optional<ObjectArray<CDictionaryObj>> param)
    : CProtocolBase(kCommandID), m_nUsernumber(usernumber), m_arParam(std::move(param)) {}

void CGetBestEnterpriseServersProtocol::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    stream.writeInt(m_nUsernumber);
    // A constant zero int32 fills the second slot; no constructor argument feeds it.
    stream.writeInt(0);
    CDictionaryObj::writeObjs(stream, m_arParam);
}

void CGetBestEnterpriseServersProtocol::readOutput(CProtocolStream& stream, Value& output) {
    // The reply body is a list of server objects rather than a single envelope.
    if (read(stream)) protocolreply::readObjects<CEnterpriseServerObj>(stream, output);
}

CGetServerTime::CGetServerTime(int32_t usernumber, std::optional<ObjectArray<CDictionaryObj>> param)
    : CProtocolBase(kCommandID), m_nUsernumber(usernumber), m_arParam(std::move(param)) {}

void CGetServerTime::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    // Global header session at write time, then user number and parameters.
    stream.writeGUID(getProtocolSessionID());
    stream.writeInt(m_nUsernumber);
    CDictionaryObj::writeObjs(stream, m_arParam);
}

void CGetServerTime::readOutput(CProtocolStream& stream, Value& output) {
    // The body is a bare int64 read straight from the stream rather than an envelope.
    if (read(stream)) output = Value(stream.readLongLong());
}
