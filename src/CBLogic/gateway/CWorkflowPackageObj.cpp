/*
 * Reads and writes a package body in one fixed order shared by both directions. The two ids and
 * the enterprise number surround two object lists, and each list goes through its class's list
 * codec.
 */
#include "CWorkflowPackageObj.h"

void CWorkflowPackageObj::readBody(CProtocolStream& stream,
                                   std::shared_ptr<CWorkflowPackageObj>& output) {
    // Built locally and moved into output only after the last read, so a failed read leaves output
    // untouched.
    auto package = std::make_shared<CWorkflowPackageObj>();
    package->m_packageid = stream.readGUID();
    package->m_nEnterprisenumber = stream.readInt();
    CWorkflowObj::readObjs(stream, package->m_arWorkflowsobj);
    CDictionaryObj::readObjs(stream, package->m_arBackupfield);
    package->m_workid = stream.readGUID();
    output = std::move(package);
}

void CWorkflowPackageObj::writeBody(CProtocolStream& stream, const CWorkflowPackageObj& input) {
    stream.writeGUID(input.m_packageid);
    stream.writeInt(input.m_nEnterprisenumber);
    CWorkflowObj::writeObjs(stream, input.m_arWorkflowsobj);
    CDictionaryObj::writeObjs(stream, input.m_arBackupfield);
    stream.writeGUID(input.m_workid);
}
