/*
 * Reads a data-source definition off the wire in its fixed field order and formats its debug text.
 */
#include "CDatasourceObj.h"

#include "Text.h"

void CDatasourceObj::readBody(CProtocolStream& stream, std::shared_ptr<CDatasourceObj>& output) {
    // The object is filled while fresh and replaces whatever `output` held only once every field
    // has been read.
    auto source = std::make_shared<CDatasourceObj>();
    source->m_datasourceid = stream.readGUID();
    source->m_datasourcetype = stream.readInt();
    source->m_szDatasourcename = stream.readString();
    source->m_szUrl = stream.readString();
    source->m_szUserid = stream.readString();
    source->m_szPassword = stream.readString();
    source->m_isanonymity = stream.readChar() != 0;
    source->m_returntype = stream.readInt();
    source->m_szDescription = stream.readString();
    source->m_szDisplayname = stream.readString();
    source->m_szRemark = stream.readString();
    source->m_enterprisenumber = stream.readInt();
    CFieldObj::readObjs(stream, source->m_arFields);
    CFieldObj::readObjs(stream, source->m_arParas);
    source->m_pushtype = stream.readInt();
    CDictionaryObj::readObjs(stream, source->m_arBackupfields);
    output = std::move(source);
}

std::string CDatasourceObj::description() const {
    // An unset description or name counts as empty, and only the description is trimmed. For
    // example, "  Orders " and "ord" give "Orders, ord", while an unset pair gives ", ".
    return text::trimWhitespace(m_szDescription.value_or("")) + ", " +
           m_szDatasourcename.value_or("");
}
