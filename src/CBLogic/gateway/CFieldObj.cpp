/*
 * Builds a field definition from a reply body, reading each member in exact wire order and handing
 * the finished object to output at the end; there is no writer.
 */
#include "CFieldObj.h"

void CFieldObj::readBody(CProtocolStream& stream, std::shared_ptr<CFieldObj>& output) {
    auto field = std::make_shared<CFieldObj>();
    // Reordering any of these reads misaligns every later field.
    field->m_fieldid = stream.readGUID();
    field->m_datasourceid = stream.readGUID();
    field->m_fieldtype = stream.readInt();
    field->m_szFieldname = stream.readString();
    field->m_readwrite = stream.readInt();
    field->m_szDescription = stream.readString();
    field->m_szDisplayname = stream.readString();
    field->m_isprimarykey = stream.readChar() != 0;
    field->m_szDefaultvalue = stream.readString();
    field->m_fieldlength = stream.readInt();
    field->m_fieldlorder = stream.readInt();
    field->m_usetype = stream.readInt();
    CDictionaryObj::readObjs(stream, field->m_arBackupfields);
    output = std::move(field);
}
