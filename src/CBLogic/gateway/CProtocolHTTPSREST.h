#pragma once
// One request or response of the HTTPS REST variant of a command: the head fields, the
// body (the request's, and after the exchange the response's), the path below the REST
// site and the method. The REST transport of CGWService makes every request with the
// standard head fields (protocolHTTSRESTWithRequestHead); a command's writeHTTPSREEST fills
// in the rest.

#include <cstdint>
#include <memory>
#include <string>

#include "Value.h"

class CProtocolHTTPSREST : public Object {
public:
    // HTTPRESTMethod codes; any other value is sent as GET.
    static constexpr uint32_t kMethodGET = 2;
    static constexpr uint32_t kMethodPOST = 3;

    CProtocolHTTPSREST() = default;

    // A request with the standard head fields:
    //   "Accept-Encoding" "gzip", "content-type" "application/json;charset=utf-8",
    //   "appid" (the application-id provider's text), "sig" (the lower-case header session,
    //   empty while it is the empty GUID), "v" "v2", "s" "m", "e" (the enterprise-number
    //   provider's text), "reqid" (a new random GUID in lower case, new for every request),
    //   "userno" (the user-number provider's text).
    static std::shared_ptr<CProtocolHTTPSREST> protocolHTTSRESTWithRequestHead();

    std::string className() const override { return "CProtocolHTTPSREST"; }

    // Head fields in order; names as written here.
    Dictionary& requestHead() { return m_requestHead; }
    const Dictionary& requestHead() const { return m_requestHead; }
    const Data& body() const { return m_body; }
    void setBody(Data body) { m_body = std::move(body); }
    const std::string& URI() const { return m_URI; }
    void setURI(std::string uri) { m_URI = std::move(uri); }
    uint32_t HTTPRESTMethod() const { return m_HTTPRESTMethod; }
    void setHTTPRESTMethod(uint32_t method) { m_HTTPRESTMethod = method; }

private:
    Dictionary m_requestHead;
    Data m_body;
    std::string m_URI;
    uint32_t m_HTTPRESTMethod = 0;
};
