#pragma once
// One comment on a notice. Read from the enterprise server, never written.
//
// Wire body (inside an object envelope), read in this order:
//     GUID id; string content; string commenter; date-time comment date;
//     ObjectEnvelope of CDataObj back-up item.
// A missing back-up envelope leaves m_backup unset; fields after the back-up item, sent by
// a newer server, are passed over.

#include <memory>
#include <optional>
#include <string>

#include "CDataObj.h"
#include "CGUID.h"
#include "CModelBaseObj.h"
#include "Value.h"

class CInfoNotiCommentObj : public Object {
public:
    CInfoNotiCommentObj() = default;

    static void readBody(CProtocolStream& stream, std::shared_ptr<CInfoNotiCommentObj>& output);
    static void readObj(CProtocolStream& stream, std::shared_ptr<CInfoNotiCommentObj>& output) {
        CModelBaseObj::readObj<CInfoNotiCommentObj>(stream, output);
    }
    static void readObjs(CProtocolStream& stream,
                         std::optional<ObjectArray<CInfoNotiCommentObj>>& output) {
        CModelBaseObj::readObjs<CInfoNotiCommentObj>(stream, output);
    }

    std::string className() const override { return "CInfoNotiCommentObj"; }

    const _GUID& commentid() const { return m_commentid; }
    void setCommentid(const _GUID& value) { m_commentid = value; }
    const std::optional<std::string>& szContent() const { return m_szContent; }
    void setSzContent(std::optional<std::string> value) { m_szContent = std::move(value); }
    const std::optional<std::string>& szCommenter() const { return m_szCommenter; }
    void setSzCommenter(std::optional<std::string> value) { m_szCommenter = std::move(value); }
    const std::optional<Date>& commentdate() const { return m_commentdate; }
    void setCommentdate(std::optional<Date> value) { m_commentdate = value; }
    const std::shared_ptr<CDataObj>& backup() const { return m_backup; }
    void setBackup(std::shared_ptr<CDataObj> value) { m_backup = std::move(value); }

private:
    _GUID m_commentid;
    std::optional<std::string> m_szContent;
    std::optional<std::string> m_szCommenter;
    std::optional<Date> m_commentdate;
    std::shared_ptr<CDataObj> m_backup;
};
