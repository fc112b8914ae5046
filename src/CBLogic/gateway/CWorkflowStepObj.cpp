/*
 * Reads and writes a workflow step body field by field, in the same order in both directions. The
 * nested form goes through its class's single-object envelope and the back-up data through
 * CDataObj's list codec. Any change to one method's order must be made in the other.
 */
#include "CWorkflowStepObj.h"

void CWorkflowStepObj::readBody(CProtocolStream& stream,
                                std::shared_ptr<CWorkflowStepObj>& output) {
    // The step is filled locally and handed to output only after every field is read, so a body
    // that breaks off part way leaves output as it was.
    auto step = std::make_shared<CWorkflowStepObj>();
    CWorkflowStepObj& s = *step;
    s.m_id = stream.readGUID();
    s.m_nSeq = stream.readInt();
    s.m_nSubmiter = stream.readInt();
    s.m_nHandler = stream.readInt();
    s.m_nEnterprisenumber = stream.readInt();
    s.m_szDescription = stream.readString();
    s.m_nCreator = stream.readInt();
    s.m_createtime = stream.readDateTime();
    s.m_workflowid = stream.readGUID();
    // Through the envelope, m_workflow can stay null when the body holds no form.
    CWorkflowObj::readObj(stream, s.m_workflow);
    CDataObj::readObjs(stream, s.m_arBackupfileds);
    s.m_szSubmitparameter = stream.readString();
    s.m_submittime = stream.readDateTime();
    s.m_workid = stream.readGUID();
    s.m_updatetime = stream.readDateTime();
    output = std::move(step);
}

void CWorkflowStepObj::writeBody(CProtocolStream& stream, const CWorkflowStepObj& s) {
    stream.writeGUID(s.m_id);
    stream.writeInt(s.m_nSeq);
    stream.writeInt(s.m_nSubmiter);
    stream.writeInt(s.m_nHandler);
    stream.writeInt(s.m_nEnterprisenumber);
    stream.writeString(s.m_szDescription);
    stream.writeInt(s.m_nCreator);
    stream.writeDateTime(s.m_createtime);
    stream.writeGUID(s.m_workflowid);
    CWorkflowObj::writeObj(stream, s.m_workflow);
    CDataObj::writeObjs(stream, s.m_arBackupfileds);
    stream.writeString(s.m_szSubmitparameter);
    stream.writeDateTime(s.m_submittime);
    stream.writeGUID(s.m_workid);
    stream.writeDateTime(s.m_updatetime);
}
