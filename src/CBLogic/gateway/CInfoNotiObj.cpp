/*
 * Reads one notice list entry from the protocol stream into a fresh object, and sets output only
 * once every field, the back-up item included, has been read.
 */
#include "CInfoNotiObj.h"

void CInfoNotiObj::readBody(CProtocolStream& stream, std::shared_ptr<CInfoNotiObj>& output) {
    auto record = std::make_shared<CInfoNotiObj>();
    record->m_infonotiid = stream.readGUID();
    record->m_szNodecode = stream.readString();
    record->m_szTitle = stream.readString();
    record->m_szSummy = stream.readString();
    record->m_szCreateor = stream.readString();
    record->m_createdate = stream.readDateTime();
    CDataObj::readObj(stream, record->m_backup);
    output = std::move(record);
}
