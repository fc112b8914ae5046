/*
 * Moves a message record between the protocol stream, a keyed archive and a dictionary, and
 * derives helper texts from its back-up fields. readBody fills the stored fields in wire order and
 * then derives m_szExtendid, m_szParam and m_szNodeCode from them. writeBody writes the same order
 * back but sends 0 for the security level, so a value read from the wire is not kept.
 * initWithCoder clears the derived fields because the archive holds none, so they stay unset until
 * set again through their setters.
 */
#include "CMessageInstanceObj.h"

#include "ModelFields.h"
#include "NSDateExtend.h"
#include "Text.h"
#include "WireArchive.h"

namespace {

// Registers the class with the coding layer under its name.
const CodingRegistration<CMessageInstanceObj> registerCMessageInstanceObj("CMessageInstanceObj");

constexpr const char* kDateFormat = "yyyy-MM-dd HH:mm:ss";

// The date passes through dateValue first, so an unset date is still formatted as a date instead
// of being skipped.
std::string dateText(const std::optional<Date>& date) {
    return NSDateExtend::formatNSDate(NSDateExtend::dateValue(date), kDateFormat);
}

}  // namespace

void CMessageInstanceObj::readBody(CProtocolStream& stream,
                                   std::shared_ptr<CMessageInstanceObj>& output) {
    auto message = std::make_shared<CMessageInstanceObj>();
    CMessageInstanceObj& m = *message;
    m.m_messageid = stream.readGUID();
    m.m_szTitle = stream.readString();
    m.m_szContent = stream.readString();
    m.m_nSender = stream.readInt();
    m.m_nReceiver = stream.readInt();
    m.m_sendtime = stream.readDateTime();
    m.m_replytime = stream.readDateTime();
    m.m_nReadstatus = stream.readInt();
    m.m_nStatus = stream.readInt();
    m.m_nImportant = stream.readInt();
    // The security level is read and discarded only to keep the stream aligned. Removing this skip
    // would shift every later field by four bytes.
    modelfields::skipInt32(stream);  // security level
    m.m_nMessagetype = stream.readInt();
    m.m_parentmessageid = stream.readGUID();
    m.m_nTargettype = stream.readInt();
    m.m_extendid = stream.readGUID();
    m.m_nEnterprisenumber = stream.readInt();
    CDictionaryObj::readObjs(stream, m.m_arBackupfields);

    // The derived fields are computed only after every wire field, the back-up list included, has
    // been read.
    m.m_szExtendid = CGUID::GUIDStringWithGUIDBytes(m.m_extendid);
    // The loop does not stop at the first match, so the last item coded "paras" wins, and null
    // items are passed over. For example, with items ("paras", "a~|~1") and ("paras",
    // "nodecode~|~N1"), m_szParam becomes "nodecode~|~N1" and the node code becomes "N1". With no
    // such item, both stay unset.
    if (m.m_arBackupfields)
        for (const auto& item : *m.m_arBackupfields)
            if (item && item->szItemcode() == "paras") m.m_szParam = item->szItemname();
    if (auto params = m.SplitParam())
        if (const std::string* node = params->get("nodecode").string()) m.m_szNodeCode = *node;
    output = std::move(message);
}

void CMessageInstanceObj::writeBody(CProtocolStream& stream, const CMessageInstanceObj& m) {
    stream.writeGUID(m.m_messageid);
    stream.writeString(m.m_szTitle);
    stream.writeString(m.m_szContent);
    stream.writeInt(m.m_nSender);
    stream.writeInt(m.m_nReceiver);
    stream.writeDateTime(m.m_sendtime);
    stream.writeDateTime(m.m_replytime);
    stream.writeInt(m.m_nReadstatus);
    stream.writeInt(m.m_nStatus);
    stream.writeInt(m.m_nImportant);
    // A zero is always written here, whatever security level was read.
    stream.writeInt(0);  // security level
    stream.writeInt(m.m_nMessagetype);
    stream.writeGUID(m.m_parentmessageid);
    stream.writeInt(m.m_nTargettype);
    stream.writeGUID(m.m_extendid);
    stream.writeInt(m.m_nEnterprisenumber);
    CDictionaryObj::writeObjs(stream, m.m_arBackupfields);
}

// A null object yields an empty dictionary.
Dictionary CMessageInstanceObj::protocolObjToDictionary(
    const std::shared_ptr<CMessageInstanceObj>& object) {
    Dictionary d;
    if (!object) return d;
    const CMessageInstanceObj& m = *object;
    // The dictionary uses lower-case GUID text, while m_szExtendid holds the upper-case text.
    d.set("messageid", CGUID::GUIDLowStringWithGUIDBytes(m.m_messageid));
    d.set("title", m.m_szTitle.value_or(""));
    d.set("content", m.m_szContent.value_or(""));
    d.set("sender", m.m_nSender);
    d.set("receiver", m.m_nReceiver);
    d.set("sendtime", dateText(m.m_sendtime));
    d.set("replytime", dateText(m.m_replytime));
    d.set("readstatus", m.m_nReadstatus);
    d.set("status", m.m_nStatus);
    d.set("important", m.m_nImportant);
    d.set("security", 0);
    d.set("messagetype", m.m_nMessagetype);
    d.set("parentmessageid", CGUID::GUIDLowStringWithGUIDBytes(m.m_parentmessageid));
    d.set("targettype", m.m_nTargettype);
    d.set("extendid", CGUID::GUIDLowStringWithGUIDBytes(m.m_extendid));
    d.set("enterprisenumber", m.m_nEnterprisenumber);
    d.set("backupfields", CDictionaryObj::protocolObjArrayToDictionaryArray(m.m_arBackupfields));
    return d;
}

std::optional<Dictionary> CMessageInstanceObj::SplitParam() const {
    if (!m_szParam) return std::nullopt;
    Dictionary params;
    // For example, "nodecode~|~A01~;~type~|~3~;~bad" gives {nodecode: "A01", type: "3"}, and "bad"
    // is dropped because it has only one piece. An empty parameter text still returns a
    // dictionary, not nothing.
    for (const std::string& entry : text::componentsSeparatedByString(*m_szParam, "~;~")) {
        auto pieces = text::componentsSeparatedByString(entry, "~|~");
        if (pieces.size() >= 2) params.set(std::move(pieces[0]), Value(std::move(pieces[1])));
    }
    return params;
}

int CMessageInstanceObj::DateTimeCompare(const CMessageInstanceObj& other) const {
    // For example, send times of 100 s here and 200 s in other return 1, so this message sorts
    // after the newer one.
    double mine = NSDateExtend::dateValue(m_sendtime).seconds;
    double theirs = NSDateExtend::dateValue(other.m_sendtime).seconds;
    if (mine < theirs) return 1;
    if (mine > theirs) return -1;
    return 0;
}

// The keys are written in a different order from the wire fields, and no security level is
// archived. initWithCoder reads the same keys.
void CMessageInstanceObj::encodeWithCoder(KeyedArchiver& coder) const {
    wirearchive::encodeGUID(coder, m_messageid, "messageid");
    wirearchive::encodeText(coder, m_szTitle, "title");
    wirearchive::encodeText(coder, m_szContent, "content");
    coder.encodeInt32(m_nSender, "sender");
    coder.encodeInt32(m_nReceiver, "receiver");
    wirearchive::encodeDate(coder, m_sendtime, "sendtime");
    wirearchive::encodeDate(coder, m_replytime, "replytime");
    coder.encodeInt32(m_nReadstatus, "readstatus");
    coder.encodeInt32(m_nImportant, "important");
    coder.encodeInt32(m_nMessagetype, "messagetype");
    wirearchive::encodeGUID(coder, m_parentmessageid, "parentmessageid");
    coder.encodeInt32(m_nTargettype, "targettype");
    wirearchive::encodeGUID(coder, m_extendid, "extendid");
    coder.encodeInt32(m_nEnterprisenumber, "enterprisenumber");
    coder.encodeInt32(m_nStatus, "status");
    wirearchive::encodeList(coder, m_arBackupfields, "backupfield");
}

void CMessageInstanceObj::initWithCoder(KeyedUnarchiver& coder) {
    m_messageid = wirearchive::decodeGUID(coder, "messageid");
    m_szTitle = wirearchive::decodeText(coder, "title");
    m_szContent = wirearchive::decodeText(coder, "content");
    m_nSender = coder.decodeInt32("sender");
    m_nReceiver = coder.decodeInt32("receiver");
    m_sendtime = wirearchive::decodeDate(coder, "sendtime");
    m_replytime = wirearchive::decodeDate(coder, "replytime");
    m_nReadstatus = coder.decodeInt32("readstatus");
    m_nImportant = coder.decodeInt32("important");
    m_nMessagetype = coder.decodeInt32("messagetype");
    m_parentmessageid = wirearchive::decodeGUID(coder, "parentmessageid");
    m_nTargettype = coder.decodeInt32("targettype");
    m_extendid = wirearchive::decodeGUID(coder, "extendid");
    m_nEnterprisenumber = coder.decodeInt32("enterprisenumber");
    m_nStatus = coder.decodeInt32("status");
    // The back-up list is restored, but m_szParam and the node code are not derived again from it,
    // unlike in readBody.
    m_arBackupfields = wirearchive::decodeList<CDictionaryObj>(coder, "backupfield");
    m_szExtendid.reset();
    m_szParam.reset();
    m_szNodeCode.reset();
}

std::string CMessageInstanceObj::description() const {
    // An unset content or parameter text prints as "(null)".
    return Object::description() + ",\n" + m_szContent.value_or("(null)") + ",\n" +
           m_szParam.value_or("(null)");
}
