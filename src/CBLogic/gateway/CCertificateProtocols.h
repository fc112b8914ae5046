#pragma once
// The certificate commands: the user's certificates and their validity.
//
// Each class is filled once by its constructor; write appends the request header and then
// the fields below; readOutput reads the reply header and, only when bytes remain after it,
// the reply body into the output (in the forms of ProtocolReply.h). Both requests put the
// enterprise number before the user number, although their constructors take the user number first.

#include <cstdint>
#include <optional>

#include "CCertificateObj.h"
#include "CDictionaryObj.h"
#include "CGUID.h"
#include "CModelBaseObj.h"
#include "CProtocolBase.h"

// 13977, the user's certificates.
// Request: GUID m_sessionid; int32 enterprise number; int32 user number; a missing
// ObjectArray of CDictionaryObj (00 00 00 00 00).
// Reply: ObjectArray of CCertificateObj.
class CGetCertificates : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 13977;

    // initWithSessionid:usernumber:enterprisenumber:
    CGetCertificates(const _GUID& sessionid, int32_t usernumber, int32_t enterprisenumber);

    std::string className() const override { return "CGetCertificates"; }
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    _GUID m_sessionid;
    int32_t m_nUsernumber;
    int32_t m_nEnterprisenumber;
};

// 13978, the validity of the user's certificates.
// Request: GUID m_sessionid; int32 enterprise number; int32 user number; ObjectArray
// CDictionaryObj parameters.
// Reply: ObjectArray of CCertificateObj.
class CGetCertificateTime : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 13978;

    // initWithSessionid:usernumber:enterprisenumber:param:
    CGetCertificateTime(const _GUID& sessionid, int32_t usernumber, int32_t enterprisenumber,
                        std::optional<ObjectArray<CDictionaryObj>> param);

    std::string className() const override { return "CGetCertificateTime"; }
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    _GUID m_sessionid;
    int32_t m_nUsernumber;
    int32_t m_nEnterprisenumber;
    std::optional<ObjectArray<CDictionaryObj>> m_arParam;
};
