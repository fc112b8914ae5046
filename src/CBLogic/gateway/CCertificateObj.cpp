#include "CCertificateObj.h"

#include <algorithm>
#include <limits>

#include "ModelFields.h"

namespace {
const CodingRegistration<CCertificateObj> registerCCertificateObj("CCertificateObj");

// Minutes as seconds, held at the int32 limits rather than wrapping.
int32_t minutesToSeconds(int32_t minutes) {
    int64_t seconds = static_cast<int64_t>(minutes) * 60;
    seconds = std::clamp<int64_t>(seconds, std::numeric_limits<int32_t>::min(),
                                  std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(seconds);
}
}  // namespace

void CCertificateObj::readBody(CProtocolStream& stream, std::shared_ptr<CCertificateObj>& output) {
    auto certificate = std::make_shared<CCertificateObj>();
    certificate->m_id = stream.readGUID();
    certificate->m_nUsernumber = stream.readInt();
    certificate->m_nEnterprisenumber = stream.readInt();
    certificate->m_content = stream.readData();
    certificate->m_encrykey = stream.readData();
    certificate->m_nEncryalgorithm = stream.readInt();
    certificate->m_nCertialgorithm = stream.readInt();
    certificate->m_nCertistatus = stream.readInt();
    certificate->m_nCachetime = minutesToSeconds(stream.readInt());
    certificate->m_startdate = stream.readDateTime();
    certificate->m_enddate = stream.readDateTime();
    certificate->m_nIssueusernumber = stream.readInt();
    certificate->m_issuedate = stream.readDateTime();
    certificate->m_nCertitype = stream.readInt();
    CDictionaryObj::readObjs(stream, certificate->m_arBackupfields);
    certificate->m_szEncrytrans = stream.readString();
    certificate->m_szEncrystory = stream.readString();
    certificate->splitEncrytrans();
    output = std::move(certificate);
}

void CCertificateObj::splitEncrytrans() {
    // The leading decimal integer of the text (0 when there is none), with the text rules of
    // the platform's numbers: leading blanks and a sign allowed, saturating at the limits.
    const int32_t v = m_szEncrytrans ? Value(*m_szEncrytrans).intValue() : 0;
    m_nTrans_compress = v / 10000;
    m_nTrans_hash = (v / 1000) % 10;
    m_nTrans_sign = (v / 100) % 10;
    m_nTrans_RSA = (v / 10) % 10;
    m_nTrans_DES = v % 10;
}

void CCertificateObj::encodeWithCoder(KeyedArchiver& coder) const {
    modelfields::encodeGUID(coder, m_id, "id");
    coder.encodeObject(m_content ? Value(*m_content) : Value(), "content");
    coder.encodeObject(m_encrykey ? Value(*m_encrykey) : Value(), "encrykey");
    coder.encodeInt32(m_nEncryalgorithm, "encryalgorithm");
    coder.encodeInt32(m_nCertialgorithm, "certialgorithm");
    coder.encodeInt32(m_nCachetime, "cachetime");
    coder.encodeObject(modelfields::dateValue(m_issuedate), "issuedate");
    coder.encodeObject(modelfields::dateValue(m_startdate), "startdate");
    coder.encodeObject(modelfields::dateValue(m_enddate), "enddate");
    coder.encodeInt32(m_nCertitype, "certitype");
    coder.encodeObject(modelfields::textValue(m_szEncrytrans), "encrytrans");
    coder.encodeObject(modelfields::textValue(m_szEncrystory), "encrystory");
}

void CCertificateObj::initWithCoder(KeyedUnarchiver& coder) {
    auto dataFrom = [](const Value& value) -> std::optional<Data> {
        if (const Data* data = value.data()) return *data;
        return std::nullopt;
    };
    m_id = modelfields::decodeGUID(coder, "id");
    m_content = dataFrom(coder.decodeObject("content"));
    m_encrykey = dataFrom(coder.decodeObject("encrykey"));
    m_nEncryalgorithm = coder.decodeInt32("encryalgorithm");
    m_nCertialgorithm = coder.decodeInt32("certialgorithm");
    m_nCachetime = coder.decodeInt32("cachetime");
    m_issuedate = modelfields::dateFrom(coder.decodeObject("issuedate"));
    m_startdate = modelfields::dateFrom(coder.decodeObject("startdate"));
    m_enddate = modelfields::dateFrom(coder.decodeObject("enddate"));
    m_nCertitype = coder.decodeInt32("certitype");
    m_szEncrytrans = modelfields::textFrom(coder.decodeObject("encrytrans"));
    m_szEncrystory = modelfields::textFrom(coder.decodeObject("encrystory"));
    splitEncrytrans();
}
