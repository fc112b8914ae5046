/*
 * Maps a free REST request's URI, method, optional JSON body and extra head fields onto an HTTPS
 * REST protocol object, and takes the reply value back out of it.
 */
#include "CHTTPProtocolBase.h"

#include "CProtocolHTTPSREST.h"
#include "CProtocolTransformType.h"
#include "Json.h"

CHTTPProtocolBase::CHTTPProtocolBase() : CProtocolBase(0) {
    m_transformType = CProtocolTransformType::kHTTPSREST;
}

void CHTTPProtocolBase::writeHTTPSREEST(CProtocolHTTPSREST& rest) {
    rest.setURI(m_URI);
    // A GET carries no body, so setBody is never called for it.
    if (m_HTTPMethod != static_cast<int32_t>(CProtocolHTTPSREST::kMethodGET)) {
        auto json = writeJSON(m_dicData ? Value(*m_dicData) : Value(Dictionary{}));
        // A body that cannot be written as JSON (an object inside it) goes out as an empty
        // object.
        rest.setBody(json ? Data(json->begin(), json->end()) : Data{'{', '}'});
    }
    rest.setHTTPRESTMethod(static_cast<uint32_t>(m_HTTPMethod));
    if (m_externRequestHead)
        for (const auto& [name, value] : *m_externRequestHead) rest.requestHead().set(name, value);
}

void CHTTPProtocolBase::readHTTPSREESTOutput(CProtocolHTTPSREST& rest, Value& output) {
    Value reply = readHTTPSREEST(rest);
    // A nil reply leaves output as it was.
    if (!reply.isNil()) output = std::move(reply);
}
