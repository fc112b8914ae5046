/*
 * Reads and writes the server body in one shared field order, then on read derives m_szXMPPDomain
 * from the back-up dictionary list. writeBody sends only the list, so a domain set directly
 * through the setter is not written.
 */
#include "CEnterpriseServerObj.h"

void CEnterpriseServerObj::readBody(CProtocolStream& stream,
                                    std::shared_ptr<CEnterpriseServerObj>& output) {
    auto server = std::make_shared<CEnterpriseServerObj>();
    server->m_szIpaddress = stream.readString();
    server->m_nPort = stream.readInt();
    server->m_nEnterprisenumber = stream.readInt();
    server->m_nServertype = stream.readInt();
    CDictionaryObj::readObjs(stream, server->m_arBackfileds);
    if (server->m_arBackfileds) {
        for (const auto& item : *server->m_arBackfileds) {
            // Null entries are skipped and the loop stops at the first match, so a later
            // "xmppdomain" item never overrides it.
            if (item && item->szItemcode() == "xmppdomain") {
                server->m_szXMPPDomain = item->szItemname();
                break;
            }
        }
    }
    output = std::move(server);
}

void CEnterpriseServerObj::writeBody(CProtocolStream& stream, const CEnterpriseServerObj& input) {
    stream.writeString(input.m_szIpaddress);
    stream.writeInt(input.m_nPort);
    stream.writeInt(input.m_nEnterprisenumber);
    stream.writeInt(input.m_nServertype);
    CDictionaryObj::writeObjs(stream, input.m_arBackfileds);
}
