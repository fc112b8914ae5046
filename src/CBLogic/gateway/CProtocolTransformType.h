#pragma once
// Which transport each gateway command takes: 0 the socket stream, 1 the HTTPS REST
// variant. A process-wide registry maps command ids to their transport; a request object
// takes its type from it when it is created. Nothing registers a command at start-up, so
// every command answers 0 and travels over the socket stream until a registration switches
// it over.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CProtocolTransformType {
public:
    CProtocolTransformType() = delete;

    static constexpr uint32_t kSocketStream = 0;
    static constexpr uint32_t kHTTPSREST = 1;

    // Registers every id of the list with the type, replacing an earlier registration. The
    // list ends at its end or at the first 0, whichever comes first. Registrations last for
    // the process; requests created before keep the type they were created with.
    static void addTransformType(uint32_t type, const std::vector<int16_t>& commandIDs);
    // The registered type of a command; 0 when it is not registered.
    static uint32_t getTransformType(int16_t commandId);

    // The REST identification of this client (the head fields "appid", "e" and "userno"):
    // each provider is kept, replacing an earlier one, and asked whenever a REST request is
    // made. Nothing sets them at start-up; an empty provider answers the empty text.
    using TextProvider = std::function<std::string()>;
    static void setHTTPSRESTAppID(TextProvider provider);
    static void setHTTPSRESTEntNumber(TextProvider provider);
    static void setHTTPSRESTUserNumber(TextProvider provider);
    static std::string getHTTPSRESTAppID();
    static std::string getHTTPSRESTEntNumber();
    static std::string getHTTPSRESTUserNumber();
};
