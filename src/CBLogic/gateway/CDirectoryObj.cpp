/*
 * Serializes a directory node in two forms. readBody and writeBody handle a binary body, and
 * encodeWithCoder and initWithCoder handle a keyed archive that carries only the code and the
 * name.
 */
#include "CDirectoryObj.h"

#include "ModelFields.h"
#include "WireArchive.h"

namespace {
const CodingRegistration<CDirectoryObj> registerCDirectoryObj("CDirectoryObj");
}

void CDirectoryObj::readBody(CProtocolStream& stream, std::shared_ptr<CDirectoryObj>& output) {
    auto node = std::make_shared<CDirectoryObj>();
    // The leading GUID is consumed but not stored, so the name read next starts at the right
    // offset.
    modelfields::skipGUID(stream);
    node->m_szNodename = stream.readString();
    node->m_szNodecode = stream.readString();
    output = std::move(node);
}

void CDirectoryObj::writeBody(CProtocolStream& stream, const CDirectoryObj& input) {
    stream.writeGUID(_GUID{});
    stream.writeString(input.m_szNodecode);
    stream.writeString(input.m_szNodename);
    for (int i = 0; i < 5; ++i) stream.writeInt(0);
    stream.writeGUID(_GUID{});
    stream.writeString(std::string_view());
    stream.writeChar(48);
    stream.writeInt(0);
    stream.writeInt(0);
    stream.writeString(std::string_view());
    stream.writeInt(0);
    stream.writeString(std::string_view());
    CDictionaryObj::writeObjs(stream, input.m_arBackupfield);
}

void CDirectoryObj::encodeWithCoder(KeyedArchiver& coder) const {
    wirearchive::encodeText(coder, m_szNodecode, "nodecode");
    wirearchive::encodeText(coder, m_szNodename, "nodename");
}

void CDirectoryObj::initWithCoder(KeyedUnarchiver& coder) {
    m_szNodecode = wirearchive::decodeText(coder, "nodecode");
    m_szNodename = wirearchive::decodeText(coder, "nodename");
    // The archive holds no back-up fields, so any list the object already had is dropped rather
    // than left beside the decoded code and name.
    m_arBackupfield.reset();
}
