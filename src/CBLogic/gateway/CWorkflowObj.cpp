/*
 * Decodes a form from its reply body, encodes it into the shorter request body, and carries it
 * through the keyed archive. readBody reads the kept fields and skips the others in wire order. It
 * then splits the file list across the field pairs with sortFiles, takes the hidden flag with
 * takeHidden, and only at the end publishes the object. writeBody joins those pairs back into one
 * four-item list. The archive methods use the same keys on both sides.
 */
#include "CWorkflowObj.h"

#include "ModelFields.h"
#include "Text.h"
#include "WireArchive.h"

namespace {
// Registered under the same text that className() returns.
const CodingRegistration<CWorkflowObj> registerCWorkflowObj("CWorkflowObj");
}

void CWorkflowObj::readBody(CProtocolStream& stream, std::shared_ptr<CWorkflowObj>& output) {
    // The form is built locally and moved into output only after the last read, so a read that
    // throws part way leaves output as it was.
    auto form = std::make_shared<CWorkflowObj>();
    CWorkflowObj& w = *form;
    w.m_workflowid = stream.readGUID();
    w.m_szWorkflowname = stream.readString();
    // Each skip must move exactly the size of the field it passes; dropping or reordering one
    // shifts every later read onto the wrong bytes.
    modelfields::skipInt32(stream);
    modelfields::skipString(stream);
    w.m_szKey = stream.readString();
    modelfields::skipInt32(stream);
    modelfields::skipInt32(stream);
    w.m_dtCreatetime = stream.readDateTime();
    modelfields::skipDateTime(stream);
    modelfields::skipDateTime(stream);
    modelfields::skipInt32(stream);
    modelfields::skipGUID(stream);
    w.m_nEnterprisenumber = stream.readInt();
    modelfields::skipString(stream);
    w.m_szNodecode = stream.readString();
    std::optional<ObjectArray<CDictionaryObj>> files;
    CDictionaryObj::readObjs(stream, files);
    // sortFiles assigns but never clears, so it relies on the fresh object's unset fields; with no
    // list the file fields stay unset.
    if (files) w.sortFiles(*files);
    modelfields::skipString(stream);
    modelfields::skipString(stream);
    std::optional<ObjectArray<CDictionaryObj>> backupfields;
    CDictionaryObj::readObjs(stream, backupfields);
    // Without back-up fields m_bHidden keeps its default of false.
    if (backupfields) w.takeHidden(*backupfields);
    output = std::move(form);
}

// Writes none of the fields that readBody skips. For example, after GUID and name the reply has an
// int32 while the request has the key string.
void CWorkflowObj::writeBody(CProtocolStream& stream, const CWorkflowObj& w) {
    stream.writeGUID(w.m_workflowid);
    stream.writeString(w.m_szWorkflowname);
    stream.writeString(w.m_szKey);
    stream.writeDateTime(w.m_dtCreatetime);
    stream.writeInt(w.m_nEnterprisenumber);
    stream.writeString(w.m_szNodecode);
    // Always four items in the fixed order rtx, qzf, xmp1, xmp2, whether or not each pair is set;
    // a form that received one xmp file still sends an xmp2 item built from its unset pair.
    CDictionaryObj::writeObjs(stream, ObjectArray<CDictionaryObj>{
                                          CDictionaryObj::InitWithItemcode(w.m_szRtx, w.m_szRtxt),
                                          CDictionaryObj::InitWithItemcode(w.m_szQzf, w.m_szQzft),
                                          CDictionaryObj::InitWithItemcode(w.m_szXmp1, w.m_szXmp1t),
                                          CDictionaryObj::InitWithItemcode(w.m_szXmp2, w.m_szXmp2t),
                                      });
    // One byte: 1 for true, 0 for false.
    stream.writeChar(w.m_bCompare ? 1 : 0);
}

// Later matches overwrite earlier ones. For codes "a.rtx", "b.rtx", "c.xmp", "d.xmp", "e.xmp",
// "b.rtx" ends in m_szRtx, "c.xmp" in m_szXmp1, and "e.xmp" in m_szXmp2.
void CWorkflowObj::sortFiles(const ObjectArray<CDictionaryObj>& files) {
    for (const auto& file : files) {
        if (!file || !file->szItemcode()) continue;
        // A suffix test, not "the last three characters": a code shorter than the ending
        // matches nothing.
        const std::string& code = *file->szItemcode();
        // The three endings differ, so a code matches at most one branch and the order of the
        // tests does not change the result.
        if (text::hasSuffix(code, "rtx")) {
            m_szRtx = code;
            m_szRtxt = file->szItemname();
        } else if (text::hasSuffix(code, "qzf")) {
            m_szQzf = code;
            m_szQzft = file->szItemname();
        } else if (text::hasSuffix(code, "xmp")) {
            // The choice rests on whether m_szXmp1 is already set, so on an object that already
            // has it, every xmp file goes to the second pair.
            if (!m_szXmp1) {
                m_szXmp1 = code;
                m_szXmp1t = file->szItemname();
            } else {
                m_szXmp2 = code;
                m_szXmp2t = file->szItemname();
            }
        }
    }
}

void CWorkflowObj::takeHidden(const ObjectArray<CDictionaryObj>& backupfields) {
    for (const auto& item : backupfields) {
        // An item without a code never equals "hidden"; items after the first match are not looked
        // at.
        if (!item || item->szItemcode() != "hidden") continue;
        // A matching item with no name sets the flag to false rather than leaving it as it was.
        m_bHidden = item->szItemname() && Value(*item->szItemname()).boolValue();
        return;
    }
}

// Each key here must match one in initWithCoder; m_bCompare is not written.
void CWorkflowObj::encodeWithCoder(KeyedArchiver& coder) const {
    wirearchive::encodeGUID(coder, m_workflowid, "workflowid");
    wirearchive::encodeText(coder, m_szWorkflowname, "workflowname");
    wirearchive::encodeText(coder, m_szKey, "key");
    wirearchive::encodeDate(coder, m_dtCreatetime, "createtime");
    coder.encodeInt32(m_nEnterprisenumber, "enterprisenumber");
    wirearchive::encodeText(coder, m_szNodecode, "nodecode");
    wirearchive::encodeText(coder, m_szRtx, "rtx");
    wirearchive::encodeText(coder, m_szRtxt, "rtxt");
    wirearchive::encodeText(coder, m_szQzf, "qzf");
    wirearchive::encodeText(coder, m_szQzft, "qzft");
    wirearchive::encodeText(coder, m_szXmp1, "xmp1");
    wirearchive::encodeText(coder, m_szXmp1t, "xmp1t");
    wirearchive::encodeText(coder, m_szXmp2, "xmp2");
    wirearchive::encodeText(coder, m_szXmp2t, "xmp2t");
    coder.encodeBool(m_bHidden, "hidden");
}

void CWorkflowObj::initWithCoder(KeyedUnarchiver& coder) {
    m_workflowid = wirearchive::decodeGUID(coder, "workflowid");
    m_szWorkflowname = wirearchive::decodeText(coder, "workflowname");
    m_szKey = wirearchive::decodeText(coder, "key");
    m_dtCreatetime = wirearchive::decodeDate(coder, "createtime");
    m_nEnterprisenumber = coder.decodeInt32("enterprisenumber");
    m_szNodecode = wirearchive::decodeText(coder, "nodecode");
    m_szRtx = wirearchive::decodeText(coder, "rtx");
    m_szRtxt = wirearchive::decodeText(coder, "rtxt");
    m_szQzf = wirearchive::decodeText(coder, "qzf");
    m_szQzft = wirearchive::decodeText(coder, "qzft");
    m_szXmp1 = wirearchive::decodeText(coder, "xmp1");
    m_szXmp1t = wirearchive::decodeText(coder, "xmp1t");
    m_szXmp2 = wirearchive::decodeText(coder, "xmp2");
    m_szXmp2t = wirearchive::decodeText(coder, "xmp2t");
    m_bHidden = coder.decodeBool("hidden");
    // Reset because it is not archived; an instance decoded again would otherwise keep an old
    // value.
    m_bCompare = false;
}
