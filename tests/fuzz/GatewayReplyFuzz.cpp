// The replies of every gateway command: the reply header and the command's reply body, read
// as the gateway service reads them (a reply that throws is a read failure, 30002). The
// first byte picks the command; the rest is the reply.

#include "FuzzTarget.h"
#include "GatewayCommands.h"

namespace {

using namespace gatewaycommands;

// The reply header: encoding 2, version 0, the command id, the error code and message.
void header(CProtocolStream& s, const CProtocolBase& request, int32_t errorCode,
            const char* message) {
    s.writeShort(2);
    s.writeChar(0);
    s.writeShort(request.commandID());
    s.writeInt(errorCode);
    s.writeString(message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const Request request = kCommands[data[0] % kCommandCount].make();
    CProtocolStream reply(Data(data + 1, data + size));
    Value output;
    try {
        request->readOutput(reply, output);
    } catch (const std::exception&) {
    }
    return 0;
}

std::vector<FuzzSeed> fuzzSeeds() {
    std::vector<FuzzSeed> seeds;
    for (size_t index = 0; index < kCommandCount; ++index) {
        const Command& command = kCommands[index];
        const Request request = command.make();
        CProtocolStream ok, refused;
        ok.writeChar(int8_t(index));
        refused.writeChar(int8_t(index));
        if (request->commandID() == CHeartBeatProtocol::kCommandID) {
            // Encoding, version, command id and the session instead of the usual header.
            ok.writeShort(2);
            ok.writeChar(0);
            ok.writeShort(request->commandID());
            ok.writeGUID(kGuid);
            command.body(ok);
            seeds.push_back({std::string(command.name) + "-ok", ok.data()});
            continue;
        }
        header(ok, *request, 0, "");
        command.body(ok);
        header(refused, *request, 31, "refused by the server");
        seeds.push_back({std::string(command.name) + "-ok", ok.data()});
        seeds.push_back({std::string(command.name) + "-refused", refused.data()});
    }
    return seeds;
}
