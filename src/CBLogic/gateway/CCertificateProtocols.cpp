/*
 * Serializes the two certificate requests after the common header. Each reply body goes to the
 * shared object-array reader, which fills the output with CCertificateObj entries.
 */
#include "CCertificateProtocols.h"

#include <utility>

#include "ProtocolReply.h"

// --- CGetCertificates

CGetCertificates::CGetCertificates(const _GUID& sessionid, int32_t usernumber,
                                   int32_t enterprisenumber)
    : CProtocolBase(kCommandID),
      m_sessionid(sessionid),
      m_nUsernumber(usernumber),
      m_nEnterprisenumber(enterprisenumber) {}

// The base header must come first; the fields after it follow the request layout by position.
void CGetCertificates::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    stream.writeGUID(m_sessionid);
    stream.writeInt(m_nEnterprisenumber);
    stream.writeInt(m_nUsernumber);
    // The parameter slot of the certificate requests; this one never has parameters.
    CDictionaryObj::writeObjs(stream, std::optional<ObjectArray<CDictionaryObj>>());
}

void CGetCertificates::readOutput(CProtocolStream& stream, Value& output) {
    // When read reports no bytes after the reply header, output is left as the caller passed it.
    if (read(stream)) protocolreply::readObjects<CCertificateObj>(stream, output);
}

// --- CGetCertificateTime

CGetCertificateTime::CGetCertificateTime(const _GUID& sessionid, int32_t usernumber,
                                         int32_t enterprisenumber,
                                         std::optional<ObjectArray<CDictionaryObj>> param)
    : CProtocolBase(kCommandID),
      m_sessionid(sessionid),
      m_nUsernumber(usernumber),
      m_nEnterprisenumber(enterprisenumber),
      m_arParam(std::move(param)) {}

void CGetCertificateTime::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    stream.writeGUID(m_sessionid);
    stream.writeInt(m_nEnterprisenumber);
    stream.writeInt(m_nUsernumber);
    // Unlike CGetCertificates, this slot carries the caller's parameters; an empty optional is
    // written the same way as there.
    CDictionaryObj::writeObjs(stream, m_arParam);
}

void CGetCertificateTime::readOutput(CProtocolStream& stream, Value& output) {
    if (read(stream)) protocolreply::readObjects<CCertificateObj>(stream, output);
}
