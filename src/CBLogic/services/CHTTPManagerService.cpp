/*
 * Every overload ends in the first one, which runs one lasting exchange on the gateway endpoint
 * and then passes its result code, reply object and error to the completion block. The overloads
 * that take objects first build a JSON body key by key and let the caller see each conversion.
 * Only they check the context before anything else: with no context, or offline, they return
 * without calling the completion block.
 */
#include "CHTTPManagerService.h"

#include "CTransformHTTPRESTObj.h"

void CHTTPManagerService::HTTPRESTRequestURI(const std::string& URI,
                                             const std::optional<Dictionary>& extendHeadField,
                                             const std::optional<Dictionary>& dicData,
                                             int32_t HTTPMethod, const Complete& complete) {
    Value reply;
    CGWService::ErrorPtr error;
    // reply and error are filled only by the block, so they stay empty (nil reply, null error)
    // when the exchange does not run it.
    const int32_t result = lastingServiceExchange(
        {.endpoint = Endpoint::Gateway, .offlineTest = true, .lateTest = false},
        [&](CGWService& service, const CContextFields&) {
            return service.HTTPRESTRequestURI(URI, extendHeadField, dicData, HTTPMethod, &reply,
                                              &error);
        });
    // The block runs after the exchange has returned, on the calling thread. An empty
    // std::function is allowed and then nothing is reported.
    if (complete) complete(result, reply, error);
}

void CHTTPManagerService::HTTPRESTRequestURI(const std::string& URI,
                                             const std::optional<Dictionary>& dicData,
                                             int32_t HTTPMethod, const Complete& complete) {
    HTTPRESTRequestURI(URI, std::nullopt, dicData, HTTPMethod, complete);
}

void CHTTPManagerService::HTTPRESTRequestURI(const std::string& URI,
                                             const Dictionary& requestKeyObj,
                                             const ObjTransBlock& objTransBlock, int32_t HTTPMethod,
                                             const Complete& complete) {
    auto context = CContext::GetContext();
    // Unlike the first overload, this one returns silently without calling complete when there is
    // no context or it is offline.
    if (!context || context->snapshot().m_bIsoffline) return;
    Dictionary body;
    for (const auto& [key, value] : requestKeyObj) {
        // The custom form is tried before the protocol form. A value that neither form reads,
        // arrays included, leaves its key out of the body.
        if (value.isString() || value.isNumber()) {
            body.set(key, value);
        } else if (auto custom = CTransformHTTPRESTObj::JSONObjFromCustomObj(value)) {
            body.set(key, std::move(*custom));
        } else if (auto protocol = CTransformHTTPRESTObj::JSONObjFromProtocolObj(value)) {
            body.set(key, std::move(*protocol));
        }
        // For a text or number, stored and passed are the same value. For a key left out, the
        // block gets the passed value twice.
        if (objTransBlock) {
            const Value* stored = body.find(key);
            objTransBlock(key, value, stored ? *stored : value);
        }
    }
    HTTPRESTRequestURI(URI, std::optional<Dictionary>(std::move(body)), HTTPMethod, complete);
}

void CHTTPManagerService::HTTPRESTRequestURI(const std::string& URI,
                                             const Dictionary& requestKeyObj, int32_t HTTPMethod,
                                             const Complete& complete) {
    HTTPRESTRequestURI(URI, requestKeyObj, ObjTransBlock{}, HTTPMethod, complete);
}
