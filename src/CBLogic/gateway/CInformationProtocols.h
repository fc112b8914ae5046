#pragma once
// The information-centre commands: the directory below a node, the file and notice lists,
// one notice's detail, and a notice's comments and their count.
//
// Each class is filled once by its constructor; write appends the request header and then
// the fields below; readOutput reads the reply header and, only when bytes remain after it,
// the reply body into the output (in the forms of ProtocolReply.h). The list, detail and comment
// requests put the user number before the enterprise number, although their constructors
// take the enterprise number first.

#include <cstdint>
#include <optional>
#include <string>

#include "CDirectoryObj.h"
#include "CGUID.h"
#include "CInfoFileObj.h"
#include "CInfoNotiCommentObj.h"
#include "CInfoNotiDetailObj.h"
#include "CInfoNotiObj.h"
#include "CProtocolBase.h"

// 13927, the information directory below a node.
// Request: GUID m_sessionid; int32 enterprise number; String node code.
// Reply: ObjectArray of CDirectoryObj.
class CGetDirectoryArrayByNode : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 13927;

    // initWithSessionid:enterprisenumber:nodecode:
    CGetDirectoryArrayByNode(const _GUID& sessionid, int32_t enterprisenumber,
                             std::optional<std::string> nodecode);

    std::string className() const override { return "CGetDirectoryArrayByNode"; }
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    _GUID m_sessionid;
    int32_t m_nEnterprisenumber;
    std::optional<std::string> m_szNodeCode;
};

// 14083, the information files.
// Request: GUID m_sessionid; int32 user number; int32 enterprise number.
// Reply: ObjectArray of CInfoFileObj.
class CGetInfoFileListProtocol : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 14083;

    // initWithSessionid:enterprisenumber:usernumber:
    CGetInfoFileListProtocol(const _GUID& sessionid, int32_t enterprisenumber, int32_t usernumber);

    std::string className() const override { return "CGetInfoFileListProtocol"; }
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    _GUID m_sessionid;
    int32_t m_nEnterprisenumber;
    int32_t m_nUsernumber;
};

// 14084, the notices. Request as the file list.
// Reply: ObjectArray of CInfoNotiObj.
class CGetInfoNotiListProtocol : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 14084;

    // initWithSessionid:enterprisenumber:usernumber:
    CGetInfoNotiListProtocol(const _GUID& sessionid, int32_t enterprisenumber, int32_t usernumber);

    std::string className() const override { return "CGetInfoNotiListProtocol"; }
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    _GUID m_sessionid;
    int32_t m_nEnterprisenumber;
    int32_t m_nUsernumber;
};

// 14085, one notice's detail.
// Request: as the file list, then GUID notice id.
// Reply: ObjectEnvelope CInfoNotiDetailObj (the object).
class CGetInfoNoticationDetailProtocol : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 14085;

    // initWithSessionid:enterprisenumber:usernumber:infonotiid:
    CGetInfoNoticationDetailProtocol(const _GUID& sessionid, int32_t enterprisenumber,
                                     int32_t usernumber, const _GUID& infonotiid);

    std::string className() const override { return "CGetInfoNoticationDetailProtocol"; }
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    _GUID m_sessionid;
    int32_t m_nEnterprisenumber;
    int32_t m_nUsernumber;
    _GUID m_infonotiid;
};

// 14086, how many comments a notice has. Request as the notice detail.
// Reply: int32 count.
class CGetInfoNotiCommentCountProtocol : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 14086;

    // initWithSessionid:enterprisenumber:usernumber:infonotiid:
    CGetInfoNotiCommentCountProtocol(const _GUID& sessionid, int32_t enterprisenumber,
                                     int32_t usernumber, const _GUID& infonotiid);

    std::string className() const override { return "CGetInfoNotiCommentCountProtocol"; }
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    _GUID m_sessionid;
    int32_t m_nEnterprisenumber;
    int32_t m_nUsernumber;
    _GUID m_infonotiid;
};

// 14087, a notice's comments from a date on.
// Request: as the notice detail, then DateTime m_dateflag (int64 milliseconds since 1970;
// no date is 0).
// Reply: ObjectArray of CInfoNotiCommentObj.
class CGetInfoNotiCommentProtocol : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 14087;

    // initWithSessionid:enterprisenumber:usernumber:infonotiid:dateflag:
    CGetInfoNotiCommentProtocol(const _GUID& sessionid, int32_t enterprisenumber,
                                int32_t usernumber, const _GUID& infonotiid,
                                std::optional<Date> dateflag);

    std::string className() const override { return "CGetInfoNotiCommentProtocol"; }
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    _GUID m_sessionid;
    int32_t m_nEnterprisenumber;
    int32_t m_nUsernumber;
    _GUID m_infonotiid;
    std::optional<Date> m_dateflag;
};
