/*
 * Writes one position sample in its header's field order. There is no reader, as samples are only
 * sent.
 */
#include "CGISDataObj.h"

void CGISDataObj::writeBody(CProtocolStream& stream, const CGISDataObj& input) {
    stream.writeInt(input.m_nLongitude);
    stream.writeInt(input.m_nLatitude);
    stream.writeInt(input.m_nSource);
    stream.writeDateTime(input.m_recordtime);
    stream.writeInt(input.m_nUsernumber);
    stream.writeInt(input.m_nEnterprisenumber);
    CDictionaryObj::writeObjs(stream, input.m_arBackupfield);
}
