#pragma once
// The body of one notice. Read from the enterprise server, never written; kept on the
// device as a keyed archive.
//
// Wire body (inside an object envelope), read in this order:
//     GUID id; string content; ObjectEnvelope of CDataObj back-up item.
// A missing back-up envelope leaves m_backup unset; fields after the back-up item, sent by
// a newer server, are passed over.
// Keyed archive: "kInfoNotiId" (the id as upper-case GUID text) and "kInfoNotiContent"; the
// back-up item is not archived. An id text that is not a GUID reads as the empty GUID.

#include <memory>
#include <optional>
#include <string>

#include "CDataObj.h"
#include "CGUID.h"
#include "CModelBaseObj.h"
#include "KeyedArchive.h"
#include "Value.h"

class CInfoNotiDetailObj : public Coding {
public:
    CInfoNotiDetailObj() = default;

    static void readBody(CProtocolStream& stream, std::shared_ptr<CInfoNotiDetailObj>& output);
    static void readObj(CProtocolStream& stream, std::shared_ptr<CInfoNotiDetailObj>& output) {
        CModelBaseObj::readObj<CInfoNotiDetailObj>(stream, output);
    }
    static void readObjs(CProtocolStream& stream,
                         std::optional<ObjectArray<CInfoNotiDetailObj>>& output) {
        CModelBaseObj::readObjs<CInfoNotiDetailObj>(stream, output);
    }

    void encodeWithCoder(KeyedArchiver& coder) const override;
    void initWithCoder(KeyedUnarchiver& coder) override;
    std::string className() const override { return "CInfoNotiDetailObj"; }

    const _GUID& infonotiid() const { return m_infonotiid; }
    void setInfonotiid(const _GUID& value) { m_infonotiid = value; }
    const std::optional<std::string>& szContent() const { return m_szContent; }
    void setSzContent(std::optional<std::string> value) { m_szContent = std::move(value); }
    const std::shared_ptr<CDataObj>& backup() const { return m_backup; }
    void setBackup(std::shared_ptr<CDataObj> value) { m_backup = std::move(value); }

private:
    _GUID m_infonotiid;
    std::optional<std::string> m_szContent;
    std::shared_ptr<CDataObj> m_backup;
};
