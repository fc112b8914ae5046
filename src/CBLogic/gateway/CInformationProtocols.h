#pragma once
// The information-centre commands: the directory below a node, the file and notice lists,
// one notice's detail, and a notice's comments and their count.
//
// Each class is filled once by its constructor; write appends the request header and then
// the fields below; readOutput reads the reply header and, only when bytes remain after it,
// the reply body into the output (in the forms of ProtocolReply.h). The list, detail and comment
// requests share their opening fields (CInfoProtocolBase, CInfoNotiProtocolBase below).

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

// The opening fields of the list, detail and comment requests.
// Request: GUID m_sessionid; int32 user number; int32 enterprise number. The user number
// travels first, although the constructors take the enterprise number first.
class CInfoProtocolBase : public CProtocolBase {
public:
    void write(CProtocolStream& stream) override;

protected:
    CInfoProtocolBase(int16_t commandId, const _GUID& sessionid, int32_t enterprisenumber,
                      int32_t usernumber);

private:
    _GUID m_sessionid;
    int32_t m_nEnterprisenumber;
    int32_t m_nUsernumber;
};

// The same fields, then GUID notice id: the requests about one notice.
class CInfoNotiProtocolBase : public CInfoProtocolBase {
public:
    void write(CProtocolStream& stream) override;

protected:
    CInfoNotiProtocolBase(int16_t commandId, const _GUID& sessionid, int32_t enterprisenumber,
                          int32_t usernumber, const _GUID& infonotiid);

private:
    _GUID m_infonotiid;
};

// 14083, the information files.
// Request: the opening fields.
// Reply: ObjectArray of CInfoFileObj.
class CGetInfoFileListProtocol : public CInfoProtocolBase {
public:
    static constexpr int16_t kCommandID = 14083;

    // initWithSessionid:enterprisenumber:usernumber:
    CGetInfoFileListProtocol(const _GUID& sessionid, int32_t enterprisenumber, int32_t usernumber);

    std::string className() const override { return "CGetInfoFileListProtocol"; }
    void readOutput(CProtocolStream& stream, Value& output) override;
};

// 14084, the notices. Request as the file list.
// Reply: ObjectArray of CInfoNotiObj.
class CGetInfoNotiListProtocol : public CInfoProtocolBase {
public:
    static constexpr int16_t kCommandID = 14084;

    // initWithSessionid:enterprisenumber:usernumber:
    CGetInfoNotiListProtocol(const _GUID& sessionid, int32_t enterprisenumber, int32_t usernumber);

    std::string className() const override { return "CGetInfoNotiListProtocol"; }
    void readOutput(CProtocolStream& stream, Value& output) override;
};

// 14085, one notice's detail.
// Request: as the file list, then GUID notice id.
// Reply: ObjectEnvelope CInfoNotiDetailObj (the object).
class CGetInfoNoticationDetailProtocol : public CInfoNotiProtocolBase {
public:
    static constexpr int16_t kCommandID = 14085;

    // initWithSessionid:enterprisenumber:usernumber:infonotiid:
    CGetInfoNoticationDetailProtocol(const _GUID& sessionid, int32_t enterprisenumber,
                                     int32_t usernumber, const _GUID& infonotiid);

    std::string className() const override { return "CGetInfoNoticationDetailProtocol"; }
    void readOutput(CProtocolStream& stream, Value& output) override;
};

// 14086, how many comments a notice has. Request as the notice detail.
// Reply: int32 count.
class CGetInfoNotiCommentCountProtocol : public CInfoNotiProtocolBase {
public:
    static constexpr int16_t kCommandID = 14086;

    // initWithSessionid:enterprisenumber:usernumber:infonotiid:
    CGetInfoNotiCommentCountProtocol(const _GUID& sessionid, int32_t enterprisenumber,
                                     int32_t usernumber, const _GUID& infonotiid);

    std::string className() const override { return "CGetInfoNotiCommentCountProtocol"; }
    void readOutput(CProtocolStream& stream, Value& output) override;
};

// 14087, a notice's comments from a date on.
// Request: as the notice detail, then DateTime m_dateflag (int64 milliseconds since 1970;
// no date is 0).
// Reply: ObjectArray of CInfoNotiCommentObj.
class CGetInfoNotiCommentProtocol : public CInfoNotiProtocolBase {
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
    std::optional<Date> m_dateflag;
};
