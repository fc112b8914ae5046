/*
 * Builds a login reply either from its body bytes, read in wire order, or from a dictionary of
 * named values; each path fills a fresh object.
 */
#include "CRegisterObj.h"

#include "ModelFields.h"

void CRegisterObj::readBody(CProtocolStream& stream, std::shared_ptr<CRegisterObj>& output) {
    auto reply = std::make_shared<CRegisterObj>();
    reply->m_mobile = stream.readString();
    reply->m_userNumber = stream.readInt();
    reply->m_password = stream.readString();
    reply->m_session = stream.readGUID();
    // output is assigned only after all four reads succeed; a read past the end throws first and
    // leaves output as it was.
    output = std::move(reply);
}

std::shared_ptr<CRegisterObj> CRegisterObj::dictionaryObjToProtocolObj(
    const Dictionary& dictionary) {
    auto reply = std::make_shared<CRegisterObj>();
    reply->m_mobile = modelfields::textFrom(dictionary["accountno"]);
    reply->m_password = modelfields::textFrom(dictionary["password"]);
    // Without a text sessionid, the session keeps its constructed value.
    if (const std::string* session = dictionary["sessionid"].string())
        reply->m_session = CGUID::GUIDBytesWithGUIDString(*session);
    reply->m_userNumber = dictionary["usernumber"].intValue();
    reply->m_enterprierNumber = dictionary["enterprisenumber"].intValue();
    return reply;
}
