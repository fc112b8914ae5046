#pragma once
// Free REST calls to the REST site (the context's HTTPaddress): a path, a JSON body and a
// method, answered with the reply object ("response_params") of an accepted reply.
//
// The result block gets the result code (GatewayResultCode), the reply object (nil when
// none) and the server's error (for 20001), on the calling thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "CManagerService.h"

class CHTTPManagerService : public CManagerService {
public:
    using Complete =
        std::function<void(int32_t result, const Value& reply, CGWService::ErrorPtr error)>;
    // Called for every entry of a request built from objects: the key, the value passed in
    // and the value stored in the body for it (the value passed in when none was stored).
    using ObjTransBlock =
        std::function<void(const std::string& key, const Value& passed, const Value& stored)>;

    // Offline: 10001 and nothing is sent. Otherwise one REST exchange with the extra head
    // fields added to the standard ones (replacing same-named ones).
    void HTTPRESTRequestURI(const std::string& URI,
                            const std::optional<Dictionary>& extendHeadField,
                            const std::optional<Dictionary>& dicData, int32_t HTTPMethod,
                            const Complete& complete);
    void HTTPRESTRequestURI(const std::string& URI, const std::optional<Dictionary>& dicData,
                            int32_t HTTPMethod, const Complete& complete);
    // The body built from objects, key by key: texts and numbers as they are; an object by its
    // custom dictionary form, else by its protocol form (CTransformHTTPRESTObj); anything
    // else, arrays included, is left out. Offline: nothing is sent and the block is not
    // called.
    void HTTPRESTRequestURI(const std::string& URI, const Dictionary& requestKeyObj,
                            const ObjTransBlock& objTransBlock, int32_t HTTPMethod,
                            const Complete& complete);
    void HTTPRESTRequestURI(const std::string& URI, const Dictionary& requestKeyObj,
                            int32_t HTTPMethod, const Complete& complete);
};
