// The REST replies of every gateway command: the JSON body of an HTTPS reply read as the REST
// transport reads it (the reply header's "error_code" and "error_msg", then the command's
// reply object from "response_params"; a reply that throws is a read failure). The first
// byte picks the command; the rest is the body.

#include <string>

#include "CDataSourceMessageOutputObj.h"
#include "CFsfilesObj.h"
#include "CProtocolHTTPSREST.h"
#include "CRegisterObj.h"
#include "CTransformHTTPRESTObj.h"
#include "CUpdateSoftwareObj.h"
#include "FuzzTarget.h"
#include "GatewayCommands.h"
#include "Json.h"

namespace {

using namespace gatewaycommands;

// One reply object holding what every command's REST reader looks for: the JSON forms of
// the reply classes, the flag's "value", the server time and a list of outputs.
Dictionary sampleParams() {
    Dictionary params;
    const Value objects[] = {Value(std::make_shared<CRegisterObj>()),
                             Value(std::make_shared<CUpdateSoftwareObj>()),
                             Value(std::make_shared<CDataSourceMessageOutputObj>()),
                             Value(std::make_shared<CFsfilesObj>())};
    for (const Value& object : objects)
        if (auto form = CTransformHTTPRESTObj::JSONObjFromProtocolObj(object))
            for (const auto& [key, value] : *form) params.set(key, value);
    params.set("value", Value(int32_t(1)));
    params.set("servicetime", Value(int64_t(1373000000000)));
    params.set("url", Value(std::string("http://127.0.0.1/f")));
    if (auto output = CTransformHTTPRESTObj::JSONObjFromProtocolObj(
            Value(std::make_shared<CDataSourceMessageOutputObj>())))
        params.set("Values", Array{Value(*output)});
    return params;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const Request request = kCommands[data[0] % kCommandCount].make();
    CProtocolHTTPSREST rest;
    rest.setBody(Data(data + 1, data + size));
    Value output;
    try {
        request->readHTTPSREESTOutput(rest, output);
        (void)request->readHTTPSREEST(rest);
    } catch (const std::exception&) {
    }
    return 0;
}

std::vector<FuzzSeed> fuzzSeeds() {
    const Dictionary params = sampleParams();
    const auto reply = [](size_t index, int32_t code, const std::string& message,
                          const Value& params) {
        Dictionary body{{"error_code", Value(code)}, {"error_msg", Value(message)}};
        if (!params.isNil()) body.set("response_params", params);
        const std::string json = writeJSON(Value(std::move(body))).value_or("{}");
        Data bytes{static_cast<uint8_t>(index)};
        bytes.insert(bytes.end(), json.begin(), json.end());
        return bytes;
    };
    std::vector<FuzzSeed> seeds;
    for (size_t index = 0; index < kCommandCount; ++index) {
        const std::string name = kCommands[index].name;
        seeds.push_back({name + "-ok", reply(index, 0, "", Value(params))});
        seeds.push_back({name + "-refused", reply(index, 31, "refused by the server", Value())});
    }
    return seeds;
}
