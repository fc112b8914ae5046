#pragma once
// The contact commands: the download of the address book, the search of the enterprise's
// contacts by condition (a page of them, or their count) and the user's place in the
// organisation.
//
// Each class is filled once by its constructor; write appends the request header and then
// the fields below; readOutput reads the reply header and, only when bytes remain after it,
// the reply body into the output (in the forms of ProtocolReply.h). The search and organisation
// requests share their opening fields (CEntContactsProtocolBase below).

#include <cstdint>
#include <optional>
#include <string>

#include "CContactObj.h"
#include "CDictionaryObj.h"
#include "CDirectoryObj.h"
#include "CGUID.h"
#include "CModelBaseObj.h"
#include "CProtocolBase.h"

// 11902, the user's contacts.
// Request: GUID m_sessionid; String team name; int32 user number; int8 get-detail flag.
// Reply: ObjectArray of CContactObj.
class CSynchronizeDownloadProtocol : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 11902;

    // initWithSessionid:usernumber:treamane:getdetial:
    CSynchronizeDownloadProtocol(const _GUID& sessionid, int32_t usernumber,
                                 std::optional<std::string> teamname, bool getdetial);

    std::string className() const override { return "CSynchronizeDownloadProtocol"; }
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    _GUID m_sessionid;
    std::optional<std::string> m_szTeamname;
    int32_t m_nUsernumber;
    bool m_bGetdetial;
};

// The opening fields of the search and organisation requests.
// Request: int32 enterprise number; GUID m_sessionid; int32 user number. The enterprise
// number travels first, before the session GUID.
class CEntContactsProtocolBase : public CProtocolBase {
public:
    void write(CProtocolStream& stream) override;

protected:
    CEntContactsProtocolBase(int16_t commandId, const _GUID& sessionid, int32_t usernumber,
                             int32_t enterprisenumber);

private:
    _GUID m_sessionid;
    int32_t m_nUsernumber;
    int32_t m_nEnterprisenumber;
};

// 13957, one page of the enterprise's contacts that meet the conditions.
// Request: the opening fields; ObjectArray CDictionaryObj conditions; int32 page index;
// int32 page size.
// Reply: ObjectArray of CContactObj.
class CGetEntContactsByCondition : public CEntContactsProtocolBase {
public:
    static constexpr int16_t kCommandID = 13957;

    // initWithSessionid:usernumber:enterprisenumber:condition:pageindex:pagesize:
    CGetEntContactsByCondition(const _GUID& sessionid, int32_t usernumber, int32_t enterprisenumber,
                               std::optional<ObjectArray<CDictionaryObj>> condition,
                               int32_t pageindex, int32_t pagesize);

    std::string className() const override { return "CGetEntContactsByCondition"; }
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    std::optional<ObjectArray<CDictionaryObj>> m_arCondition;
    int32_t m_nPageidex;
    int32_t m_nPagesize;
};

// 13958, how many of the enterprise's contacts meet the conditions.
// Request: the opening fields; ObjectArray CDictionaryObj conditions.
// Reply: int32 count.
class CGetEntContactsCountByCondition : public CEntContactsProtocolBase {
public:
    static constexpr int16_t kCommandID = 13958;

    // initWithSessionid:usernumber:enterprisenumber:condition:
    CGetEntContactsCountByCondition(const _GUID& sessionid, int32_t usernumber,
                                    int32_t enterprisenumber,
                                    std::optional<ObjectArray<CDictionaryObj>> condition);

    std::string className() const override { return "CGetEntContactsCountByCondition"; }
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    std::optional<ObjectArray<CDictionaryObj>> m_arCondition;
};

// 13956, the organisation nodes the user belongs to.
// Request: the opening fields.
// Reply: ObjectArray of CDirectoryObj.
class CGetEntOrgByUser : public CEntContactsProtocolBase {
public:
    static constexpr int16_t kCommandID = 13956;

    // initWithSessionid:usernumber:enterprisenumber:
    CGetEntOrgByUser(const _GUID& sessionid, int32_t usernumber, int32_t enterprisenumber);

    std::string className() const override { return "CGetEntOrgByUser"; }
    void readOutput(CProtocolStream& stream, Value& output) override;
};
