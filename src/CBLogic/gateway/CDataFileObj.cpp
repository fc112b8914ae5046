/*
 * Builds a data file from its wire body, field by field in the order the wire lists them, and
 * gives a short debug text. The table name it prints stays unset until the data-source update
 * fills it in.
 */
#include "CDataFileObj.h"

void CDataFileObj::readBody(CProtocolStream& stream, std::shared_ptr<CDataFileObj>& output) {
    auto file = std::make_shared<CDataFileObj>();
    file->m_fileid = stream.readGUID();
    file->m_szFilename = stream.readString();
    file->m_nEnterprisenumber = stream.readInt();
    file->m_datasurceid = stream.readGUID();
    file->m_nFiletype = stream.readInt();
    file->m_filedate = stream.readDateTime();
    file->m_filestatus = stream.readInt();
    file->m_nImportant = stream.readString();
    CDictionaryObj::readObjs(stream, file->m_arBackupfield);
    output = std::move(file);
}

// Unset names print as empty text, so a file read straight off the wire shows "name, ".
std::string CDataFileObj::description() const {
    return m_szFilename.value_or("") + ", " + m_szTablename.value_or("");
}
