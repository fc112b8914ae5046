#pragma once
// Which transport each gateway command takes: 0 the socket stream, 1 the HTTPS REST
// variant.

#include <cstdint>

class CProtocolTransformType {
public:
    CProtocolTransformType() = delete;

    static constexpr uint32_t kSocketStream = 0;
    static constexpr uint32_t kHTTPSREST = 1;

    // The transport of a command. No command is registered for the REST variant, so every
    // command answers 0 and travels over the socket stream.
    static uint32_t getTransformType(int16_t commandId);
};
