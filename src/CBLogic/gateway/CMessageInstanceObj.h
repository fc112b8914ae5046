#pragma once
// The message record: one notice, pushed message, offline message, queued submission or
// downloaded item, with its ids, texts, parties, times, states and back-up fields. It
// travels on the gateway wire, inside every pushed message, in the send queue and in the
// local message index.
//
// Wire body (inside an object envelope), written and read in this order:
//     GUID m_messageid; string m_szTitle; string m_szContent; int32 m_nSender;
//     int32 m_nReceiver; date-time m_sendtime; date-time m_replytime; int32 m_nReadstatus;
//     int32 m_nStatus; int32 m_nImportant; int32 security level (written 0, skipped);
//     int32 m_nMessagetype; GUID m_parentmessageid; int32 m_nTargettype; GUID m_extendid;
//     int32 m_nEnterprisenumber; ObjectArray of CDictionaryObj m_arBackupfields.
// The reader then derives m_szExtendid (the upper-case text of m_extendid), m_szParam (the
// name of the last back-up item coded "paras") and m_szNodeCode ("nodecode" of SplitParam).
//
// Keyed archive: "messageid", "title", "content", "sender", "receiver", "sendtime",
// "replytime", "readstatus", "important", "messagetype", "parentmessageid", "targettype",
// "extendid", "enterprisenumber", "status", "backupfield". GUIDs are 16-byte blocks,
// integers 32-bit integers. The three derived fields are not archived.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "CDictionaryObj.h"
#include "CGUID.h"
#include "CModelBaseObj.h"
#include "KeyedArchive.h"
#include "Value.h"

class CMessageInstanceObj : public Coding {
public:
    CMessageInstanceObj() = default;

    static void readBody(CProtocolStream& stream, std::shared_ptr<CMessageInstanceObj>& output);
    static void writeBody(CProtocolStream& stream, const CMessageInstanceObj& input);
    static void readObj(CProtocolStream& stream, std::shared_ptr<CMessageInstanceObj>& output) {
        CModelBaseObj::readObj<CMessageInstanceObj>(stream, output);
    }
    static void readObjs(CProtocolStream& stream,
                         std::optional<ObjectArray<CMessageInstanceObj>>& output) {
        CModelBaseObj::readObjs<CMessageInstanceObj>(stream, output);
    }
    static void writeObj(CProtocolStream& stream,
                         const std::shared_ptr<CMessageInstanceObj>& input) {
        CModelBaseObj::writeObj<CMessageInstanceObj>(stream, input);
    }

    // The dictionary form: "messageid", "title", "content", "sender", "receiver", "sendtime",
    // "replytime", "readstatus", "status", "important", "security" (0), "messagetype",
    // "parentmessageid", "targettype", "extendid", "enterprisenumber", "backupfields". GUIDs
    // as lower-case text, unset texts as "", dates as "yyyy-MM-dd HH:mm:ss" in local time
    // (an unset date as "1970-01-01 08:00:00").
    static Dictionary protocolObjToDictionary(const std::shared_ptr<CMessageInstanceObj>& object);

    // The parameter text as a dictionary: entries separated by "~;~", key and value inside
    // an entry by "~|~" (pieces after the second ignored, entries of one piece ignored, a
    // later key replacing an earlier one). Nothing when there is no parameter text.
    std::optional<Dictionary> SplitParam() const;
    // The opposite of the comparison of the send times (-1, 0, 1), so that sorting by it
    // puts the newest first. An unset send time counts as the default date.
    int DateTimeCompare(const CMessageInstanceObj& other) const;

    void encodeWithCoder(KeyedArchiver& coder) const override;
    void initWithCoder(KeyedUnarchiver& coder) override;
    std::string className() const override { return "CMessageInstanceObj"; }
    // The root description, the content and the parameter text, separated by ",\n".
    std::string description() const override;

    const _GUID& messageid() const { return m_messageid; }
    void setMessageid(const _GUID& value) { m_messageid = value; }
    const std::optional<std::string>& szTitle() const { return m_szTitle; }
    void setSzTitle(std::optional<std::string> value) { m_szTitle = std::move(value); }
    const std::optional<std::string>& szContent() const { return m_szContent; }
    void setSzContent(std::optional<std::string> value) { m_szContent = std::move(value); }
    int32_t nSender() const { return m_nSender; }
    void setNSender(int32_t value) { m_nSender = value; }
    int32_t nReceiver() const { return m_nReceiver; }
    void setNReceiver(int32_t value) { m_nReceiver = value; }
    const std::optional<Date>& sendtime() const { return m_sendtime; }
    void setSendtime(std::optional<Date> value) { m_sendtime = value; }
    const std::optional<Date>& replytime() const { return m_replytime; }
    void setReplytime(std::optional<Date> value) { m_replytime = value; }
    int32_t nReadstatus() const { return m_nReadstatus; }
    void setNReadstatus(int32_t value) { m_nReadstatus = value; }
    int32_t nStatus() const { return m_nStatus; }
    void setNStatus(int32_t value) { m_nStatus = value; }
    int32_t nImportant() const { return m_nImportant; }
    void setNImportant(int32_t value) { m_nImportant = value; }
    int32_t nMessagetype() const { return m_nMessagetype; }
    void setNMessagetype(int32_t value) { m_nMessagetype = value; }
    const _GUID& parentmessageid() const { return m_parentmessageid; }
    void setParentmessageid(const _GUID& value) { m_parentmessageid = value; }
    int32_t nTargettype() const { return m_nTargettype; }
    void setNTargettype(int32_t value) { m_nTargettype = value; }
    const _GUID& extendid() const { return m_extendid; }
    void setExtendid(const _GUID& value) { m_extendid = value; }
    const std::optional<std::string>& szExtendid() const { return m_szExtendid; }
    void setSzExtendid(std::optional<std::string> value) { m_szExtendid = std::move(value); }
    int32_t nEnterprisenumber() const { return m_nEnterprisenumber; }
    void setNEnterprisenumber(int32_t value) { m_nEnterprisenumber = value; }
    const std::optional<ObjectArray<CDictionaryObj>>& arBackupfields() const {
        return m_arBackupfields;
    }
    std::optional<ObjectArray<CDictionaryObj>>& arBackupfields() { return m_arBackupfields; }
    void setArBackupfields(std::optional<ObjectArray<CDictionaryObj>> value) {
        m_arBackupfields = std::move(value);
    }
    const std::optional<std::string>& szParam() const { return m_szParam; }
    std::optional<std::string>& szParam() { return m_szParam; }
    void setSzParam(std::optional<std::string> value) { m_szParam = std::move(value); }
    const std::optional<std::string>& szNodeCode() const { return m_szNodeCode; }
    void setSzNodeCode(std::optional<std::string> value) { m_szNodeCode = std::move(value); }

private:
    _GUID m_messageid;
    std::optional<std::string> m_szTitle;
    std::optional<std::string> m_szContent;
    int32_t m_nSender = 0;
    int32_t m_nReceiver = 0;
    std::optional<Date> m_sendtime;
    std::optional<Date> m_replytime;
    int32_t m_nReadstatus = 0;
    int32_t m_nStatus = 0;
    int32_t m_nImportant = 0;
    int32_t m_nMessagetype = 0;
    _GUID m_parentmessageid;
    int32_t m_nTargettype = 0;
    _GUID m_extendid;
    std::optional<std::string> m_szExtendid;
    int32_t m_nEnterprisenumber = 0;
    std::optional<ObjectArray<CDictionaryObj>> m_arBackupfields;
    std::optional<std::string> m_szParam;
    std::optional<std::string> m_szNodeCode;
};
