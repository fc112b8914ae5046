/*
 * Builds a REST request whose head holds the standard fields; the command fills in the body, path
 * and method afterwards.
 */
#include "CProtocolHTTPSREST.h"

#include "CGUID.h"
#include "CProtocolBase.h"
#include "CProtocolTransformType.h"

std::shared_ptr<CProtocolHTTPSREST> CProtocolHTTPSREST::protocolHTTSRESTWithRequestHead() {
    auto rest = std::make_shared<CProtocolHTTPSREST>();
    const _GUID session = CProtocolBase::getProtocolSessionID();
    Dictionary& head = rest->requestHead();
    head.set("Accept-Encoding", "gzip");
    head.set("content-type", "application/json;charset=utf-8");
    head.set("appid", CProtocolTransformType::getHTTPSRESTAppID());
    // An all-zero session, as before any login reply, gives an empty sig instead of zeros written
    // as text.
    head.set("sig", session == CGUID::emptyGUID() ? std::string()
                                                  : CGUID::GUIDLowStringWithGUIDBytes(session));
    head.set("v", "v2");
    head.set("s", "m");
    head.set("e", CProtocolTransformType::getHTTPSRESTEntNumber());
    // A new GUID is made on each call, so every request gets its own reqid.
    head.set("reqid", CGUID::GUIDLowString());
    head.set("userno", CProtocolTransformType::getHTTPSRESTUserNumber());
    return rest;
}
