/*
 * Reads a notice detail from the protocol stream and copies it to and from a keyed archive. The
 * registration below makes the class known to the coding layer under its name. readBody fills
 * every field, while the archive keeps only the id and content.
 */
#include "CInfoNotiDetailObj.h"

#include "WireArchive.h"

namespace {
const CodingRegistration<CInfoNotiDetailObj> registerCInfoNotiDetailObj("CInfoNotiDetailObj");
}

void CInfoNotiDetailObj::readBody(CProtocolStream& stream,
                                  std::shared_ptr<CInfoNotiDetailObj>& output) {
    // The fields are read into a fresh object, and output is assigned only after the last field,
    // the back-up item, has been read.
    auto record = std::make_shared<CInfoNotiDetailObj>();
    record->m_infonotiid = stream.readGUID();
    record->m_szContent = stream.readString();
    CDataObj::readObj(stream, record->m_backup);
    output = std::move(record);
}

void CInfoNotiDetailObj::encodeWithCoder(KeyedArchiver& coder) const {
    coder.encodeObject(Value(CGUID::GUIDStringWithGUIDBytes(m_infonotiid)), "kInfoNotiId");
    wirearchive::encodeText(coder, m_szContent, "kInfoNotiContent");
}

void CInfoNotiDetailObj::initWithCoder(KeyedUnarchiver& coder) {
    // A missing id key is decoded as an empty text before the conversion to a GUID.
    m_infonotiid = CGUID::GUIDBytesWithGUIDString(
        wirearchive::decodeText(coder, "kInfoNotiId").value_or(std::string()));
    m_szContent = wirearchive::decodeText(coder, "kInfoNotiContent");
    // The archive holds no back-up item, so one left from an earlier use of the object is dropped.
    m_backup.reset();
}
