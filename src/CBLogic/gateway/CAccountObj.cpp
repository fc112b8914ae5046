/*
 * Makes a new account from a registration reply body by reading every field from the stream in
 * wire order. The finished object replaces the caller's pointer only after the last field has been
 * read.
 */
#include "CAccountObj.h"

void CAccountObj::readBody(CProtocolStream& stream, std::shared_ptr<CAccountObj>& output) {
    auto account = std::make_shared<CAccountObj>();
    CAccountObj& a = *account;
    a.m_userNumber = stream.readInt();
    a.m_mobile = stream.readString();
    a.m_password = stream.readString();
    a.m_points = stream.readInt();
    CDictionaryObj::readObjs(stream, a.m_backupFields);
    a.m_accountNo = stream.readString();
    a.m_lastLoginTime = stream.readDateTime();
    a.m_lastLogoutTime = stream.readDateTime();
    a.m_enterprisenumber = stream.readInt();
    a.m_sessionid = stream.readGUID();
    a.m_userstatus = stream.readInt();
    a.m_isSupperManager = stream.readInt();
    // The caller's pointer changes only here, after every read has run, so it never points at a
    // partly filled account.
    output = std::move(account);
}
