// The REST forms of the commands that have one: the path, method and JSON body of the
// request, and the reply object read from an accepted reply's "response_params". A command
// takes this form only when its id is registered with transform type 1.

#include <cstdio>

#include "CBusinessProtocols.h"
#include "CDataSourceMessageOutputObj.h"
#include "CFileServerProtocols.h"
#include "CMessageProtocols.h"
#include "CProtocolHTTPSREST.h"
#include "CSessionProtocols.h"
#include "CTransformHTTPRESTObj.h"
#include "Json.h"
#include "ProtocolReply.h"

namespace {

void post(CProtocolHTTPSREST& rest, const char* uri, const Dictionary& body, bool pretty) {
    rest.setURI(uri);
    rest.setHTTPRESTMethod(CProtocolHTTPSREST::kMethodPOST);
    auto json =
        writeJSON(Value(NSJSONSerializationExtend::dictionaryTransformToNSJSONBaseData(body)),
                  pretty ? JSONStyle::Pretty : JSONStyle::Compact);
    const std::string text = json.value_or("{}");
    rest.setBody(Data(text.begin(), text.end()));
}

Value text(const std::optional<std::string>& value) {
    return value ? Value(*value) : Value();
}

// The protocol form of an object, or JSON null for one that has none.
Value form(const Value& object) {
    auto dictionary = CTransformHTTPRESTObj::JSONObjFromProtocolObj(object);
    return dictionary ? Value(std::move(*dictionary)) : Value();
}

// The forms of a list's objects; objects without one are left out.
template <class T>
Value forms(const std::optional<ObjectArray<T>>& list) {
    Array dictionaries;
    if (list)
        for (const auto& item : *list)
            if (auto dictionary = CTransformHTTPRESTObj::JSONObjFromProtocolObj(Value(item)))
                dictionaries.emplace_back(std::move(*dictionary));
    return dictionaries;
}

// The reply object of an accepted reply, when it is a JSON object.
std::optional<Dictionary> replyObject(CProtocolBase& request, CProtocolHTTPSREST& rest) {
    Value reply = request.readHTTPSREEST(rest);
    if (const Dictionary* dictionary = reply.dictionary()) return *dictionary;
    return std::nullopt;
}

template <class T>
void readObject(CProtocolBase& request, CProtocolHTTPSREST& rest, Value& output) {
    if (auto reply = replyObject(request, rest))
        if (auto object = T::dictionaryObjToProtocolObj(*reply)) output = Value(object);
}

// A truth value from "value", in the form of the socket reply's flag.
void readFlag(CProtocolBase& request, CProtocolHTTPSREST& rest, Value& output) {
    if (auto reply = replyObject(request, rest))
        if (const Value* value = reply->find("value"))
            output = Value(static_cast<int32_t>(value->boolValue() ? 1 : 0));
}

// The login replies: the header session changes only for an accepted reply, and only to
// the session of the object read from this very reply.
void readRegister(CProtocolBase& request, CProtocolHTTPSREST& rest, Value& output) {
    auto reply = replyObject(request, rest);
    if (!reply) return;
    auto registered = CRegisterObj::dictionaryObjToProtocolObj(*reply);
    if (!registered) return;
    output = Value(registered);
    if (request.nErrorcode() == 0) CProtocolBase::setProtocolSessionID(registered->session());
}

void readOutputList(CProtocolBase& request, CProtocolHTTPSREST& rest, Value& output) {
    if (auto reply = replyObject(request, rest))
        if (auto list = CDataSourceMessageOutputObj::dictionaryObjArrayToProtocolObjArray(
                reply->get("Values")))
            output = protocolreply::toValue(*list);
}

Value decimal(int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return Value(std::string(text));
}

}  // namespace

// --- Session and account.

void CLoginByMobileProtocol::writeHTTPSREEST(CProtocolHTTPSREST& rest) {
    rest.requestHead().set("userno", text(m_szMobile));
    post(rest, "api/loginbymobile",
         {{"accountobj",
           Dictionary{{"usernumber", text(m_szMobile)}, {"password", text(m_szPassword)}}}},
         false);
}

void CLoginByMobileProtocol::readHTTPSREESTOutput(CProtocolHTTPSREST& rest, Value& output) {
    readRegister(*this, rest, output);
}

void CLogoutProtocol::writeHTTPSREEST(CProtocolHTTPSREST& rest) {
    post(rest, "api/loginout",
         {{"sessionid", CGUID::GUIDLowStringWithGUIDBytes(getProtocolSessionID())}}, false);
}

void CLogoutProtocol::readHTTPSREESTOutput(CProtocolHTTPSREST& rest, Value& output) {
    readFlag(*this, rest, output);
    if (nErrorcode() == 0) setProtocolSessionID(CGUID::emptyGUID());
}

void CUpdateSessionProtocol::writeHTTPSREEST(CProtocolHTTPSREST& rest) {
    post(rest, "api/updatesession", {}, true);
}

void CUpdateSessionProtocol::readHTTPSREESTOutput(CProtocolHTTPSREST& rest, Value& output) {
    readFlag(*this, rest, output);
}

void CGetSafeCodeProtocol::writeHTTPSREEST(CProtocolHTTPSREST& rest) {
    post(rest, "api/quickexperience/Getsafecode", {{"mobileno", text(_mobileNo)}}, false);
}

void CGetSafeCodeProtocol::readHTTPSREESTOutput(CProtocolHTTPSREST& rest, Value& output) {
    readFlag(*this, rest, output);
}

void CGetQuickCodeProtocol::writeHTTPSREEST(CProtocolHTTPSREST& rest) {
    post(rest, "api/quickexperience/Getquickcode", {{"mobileno", text(_mobileNo)}}, false);
}

void CGetQuickCodeProtocol::readHTTPSREESTOutput(CProtocolHTTPSREST& rest, Value& output) {
    readFlag(*this, rest, output);
}

void CQuickRegisterByMobileProtocol::writeHTTPSREEST(CProtocolHTTPSREST& rest) {
    post(rest, "api/quickexperience/QuickLoginByMobile",
         {{"mobileno", text(_mobileNo)}, {"quickcode", text(_quickCode)}}, false);
}

void CQuickRegisterByMobileProtocol::readHTTPSREESTOutput(CProtocolHTTPSREST& rest, Value& output) {
    readRegister(*this, rest, output);
}

void CQuickLoginByMobileProtocol::writeHTTPSREEST(CProtocolHTTPSREST& rest) {
    post(rest, "api/quickexperience/QuickLoginByMobile", {{"quickcode", text(_quickCode)}}, false);
}

void CQuickLoginByMobileProtocol::readHTTPSREESTOutput(CProtocolHTTPSREST& rest, Value& output) {
    readRegister(*this, rest, output);
}

void CCheckVersionProtocol::writeHTTPSREEST(CProtocolHTTPSREST& rest) {
    post(rest, "api/checkversion",
         {{"updatesoftwareobj", Dictionary{{"usernumber", decimal(m_nUsernumber)},
                                           {"buildno", decimal(m_nBuildno)},
                                           {"versionno", decimal(m_nVersionno)},
                                           {"clienttypeno", decimal(m_nClienttypeno)}}}},
         true);
}

void CCheckVersionProtocol::readHTTPSREESTOutput(CProtocolHTTPSREST& rest, Value& output) {
    readObject<CUpdateSoftwareObj>(*this, rest, output);
}

void CGetServerTime::writeHTTPSREEST(CProtocolHTTPSREST& rest) {
    rest.setURI("api/ServiceTime");
    rest.setHTTPRESTMethod(CProtocolHTTPSREST::kMethodGET);
}

void CGetServerTime::readHTTPSREESTOutput(CProtocolHTTPSREST& rest, Value& output) {
    if (auto reply = replyObject(*this, rest))
        if (const Value* time = reply->find("servicetime"))
            output = Value(static_cast<int64_t>(time->integerValue()));
}

// --- Data sources and messages.

void COptDataSource::writeHTTPSREEST(CProtocolHTTPSREST& rest) {
    post(rest, "api/optDatasSource", {{"inputobj", form(Value(_dataObj))}}, true);
}

void COptDataSource::readHTTPSREESTOutput(CProtocolHTTPSREST& rest, Value& output) {
    readObject<CDataSourceMessageOutputObj>(*this, rest, output);
}

void CSubmitCircleMessageProtocol::writeHTTPSREEST(CProtocolHTTPSREST& rest) {
    post(rest, "api/sumbitcirclemessage",
         {{"message", form(Value(_messageinstanceobj))}, {"inputobjs", forms(_arDataobj)}}, true);
}

void CSubmitCircleMessageProtocol::readHTTPSREESTOutput(CProtocolHTTPSREST& rest, Value& output) {
    readOutputList(*this, rest, output);
}

void CNotifyMessageProtocol::writeHTTPSREEST(CProtocolHTTPSREST& rest) {
    Array receivers;
    if (_arReceiver)
        for (int32_t receiver : *_arReceiver) receivers.emplace_back(receiver);
    post(rest, "api/notifymessage",
         {{"receivers", std::move(receivers)},
          {"message", form(Value(_messageinstanceobj))},
          {"inputobjs", forms(_arDataobj)}},
         true);
}

void CNotifyMessageProtocol::readHTTPSREESTOutput(CProtocolHTTPSREST& rest, Value& output) {
    readOutputList(*this, rest, output);
}

// --- File server.

void CQueryFSFilesProtocol::writeHTTPSREEST(CProtocolHTTPSREST& rest) {
    post(rest, "api/file/query", {{"fileobj", form(Value(item()))}}, true);
}

void CQueryFSFilesProtocol::readHTTPSREESTOutput(CProtocolHTTPSREST& rest, Value& output) {
    readObject<CFsfilesObj>(*this, rest, output);
}

void CUploadFSChunksProtocol::writeHTTPSREEST(CProtocolHTTPSREST& rest) {
    const std::string boundary = "---------------------------123aAabBbcCcdDd321";
    rest.setURI("api/file/upload");
    rest.setHTTPRESTMethod(CProtocolHTTPSREST::kMethodPOST);
    rest.requestHead().remove("Accept-Encoding");
    rest.requestHead().set("content-type", "multipart/form-data; boundary=" + boundary);
    const auto& chunk = item();
    auto quoted = [](const std::optional<std::string>& value) {
        return "\"" + value.value_or("") + "\"";
    };
    std::string head = "\r\n--" + boundary + "\r\n";
    head +=
        "Content-Disposition: form-data; name=" + quoted(chunk ? chunk->szFileid() : std::nullopt) +
        "; filename=" + quoted(chunk ? chunk->szFilename() : std::nullopt) +
        "; range=" + quoted(chunk ? chunk->szChunkrange() : std::nullopt) + "; chunknum=\"" +
        std::to_string(chunk ? chunk->nChunknum() : 0) + "\"\r\n";
    head += "Content-Type: application/octet-stream\r\n\r\n";
    const std::string tail = "\r\n--" + boundary + "--\r\n";
    Data body(head.begin(), head.end());
    if (chunk && chunk->data())
        body.insert(body.end(), chunk->data()->begin(), chunk->data()->end());
    body.insert(body.end(), tail.begin(), tail.end());
    rest.setBody(std::move(body));
}

void CUploadFSChunksProtocol::readHTTPSREESTOutput(CProtocolHTTPSREST& rest, Value& output) {
    auto reply = replyObject(*this, rest);
    if (!reply) return;
    auto file = std::make_shared<CFsfilesObj>();
    if (const Value* url = reply->find("url"); url && url->isString())
        file->setSzUrl(*url->string());
    output = Value(file);
}
