#pragma once
// A request without a command id, for free REST calls: a path below the REST site, a JSON
// body and a method. Its transform type is always 1 (REST).

#include <cstdint>
#include <optional>
#include <string>

#include "CProtocolBase.h"

class CHTTPProtocolBase : public CProtocolBase {
public:
    CHTTPProtocolBase();

    std::string className() const override { return "CHTTPProtocolBase"; }

    // Sets the URI and the method; for any method but GET the body is the JSON of dicData
    // (of an empty object without one); extra head fields are added to the standard ones,
    // replacing a field of the same name.
    void writeHTTPSREEST(CProtocolHTTPSREST& rest) override;
    // The reply object ("response_params") of an accepted reply, or nil.
    void readHTTPSREESTOutput(CProtocolHTTPSREST& rest, Value& output) override;

    const std::string& URI() const { return m_URI; }
    void setURI(std::string uri) { m_URI = std::move(uri); }
    const std::optional<Dictionary>& dicData() const { return m_dicData; }
    void setDicData(std::optional<Dictionary> data) { m_dicData = std::move(data); }
    int32_t HTTPMethod() const { return m_HTTPMethod; }
    void setHTTPMethod(int32_t method) { m_HTTPMethod = method; }
    const std::string& requestID() const { return m_requestID; }
    void setRequestID(std::string id) { m_requestID = std::move(id); }
    const std::optional<Dictionary>& externRequestHead() const { return m_externRequestHead; }
    void setExternRequestHead(std::optional<Dictionary> head) {
        m_externRequestHead = std::move(head);
    }

private:
    std::string m_URI;
    std::optional<Dictionary> m_dicData;
    int32_t m_HTTPMethod = 0;
    std::string m_requestID;
    std::optional<Dictionary> m_externRequestHead;
};
