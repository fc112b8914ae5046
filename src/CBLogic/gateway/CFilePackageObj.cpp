/*
 * Writes one upload package: four int32 header values, then the borrowed content bytes through
 * toArrays, then the back-up dictionary list.
 */
#include "CFilePackageObj.h"

void CFilePackageObj::writeBody(CProtocolStream& stream, const CFilePackageObj& input) {
    stream.writeInt(input.m_nFilelength);
    stream.writeInt(input.m_nPackagenum);
    stream.writeInt(input.m_nPackageid);
    stream.writeInt(input.m_nPackagelength);
    stream.toArrays(input.m_btPackagecontent, input.m_nPackagecontentLength, stream,
                    [](CProtocolStream& s, const uint8_t* bytes, const Value& length) {
                        // The bytes are reinterpreted as signed, and the same bit patterns are
                        // sent.
                        s.writeIDToChar(reinterpret_cast<const int8_t*>(bytes), length);
                    });
    CDictionaryObj::writeObjs(stream, input.m_arBackupfield);
}
