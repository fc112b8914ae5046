#pragma once
// A security certificate (read only; nothing in the system reads its fields yet).
//
// Reply layout: GUID m_id; int32 m_nUsernumber; int32 m_nEnterprisenumber; data m_content;
// data m_encrykey; int32 m_nEncryalgorithm; int32 m_nCertialgorithm; int32 m_nCertistatus;
// int32 cache time in minutes (kept as seconds: multiplied by 60, saturating at the int32
// limits); date-time m_startdate; date-time m_enddate; int32 m_nIssueusernumber; date-time
// m_issuedate; int32 m_nCertitype; ObjectArray of CDictionaryObj m_arBackupfields; string
// m_szEncrytrans; string m_szEncrystory.
// Keyed archive: "id" (16 bytes), "content", "encrykey", "encryalgorithm",
// "certialgorithm", "cachetime" (the stored value), "issuedate", "startdate", "enddate",
// "certitype", "encrytrans", "encrystory".
// After m_szEncrytrans is read (wire or archive), its leading decimal integer v (0 when
// none) is split into the transport settings: compress v / 10000, hash (v / 1000) % 10,
// sign (v / 100) % 10, RSA (v / 10) % 10, DES v % 10 (truncating toward zero).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "CDictionaryObj.h"
#include "CGUID.h"
#include "CModelBaseObj.h"
#include "KeyedArchive.h"
#include "Value.h"

class CCertificateObj : public Coding {
public:
    CCertificateObj() = default;

    static void readBody(CProtocolStream& stream, std::shared_ptr<CCertificateObj>& output);
    static void readObj(CProtocolStream& stream, std::shared_ptr<CCertificateObj>& output) {
        CModelBaseObj::readObj<CCertificateObj>(stream, output);
    }
    static void readObjs(CProtocolStream& stream,
                         std::optional<ObjectArray<CCertificateObj>>& output) {
        CModelBaseObj::readObjs<CCertificateObj>(stream, output);
    }

    std::string className() const override { return "CCertificateObj"; }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    void initWithCoder(KeyedUnarchiver& coder) override;

    const _GUID& id() const { return m_id; }
    void setId(const _GUID& value) { m_id = value; }
    int32_t nUsernumber() const { return m_nUsernumber; }
    void setNUsernumber(int32_t value) { m_nUsernumber = value; }
    int32_t nEnterprisenumber() const { return m_nEnterprisenumber; }
    void setNEnterprisenumber(int32_t value) { m_nEnterprisenumber = value; }
    const std::optional<Data>& content() const { return m_content; }
    void setContent(std::optional<Data> value) { m_content = std::move(value); }
    const std::optional<Data>& encrykey() const { return m_encrykey; }
    void setEncrykey(std::optional<Data> value) { m_encrykey = std::move(value); }
    int32_t nEncryalgorithm() const { return m_nEncryalgorithm; }
    void setNEncryalgorithm(int32_t value) { m_nEncryalgorithm = value; }
    int32_t nCertialgorithm() const { return m_nCertialgorithm; }
    void setNCertialgorithm(int32_t value) { m_nCertialgorithm = value; }
    int32_t nCertistatus() const { return m_nCertistatus; }
    void setNCertistatus(int32_t value) { m_nCertistatus = value; }
    int32_t nCachetime() const { return m_nCachetime; }
    void setNCachetime(int32_t value) { m_nCachetime = value; }
    const std::optional<Date>& startdate() const { return m_startdate; }
    void setStartdate(std::optional<Date> value) { m_startdate = std::move(value); }
    const std::optional<Date>& enddate() const { return m_enddate; }
    void setEnddate(std::optional<Date> value) { m_enddate = std::move(value); }
    int32_t nIssueusernumber() const { return m_nIssueusernumber; }
    void setNIssueusernumber(int32_t value) { m_nIssueusernumber = value; }
    const std::optional<Date>& issuedate() const { return m_issuedate; }
    void setIssuedate(std::optional<Date> value) { m_issuedate = std::move(value); }
    int32_t nCertitype() const { return m_nCertitype; }
    void setNCertitype(int32_t value) { m_nCertitype = value; }
    const std::optional<ObjectArray<CDictionaryObj>>& arBackupfields() const {
        return m_arBackupfields;
    }
    std::optional<ObjectArray<CDictionaryObj>>& arBackupfields() { return m_arBackupfields; }
    void setArBackupfields(std::optional<ObjectArray<CDictionaryObj>> value) {
        m_arBackupfields = std::move(value);
    }
    const std::optional<std::string>& szEncrytrans() const { return m_szEncrytrans; }
    void setSzEncrytrans(std::optional<std::string> value) { m_szEncrytrans = std::move(value); }
    int32_t nTrans_compress() const { return m_nTrans_compress; }
    void setNTrans_compress(int32_t value) { m_nTrans_compress = value; }
    int32_t nTrans_hash() const { return m_nTrans_hash; }
    void setNTrans_hash(int32_t value) { m_nTrans_hash = value; }
    int32_t nTrans_sign() const { return m_nTrans_sign; }
    void setNTrans_sign(int32_t value) { m_nTrans_sign = value; }
    int32_t nTrans_RSA() const { return m_nTrans_RSA; }
    void setNTrans_RSA(int32_t value) { m_nTrans_RSA = value; }
    int32_t nTrans_DES() const { return m_nTrans_DES; }
    void setNTrans_DES(int32_t value) { m_nTrans_DES = value; }
    const std::optional<std::string>& szEncrystory() const { return m_szEncrystory; }
    void setSzEncrystory(std::optional<std::string> value) { m_szEncrystory = std::move(value); }

private:
    _GUID m_id;
    int32_t m_nUsernumber = 0;
    int32_t m_nEnterprisenumber = 0;
    std::optional<Data> m_content;
    std::optional<Data> m_encrykey;
    int32_t m_nEncryalgorithm = 0;
    int32_t m_nCertialgorithm = 0;
    int32_t m_nCertistatus = 0;
    int32_t m_nCachetime = 0;
    std::optional<Date> m_startdate;
    std::optional<Date> m_enddate;
    int32_t m_nIssueusernumber = 0;
    std::optional<Date> m_issuedate;
    int32_t m_nCertitype = 0;
    std::optional<ObjectArray<CDictionaryObj>> m_arBackupfields;
    std::optional<std::string> m_szEncrytrans;
    int32_t m_nTrans_compress = 0;
    int32_t m_nTrans_hash = 0;
    int32_t m_nTrans_sign = 0;
    int32_t m_nTrans_RSA = 0;
    int32_t m_nTrans_DES = 0;
    std::optional<std::string> m_szEncrystory;

    // Splits m_szEncrytrans into the five transport settings.
    void splitEncrytrans();
};
