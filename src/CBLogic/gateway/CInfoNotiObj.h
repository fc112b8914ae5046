#pragma once
// One notice in a notice list. Read from the enterprise server, never written.
//
// Wire body (inside an object envelope), read in this order:
//     GUID id; string node code; string title; string summary; string creator;
//     date-time create date; ObjectEnvelope of CDataObj back-up item.
// A missing back-up envelope leaves m_backup unset; fields after the back-up item, sent by
// a newer server, are passed over.

#include <memory>
#include <optional>
#include <string>

#include "CDataObj.h"
#include "CGUID.h"
#include "CModelBaseObj.h"
#include "Value.h"

class CInfoNotiObj : public Object {
public:
    CInfoNotiObj() = default;

    static void readBody(CProtocolStream& stream, std::shared_ptr<CInfoNotiObj>& output);
    static void readObj(CProtocolStream& stream, std::shared_ptr<CInfoNotiObj>& output) {
        CModelBaseObj::readObj<CInfoNotiObj>(stream, output);
    }
    static void readObjs(CProtocolStream& stream,
                         std::optional<ObjectArray<CInfoNotiObj>>& output) {
        CModelBaseObj::readObjs<CInfoNotiObj>(stream, output);
    }

    std::string className() const override { return "CInfoNotiObj"; }

    const _GUID& infonotiid() const { return m_infonotiid; }
    void setInfonotiid(const _GUID& value) { m_infonotiid = value; }
    const std::optional<std::string>& szNodecode() const { return m_szNodecode; }
    void setSzNodecode(std::optional<std::string> value) { m_szNodecode = std::move(value); }
    const std::optional<std::string>& szTitle() const { return m_szTitle; }
    void setSzTitle(std::optional<std::string> value) { m_szTitle = std::move(value); }
    const std::optional<std::string>& szSummy() const { return m_szSummy; }
    void setSzSummy(std::optional<std::string> value) { m_szSummy = std::move(value); }
    const std::optional<std::string>& szCreateor() const { return m_szCreateor; }
    void setSzCreateor(std::optional<std::string> value) { m_szCreateor = std::move(value); }
    const std::optional<Date>& createdate() const { return m_createdate; }
    void setCreatedate(std::optional<Date> value) { m_createdate = value; }
    const std::shared_ptr<CDataObj>& backup() const { return m_backup; }
    void setBackup(std::shared_ptr<CDataObj> value) { m_backup = std::move(value); }

private:
    _GUID m_infonotiid;
    std::optional<std::string> m_szNodecode;
    std::optional<std::string> m_szTitle;
    std::optional<std::string> m_szSummy;
    std::optional<std::string> m_szCreateor;
    std::optional<Date> m_createdate;
    std::shared_ptr<CDataObj> m_backup;
};
