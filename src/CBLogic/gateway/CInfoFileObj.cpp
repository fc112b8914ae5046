/*
 * Builds a new file-information record by reading, in order, its GUID, five strings, a date-time
 * and a nested back-up data object, then hands it to output.
 */
#include "CInfoFileObj.h"

void CInfoFileObj::readBody(CProtocolStream& stream, std::shared_ptr<CInfoFileObj>& output) {
    auto record = std::make_shared<CInfoFileObj>();
    record->m_infofileid = stream.readGUID();
    record->m_szNodecode = stream.readString();
    record->m_szTitle = stream.readString();
    record->m_szUrl = stream.readString();
    record->m_szFilemd5 = stream.readString();
    record->m_szCreateor = stream.readString();
    record->m_createdate = stream.readDateTime();
    CDataObj::readObj(stream, record->m_backup);
    output = std::move(record);
}
