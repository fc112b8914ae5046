/*
 * Reads a certificate from a reply stream in the wire order, and stores it to and loads it from a
 * keyed archive. Both paths end by deriving the five transport settings from the
 * encryption-transport text; those settings are neither on the wire nor in the archive. The cache
 * time arrives in minutes and becomes seconds on reading, and the archive keeps those seconds
 * unchanged.
 */
#include "CCertificateObj.h"

#include <algorithm>
#include <limits>

#include "WireArchive.h"

namespace {
const CodingRegistration<CCertificateObj> registerCCertificateObj("CCertificateObj");

// Minutes as seconds, held at the int32 limits rather than wrapping.
int32_t minutesToSeconds(int32_t minutes) {
    // Widening to 64 bits before the multiply keeps the product exact: 35791395 minutes gives
    // 2147483700, which the clamp then holds at 2147483647.
    int64_t seconds = static_cast<int64_t>(minutes) * 60;
    seconds = std::clamp<int64_t>(seconds, std::numeric_limits<int32_t>::min(),
                                  std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(seconds);
}
}  // namespace

void CCertificateObj::readBody(CProtocolStream& stream, std::shared_ptr<CCertificateObj>& output) {
    // Fields go into a fresh object, and output is replaced only after the last field is read. The
    // reads must keep the reply layout's order, since the stream is read by position.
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
    // The split settings are not on the wire, so they are derived only after both strings have
    // been read.
    certificate->splitEncrytrans();
    output = std::move(certificate);
}

void CCertificateObj::splitEncrytrans() {
    // The leading decimal integer of the text (0 when there is none), with the text rules of
    // the platform's numbers: leading blanks and a sign allowed, saturating at the limits.
    const int32_t v = m_szEncrytrans ? Value(*m_szEncrytrans).intValue() : 0;
    // With v = 12345 this gives compress 1, hash 2, sign 3, RSA 4 and DES 5. Compress keeps every
    // digit above the fourth, so 123456 gives 12. A value of -12345 gives -1, -2, -3, -4 and -5.
    m_nTrans_compress = v / 10000;
    m_nTrans_hash = (v / 1000) % 10;
    m_nTrans_sign = (v / 100) % 10;
    m_nTrans_RSA = (v / 10) % 10;
    m_nTrans_DES = v % 10;
}

void CCertificateObj::encodeWithCoder(KeyedArchiver& coder) const {
    wirearchive::encodeGUID(coder, m_id, "id");
    wirearchive::encodeData(coder, m_content, "content");
    wirearchive::encodeData(coder, m_encrykey, "encrykey");
    coder.encodeInt32(m_nEncryalgorithm, "encryalgorithm");
    coder.encodeInt32(m_nCertialgorithm, "certialgorithm");
    coder.encodeInt32(m_nCachetime, "cachetime");
    wirearchive::encodeDate(coder, m_issuedate, "issuedate");
    wirearchive::encodeDate(coder, m_startdate, "startdate");
    wirearchive::encodeDate(coder, m_enddate, "enddate");
    coder.encodeInt32(m_nCertitype, "certitype");
    wirearchive::encodeText(coder, m_szEncrytrans, "encrytrans");
    wirearchive::encodeText(coder, m_szEncrystory, "encrystory");
}

void CCertificateObj::initWithCoder(KeyedUnarchiver& coder) {
    m_id = wirearchive::decodeGUID(coder, "id");
    m_content = wirearchive::decodeData(coder, "content");
    m_encrykey = wirearchive::decodeData(coder, "encrykey");
    m_nEncryalgorithm = coder.decodeInt32("encryalgorithm");
    m_nCertialgorithm = coder.decodeInt32("certialgorithm");
    // The archive already holds seconds, so unlike the wire path no conversion is applied here.
    m_nCachetime = coder.decodeInt32("cachetime");
    m_issuedate = wirearchive::decodeDate(coder, "issuedate");
    m_startdate = wirearchive::decodeDate(coder, "startdate");
    m_enddate = wirearchive::decodeDate(coder, "enddate");
    m_nCertitype = coder.decodeInt32("certitype");
    m_szEncrytrans = wirearchive::decodeText(coder, "encrytrans");
    m_szEncrystory = wirearchive::decodeText(coder, "encrystory");
    // The transport settings are not archived, so they are rebuilt here from the decoded text.
    splitEncrytrans();
}
