/*
 * Serialises a workflow message in two forms. The wire body's reader and writer walk the same
 * twenty fields in the same order. The keyed archive stores every field except the back-up list,
 * which initWithCoder clears. The registration lets the unarchiver rebuild the class from its
 * name.
 */
#include "CWorkflowMessageObj.h"

#include "WireArchive.h"

namespace {
const CodingRegistration<CWorkflowMessageObj> registerCWorkflowMessageObj("CWorkflowMessageObj");
}

void CWorkflowMessageObj::readBody(CProtocolStream& stream,
                                   std::shared_ptr<CWorkflowMessageObj>& output) {
    // The message is built fresh, and output is assigned only after every field has been read, so
    // output keeps its previous value until then.
    auto message = std::make_shared<CWorkflowMessageObj>();
    CWorkflowMessageObj& m = *message;
    m.m_workflowProcessid = stream.readGUID();
    m.m_workflowid = stream.readGUID();
    m.m_szCurrentStepName = stream.readString();
    m.m_nCurrentExecutor = stream.readInt();
    m.m_nCurrentStepState = stream.readInt();
    m.m_szPreviewExecuteName = stream.readString();
    m.m_nPreviewExecutorid = stream.readInt();
    m.m_nEcutorid = stream.readInt();
    m.m_nStatus = stream.readInt();
    m.m_formid = stream.readGUID();
    m.m_dataSourceid = stream.readGUID();
    m.m_currentTime = stream.readDateTime();
    m.m_szWorkflowContent = stream.readString();
    // readObjs fills the list through the reference. The three lists are interleaved with scalars,
    // so where each sits in the sequence matters as much as the scalars do.
    CDictionaryObj::readObjs(stream, m.m_arKeyValue);
    CDictionaryObj::readObjs(stream, m.m_arFileContents);
    m.m_szCurrentStepid = stream.readString();
    m.m_szPreviewCurrentStepid = stream.readString();
    m.m_szWorkflowName = stream.readString();
    m.m_nSendType = stream.readInt();
    CDictionaryObj::readObjs(stream, m.m_arBackupfields);
    output = std::move(message);
}

// Mirrors readBody field for field. Adding, removing or moving a field here without the same
// change in readBody puts the reader out of step from that point on.
void CWorkflowMessageObj::writeBody(CProtocolStream& stream, const CWorkflowMessageObj& m) {
    stream.writeGUID(m.m_workflowProcessid);
    stream.writeGUID(m.m_workflowid);
    stream.writeString(m.m_szCurrentStepName);
    stream.writeInt(m.m_nCurrentExecutor);
    stream.writeInt(m.m_nCurrentStepState);
    stream.writeString(m.m_szPreviewExecuteName);
    stream.writeInt(m.m_nPreviewExecutorid);
    stream.writeInt(m.m_nEcutorid);
    stream.writeInt(m.m_nStatus);
    stream.writeGUID(m.m_formid);
    stream.writeGUID(m.m_dataSourceid);
    stream.writeDateTime(m.m_currentTime);
    stream.writeString(m.m_szWorkflowContent);
    CDictionaryObj::writeObjs(stream, m.m_arKeyValue);
    CDictionaryObj::writeObjs(stream, m.m_arFileContents);
    stream.writeString(m.m_szCurrentStepid);
    stream.writeString(m.m_szPreviewCurrentStepid);
    stream.writeString(m.m_szWorkflowName);
    stream.writeInt(m.m_nSendType);
    CDictionaryObj::writeObjs(stream, m.m_arBackupfields);
}

// The keys must match those read in initWithCoder one for one. The back-up list has no key and is
// not written.
void CWorkflowMessageObj::encodeWithCoder(KeyedArchiver& coder) const {
    wirearchive::encodeGUID(coder, m_workflowProcessid, "workflowprocessid");
    wirearchive::encodeGUID(coder, m_workflowid, "workflowid");
    wirearchive::encodeText(coder, m_szCurrentStepName, "currentstepname");
    coder.encodeInt32(m_nCurrentExecutor, "currentexecutor");
    coder.encodeInt32(m_nCurrentStepState, "currentstepstate");
    wirearchive::encodeText(coder, m_szPreviewExecuteName, "previewexecutename");
    coder.encodeInt32(m_nPreviewExecutorid, "previewexecutorid");
    coder.encodeInt32(m_nEcutorid, "ecutorid");
    coder.encodeInt32(m_nStatus, "status");
    wirearchive::encodeGUID(coder, m_formid, "formid");
    wirearchive::encodeGUID(coder, m_dataSourceid, "datasourceid");
    wirearchive::encodeDate(coder, m_currentTime, "currenttime");
    wirearchive::encodeText(coder, m_szWorkflowContent, "workflowcontent");
    wirearchive::encodeList(coder, m_arKeyValue, "keyvalue");
    wirearchive::encodeList(coder, m_arFileContents, "filecontents");
    wirearchive::encodeText(coder, m_szCurrentStepid, "currentstepid");
    wirearchive::encodeText(coder, m_szPreviewCurrentStepid, "previewcurrentstepid");
    wirearchive::encodeText(coder, m_szWorkflowName, "workflowname");
    coder.encodeInt32(m_nSendType, "sendtype");
}

// Decodes the same nineteen keys that encodeWithCoder writes. A key present on only one side would
// lose that field on a round trip through the send queue.
void CWorkflowMessageObj::initWithCoder(KeyedUnarchiver& coder) {
    m_workflowProcessid = wirearchive::decodeGUID(coder, "workflowprocessid");
    m_workflowid = wirearchive::decodeGUID(coder, "workflowid");
    m_szCurrentStepName = wirearchive::decodeText(coder, "currentstepname");
    m_nCurrentExecutor = coder.decodeInt32("currentexecutor");
    m_nCurrentStepState = coder.decodeInt32("currentstepstate");
    m_szPreviewExecuteName = wirearchive::decodeText(coder, "previewexecutename");
    m_nPreviewExecutorid = coder.decodeInt32("previewexecutorid");
    m_nEcutorid = coder.decodeInt32("ecutorid");
    m_nStatus = coder.decodeInt32("status");
    m_formid = wirearchive::decodeGUID(coder, "formid");
    m_dataSourceid = wirearchive::decodeGUID(coder, "datasourceid");
    m_currentTime = wirearchive::decodeDate(coder, "currenttime");
    m_szWorkflowContent = wirearchive::decodeText(coder, "workflowcontent");
    m_arKeyValue = wirearchive::decodeList<CDictionaryObj>(coder, "keyvalue");
    m_arFileContents = wirearchive::decodeList<CDictionaryObj>(coder, "filecontents");
    m_szCurrentStepid = wirearchive::decodeText(coder, "currentstepid");
    m_szPreviewCurrentStepid = wirearchive::decodeText(coder, "previewcurrentstepid");
    m_szWorkflowName = wirearchive::decodeText(coder, "workflowname");
    m_nSendType = coder.decodeInt32("sendtype");
    // Clearing rather than keeping the list means a decoded message never carries back-up fields
    // from before the decode, even when initWithCoder runs on an object that already held some.
    m_arBackupfields.reset();
}
